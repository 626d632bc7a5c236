#include "LogCapture.h"
#include "NoticesTold.h"
#include "PreferencesFixture.h"
#include "TestEnvironment.h"

#include "services/ai/AIInsightCache.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"
#include "views/preferences/GestureRow.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/WatchPane.h"
#include "views/widgets/ToggleSwitch.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

// The settings the panes' controls store, read back as the next start reads
// them, and what the panes show of the gesture monitor, the Watch choices
// and the caches; a settings file that cannot be written is said over every
// pane.
class TestPreferencesSettings : public QObject, private PreferencesFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsThatCannotBeSavedAreSaidOverEveryPane();
    void controlsStoreTheirSetting_data();
    void controlsStoreTheirSetting();
    void generalShowsPermissionAndMonitor();
    void watchPaneOnAFreshInstallation();

    void clearTouchesOnlyItsCache_data();
    void clearTouchesOnlyItsCache();
};

void TestPreferencesSettings::init()
{
    initFixture();
}

void TestPreferencesSettings::cleanup()
{
    cleanupFixture();
}

// A gesture chosen while the settings file cannot be written works for the
// session; the preferences say it will not outlast it, and stop saying so
// once a write gets through.
void TestPreferencesSettings::settingsThatCannotBeSavedAreSaidOverEveryPane()
{
    const QString path = Settings::shared().filePath();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be: no write gets through, not even root's
    makeView();
    auto* notice = find<QLabel>("settingsSaveFailure");
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());
    const NoticesTold told;

    QTest::mouseClick(find<GestureRow>("gestureRow_doubleOption"), Qt::LeftButton);
    QCOMPARE(Settings::shared().value(SettingsKeys::triggerMethod), QString("doubleOption"));
    QVERIFY(notice->isVisible());
    const QString failure =
        "Your settings could not be saved to " + path + ". Changes last only until Quillomarch quits.";
    QCOMPARE(notice->text(), failure);
    // A screen reader hears it as it comes, once: the line alone would reach
    // it without its words.
    QTRY_COMPARE(told.words, QStringList{failure});
    m_view->selectPane(PreferencesView::Pane::about);
    QVERIFY(notice->isVisible());

    QVERIFY(QDir(path).removeRecursively());
    QTest::mouseClick(find<GestureRow>("gestureRow_autoSelect"), Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    QCOMPARE(told.words, QStringList{failure});
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("triggerMethod").toString(), QString("autoSelect"));
}

void TestPreferencesSettings::controlsStoreTheirSetting_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("choice"); // picker: the item picked; switch: ignored
    QTest::addColumn<QString>("name"); // the stored name
    QTest::addColumn<QString>("expected");
    // "" the pointer; "Return", "Space"; "accessible action": the control's first action, as a screen
    // reader, switch access or voice control does it
    QTest::addColumn<QString>("via");

    QTest::newRow("gesture row") << "gestureRow_doubleOption" << 0 << "triggerMethod"
                                 << "doubleOption" << "";
    QTest::newRow("chosen gesture row again") << "gestureRow_autoSelect" << 0 << "triggerMethod"
                                              << "autoSelect" << "";
    QTest::newRow("AI switch on") << "aiEnabledSwitch" << 0 << "aiInsightsEnabled"
                                  << "true" << "";
    QTest::newRow("provider") << "providerPicker" << 0 << "aiProvider"
                              << "openai" << "";
    QTest::newRow("chosen provider again") << "providerPicker" << 1 << "aiProvider"
                                           << "gemini" << "";
    QTest::newRow("level") << "levelPicker" << 3 << "cefrUserLevelRaw"
                           << "b2" << "";
    QTest::newRow("level shown, picked again") << "levelPicker" << 2 << "cefrUserLevelRaw"
                                               << "b1" << "";
    QTest::newRow("automatic cards off") << "autoPopupsSwitch" << 0 << "watchAutoPopupsInFullscreen"
                                         << "false" << "";
    QTest::newRow("gesture row, Return") << "gestureRow_doubleOption" << 0 << "triggerMethod"
                                         << "doubleOption" << "Return";
    QTest::newRow("AI switch on, Return") << "aiEnabledSwitch" << 0 << "aiInsightsEnabled"
                                          << "true" << "Return";
    QTest::newRow("AI switch on, Space") << "aiEnabledSwitch" << 0 << "aiInsightsEnabled"
                                         << "true" << "Space";
    QTest::newRow("gesture row, accessible action") << "gestureRow_shiftClick" << 0 << "triggerMethod"
                                                    << "shiftClick" << "accessible action";
    QTest::newRow("chosen gesture row again, accessible action") << "gestureRow_autoSelect" << 0 << "triggerMethod"
                                                                 << "autoSelect" << "accessible action";
    QTest::newRow("AI switch on, accessible action") << "aiEnabledSwitch" << 0 << "aiInsightsEnabled"
                                                     << "true" << "accessible action";
    QTest::newRow("automatic cards off, accessible action") << "autoPopupsSwitch" << 0
                                                            << "watchAutoPopupsInFullscreen" << "false"
                                                            << "accessible action";
}

void TestPreferencesSettings::controlsStoreTheirSetting()
{
    QFETCH(QString, control);
    QFETCH(int, choice);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QString, via);
    const std::vector<SettingProbe> keys = preferenceKeys();
    const auto found = std::find_if(keys.begin(), keys.end(), [&](const SettingProbe& key) { return key.name == name; });
    QVERIFY(found != keys.end());
    const SettingProbe& key = *found;
    m_rig->manager.setActivationHandler([](const std::optional<QString>&) {});
    makeView();
    // Nothing stored beforehand: each control must write, also when its value
    // equals the current one.
    key.remove();
    QSignalSpy written(&Settings::shared(), &Settings::changed);
    LogCapture log;

    QWidget* widget = find<QWidget>(control);
    QVERIFY(widget);
    m_view->selectPane(control.startsWith("gesture") ? PreferencesView::Pane::general
                       : control.startsWith("level") || control.startsWith("autoPopups")
                           ? PreferencesView::Pane::watch
                           : PreferencesView::Pane::ai);
    QVERIFY(widget->isVisible());
    if (auto* picker = qobject_cast<QComboBox*>(widget)) {
        picker->setCurrentIndex(choice);
        emit picker->activated(choice);
    } else if (via == "accessible action") {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible && accessible->actionInterface());
        const QStringList actions = accessible->actionInterface()->actionNames();
        QVERIFY(!actions.isEmpty());
        accessible->actionInterface()->doAction(actions.first());
    } else if (!via.isEmpty()) {
        m_view->activateWindow();
        QTRY_VERIFY(m_view->isActiveWindow());
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        QTest::keyClick(widget, via == "Return" ? Qt::Key_Return : Qt::Key_Space);
    } else {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    QTRY_COMPARE(key.read().toString(), expected);
    QVERIFY(key.contains());
    QCOMPARE(written.count(), 1);

    // Read back as the next start reads it.
    QSettings file(Settings::shared().filePath(), QSettings::IniFormat);
    QCOMPARE(file.value(name).toString(), expected);

    if (control.startsWith("gesture")) {
        // The manager installed the monitors again for the tapped gesture.
        QVERIFY2(log.linesStartingWith("TriggerManager: ✅").size() == 1, qPrintable(log.lines().join('\n')));
        int selected = 0;
        for (GestureRow* row : m_view->findChildren<GestureRow*>()) {
            selected += row->isSelected();
            QCOMPARE(row->isSelected(), row->rawValue() == expected);
        }
        QCOMPARE(selected, 1);
    }
}

void TestPreferencesSettings::generalShowsPermissionAndMonitor()
{
    m_rig->source.setPermission(false);
    m_rig->reader.checkAccessibilityPermission(false);
    makeView();
    auto shown = [this](const char* name) { return find<QWidget>(name)->isVisibleTo(m_view.get()); };
    QVERIFY(shown("permissionRequired"));
    QVERIFY(!shown("permissionGranted"));
    QVERIFY(shown("monitorInactive"));
    QVERIFY(!shown("monitorActive"));

    QVERIFY(!shown("permissionMissingNotice"));
    const NoticesTold told;
    QTest::mouseClick(find<QPushButton>("openSystemSettingsButton"), Qt::LeftButton);
    QCOMPARE(m_rig->calls, QStringList{"openSettings"});
    // A check that changed nothing says what is missing, so neither button
    // looks dead (as on an X server without RECORD); a screen reader hears
    // it too, at each press.
    QVERIFY(shown("permissionMissingNotice"));
    QCOMPARE(find<QLabel>("permissionMissingText")->text(), QStringLiteral("No recording here."));
    QTRY_COMPARE(told.words, QStringList{"No recording here."});
    find<QLabel>("permissionMissingText")->clear();
    QTest::mouseClick(find<QPushButton>("requestPermissionButton"), Qt::LeftButton);
    QVERIFY(shown("permissionMissingNotice"));
    QCOMPARE(find<QLabel>("permissionMissingText")->text(), QStringLiteral("No recording here."));
    QTRY_COMPARE(told.words, (QStringList{"No recording here.", "No recording here."}));

    // "Request Permission" asks the reader, which checks at once.
    m_rig->source.setPermission(true);
    QTest::mouseClick(find<QPushButton>("requestPermissionButton"), Qt::LeftButton);
    QVERIFY(shown("permissionGranted"));
    QVERIFY(!shown("permissionRequired"));

    // The monitor state follows the manager, whatever the permission shows.
    m_rig->manager.setActivationHandler([](const std::optional<QString>&) {});
    QVERIFY(shown("monitorActive"));
    QVERIFY(!shown("monitorInactive"));
    m_rig->manager.unregisterTriggers();
    QVERIFY(shown("monitorInactive"));
    QVERIFY(shown("permissionGranted"));

    // A change published from elsewhere redraws the pane.
    m_rig->source.setPermission(false);
    m_rig->reader.checkAccessibilityPermission(false);
    QVERIFY(shown("permissionRequired"));
    m_rig->manager.setTriggerMethod(TriggerMethod::shiftClick);
    QVERIFY(find<GestureRow>("gestureRow_shiftClick")->isSelected());
    QVERIFY(!find<GestureRow>("gestureRow_autoSelect")->isSelected());
}

void TestPreferencesSettings::watchPaneOnAFreshInstallation()
{
    makeView();
    m_view->selectPane(PreferencesView::Pane::watch);
    auto* picker = find<QComboBox>("levelPicker");
    QStringList labels;
    for (int i = 0; i < picker->count(); ++i) {
        labels << picker->itemText(i);
    }
    QCOMPARE(labels, WatchPane::levelLabels());
    QCOMPARE(picker->currentText(), QString::fromUtf8("B1 \u2014 Intermediate"));
    QVERIFY(find<ToggleSwitch>("autoPopupsSwitch")->isChecked());
    // Showing the level writes nothing: the key appears once the learner picks.
    QVERIFY(!Settings::shared().contains(SettingsKeys::cefrUserLevelRaw));
    QVERIFY(!Settings::shared().contains(SettingsKeys::watchAutoPopupsInFullscreen));

    // Changes made elsewhere show here at once.
    m_rig->levels.setUserLevel(CEFRLevel::c1);
    QCOMPARE(picker->currentText(), QString::fromUtf8("C1 \u2014 Advanced"));
    m_rig->autoPopups.setEnabled(false);
    QVERIFY(!find<ToggleSwitch>("autoPopupsSwitch")->isChecked());
}

void TestPreferencesSettings::clearTouchesOnlyItsCache_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("cleared"); // index into the folders below

    QTest::newRow("Word of the Day images") << "cacheRow_images" << 0;
    QTest::newRow("AI definition insights") << "cacheRow_insights" << 1;
    QTest::newRow("AI word recommendations") << "cacheRow_recommendations" << 2;
}

void TestPreferencesSettings::clearTouchesOnlyItsCache()
{
    QFETCH(QString, card);
    QFETCH(int, cleared);
    const QStringList folders{WordImageCache::cacheDirectory(), AIInsightCache::cacheDirectory(),
                              AIRecommendationCache::cacheDirectory()};
    for (const QString& folder : folders) {
        for (const char* name : {"a.json", "b.png"}) {
            QFile file(folder + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
        }
    }
    QList<std::shared_ptr<QSignalSpy>> spies{
        std::make_shared<QSignalSpy>(&m_rig->pictureCache, &WordImageCache::wordImageCacheDidClear),
        std::make_shared<QSignalSpy>(&m_rig->insightCache, &AIInsightCache::aiInsightCacheDidClear),
        std::make_shared<QSignalSpy>(&m_rig->recommendationCache,
                                     &AIRecommendationCache::aiRecommendationCacheDidClear),
    };
    makeView();
    m_view->selectPane(PreferencesView::Pane::data);
    auto* button = find<QWidget>(card)->findChild<QPushButton*>("clearCacheButton");
    QTest::mouseClick(button, Qt::LeftButton);
    for (int i = 0; i < folders.size(); ++i) {
        QCOMPARE(QDir(folders[i]).entryList(QDir::Files).size(), i == cleared ? 0 : 2);
        QCOMPARE(spies[i]->count(), i == cleared ? 1 : 0);
    }
    // An empty cache clears again, and still tells its observers.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spies[cleared]->count(), 2);
}

QUILLOMARCH_GUITEST_MAIN(TestPreferencesSettings)
#include "TestPreferencesSettings.moc"
