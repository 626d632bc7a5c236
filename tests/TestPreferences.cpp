/*
 * Drives the preferences view in Qt Test GUI tests: the fixture builds a PreferencesView on a rig
 * of fakes, and each test works that view with mouse clicks, keyboard focus and accessibility
 * queries, then checks geometry, names and stored state. Qt Test runs init before and cleanup
 * after every test function, so no test depends on another's view. Data-driven tests get one row
 * per pane, passed as an int and cast back to PreferencesView::Pane. Two tests build a whole
 * AppDelegate through wireDelegate instead, so that leaving a tab and showing the welcome window
 * go through the app's own window handling. Some tests change Settings::shared() or the
 * application version, which later tests also read.
 */
#include "FakeLookupRoad.h"
#include "FakeSoftwareUpdater.h"
#include "FakeWindows.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "PreferencesFixture.h"
#include "TestEnvironment.h"

#include "app/AppDelegate.h"
#include "app/AppWiring.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/Settings.h"
#include "views/preferences/AboutPane.h"
#include "views/preferences/GestureRow.h"
#include "views/preferences/PreferencesView.h"
#include "views/widgets/ToggleSwitch.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

// The preferences window as a whole: its sidebar and panes, how each pane is
// walked with the keyboard and read by a screen reader, the About pane, and
// each visit of the tab; the key field and the settings the controls store
// have tests of their own.
class TestPreferences : public QObject, private PreferencesFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test runs each private slot as a test in declaration order, and a slot named X_data
    // supplies the rows that X runs once each.
    void startsOnGeneralAndKeepsOneSelection();
    void sidebarWidthAndScrolling_data();
    void sidebarWidthAndScrolling();

    void keyboardStopsShowFocusInReadingOrder_data();
    void keyboardStopsShowFocusInReadingOrder();
    void screenReaderHearsNamesAndStates_data();
    void screenReaderHearsNamesAndStates();
    void wordsBesideTheControlsAreHeard_data();
    void wordsBesideTheControlsAreHeard();

    void versionLine();
    void showWelcomeAgain();
    void eachVisitOfTheTabStartsAfresh();

    void everyPaneShowsWholeAtBothSizes();

private:
    // A delegate whose main window builds preferences on this rig.
    void wireDelegate(AppDelegate& delegate, QStringList& calls);
    // A view on the pane, its window active, the keyboard on the sidebar.
    QListWidget* viewWithKeyboardOnSidebar(int pane);
};

// Runs before every test function, and for a data-driven test before each of its rows.
void TestPreferences::init()
{
    initFixture();
}

// Runs after every test function, also when a failed QCOMPARE or QVERIFY has returned from it
// early.
void TestPreferences::cleanup()
{
    cleanupFixture();
}

void TestPreferences::startsOnGeneralAndKeepsOneSelection()
{
    makeView();
    auto* sidebar = find<QListWidget>("preferencesSidebar");
    QStringList titles;
    for (int i = 0; i < sidebar->count(); ++i) {
        titles << sidebar->item(i)->text();
    }
    // The row indices used below follow this order: row 1 is Watch and row 2 is AI.
    QCOMPARE(titles, (QStringList{"General", "Watch (YouTube)", "AI", "Data & Caches", "About"}));
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::general);

    // visualItemRect is in viewport coordinates, so the clicks go to the viewport rather than to
    // the list widget.
    const QRect aiRow = sidebar->visualItemRect(sidebar->item(2));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, aiRow.center());
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::ai);
    QVERIFY(m_view->paneWidget(PreferencesView::Pane::ai)->isVisible());
    QVERIFY(!m_view->paneWidget(PreferencesView::Pane::general)->isVisible());

    // Clicking the chosen row again, Ctrl+clicking it and clicking below the rows keep the selection.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, aiRow.center());
    // In a list that allowed several selections, Ctrl+click would clear this row, and the test
    // requires that it stays.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, Qt::ControlModifier, aiRow.center());
    // Three pixels above the viewport's bottom edge, which lies in the empty space below the five
    // rows when they do not fill the list.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                      QPoint(aiRow.center().x(), sidebar->viewport()->height() - 3));
    // After all three clicks exactly one row is selected, and it is still AI.
    QCOMPARE(sidebar->selectedItems().size(), 1);
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::ai);

    // A row's accessible action, as a screen reader gives it, shows its pane as a click does.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(sidebar);
    // Child 1 of the list's accessible interface is the Watch row, matching the title order
    // checked above.
    QAccessibleInterface* watch = rows->child(1);
    QVERIFY(watch && watch->actionInterface());
    QCOMPARE(watch->text(QAccessible::Name), QStringLiteral("Watch (YouTube)"));
    // Runs the first action the row offers, whatever the platform names it.
    watch->actionInterface()->doAction(watch->actionInterface()->actionNames().first());
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::watch);
    // The list selection follows the accessible action too, not only the shown pane.
    QCOMPARE(sidebar->selectedItems(), QList<QListWidgetItem*>{sidebar->item(1)});

    // A new view (the next visit to the tab) starts on General again.
    makeView();
    QCOMPARE(m_view->selectedPane(), PreferencesView::Pane::general);
}

void TestPreferences::sidebarWidthAndScrolling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("sidebarWidth");

    // The second column is the exact sidebar width expected; -1 checks only the minimum and
    // maximum bounds.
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
    // QTRY_COMPARE retries until its timeout, because a shown window may apply the resize only
    // after events are processed.
    QTRY_COMPARE(m_view->size(), size);
    auto* sidebar = find<QListWidget>("preferencesSidebar");
    QVERIFY2(sidebar->width() >= PreferencesView::sidebarMinimumWidth &&
                 sidebar->width() <= PreferencesView::sidebarMaximumWidth,
             qPrintable(QString::number(sidebar->width())));
    if (sidebarWidth > 0) {
        QCOMPARE(sidebar->width(), sidebarWidth);
    }
    // The sidebar spans the view's full height, with no inset above or below it.
    QCOMPARE(sidebar->height(), size.height());

    // A pane taller than the window scrolls inside the inset; the sidebar and
    // the inset stay where they are.
    auto* scroll = find<QScrollArea>("paneScroll_generalPane");
    // The scroll area's top-left, mapped into the view, sits detailInset down; the next two checks
    // give the same margin at the bottom and at the right edge.
    QCOMPARE(scroll->mapTo(m_view.get(), QPoint()).y(), PreferencesView::detailInset);
    QCOMPARE(m_view->height() - (scroll->mapTo(m_view.get(), QPoint()).y() + scroll->height()),
             PreferencesView::detailInset);
    QCOMPARE(m_view->width() - (scroll->mapTo(m_view.get(), QPoint()).x() + scroll->width()),
             PreferencesView::detailInset);
    // Twice the window height always overflows, for example 1040 px at 640x520.
    m_view->paneWidget(PreferencesView::Pane::general)->setMinimumHeight(size.height() * 2);
    // Waits for the layout to give the scroll bar a range before scrolling.
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    const QRect scrollArea = scroll->geometry();
    // Scrolled to the bottom, the title has moved above the view's top, hence the negative y
    // checked next.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QWidget* title = m_view->paneWidget(PreferencesView::Pane::general)->findChild<QWidget*>("paneTitle");
    QVERIFY(title->mapTo(m_view.get(), QPoint()).y() < 0);
    // Scrolling moves the content only; the scroll area's own geometry and the sidebar's place and
    // height are unchanged.
    QCOMPARE(scroll->geometry(), scrollArea);
    QCOMPARE(sidebar->mapTo(m_view.get(), QPoint()), QPoint(0, 0));
    QCOMPARE(sidebar->height(), size.height());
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
QListWidget* TestPreferences::viewWithKeyboardOnSidebar(int pane)
{
    // Each call builds a new view, so the pane chosen here is the only one selected.
    makeView();
    m_view->selectPane(PreferencesView::Pane(pane));
    // Activation is only a request; the wait below polls until the window reports itself active or
    // the wait times out.
    m_view->activateWindow();
    if (!QTest::qWaitFor([this] { return m_view->isActiveWindow(); })) {
        // A null return makes the calling test fail with its own message.
        return nullptr;
    }
    // The first QListWidget found under the view is taken to be the sidebar.
    auto* sidebar = m_view->findChild<QListWidget*>();
    if (sidebar) {
        // TabFocusReason gives the sidebar focus as the Tab key would, which is the start of the
        // keyboard walk.
        sidebar->setFocus(Qt::TabFocusReason);
    }
    // Returns the sidebar only if it exists and actually holds focus once the wait ends.
    return sidebar && QTest::qWaitFor([sidebar] { return sidebar->hasFocus(); }) ? sidebar : nullptr;
}

void TestPreferences::keyboardStopsShowFocusInReadingOrder()
{
    QFETCH(int, pane);
    QListWidget* sidebar = viewWithKeyboardOnSidebar(pane);
    QVERIFY2(sidebar, "the keyboard never came to the sidebar");
    QVERIFY2(FocusWalk::showsFocus(sidebar), "the sidebar shows no focus");

    const QList<QWidget*> stops = FocusWalk::walk(40);
    QVERIFY(!stops.isEmpty());
    // The walk has to end back on the sidebar, which shows that tabbing left the pane instead of
    // cycling inside it.
    QCOMPARE(stops.last(), static_cast<QWidget*>(sidebar)); // round again, after the pane
    // Reading order in the pane: down the page, and left to right along a row.
    QPoint previous(-1, -1);
    // The last stop is the sidebar again, so it is left out of the order check.
    for (QWidget* stop : stops.mid(0, stops.size() - 1)) {
        // Refocuses each stop so that the focus check sees it focused; otherwise only the stop
        // where the walk ended would be.
        stop->setFocus(Qt::TabFocusReason);
        QVERIFY2(stop->isVisible(), qPrintable(FocusWalk::describe(stop) + " is a stop out of sight"));
        QVERIFY2(FocusWalk::showsFocus(stop), qPrintable(FocusWalk::describe(stop) + " shows no focus"));
        // Compares each stop's left edge at half its height, in view coordinates.
        const QPoint at = stop->mapTo(m_view.get(), QPoint(0, stop->height() / 2));
        // Within 6 px vertically counts as one row: after a stop at (300,120), a stop at (420,124)
        // must lie further right, while one at (20,160) only has to lie lower.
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
    // Empty picker and label mean the pane has no picker whose accessible reading is checked.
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
    // findChildren searches the whole view, gesture rows of other panes included; hidden rows are
    // skipped, so only the shown pane is counted.
    for (GestureRow* row : m_view->findChildren<GestureRow*>()) {
        if (!row->isVisible()) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(accessible->role(), QAccessible::RadioButton);
        const QAccessible::State state = accessible->state();
        QVERIFY2(state.checkable, qPrintable(row->accessibleName() + " is not checkable"));
        // A row's checked state mirrors isSelected, and adding the state's bits counts the checked
        // rows.
        QCOMPARE(bool(state.checked), row->isSelected());
        checked += state.checked;
        QCOMPARE(accessible->parent()->role(), QAccessible::Grouping);
        QCOMPARE(accessible->parent()->text(QAccessible::Name), QStringLiteral("Activation Method"));
    }
    // General shows exactly one chosen gesture; no other pane shows a gesture row, so there the
    // count is 0.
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
            // The list is child 0 from both directions, and its parent maps back to the combo
            // object.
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
        // The popup is closed and its closing awaited before the test ends.
        combo->hidePopup();
        QTRY_VERIFY(!combo->view()->isVisible());
    }
}

void TestPreferences::wordsBesideTheControlsAreHeard_data()
{
    QTest::addColumn<int>("pane");
    QTest::addColumn<QStringList>("stops"); // among the pane's keyboard stops, in this order
    // Only these names are checked, in this order; other stops may come between them, and an empty
    // list checks nothing.
    QTest::newRow("General") << int(PreferencesView::Pane::general)
                             << QStringList{"Permission granted",
                                            "Auto on select",
                                            "Shift + Click",
                                            "Alt + Click",
                                            "Double-tap Alt",
                                            "Trigger monitor inactive. Accessibility permissions required."};
    QTest::newRow("Watch") << int(PreferencesView::Pane::watch) << QStringList{};
    QTest::newRow("AI") << int(PreferencesView::Pane::ai) << QStringList{};
    // Built from AboutPane::versionLine when the rows are made, so the expected text follows the
    // application version left by earlier tests. Data & Caches has no row, so this test never runs
    // for that pane.
    QTest::newRow("About") << int(PreferencesView::Pane::about)
                           << QStringList{"Quillomarch. " + AboutPane::versionLine() +
                                              ". A menu bar app for dictionary lookups and quillomarching.",
                                          "Show Welcome Again"};
}

// What a pane says beside its controls is heard where it is read: a status
// line or the About texts are stops of the keyboard, read whole, and a
// switch is described by the line that explains it.
void TestPreferences::wordsBesideTheControlsAreHeard()
{
    QFETCH(int, pane);
    QFETCH(QStringList, stops);
    // A null sidebar means the keyboard never reached it.
    QVERIFY2(viewWithKeyboardOnSidebar(pane), "the keyboard never came to the sidebar");
    QStringList heard;
    for (QWidget* stop : FocusWalk::walk(40)) {
        // Records each stop's accessible name, which is what a screen reader announces on arrival.
        heard << QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
    }
    // Keeps the heard names that are expected, in walk order, so extra stops are ignored while a
    // missing, repeated or reordered name fails the comparison.
    QStringList found;
    for (const QString& name : std::as_const(heard)) {
        if (stops.contains(name)) {
            found << name;
        }
    }
    // On failure the message shows the whole walk, joined with " > ".
    QVERIFY2(found == stops, qPrintable(heard.join(" > ")));

    QWidget* shown = m_view->paneWidget(PreferencesView::Pane(pane));
    // Only switches inside the shown pane are checked.
    for (ToggleSwitch* toggle : shown->findChildren<ToggleSwitch*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(toggle);
        const QString description = accessible->text(QAccessible::Description);
        // The row's second line, under its title.
        QStringList lines;
        // Direct QLabel children of the switch's row: there must be exactly two, and the switch's
        // Description must equal the last one found.
        for (const QLabel* label :
             toggle->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            lines << label->text();
        }
        QVERIFY2(lines.size() == 2 && description == lines.last(),
                 qPrintable(accessible->text(QAccessible::Name) + ": \"" + description + "\" beside " +
                            lines.join(" / ")));
    }
}

void TestPreferences::versionLine()
{
    // With the version set, the About pane's label reads "Version 0.1.0".
    QCoreApplication::setApplicationVersion("0.1.0");
    makeView();
    QCOMPARE(find<QLabel>("versionLine")->text(), QString("Version 0.1.0"));
    // Clearing the application version makes versionLine give its fallback text, and leaves the
    // version empty for the tests that follow.
    QCoreApplication::setApplicationVersion(QString());
    QCOMPARE(AboutPane::versionLine(), QString("Version 2.2"));
}

void TestPreferences::wireDelegate(AppDelegate& delegate, QStringList& calls)
{
    // The fake records lookups into the caller's calls list, which has to outlive the delegate;
    // ownership of the fake passes to the delegate.
    delegate.setLookupRoad(std::make_unique<FakeLookupRoad>(&calls));
    // A plain label stands for the welcome view, so showing it needs none of the welcome screen's
    // actions.
    delegate.setWelcomeViewBuilder([](const WelcomeActions&) -> QWidget* { return new QLabel("welcome"); });
    // Captures this and the delegate by reference, so the delegate must outlive every use of the
    // builder; each call makes a new PreferencesView, which eachVisitOfTheTabStartsAfresh relies
    // on.
    delegate.tabContentBuilders().preferences = [this, &delegate]() -> QWidget* {
        // Starts from the app's own service wiring and then swaps in the rig's fakes, so the view
        // talks to the in-memory keyring, opener and settings of this test.
        PreferencesView::Services services = AppWiring::preferencesServices(&delegate);
        services.accessibilityMonitor = &m_rig->reader;
        services.triggerManager = &m_rig->manager;
        services.aiConfig = &m_rig->config;
        services.pictureCache = &m_rig->pictureCache;
        services.aiInsightCache = &m_rig->insightCache;
        services.aiRecommendationCache = &m_rig->recommendationCache;
        services.urlOpener = &m_rig->opener;
        services.cefrSettings = &m_rig->levels;
        services.watchAutoPopups = &m_rig->autoPopups;
        return new PreferencesView(services);
    };
}

void TestPreferences::showWelcomeAgain()
{
    QStringList calls;
    // The popover coordinator and the fake windows are declared before the delegate, so C++
    // destroys them after it.
    MenuBarPopoverCoordinator menuBarPopover;
    FakeWindows windows;
    AppDelegate delegate(menuBarPopover, m_rig->config, std::make_unique<FakeSoftwareUpdater>(),
                         {windows.activation, windows.frame});
    wireDelegate(delegate, calls);
    // Marks the welcome as done, so the button's reset to false below is a real change.
    Settings::shared().setValue(SettingsKeys::hasCompletedWelcome, true);
    // A word tab opened beforehand, to check that it survives the switch to the welcome window.
    delegate.mainWindowState().addOrSelectDefinitionTab("serendipity");
    delegate.showMainWindow(TabID::preferences());
    // A QPointer becomes null once the window is deleted, which the later QTRY_VERIFY waits for.
    QPointer<MainWindow> window = delegate.mainWindow();
    QVERIFY(window);
    auto* view = window->findChild<PreferencesView*>();
    QVERIFY(view);
    view->selectPane(PreferencesView::Pane::about);
    auto* button = view->findChild<QPushButton*>("showWelcomeAgainButton");
    QTest::mouseClick(button, Qt::LeftButton);

    // The setting is stored as false rather than removed: the key is still present.
    QCOMPARE(Settings::shared().value(SettingsKeys::hasCompletedWelcome), false);
    QVERIFY(Settings::shared().contains(SettingsKeys::hasCompletedWelcome));
    // The delegate drops its main window at once in the click, although the window object itself
    // is deleted later.
    QVERIFY(!delegate.mainWindow());
    QVERIFY(!delegate.welcomeWindow()); // not in the click itself
    QTRY_VERIFY(!window);
    // The welcome window appears only once the event loop has run.
    QTRY_VERIFY(delegate.welcomeWindow() && delegate.welcomeWindow()->isVisible());

    // The word tab survived; the next request builds a new main window.
    QCOMPARE(delegate.mainWindowState().openDefinitionTabs().size(), 1);
    // Without a tab argument, showMainWindow builds a new main window.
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
    // Text typed but never saved, to show below that leaving the tab neither keeps nor writes it.
    first->findChild<QLineEdit*>("apiKeyField")->setText("typed, not saved");

    // Switching away and back deletes the first view; the QPointer turns null once it is gone.
    delegate.mainWindowState().setSelectedTabID(TabID::journal());
    delegate.mainWindowState().setSelectedTabID(TabID::preferences());
    QTRY_VERIFY(!first);
    auto* second = delegate.mainWindow()->findChild<PreferencesView*>();
    QVERIFY(second);
    QCOMPARE(second->selectedPane(), PreferencesView::Pane::general);
    QCOMPARE(second->findChild<QLineEdit*>("apiKeyField")->text(), QString());
    // No keyring write happened, so the typed text was dropped rather than saved.
    QCOMPARE(m_rig->keyring.writeCount, 0);
}

void TestPreferences::everyPaneShowsWholeAtBothSizes()
{
    // Puts the rig in a fixed state before the view is built, so each run grabs the same pictures:
    // permission off, and a key stored under Gemini's keyring account.
    m_rig->source.setPermission(false);
    m_rig->reader.checkAccessibilityPermission(false);
    m_rig->keyring.items[{KeychainStorage::service(), KeychainStorage::account(AIProvider::gemini)}] = "gm-1";
    // A fixed version keeps the About pane's text the same on every run.
    QCoreApplication::setApplicationVersion("0.1.0");
    makeView();
    const QList<QPair<PreferencesView::Pane, QString>> panes{{PreferencesView::Pane::general, "general"},
                                                             {PreferencesView::Pane::watch, "watch"},
                                                             {PreferencesView::Pane::ai, "ai"},
                                                             {PreferencesView::Pane::data, "data"},
                                                             {PreferencesView::Pane::about, "about"}};
    // The default size is checked first and the minimum size second, each with all five panes.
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
            // Each pane's scroll area is named "paneScroll_" plus the pane's object name, such as
            // paneScroll_generalPane.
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
                // The child's rectangle in viewport coordinates, where right() is left + width -
                // 1: in a 560-wide viewport, a child at x 24 that is 537 wide spans 24..560 and
                // fails.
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
                    // heightForWidth gives the height the wrapped text needs at the label's
                    // present width.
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
            // The whole title lies between the viewport's top and bottom edges.
            QVERIFY2(titleTop >= 0 && titleTop + title->height() <= viewport->height(), qPrintable(where));

            // Each picture is saved in the artifacts directory, named by pane and size, for
            // example preferences-ai-640x520.png.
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
