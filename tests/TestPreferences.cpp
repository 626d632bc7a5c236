#include "TestKeychain.h"
#include "FakeInputRig.h"
#include "FakeLookupRoad.h"
#include "FakeSecretStore.h"
#include "FakeSoftwareUpdater.h"
#include "FakeWindows.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "LogCapture.h"
#include "SettingProbe.h"
#include "TestEnvironment.h"

#include "app/AppDelegate.h"
#include "app/AppWiring.h"
#include "services/AIConfigStore.h"
#include "services/AIInsightCache.h"
#include "services/AIRecommendationCache.h"
#include "services/AccessibilityMonitor.h"
#include "services/KeychainStorage.h"
#include "services/MenuBarPopoverCoordinator.h"
#include "services/TriggerManager.h"
#include "services/WordImageCache.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "utilities/Settings.h"
#include "views/preferences/AIPane.h"
#include "views/preferences/AboutPane.h"
#include "views/preferences/DataPane.h"
#include "views/preferences/GestureRow.h"
#include "views/preferences/PreferencesView.h"
#include "views/preferences/WatchPane.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/ReturnKeyActivation.h"
#include "views/widgets/ToggleSwitch.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// The settings the panes write.
std::vector<SettingProbe> preferenceKeys()
{
    using namespace SettingsKeys;
    return {SettingProbe::of(triggerMethod),   SettingProbe::of(aiInsightsEnabled),
            SettingProbe::of(aiProvider),      SettingProbe::of(hasCompletedWelcome),
            SettingProbe::of(cefrUserLevelRaw), SettingProbe::of(watchAutoPopupsInFullscreen)};
}
} // namespace

// The preferences on the offscreen platform: the real settings file of a
// private home, the caches in its folders, an in-memory keyring, and a
// selection reader and gesture manager on fake desktop sources.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsOnGeneralAndKeepsOneSelection();
    void settingsThatCannotBeSavedAreSaidOverEveryPane();
    void sidebarWidthAndScrolling_data();
    void sidebarWidthAndScrolling();

    void controlsStoreTheirSetting_data();
    void controlsStoreTheirSetting();
    void keyboardStopsShowFocusInReadingOrder_data();
    void keyboardStopsShowFocusInReadingOrder();
    void screenReaderHearsNamesAndStates_data();
    void screenReaderHearsNamesAndStates();
    void generalShowsPermissionAndMonitor();
    void watchPaneOnAFreshInstallation();

    void keyFieldRules();
    void keyRefusedKeepsTheText();
    void providerChangeFromElsewhereEmptiesTheField();
    void keyPageLink_data();
    void keyPageLink();
    void keyPageLinkLabelIsEscaped();

    void clearTouchesOnlyItsCache_data();
    void clearTouchesOnlyItsCache();

    void versionLine();
    void showWelcomeAgain();
    void eachVisitOfTheTabStartsAfresh();

    void everyPaneShowsWholeAtBothSizes();

private:
    struct Rig : FakeInputRig
    {
        FakeSecretStore keyring;
        AIConfigStore config{testKeychain()};
        CEFRSettingsStore levels;
        WatchAutoPopupsStore autoPopups;
        WordImageCache pictureCache;
        AIInsightCache insightCache;
        AIRecommendationCache recommendationCache;
        QStringList calls;

        PreferencesView::Services services()
        {
            PreferencesView::Services s;
            s.accessibilityMonitor = &reader;
            s.triggerManager = &manager;
            s.aiConfig = &config;
            s.cefrSettings = &levels;
            s.watchAutoPopups = &autoPopups;
            s.pictureCache = &pictureCache;
            s.aiInsightCache = &insightCache;
            s.aiRecommendationCache = &recommendationCache;
            s.openAccessibilitySettings = [this] { calls << "openSettings"; };
            s.showWelcomeAgain = [this] { calls << "showWelcomeAgain"; };
            return s;
        }
    };

    void makeView();
    // A delegate whose main window builds preferences on this rig.
    void wireDelegate(AppDelegate& delegate, QStringList& calls);
    template <typename T> T* find(const QString& name) const
    {
        T* child = m_view->findChild<T*>(name);
        if (!child) {
            qWarning() << "no child named" << name;
        }
        return child;
    }
    QString storedKey(AIProvider provider) const;
    bool keyRowShown() const;

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<PreferencesView> m_view;
};

void TestPreferences::init()
{
    // As the app does at start.
    ReturnKeyActivation::install();
    AccessibleRoles::install();
    for (const SettingProbe& key : preferenceKeys()) {
        key.remove();
    }
    m_rig = std::make_unique<Rig>();
}

void TestPreferences::cleanup()
{
    // A failed test must not leave the settings file unwritable for the next.
    if (QFileInfo(Settings::shared().filePath()).isDir()) {
        QDir(Settings::shared().filePath()).removeRecursively();
    }
    m_view.reset();
    m_rig.reset();
}

void TestPreferences::makeView()
{
    m_view = std::make_unique<PreferencesView>(m_rig->services());
    m_view->resize(800, 600);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

QString TestPreferences::storedKey(AIProvider provider) const
{
    return QString::fromUtf8(
        m_rig->keyring.items.value({KeychainStorage::service(), KeychainStorage::account(provider)}));
}

bool TestPreferences::keyRowShown() const
{
    return m_view->findChild<QWidget*>("storedKeyRow")->isVisibleTo(m_view.get());
}

// --- Frame -------------------------------------------------------------------

// A gesture chosen while the settings file cannot be written works for the
// session; the preferences say it will not outlast it, and stop saying so
// once a write gets through.
void TestPreferences::settingsThatCannotBeSavedAreSaidOverEveryPane()
{
    const QString path = Settings::shared().filePath();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path)); // a folder where the file should be: no write gets through, not even root's
    makeView();
    auto* notice = find<QLabel>("settingsSaveFailure");
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());

    QTest::mouseClick(find<GestureRow>("gestureRow_doubleOption"), Qt::LeftButton);
    QCOMPARE(Settings::shared().value(SettingsKeys::triggerMethod), QString("doubleOption"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), "Your settings could not be saved to " + path +
                                 ". Changes last only until Quillomarch quits.");
    m_view->selectPane(PreferencesView::Pane::about);
    QVERIFY(notice->isVisible());

    QVERIFY(QDir(path).removeRecursively());
    QTest::mouseClick(find<GestureRow>("gestureRow_autoSelect"), Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("triggerMethod").toString(), QString("autoSelect"));
}

void TestPreferences::startsOnGeneralAndKeepsOneSelection()
{
    makeView();
    auto* sidebar = find<QListWidget>("preferencesSidebar");
    QStringList titles;
    for (int i = 0; i < sidebar->count(); ++i) {
        titles << sidebar->item(i)->text();
    }
    QCOMPARE(titles, (QStringList{"General", "Watch (YouTube)", "AI", "Data & Caches", "About"}));
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::general);

    const QRect aiRow = sidebar->visualItemRect(sidebar->item(2));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, aiRow.center());
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::ai);
    QVERIFY(m_view->paneWidget(PreferencesView::Pane::ai)->isVisible());
    QVERIFY(!m_view->paneWidget(PreferencesView::Pane::general)->isVisible());

    // Clicking the chosen row again, Ctrl+clicking it and clicking below the rows keep the selection.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, aiRow.center());
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::ControlModifier, aiRow.center());
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                      QPoint(aiRow.center().x(), sidebar->viewport()->height() - 3));
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::ai);

    // A row's accessible action, as a screen reader gives it, shows its pane as a click does.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(sidebar);
    QAccessibleInterface* watch = rows->child(1);
    QVERIFY(watch && watch->actionInterface());
    QCOMPARE(watch->text(QAccessible::Name), QStringLiteral("Watch (YouTube)"));
    watch->actionInterface()->doAction(watch->actionInterface()->actionNames().first());
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::watch);
    QCOMPARE(sidebar->selectedItems(), QList<QListWidgetItem*>{sidebar->item(1)});

    // A new view (the next visit to the tab) starts on General again.
    makeView();
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::general);
}

void TestPreferences::sidebarWidthAndScrolling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("sidebarWidth");

    QTest::newRow("minimum") << QSize(640, 520) << 200;
    QTest::newRow("default") << QSize(800, 600) << 200;
    QTest::newRow("very wide") << QSize(2400, 900) << -1;
}

void TestPreferences::sidebarWidthAndScrolling()
{
    QFETCH(QSize, size);
    QFETCH(int, sidebarWidth);
    makeView();
    m_view->resize(size);
    QTRY_COMPARE(m_view->size(), size);
    auto* sidebar = find<QListWidget>("preferencesSidebar");
    QVERIFY2(sidebar->width() >= PreferencesView::sidebarMinimumWidth &&
                 sidebar->width() <= PreferencesView::sidebarMaximumWidth,
             qPrintable(QString::number(sidebar->width())));
    if (sidebarWidth > 0) {
        QCOMPARE(sidebar->width(), sidebarWidth);
    }
    QCOMPARE(sidebar->height(), size.height());

    // A pane taller than the window scrolls inside the inset; the sidebar and
    // the inset stay where they are.
    auto* scroll = find<QScrollArea>("paneScroll_generalPane");
    QCOMPARE(scroll->mapTo(m_view.get(), QPoint()).y(), PreferencesView::detailInset);
    QCOMPARE(m_view->height() - (scroll->mapTo(m_view.get(), QPoint()).y() + scroll->height()),
             PreferencesView::detailInset);
    QCOMPARE(m_view->width() - (scroll->mapTo(m_view.get(), QPoint()).x() + scroll->width()),
             PreferencesView::detailInset);
    m_view->paneWidget(PreferencesView::Pane::general)->setMinimumHeight(size.height() * 2);
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    const QRect scrollArea = scroll->geometry();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QWidget* title = m_view->paneWidget(PreferencesView::Pane::general)->findChild<QWidget*>("paneTitle");
    QVERIFY(title->mapTo(m_view.get(), QPoint()).y() < 0);
    QCOMPARE(scroll->geometry(), scrollArea);
    QCOMPARE(sidebar->mapTo(m_view.get(), QPoint()), QPoint(0, 0));
    QCOMPARE(sidebar->height(), size.height());
}

// --- Controls and their settings --------------------------------------------

void TestPreferences::controlsStoreTheirSetting_data()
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

void TestPreferences::controlsStoreTheirSetting()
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
    m_rig->manager.setActivationHandler([] {});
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

void TestPreferences::keyboardStopsShowFocusInReadingOrder_data()
{
    QTest::addColumn<int>("pane");
    QTest::newRow("General") << int(PreferencesView::Pane::general);
    QTest::newRow("Watch") << int(PreferencesView::Pane::watch);
    QTest::newRow("AI") << int(PreferencesView::Pane::ai);
    QTest::newRow("Data & Caches") << int(PreferencesView::Pane::data);
    QTest::newRow("About") << int(PreferencesView::Pane::about);
}

// Tab from the sidebar walks the pane top to bottom: every stop is a control
// that looks focused (no stop on a scroll area or a frame that shows nothing),
// and every control a screen reader meets has a name.
void TestPreferences::keyboardStopsShowFocusInReadingOrder()
{
    QFETCH(int, pane);
    makeView();
    m_view->selectPane(PreferencesView::Pane(pane));
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());
    auto* sidebar = m_view->findChild<QListWidget*>();
    QVERIFY(sidebar);
    sidebar->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(sidebar->hasFocus());
    QVERIFY2(FocusWalk::showsFocus(sidebar), "the sidebar shows no focus");

    const QList<QWidget*> stops = FocusWalk::walk(40);
    QVERIFY(!stops.isEmpty());
    QCOMPARE(stops.last(), static_cast<QWidget*>(sidebar)); // round again, after the pane
    // Reading order in the pane: down the page, and left to right along a row.
    QPoint previous(-1, -1);
    for (QWidget* stop : stops.mid(0, stops.size() - 1)) {
        stop->setFocus(Qt::TabFocusReason);
        QVERIFY2(stop->isVisible(), qPrintable(FocusWalk::describe(stop) + " is a stop out of sight"));
        QVERIFY2(FocusWalk::showsFocus(stop), qPrintable(FocusWalk::describe(stop) + " shows no focus"));
        const QPoint at = stop->mapTo(m_view.get(), QPoint(0, stop->height() / 2));
        const bool sameRow = std::abs(at.y() - previous.y()) <= 6;
        QVERIFY2(sameRow ? at.x() > previous.x() : at.y() > previous.y(),
                 qPrintable(FocusWalk::describe(stop) + " comes out of reading order"));
        previous = at;
    }
    const QStringList unnamed = FocusWalk::controlsWithoutName(m_view.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

void TestPreferences::screenReaderHearsNamesAndStates_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("label");
    QTest::newRow("General") << int(PreferencesView::Pane::general) << QString() << QString();
    QTest::newRow("Watch") << int(PreferencesView::Pane::watch) << "levelPicker" << "My level (CEFR)";
    QTest::newRow("AI") << int(PreferencesView::Pane::ai) << "providerPicker" << "Provider";
    QTest::newRow("Data & Caches") << int(PreferencesView::Pane::data) << QString() << QString();
    QTest::newRow("About") << int(PreferencesView::Pane::about) << QString() << QString();
}

// Read as a screen reader reads the pane: every control named, no name on
// three controls, the chosen gesture checked, a picker named by its label
// with the choice as its value.
void TestPreferences::screenReaderHearsNamesAndStates()
{
    QFETCH(int, pane);
    QFETCH(QString, picker);
    QFETCH(QString, label);
    makeView();
    m_view->selectPane(PreferencesView::Pane(pane));
    const QStringList faults = AccessibilityWalk::faults(m_view.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));

    // The gestures: radio buttons in a group, the chosen one checked and only it.
    int checked = 0;
    for (GestureRow* row : m_view->findChildren<GestureRow*>()) {
        if (!row->isVisible()) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(accessible->role(), QAccessible::RadioButton);
        const QAccessible::State state = accessible->state();
        QVERIFY2(state.checkable, qPrintable(row->accessibleName() + " is not checkable"));
        QCOMPARE(bool(state.checked), row->isSelected());
        checked += state.checked;
        QCOMPARE(accessible->parent()->role(), QAccessible::Grouping);
        QCOMPARE(accessible->parent()->text(QAccessible::Name), QStringLiteral("Activation Method"));
    }
    QCOMPARE(checked, pane == int(PreferencesView::Pane::general) ? 1 : 0);
    if (!picker.isEmpty()) {
        auto* combo = find<QComboBox>(picker);
        QVERIFY(combo);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo);
        QCOMPARE(accessible->role(), QAccessible::ComboBox);
        // Named by the label; the current entry as its value and its text;
        // the entries as the list under it, the current one among them.
        const auto readsWhole = [&] {
            QCOMPARE(accessible->text(QAccessible::Name), label);
            QCOMPARE(accessible->text(QAccessible::Value), combo->currentText());
            QVERIFY(accessible->textInterface());
            QCOMPARE(accessible->textInterface()->text(0, -1), combo->currentText());
            QCOMPARE(accessible->textInterface()->characterCount(), int(combo->currentText().size()));
            QVERIFY(accessible->childCount() >= 1);
            QAccessibleInterface* list = accessible->child(0);
            QVERIFY(list);
            QCOMPARE(list->role(), QAccessible::List);
            QCOMPARE(accessible->indexOfChild(list), 0);
            QCOMPARE(list->parent()->object(), static_cast<QObject*>(combo));
            QStringList entries;
            QStringList items;
            for (int i = 0; i < combo->count(); ++i) {
                entries << combo->itemText(i);
            }
            for (int i = 0; i < list->childCount(); ++i) {
                items << list->child(i)->text(QAccessible::Name);
            }
            QCOMPARE(items, entries);
        };
        readsWhole();
        combo->setCurrentIndex(combo->count() - 1);
        readsWhole();
        // Open, the entries show.
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        QAccessibleInterface* list = accessible->child(0);
        QVERIFY(accessible->state().expanded);
        QVERIFY(!list->state().invisible);
        QVERIFY(list->childCount() == combo->count() && !list->child(0)->state().invisible);
        combo->hidePopup();
        QTRY_VERIFY(!combo->view()->isVisible());
    }
}

void TestPreferences::generalShowsPermissionAndMonitor()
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
    QTest::mouseClick(find<QPushButton>("openSystemSettingsButton"), Qt::LeftButton);
    QCOMPARE(m_rig->calls, QStringList{"openSettings"});
    // A check that changed nothing says what is missing, so neither button
    // looks dead (as on an X server without RECORD).
    QVERIFY(shown("permissionMissingNotice"));
    QCOMPARE(find<QLabel>("permissionMissingText")->text(), QStringLiteral("No recording here."));
    find<QLabel>("permissionMissingText")->clear();
    QTest::mouseClick(find<QPushButton>("requestPermissionButton"), Qt::LeftButton);
    QVERIFY(shown("permissionMissingNotice"));
    QCOMPARE(find<QLabel>("permissionMissingText")->text(), QStringLiteral("No recording here."));

    // "Request Permission" asks the reader, which checks at once.
    m_rig->source.setPermission(true);
    QTest::mouseClick(find<QPushButton>("requestPermissionButton"), Qt::LeftButton);
    QVERIFY(shown("permissionGranted"));
    QVERIFY(!shown("permissionRequired"));

    // The monitor state follows the manager, whatever the permission shows.
    m_rig->manager.setActivationHandler([] {});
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

void TestPreferences::watchPaneOnAFreshInstallation()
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

// --- The key field ------------------------------------------------------------

void TestPreferences::keyFieldRules()
{
    LogCapture log;
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    auto* field = find<QLineEdit>("apiKeyField");
    auto* save = find<QPushButton>("saveKeyButton");
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QTRY_VERIFY(m_rig->keyring.readCount > 0);
    QVERIFY(field->isVisible());
    QVERIFY(!keyRowShown());

    // An empty field: neither Save nor Return asks the keyring anything.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(20);
    QCOMPARE(m_rig->keyring.writeCount + m_rig->keyring.removeCount, 0);

    // Only blanks: the store removes the provider's key; the field stays with its text.
    field->setFocus();
    QTest::keyClicks(field, "   ");
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(m_rig->keyring.removeCount, 1);
    QTest::qWait(20);
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QString("   "));

    // A key with blanks around it is stored without them; the bullets replace the field.
    field->clear();
    QTest::keyClicks(field, "  gm-secret-1 ");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(keyRowShown());
    QCOMPARE(storedKey(AIProvider::gemini), QString("gm-secret-1"));
    QVERIFY(!field->isVisible());
    QCOMPARE(find<QLabel>("maskedKey")->text(), QString::fromUtf8("••••••••••••"));

    // Unsaved text is gone after a provider change; OpenAI has no key yet.
    auto* picker = find<QComboBox>("providerPicker");
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QTRY_VERIFY(!keyRowShown());
    QCOMPARE(field->text(), QString());
    QTest::keyClicks(field, "sk-openai-2");
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(keyRowShown());
    QCOMPARE(storedKey(AIProvider::openAI), QString("sk-openai-2"));

    // Back to Gemini: its own key is still there.
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    QTRY_COMPARE(m_rig->config.provider(), AIProvider::gemini);
    QTRY_VERIFY(keyRowShown());

    // Clear removes Gemini's key only, and empties the field.
    QTest::mouseClick(find<QPushButton>("clearKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(!keyRowShown());
    QCOMPARE(field->text(), QString());
    QCOMPARE(storedKey(AIProvider::gemini), QString());
    QCOMPARE(storedKey(AIProvider::openAI), QString("sk-openai-2"));

    // No label anywhere shows the keys, and the settings file holds none.
    for (QLabel* label : m_view->findChildren<QLabel*>()) {
        QVERIFY(!label->text().contains("secret") && !label->text().contains("openai-2"));
    }
    QFile settingsFile(Settings::shared().filePath());
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray stored = settingsFile.readAll();
    QVERIFY(!stored.contains("secret") && !stored.contains("openai-2"));
    QVERIFY(!log.lines().join('\n').contains("secret") && !log.lines().join('\n').contains("openai-2"));

    // A new view of a provider with a key shows the bullets, never the key.
    m_rig->config.setProvider(AIProvider::openAI);
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    QTRY_VERIFY(keyRowShown());
    QCOMPARE(find<QLineEdit>("apiKeyField")->text(), QString());
}

void TestPreferences::keyRefusedKeepsTheText()
{
    const auto problem = [this] {
        auto* box = find<QWidget>("keyringProblem");
        return box && box->isVisibleTo(m_view.get()) ? find<QLabel>("keyringProblemText")->text() : QString();
    };
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    auto* field = find<QLineEdit>("apiKeyField");
    m_rig->keyring.failWrites = true;
    field->setText("sk-kept");
    QTest::mouseClick(find<QPushButton>("saveKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(m_rig->keyring.writeCount >= 1);
    // Said in the pane, not only logged nowhere: the button did something.
    QTRY_COMPARE(problem(), QString("Could not save the key in the keyring. It may be locked or not running; "
                                    "try again."));
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QString("sk-kept"));
    const int writes = m_rig->keyring.writeCount;

    // A key with a control character inside is refused by the store, and kept here too.
    m_rig->keyring.failWrites = false;
    field->setText(QString("sk-") + QChar(0x07) + "bell");
    QTest::mouseClick(find<QPushButton>("saveKeyButton"), Qt::LeftButton);
    QTRY_COMPARE(problem(), QString("This key was not saved: it contains a control character."));
    QCOMPARE(m_rig->keyring.writeCount, writes);
    QVERIFY(field->isVisible());
    QCOMPARE(field->text().size(), 8);

    // A failed removal leaves the bullets.
    m_rig->keyring.items[{KeychainStorage::service(), KeychainStorage::account(AIProvider::gemini)}] = "gm-1";
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    QTRY_VERIFY(keyRowShown());
    m_rig->keyring.failRemoves = true;
    find<QLineEdit>("apiKeyField")->setText("typed");
    QTest::mouseClick(find<QPushButton>("clearKeyButton"), Qt::LeftButton);
    QCOMPARE(find<QLineEdit>("apiKeyField")->text(), QString());
    QTRY_VERIFY(m_rig->keyring.removeCount >= 1);
    QTRY_COMPARE(problem(), QString("Could not remove the key from the keyring. It may be locked or not running; "
                                    "try again."));
    QVERIFY(keyRowShown());

    // A keyring that cannot be read says so; the next save that works clears it.
    m_rig->keyring.failRemoves = false;
    m_rig->keyring.items.clear();
    m_rig->keyring.failReads = true;
    makeView();
    m_view->selectPane(PreferencesView::Pane::ai);
    QTRY_COMPARE(problem(), QString("Could not read the keyring, so a saved key may not show here. It may be "
                                    "locked or not running."));
    m_rig->keyring.failReads = false;
    find<QLineEdit>("apiKeyField")->setText("sk-fine");
    QTest::mouseClick(find<QPushButton>("saveKeyButton"), Qt::LeftButton);
    QTRY_VERIFY(keyRowShown());
    QTRY_COMPARE(problem(), QString());
}

void TestPreferences::providerChangeFromElsewhereEmptiesTheField()
{
    makeView();
    auto* field = find<QLineEdit>("apiKeyField");
    field->setText("half typed");
    m_rig->config.setEnabled(true);
    QCOMPARE(field->text(), QString("half typed"));
    m_rig->config.setProvider(AIProvider::deepSeek);
    QCOMPARE(field->text(), QString());
    QCOMPARE(find<QComboBox>("providerPicker")->currentText(), QString("DeepSeek"));
    QVERIFY(find<ToggleSwitch>("aiEnabledSwitch")->isChecked());
}

void TestPreferences::keyPageLink_data()
{
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");

    QTest::newRow("OpenAI") << int(AIProvider::openAI) << "platform.openai.com"
                            << "Get API key: platform.openai.com"
                            << "https://platform.openai.com/api-keys";
    QTest::newRow("Gemini") << int(AIProvider::gemini) << "aistudio.google.com"
                            << "Get API key: aistudio.google.com (free tier)"
                            << "https://aistudio.google.com/apikey";
    QTest::newRow("DeepSeek, no path") << int(AIProvider::deepSeek) << "platform.deepseek.com"
                                       << "Get API key: platform.deepseek.com (free tier)"
                                       << "https://platform.deepseek.com";
    QTest::newRow("host with a path") << int(AIProvider::openAI) << "evil.test/x?y"
                                      << "Get API key: evil.test/x?y"
                                      << "";
    QTest::newRow("host with a port") << int(AIProvider::openAI) << "keys.test:8443"
                                      << "Get API key: keys.test:8443"
                                      << "";
    QTest::newRow("blank inside") << int(AIProvider::gemini) << "a b.test"
                                  << "Get API key: a b.test (free tier)"
                                  << "";
    QTest::newRow("empty") << int(AIProvider::deepSeek) << ""
                           << "Get API key:  (free tier)"
                           << "";
}

void TestPreferences::keyPageLink()
{
    QFETCH(int, provider);
    QFETCH(QString, host);
    QFETCH(QString, text);
    QFETCH(QString, url);
    const AIPane::KeyPageLink link = AIPane::keyPageLink(AIProvider(provider), host);
    QCOMPARE(link.text, text);
    QCOMPARE(link.url.toString(), url);
    QCOMPARE(link.url.isValid(), !url.isEmpty());
}

void TestPreferences::keyPageLinkLabelIsEscaped()
{
    Settings::shared().setValue(SettingsKeys::geminiKeyPageHost, "<b>x</b>");
    makeView();
    auto* label = find<QLabel>("keyPageLink");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QString("Get API key: <b>x</b> (free tier)"));
    Settings::shared().remove(SettingsKeys::geminiKeyPageHost);

    m_rig->config.setProvider(AIProvider::openAI);
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(
        label->text(),
        QString("<a href=\"https://platform.openai.com/api-keys\">Get API key: platform.openai.com</a>"));
}

// --- Data & Caches ------------------------------------------------------------

void TestPreferences::clearTouchesOnlyItsCache_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("cleared"); // index into the folders below

    QTest::newRow("Word of the Day images") << "cacheRow_images" << 0;
    QTest::newRow("AI definition insights") << "cacheRow_insights" << 1;
    QTest::newRow("AI word recommendations") << "cacheRow_recommendations" << 2;
}

void TestPreferences::clearTouchesOnlyItsCache()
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

// --- About ----------------------------------------------------------------------

void TestPreferences::versionLine()
{
    QCoreApplication::setApplicationVersion("0.1.0");
    makeView();
    QCOMPARE(find<QLabel>("versionLine")->text(), QString("Version 0.1.0"));
    QCoreApplication::setApplicationVersion(QString());
    QCOMPARE(AboutPane::versionLine(), QString("Version 2.2"));
}

void TestPreferences::wireDelegate(AppDelegate& delegate, QStringList& calls)
{
    delegate.setLookupRoad(std::make_unique<FakeLookupRoad>(&calls));
    delegate.setWelcomeViewBuilder([](const WelcomeActions&) -> QWidget* { return new QLabel("welcome"); });
    delegate.tabContentBuilders().preferences = [this, &delegate]() -> QWidget* {
        PreferencesView::Services services = AppWiring::preferencesServices(&delegate);
        services.accessibilityMonitor = &m_rig->reader;
        services.triggerManager = &m_rig->manager;
        services.aiConfig = &m_rig->config;
        services.pictureCache = &m_rig->pictureCache;
        services.aiInsightCache = &m_rig->insightCache;
        services.aiRecommendationCache = &m_rig->recommendationCache;
        services.cefrSettings = &m_rig->levels;
        services.watchAutoPopups = &m_rig->autoPopups;
        return new PreferencesView(services);
    };
}

void TestPreferences::showWelcomeAgain()
{
    QStringList calls;
    MenuBarPopoverCoordinator menuBarPopover;
    FakeWindows windows;
    AppDelegate delegate(menuBarPopover, m_rig->config, std::make_unique<FakeSoftwareUpdater>(),
                         {windows.activation, windows.frame});
    wireDelegate(delegate, calls);
    Settings::shared().setValue(SettingsKeys::hasCompletedWelcome, true);
    delegate.mainWindowState().addOrSelectDefinitionTab("serendipity");
    delegate.showMainWindow(TabID::preferences());
    QPointer<MainWindow> window = delegate.mainWindow();
    QVERIFY(window);
    auto* view = window->findChild<PreferencesView*>();
    QVERIFY(view);
    view->selectPane(PreferencesView::Pane::about);
    auto* button = view->findChild<QPushButton*>("showWelcomeAgainButton");
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(Settings::shared().value(SettingsKeys::hasCompletedWelcome), false);
    QVERIFY(Settings::shared().contains(SettingsKeys::hasCompletedWelcome));
    QVERIFY(!delegate.mainWindow());
    QVERIFY(!delegate.welcomeWindow()); // not in the click itself
    QTRY_VERIFY(!window);
    QTRY_VERIFY(delegate.welcomeWindow() && delegate.welcomeWindow()->isVisible());

    // The word tab survived; the next request builds a new main window.
    QCOMPARE(delegate.mainWindowState().openDefinitionTabs().size(), 1);
    delegate.showMainWindow();
    QVERIFY(delegate.mainWindow());
    QVERIFY(delegate.mainWindow()->isVisible());
}

void TestPreferences::eachVisitOfTheTabStartsAfresh()
{
    QStringList calls;
    MenuBarPopoverCoordinator menuBarPopover;
    FakeWindows windows;
    AppDelegate delegate(menuBarPopover, m_rig->config, std::make_unique<FakeSoftwareUpdater>(),
                         {windows.activation, windows.frame});
    wireDelegate(delegate, calls);
    delegate.showMainWindow(TabID::preferences());
    QPointer<PreferencesView> first = delegate.mainWindow()->findChild<PreferencesView*>();
    QVERIFY(first);
    first->selectPane(PreferencesView::Pane::ai);
    first->findChild<QLineEdit*>("apiKeyField")->setText("typed, not saved");

    delegate.mainWindowState().setSelectedTabID(TabID::journal());
    delegate.mainWindowState().setSelectedTabID(TabID::preferences());
    QTRY_VERIFY(!first);
    auto* second = delegate.mainWindow()->findChild<PreferencesView*>();
    QVERIFY(second);
    QCOMPARE(second->selectedPane(), PreferencesView::Pane::general);
    QCOMPARE(second->findChild<QLineEdit*>("apiKeyField")->text(), QString());
    QCOMPARE(m_rig->keyring.writeCount, 0);
}

void TestPreferences::everyPaneShowsWholeAtBothSizes()
{
    m_rig->source.setPermission(false);
    m_rig->reader.checkAccessibilityPermission(false);
    m_rig->keyring.items[{KeychainStorage::service(), KeychainStorage::account(AIProvider::gemini)}] = "gm-1";
    QCoreApplication::setApplicationVersion("0.1.0");
    makeView();
    const QList<QPair<PreferencesView::Pane, QString>> panes{{PreferencesView::Pane::general, "general"},
                                                             {PreferencesView::Pane::watch, "watch"},
                                                             {PreferencesView::Pane::ai, "ai"},
                                                             {PreferencesView::Pane::data, "data"},
                                                             {PreferencesView::Pane::about, "about"}};
    for (const QSize& size : {QSize(800, 600), QSize(640, 520)}) {
        m_view->resize(size);
        QTRY_COMPARE(m_view->size(), size);
        QList<QImage> pictures;
        for (const auto& [pane, name] : panes) {
            const QString where =
                QStringLiteral("%1 at %2x%3").arg(name).arg(size.width()).arg(size.height());
            m_view->selectPane(pane);
            QWidget* content = m_view->paneWidget(pane);
            QTRY_VERIFY2(content->isVisible(), qPrintable(where));
            auto* scroll = find<QScrollArea>("paneScroll_" + content->objectName());
            QWidget* viewport = scroll->viewport();
            // A pane taller than the view gets its scroll bar, and its column narrows to what is left.
            QTRY_COMPARE(scroll->widget()->width(), viewport->width());

            // The panes never scroll sideways: nothing may reach past the
            // right edge, where it would be cut off.
            for (const QWidget* child : content->findChildren<QWidget*>()) {
                if (!child->isVisibleTo(content)) {
                    continue;
                }
                const QRect area(child->mapTo(viewport, QPoint(0, 0)), child->size());
                QVERIFY2(area.left() >= 0 && area.right() < viewport->width(),
                         qPrintable(QStringLiteral("%1: %2 '%3' spans %4..%5 of %6")
                                        .arg(where, child->metaObject()->className(), child->objectName())
                                        .arg(area.left())
                                        .arg(area.right())
                                        .arg(viewport->width())));
            }
            // Wrapped text gets the height it needs, so no line is cut off below.
            for (const QLabel* label : content->findChildren<QLabel*>()) {
                if (label->isVisibleTo(content) && label->wordWrap()) {
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                             qPrintable(QStringLiteral("%1: '%2' is %3 high of %4")
                                            .arg(where, label->text())
                                            .arg(label->height())
                                            .arg(label->heightForWidth(label->width()))));
                }
            }
            // The pane's title is in view at its top.
            const QWidget* title = content->findChild<QWidget*>("paneTitle");
            QVERIFY2(title && title->isVisible(), qPrintable(where));
            const int titleTop = title->mapTo(viewport, QPoint(0, 0)).y();
            QVERIFY2(titleTop >= 0 && titleTop + title->height() <= viewport->height(), qPrintable(where));

            const QImage picture = m_view->grab().toImage();
            QVERIFY(picture.save(
                TestEnvironment::artifactsDir() +
                QString("/preferences-%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
            pictures.append(picture);
        }
        // Each pane shows something of its own.
        for (int i = 0; i < pictures.size(); ++i) {
            for (int j = i + 1; j < pictures.size(); ++j) {
                QVERIFY2(pictures.at(i) != pictures.at(j),
                         qPrintable(QStringLiteral("%1 and %2 look the same")
                                        .arg(panes.at(i).second, panes.at(j).second)));
            }
        }
    }
}

QUILLOMARCH_GUITEST_MAIN(TestPreferences)
#include "TestPreferences.moc"
