#pragma once

#include "TestHttp.h"

#include "services/dictionary/DictionaryCacheFiles.h"
#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalStorage.h"
#include "utilities/Settings.h"
#include "views/menubar/MenuBarView.h"

#include <QLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

// The menu-bar window's content on a real journal store and a real dictionary
// service, both on temporary folders; the recent lookups come from the
// service's cache files, as after a restart. A test class derives from it and
// calls initFixture() and cleanupFixture() from its init() and cleanup().
class MenuBarFixture
{
protected:
    void initFixture();
    void cleanupFixture();

    // Recent lookups as cache files, the first one newest, and a service that reads them.
    void startDictionary(const QStringList& recent);
    void makeView(const QStringList& recent = {});
    QStringList shownRecentWords() const;
    // Actions that note each call in m_calls.
    MenuBarActions recordingActions();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JournalStorage> m_journal;
    std::unique_ptr<DictionaryService> m_dictionary;
    QStringList m_calls;
    std::unique_ptr<QWidget> m_host;
    MenuBarView* m_view = nullptr;
};

inline void MenuBarFixture::initFixture()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_journal = std::make_unique<JournalStorage>(m_dir->filePath("journal.db"));
    QTRY_VERIFY(m_journal->hasLoaded());
    Settings::shared().remove(SettingsKeys::recentLookupsRemoved);
    m_calls.clear();
}

inline void MenuBarFixture::cleanupFixture()
{
    m_host.reset();
    m_view = nullptr;
    m_dictionary.reset();
    m_journal.reset();
    m_dir.reset();
}

inline void MenuBarFixture::startDictionary(const QStringList& recent)
{
    const QString cacheDir = m_dir->filePath("dictionary");
    QDir().mkpath(cacheDir);
    DictionaryCacheFiles files(cacheDir);
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-10);
    for (int i = 0; i < recent.size(); ++i) {
        DictionaryResult result;
        result.word = recent[i];
        files.save(recent[i], result, true);
        QFile file(files.fileFor(recent[i]));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(newest.addSecs(-60 * i), QFileDevice::FileModificationTime));
    }
    DictionaryService::Dependencies dependencies;
    dependencies.cacheDir = cacheDir;
    dependencies.localDictionaryPath = m_dir->filePath("no-dictionary.json");
    m_dictionary = std::make_unique<DictionaryService>(dependencies, testHttp());
    m_dictionary->waitForStartupLoad();
    QTRY_COMPARE(m_dictionary->recentLookups(), recent);
}

inline void MenuBarFixture::makeView(const QStringList& recent)
{
    startDictionary(recent);
    const MenuBarActions actions = recordingActions();
    m_host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize); // as the popup host sizes itself
    m_view = new MenuBarView(actions, *m_journal, *m_dictionary, m_host.get());
    m_view->dismiss = [this] { m_calls << "dismiss"; };
    layout->addWidget(m_view);
    m_host->show();
    m_host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    // The refresh on appearing publishes the same list once more.
    QTRY_COMPARE(shownRecentWords(), recent);
}

inline MenuBarActions MenuBarFixture::recordingActions()
{
    return MenuBarActions{
        [this] { m_calls << "journal"; },
        [this] { m_calls << "mainWindow"; },
        [this] { m_calls << "preferences"; },
        [this](const QString& text) { m_calls << "lookup:" + text; },
        [this] { m_calls << "quit"; },
    };
}

inline QStringList MenuBarFixture::shownRecentWords() const
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // In the order the section lays them out, top to bottom: a row kept for
    // its word may have been made before a newer one above it.
    QStringList words;
    const std::function<void(const QLayout*)> walk = [&](const QLayout* layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            QWidget* row = item->widget();
            if (row && row->objectName() == QLatin1String("recentRow") && row->isVisibleTo(m_view)) {
                words << row->property("word").toString();
            }
            walk(item->layout());
        }
    };
    walk(m_view->findChild<QWidget*>("recentSection")->layout());
    return words;
}
