/*
 * Qt Test cases for the main window's tab bar, content area and AI capsule, driven through
 * MainWindowState and simulated input. Each test builds a Fixture that holds the state, a fake AI
 * switch and a log of the content pages built. The test then changes the state (opening, selecting
 * or closing tabs, full screen) or clicks, types and triggers accessible actions, and checks what
 * the view shows, highlights, focuses or reports to a screen reader. Many checks use QTRY_ macros
 * because the bar's layout and scrolling settle after the event loop runs.
 */
#include "JournalWait.h"
#include "TestSpeakers.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "FakeRecentLookups.h"
#include "TestEnvironment.h"

#include "app/MainWindow.h"
#include "services/ai/AISwitch.h"
#include "services/journal/JournalStorage.h"
#include "views/mainwindow/AICapsuleButton.h"
#include "views/journal/JournalView.h"
#include "views/mainwindow/MainWindowView.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/Symbols.h"
#include "views/mainwindow/TabBarButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// The main window's tab bar and content on the offscreen platform.
class TestMainWindowView : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before the others, then every other slot in this order; a slot
    // named X_data fills the rows that X runs once each.
    void initTestCase();
    void tabsInOrderWithTheirSymbols();
    void clickingSelectsAndHighlightsExactly();
    void otherCaseSelectionShowsContentWithoutHighlight();
    void closeButtonClosesAndContentFollows();
    void tabBarKeepsItsHeightAsTabsChange();
    void tabOpenedWhileShownIsScrolledIntoView();
    void contentBuiltFreshPerKind();
    void capsuleStates_data();
    void capsuleStates();
    void capsuleClickToggles();
    void capsuleIsACheckBoxAReaderTurns();
    void pageTabListHoldsTheTabsShown();
    void fullScreenHidesTheBar();
    void searchTrimsAndIgnoresBlank();
    void returnInTheSearchTakesTheKeyboardToTheNewTab_data();
    void returnInTheSearchTakesTheKeyboardToTheNewTab();
    void manyTabsScrollCapsuleStays();
    void fixedTabsStayWholeBesideWordTabs_data();
    void fixedTabsStayWholeBesideWordTabs();
    void keyboardWalksTheBarInReadingOrder();
    void screenReaderHearsTheCurrentTabAndWhatEachCloses();
    void recentLookupsRefreshedWhenShown();
    void windowSizeLimits();
    void screenshots();

private:
    // Builders made here capture this, so the Fixture must outlive any view built from them; each
    // test keeps it on the stack ahead of the view.
    struct Fixture
    {
        // The view takes this state at construction; changes made to it afterwards are what the
        // view must follow.
        MainWindowState state;
        // The AI switch answered here; emitting changed() stands for a
        // change made elsewhere (the preferences).
        struct FakeAISwitch : AISwitch
        {
            // Read straight by isEnabled; tests set it before building a view, or set it and emit
            // changed() afterwards.
            bool enabled = false;
            bool configured = false;
            // A switch whose turn does not take (its setting not saved, say).
            bool stuck = false;
            bool isEnabled() const override { return enabled; }
            // While stuck, a request to turn the switch keeps the old value, so the capsule must
            // show the unchanged state rather than its own click.
            void setEnabled(bool on) override { enabled = stuck ? enabled : on; }
            bool hasValidConfig() const override { return configured; }
        };
        FakeAISwitch ai;
        // Names of content pages in the order they were built, as "journal" or "word:<word>", so a
        // test can tell when content is rebuilt.
        QStringList built;

        // Only journal and word pages are set. With Explore's builder left unset, the tests below
        // find a placeholder page whose title label reads "Explore".
        TabContentBuilders builders()
        {
            TabContentBuilders b;
            b.journal = [this] {
                built << "journal";
                return new QLabel("journal content");
            };
            // The callbacks are not used; the label text carries the word so contentText can tell
            // which tab's page is shown.
            b.word = [this](const QSharedPointer<DefinitionTabState>& tab, const MainWindowCallbacks&) {
                built << "word:" + tab->word();
                return new QLabel("word content " + tab->word());
            };
            return b;
        }
        // Built with empty callbacks; the caller owns the returned view, and the tests hold it in
        // a unique_ptr.
        MainWindowView* makeView() { return new MainWindowView(state, {}, builders(), ai); }
    };

    // Button titles in the order tabButtons returns them, which the tests compare with the bar's
    // left-to-right order.
    static QStringList titles(MainWindowView& view)
    {
        QStringList result;
        for (TabBarButton* button : view.tabButtons()) {
            result << button->title();
        }
        return result;
    }
    // On screen and not cut by the scrolling row or anything else around it.
    static bool shownWhole(QWidget* widget)
    {
        // A widget clipped by the scroll viewport has a smaller bounding rect. One overlapped in
        // its middle splits into several rects. Either case fails here, as does a hidden widget.
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect() &&
               widget->visibleRegion().rectCount() == 1;
    }
    // Titles of every button drawn as selected; the tests expect none or one.
    static QStringList highlighted(MainWindowView& view)
    {
        QStringList result;
        for (TabBarButton* button : view.tabButtons()) {
            if (button->isSelected()) {
                result << button->title();
            }
        }
        return result;
    }
    // Uses the label text when the content is a bare QLabel, as the fixture's builders make.
    // Otherwise uses the placeholder's title, prefixed "placeholder:". Returns an empty string
    // when neither is found.
    static QString contentText(MainWindowView& view)
    {
        if (auto* label = qobject_cast<QLabel*>(view.currentContent())) {
            return label->text();
        }
        if (auto* title = view.currentContent()->findChild<QLabel*>("tabPlaceholderTitle")) {
            return "placeholder:" + title->text();
        }
        return QString();
    }
};

// Word tabs sit between Explore and Watch in the order they were opened; each has one close
// button, so two here.
void TestMainWindowView::tabsInOrderWithTheirSymbols()
{
    Fixture f;
    f.state.addOrSelectDefinitionTab("alpha");
    f.state.addOrSelectDefinitionTab("beta");
    std::unique_ptr<MainWindowView> view(f.makeView());
    QCOMPARE(titles(*view), (QStringList{"Explore", "Look up - alpha", "Look up - beta", "Watch", "Journal",
                                         "Preferences"}));
    QStringList symbols;
    for (TabBarButton* button : view->tabButtons()) {
        symbols << button->property(Symbols::propertyName).toString();
    }
    QCOMPARE(symbols, (QStringList{"magnifyingglass", "book.closed.fill", "book.closed.fill", "play.rectangle.fill",
                                   "book.fill", "gearshape"}));
    const auto closes = view->findChildren<QToolButton*>("closeWordTab");
    QCOMPARE(closes.size(), 2);
    QCOMPARE(closes.first()->toolTip(), QString("Close tab"));
    QCOMPARE(closes.first()->property(Symbols::propertyName).toString(), QString("xmark.circle.fill"));
}

// With one word tab the buttons are Explore(0), alpha(1), Watch(2), Journal(3), so index 3 is
// Journal and index 1 is alpha.
void TestMainWindowView::clickingSelectsAndHighlightsExactly()
{
    Fixture f;
    f.state.addOrSelectDefinitionTab("alpha");
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->show();
    QCOMPARE(highlighted(*view), QStringList{"Look up - alpha"});
    // The tab opened last starts selected; each click must move the state's selection and the
    // single highlight together.
    QTest::mouseClick(view->tabButtons().at(3), Qt::LeftButton);
    QCOMPARE(f.state.selectedTabID(), TabID::journal());
    QCOMPARE(highlighted(*view), QStringList{"Journal"});
    QCOMPARE(contentText(*view), QString("journal content"));
    QTest::mouseClick(view->tabButtons().at(1), Qt::LeftButton);
    QCOMPARE(f.state.selectedTabID(), TabID::word("alpha"));
    QCOMPARE(contentText(*view), QString("word content alpha"));
    QTest::mouseClick(view->tabButtons().at(0), Qt::LeftButton);
    QCOMPARE(highlighted(*view), QStringList{"Explore"});
    QCOMPARE(contentText(*view), QString("placeholder:Explore"));
}

// Selecting "ALPHA" finds alpha's tab for the content but not for the highlight: the builder shows
// tab->word(), "alpha", while no button matches the other case.
void TestMainWindowView::otherCaseSelectionShowsContentWithoutHighlight()
{
    Fixture f;
    f.state.addOrSelectDefinitionTab("alpha");
    std::unique_ptr<MainWindowView> view(f.makeView());
    // The view is never shown here, so the checks run on the state change alone, without any event
    // loop.
    f.state.setSelectedTabID(TabID::word("ALPHA"));
    QCOMPARE(contentText(*view), QString("word content alpha"));
    QCOMPARE(highlighted(*view), QStringList{});
    // A word with no open tab at all: Explore, nothing highlighted.
    f.state.setSelectedTabID(TabID::word("gamma"));
    QCOMPARE(contentText(*view), QString("placeholder:Explore"));
    QCOMPARE(highlighted(*view), QStringList{});
}

// Close button 1 belongs to beta, the selected tab; closing it moves the selection to alpha, and
// closing alpha, the last word tab, falls back to the main tab.
void TestMainWindowView::closeButtonClosesAndContentFollows()
{
    Fixture f;
    f.state.addOrSelectDefinitionTab("alpha");
    f.state.addOrSelectDefinitionTab("beta");
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->show();
    QCOMPARE(contentText(*view), QString("word content beta"));
    QTest::mouseClick(view->findChildren<QToolButton*>("closeWordTab").at(1), Qt::LeftButton);
    QCOMPARE(f.state.openDefinitionTabs().size(), 1);
    QCOMPARE(f.state.selectedTabID(), TabID::word("alpha"));
    QCOMPARE(contentText(*view), QString("word content alpha"));
    QCOMPARE(titles(*view), (QStringList{"Explore", "Look up - alpha", "Watch", "Journal", "Preferences"}));
    QTest::mouseClick(view->findChildren<QToolButton*>("closeWordTab").at(0), Qt::LeftButton);
    QCOMPARE(f.state.selectedTabID(), TabID::main());
    QCOMPARE(contentText(*view), QString("placeholder:Explore"));
}

// The bar is expected to be exactly one pill plus 16 pixels tall; any squeeze of a button or the
// bar shows up against these first measurements.
void TestMainWindowView::tabBarKeepsItsHeightAsTabsChange()
{
    // Tabs opened and closed while the window is on screen: the new buttons
    // are not shown yet when the row is rebuilt, and must not squeeze the bar.
    Fixture f;
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const int barHeight = view->tabBar()->height();
    const int pillHeight = view->tabButtons().first()->sizeHint().height();
    QCOMPARE(view->tabButtons().first()->height(), pillHeight);
    QCOMPARE(barHeight, pillHeight + 16);

    // QTRY_ because the row is rebuilt and re-laid out after the state change returns.
    auto checkUnsqueezed = [&] {
        QTRY_COMPARE(view->tabBar()->height(), barHeight);
        for (TabBarButton* button : view->tabButtons()) {
            QTRY_VERIFY(button->isVisible());
            QCOMPARE(button->height(), pillHeight);
        }
    };
    for (const QString word : {"alpha", "beta", "gamma"}) {
        f.state.addOrSelectDefinitionTab(word);
        checkUnsqueezed();
    }
    f.state.setSelectedTabID(TabID::journal());
    checkUnsqueezed();
    // Closes the word tabs from the last opened back to the first, each time through a close
    // button that is visible.
    while (!f.state.openDefinitionTabs().isEmpty()) {
        const QString word = f.state.openDefinitionTabs().constLast()->word();
        QToolButton* close = nullptr;
        // Keeps the last visible close button in findChildren order.
        for (QToolButton* candidate : view->findChildren<QToolButton*>("closeWordTab")) {
            if (candidate->isVisible()) {
                close = candidate;
            }
        }
        QVERIFY(close);
        // The word tabs scroll between the fixed ones: a user brings the button into view first.
        // Until the bar has settled the button's place may still move: scroll to it again.
        QTRY_VERIFY((view->tabScroller()->ensureWidgetVisible(close, 0, 0), shownWhole(close)));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!f.state.definitionTab(word));
        checkUnsqueezed();
    }
}

// At 700 pixels wide the word tabs soon overflow, so each newly selected tab must be scrolled into
// view, and so must the fixed tabs selected afterwards.
void TestMainWindowView::tabOpenedWhileShownIsScrolledIntoView()
{
    Fixture f;
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->resize(700, 500);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    auto selectedShownWhole = [&] {
        for (TabBarButton* button : view->tabButtons()) {
            if (button->isSelected()) {
                return shownWhole(button);
            }
        }
        return false;
    };
    for (const QString word : {"serendipity", "ephemeral", "halcyon", "mellifluous"}) {
        f.state.addOrSelectDefinitionTab(word);
        // The word goes into the failure message, so a failure shows which tab was left out of
        // sight.
        QTRY_VERIFY2(selectedShownWhole(), qPrintable(word));
    }
    f.state.setSelectedTabID(TabID::main());
    QTRY_VERIFY(selectedShownWhole());
    f.state.setSelectedTabID(TabID::preferences());
    QTRY_VERIFY(selectedShownWhole());
}

// Builders run on each selection and nothing is cached. The view builds beta's page at
// construction, since beta was selected last, and then one page for each of the four selections
// that follow.
void TestMainWindowView::contentBuiltFreshPerKind()
{
    Fixture f;
    f.state.addOrSelectDefinitionTab("alpha");
    f.state.addOrSelectDefinitionTab("beta");
    std::unique_ptr<MainWindowView> view(f.makeView());
    f.state.setSelectedTabID(TabID::journal());
    f.state.setSelectedTabID(TabID::word("alpha"));
    f.state.setSelectedTabID(TabID::word("beta"));
    f.state.setSelectedTabID(TabID::journal());
    // Closing a tab that is not shown leaves the content as it is.
    f.state.closeDefinitionTab("alpha");
    // Trace: beta at construction, then journal, alpha, beta, journal. Closing alpha while the
    // journal shows adds nothing.
    QCOMPARE(f.built, (QStringList{"word:beta", "journal", "word:alpha", "word:beta", "journal"}));
}

void TestMainWindowView::capsuleStates_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QColor>("dot");

    // The off dot is the window text colour at alpha 0.5 × 0.45 = 0.225. It is compared by rgba,
    // so the expected colour passes through the same 8-bit rounding.
    QColor grey = QApplication::palette().color(QPalette::WindowText);
    grey.setAlphaF(0.5f * 0.45f);
    QColor orange(255, 149, 0);
    orange.setAlphaF(0.92f);
    // The two off rows differ only in the key, and they expect the same name, tip and dot: the key
    // matters only while AI is on.
    QTest::newRow("off, whatever the key")
        << false << true << "AI features off"
        << "Click to turn AI on. Configure provider and API key in Preferences → AI." << grey;
    QTest::newRow("off, no key") << false << false << "AI features off"
                                 << "Click to turn AI on. Configure provider and API key in Preferences → AI." << grey;
    QTest::newRow("on, configured") << true << true << "AI features on, API key configured"
                                    << "Click to turn AI off. Provider and API key: Preferences → AI."
                                    << QColor::fromRgbF(0.2f, 0.72f, 0.38f);
    QTest::newRow("on, no key") << true << false << "AI features on, API key not set"
                                << "Click to turn AI off. Add an API key in Preferences → AI to use AI features."
                                << orange;
}

void TestMainWindowView::capsuleStates()
{
    QFETCH(bool, enabled);
    QFETCH(bool, configured);
    QFETCH(QString, accessibleName);
    QFETCH(QString, toolTip);
    QFETCH(QColor, dot);

    // The switch is set before the view is built, so these rows test the capsule's first state,
    // without a changed() signal.
    Fixture f;
    f.ai.enabled = enabled;
    f.ai.configured = configured;
    std::unique_ptr<MainWindowView> view(f.makeView());
    AICapsuleButton* capsule = view->aiCapsule();
    QCOMPARE(capsule->accessibleName(), accessibleName);
    QCOMPARE(capsule->toolTip(), toolTip);
    QCOMPARE(capsule->dotColor().rgba(), dot.rgba());
    QCOMPARE(capsule->isChecked(), enabled);
    QCOMPARE(capsule->accessibleDescription(),
             QString("Toggles AI-powered insights, Explore recommendations, and Watch popups."));
}

// A click goes through setEnabled and the capsule's state follows. A change to the switch made
// without a click reaches the capsule only through changed().
void TestMainWindowView::capsuleClickToggles()
{
    Fixture f;
    f.ai.configured = true;
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->show();
    QTest::mouseClick(view->aiCapsule(), Qt::LeftButton);
    QVERIFY(f.ai.enabled);
    QCOMPARE(view->aiCapsule()->state(), AICapsuleButton::State::onConfigured);
    QTest::mouseClick(view->aiCapsule(), Qt::LeftButton);
    QVERIFY(!f.ai.enabled);
    QCOMPARE(view->aiCapsule()->state(), AICapsuleButton::State::off);
    // A change made elsewhere (the preferences) reaches the capsule too.
    f.ai.enabled = true;
    f.ai.configured = false;
    emit f.ai.changed();
    QCOMPARE(view->aiCapsule()->state(), AICapsuleButton::State::onNotConfigured);
}

// The capsule is a check box to a screen reader, checked while AI is on:
// a reader hears a change of that state with the state itself, where a
// change of the name alone reaches it without its words. A reader's own
// toggle turns the switch as a click or Space does; a switch that does not
// turn leaves the capsule as the switch is.
void TestMainWindowView::capsuleIsACheckBoxAReaderTurns()
{
    // The key is configured, so once on, the name must read the configured wording.
    Fixture f;
    f.ai.configured = true;
    std::unique_ptr<MainWindowView> view(f.makeView());
    QAccessibleInterface* capsule = QAccessible::queryAccessibleInterface(view->aiCapsule());
    QCOMPARE(capsule->role(), QAccessible::CheckBox);
    QVERIFY(capsule->state().checkable);
    QVERIFY(!capsule->state().checked);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    QVERIFY2(capsule->actionInterface()->actionNames().contains(toggle),
             qPrintable(capsule->actionInterface()->actionNames().join(", ")));

    // The reader's toggle and a Space key press must both go through the switch, shown by
    // f.ai.enabled changing.
    capsule->actionInterface()->doAction(toggle);
    QVERIFY(f.ai.enabled);
    QVERIFY(capsule->state().checked);
    QCOMPARE(capsule->text(QAccessible::Name), QStringLiteral("AI features on, API key configured"));
    QTest::keyClick(view->aiCapsule(), Qt::Key_Space);
    QVERIFY(!f.ai.enabled);
    QVERIFY(!capsule->state().checked);

    // With the switch stuck, neither the accessible toggle nor Space may leave the capsule checked
    // while the switch stays off.
    f.ai.stuck = true;
    capsule->actionInterface()->doAction(toggle);
    QVERIFY(!f.ai.enabled);
    QVERIFY(!capsule->state().checked);
    QTest::keyClick(view->aiCapsule(), Qt::Key_Space);
    QVERIFY(!capsule->state().checked);
    QCOMPARE(view->aiCapsule()->state(), AICapsuleButton::State::off);
}

// A reader says where a page tab stands ("Watch, 2 of 4") by its place among
// the page tab list's children: they are the page tabs the bar shows and
// nothing else (not the hidden row the word tabs stand in, nor what
// scrolls them), a word tab's close button the child of its tab.
void TestMainWindowView::pageTabListHoldsTheTabsShown()
{
    // Uses the full MainWindow, so the accessible tree is the one the app exposes. The list is
    // reached as the parent of the first tab's interface.
    Fixture f;
    MainWindow window(f.state, {}, f.builders(), f.ai);
    window.resize(900, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainWindowView* view = window.view();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view->tabButtons().first())->parent();
    QCOMPARE(list->role(), QAccessible::PageTabList);
    // Each child's name, after checking that it knows its place.
    const auto children = [list](QAccessibleInterface* parent) {
        QStringList names;
        for (int i = 0; i < parent->childCount(); ++i) {
            QAccessibleInterface* child = parent->child(i);
            if (!child || child->parent() != parent || parent->indexOfChild(child) != i) {
                return QStringList{QStringLiteral("child %1 does not know its place").arg(i)};
            }
            names << (parent == list && child->role() != QAccessible::PageTab ? "not a tab: " : "") +
                         child->text(QAccessible::Name);
        }
        return names;
    };
    QCOMPARE(children(list), (QStringList{"Explore", "Watch", "Journal", "Preferences"}));

    f.state.addOrSelectDefinitionTab("lucid");
    f.state.addOrSelectDefinitionTab("serene");
    const QStringList withWords{"Explore", "Look up - lucid", "Look up - serene",
                                "Watch",   "Journal",         "Preferences"};
    // Retried because the tabs' buttons are rebuilt after the state changes.
    QTRY_COMPARE(children(list), withWords);
    // Index 1 is the first word tab, lucid; its only accessible child must be its close button,
    // named after the word.
    QAccessibleInterface* lucid = list->child(1);
    QCOMPARE(children(lucid), QStringList{"Close lucid"});
    QCOMPARE(lucid->child(0)->role(), QAccessible::Button);

    f.state.closeDefinitionTab("lucid");
    QTRY_COMPARE(children(list),
                 (QStringList{"Explore", "Look up - serene", "Watch", "Journal", "Preferences"}));
    f.state.closeDefinitionTab("serene");
    QTRY_COMPARE(children(list), (QStringList{"Explore", "Watch", "Journal", "Preferences"}));
}

// Native full screen hides both the bar and its divider. The content then moves to the top edge
// once the layout catches up, hence QTRY_ for the geometry.
void TestMainWindowView::fullScreenHidesTheBar()
{
    Fixture f;
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->resize(800, 600);
    view->show();
    QVERIFY(view->tabBar()->isVisible());
    f.state.setMainWindowNativeFullScreen(true);
    QVERIFY(!view->tabBar()->isVisible());
    QVERIFY(!view->findChild<QWidget*>("tabBarDivider")->isVisible());
    QTRY_COMPARE(view->currentContent()->parentWidget()->geometry().top(), 0);
    f.state.setMainWindowNativeFullScreen(false);
    QVERIFY(view->tabBar()->isVisible());
    QVERIFY(view->findChild<QWidget*>("tabBarDivider")->isVisible());
}

void TestMainWindowView::searchTrimsAndIgnoresBlank()
{
    Fixture f;
    QString lookupText;
    TabContentBuilders builders;
    // Runs while the view is being built, since the main tab is selected with no word tabs. The
    // round trip shows that lookupText returns the text untrimmed.
    builders.explore = [&](const MainWindowCallbacks& callbacks) {
        callbacks.setLookupText("  typed  ");
        lookupText = callbacks.lookupText();
        return new QLabel("explore");
    };
    MainWindowView view(f.state, {}, builders, f.ai);
    QCOMPARE(lookupText, QString("  typed  "));
    // Whitespace only: no tab opens and the typed text is kept.
    view.showLookupInWindow(" \n ");
    QCOMPARE(f.state.openDefinitionTabs().size(), 0);
    QCOMPARE(view.lookupText(), QString("  typed  "));
    // The word is trimmed to "serendipity" before the tab opens, and the search text is cleared.
    view.showLookupInWindow("  serendipity \n");
    QCOMPARE(f.state.openDefinitionTabs().size(), 1);
    QCOMPARE(f.state.selectedTabID(), TabID::word("serendipity"));
    QCOMPARE(view.lookupText(), QString());
}

void TestMainWindowView::returnInTheSearchTakesTheKeyboardToTheNewTab_data()
{
    QTest::addColumn<QStringList>("openBefore");
    QTest::newRow("first word tab") << QStringList{};
    QTest::newRow("beside another word tab") << QStringList{"quartz"};
    // Here the typed word, "meadow", is already open, so addOrSelect selects the existing tab
    // rather than adding one.
    QTest::newRow("a word tab already open") << QStringList{"meadow"};
}

// Return in Explore's search shows the word's tab in place of Explore: the
// keyboard goes with it, to that tab (selected), not to the Explore tab.
void TestMainWindowView::returnInTheSearchTakesTheKeyboardToTheNewTab()
{
    QFETCH(QStringList, openBefore);
    Fixture f;
    for (const QString& word : std::as_const(openBefore)) {
        f.state.addOrSelectDefinitionTab(word);
    }
    // Explore is shown first whatever was opened before, so Return always starts from the search
    // field.
    f.state.setSelectedTabID(TabID::main());
    TabContentBuilders builders = f.builders();
    builders.explore = [](const MainWindowCallbacks& callbacks) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* search = new QLineEdit(page);
        search->setObjectName("exploreSearch");
        layout->addWidget(search);
        // The search acts as the context object, so the connection ends with the line edit. The
        // lookup callback is captured by value.
        QObject::connect(search, &QLineEdit::returnPressed, search,
                         [search, lookup = callbacks.onLookupInWindow] { lookup(search->text()); });
        return page;
    };
    MainWindowView view(f.state, {}, builders, f.ai);
    view.resize(900, 500);
    view.show();
    view.activateWindow();
    // Keyboard focus moves only in an active window, so the test waits for activation before
    // giving the search focus.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto* search = view.findChild<QLineEdit*>("exploreSearch");
    QVERIFY(search);
    search->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(search, "meadow");
    QTest::keyClick(search, Qt::Key_Return);

    QCOMPARE(f.state.selectedTabID(), TabID::word("meadow"));
    TabBarButton* focused = qobject_cast<TabBarButton*>(QApplication::focusWidget());
    // On failure, names the class of whatever took the focus, or "none".
    QVERIFY2(focused, QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QCOMPARE(focused->title(), QString("Look up - meadow"));
    QVERIFY(focused->isSelected());
    QVERIFY(focused->isVisible());
}

void TestMainWindowView::manyTabsScrollCapsuleStays()
{
    Fixture f;
    // Twelve tabs at 800 pixels are expected to overflow; the last one added is selected.
    for (int i = 0; i < 12; ++i) {
        f.state.addOrSelectDefinitionTab(QString("word number %1").arg(i));
    }
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QScrollArea* scroller = view->tabScroller();
    QVERIFY(scroller->widget()->width() > scroller->viewport()->width());
    // The selected (last) tab was scrolled into view.
    QTRY_VERIFY(scroller->horizontalScrollBar()->value() > 0);
    const QRect capsule(view->aiCapsule()->mapTo(view.get(), QPoint()), view->aiCapsule()->size());
    QVERIFY(view->rect().contains(capsule));
    // QRect::right() is left + width − 1. For example, with the view 800 wide and the capsule's
    // right edge at 787, 800 − 787 − 1 gives the 12-pixel margin expected.
    QCOMPARE(view->width() - capsule.right() - 1, 12);
}

// Each row's words overflow the bar at its width, since the test waits for the forward arrow to
// show.
void TestMainWindowView::fixedTabsStayWholeBesideWordTabs_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("words");
    const QStringList three{"serendipity", "ephemeral", "quintessential"};
    QTest::newRow("three word tabs, 800 wide") << 800 << three;
    QTest::newRow("three word tabs, 700 wide") << 700 << three;
    QTest::newRow("six long word tabs, 800 wide")
        << 800 << QStringList{"incomprehensibilities", "counterrevolutionaries", "antidisestablishment",
                              "uncharacteristically", "disproportionately", "misunderstanding"};
}

// However many word tabs are open, Explore, Watch, Journal and Preferences stay
// whole and clickable left of the AI capsule; the word tabs scroll between
// them, with arrows that show more lie out of sight and bring each into view.
void TestMainWindowView::fixedTabsStayWholeBesideWordTabs()
{
    QFETCH(int, width);
    QFETCH(QStringList, words);
    Fixture f;
    for (const QString& word : words) {
        f.state.addOrSelectDefinitionTab(word);
    }
    // Selecting the main tab leaves the word tabs at their start, which is why the back arrow is
    // expected to be off.
    f.state.setSelectedTabID(TabID::main());
    std::unique_ptr<MainWindowView> view(f.makeView());
    view->resize(width, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY(view->scrollForwardButton()->isVisible());

    const QRect capsule(view->aiCapsule()->mapTo(view.get(), QPoint()), view->aiCapsule()->size());
    QVERIFY(shownWhole(view->aiCapsule()));
    for (TabBarButton* button : view->tabButtons()) {
        // Word tabs are skipped here; they may be scrolled out of sight.
        if (button->objectName() == "wordTab") {
            continue;
        }
        QVERIFY2(shownWhole(button), qPrintable(button->title() + " is cut"));
        const QRect area(button->mapTo(view.get(), QPoint()), button->size());
        QVERIFY2(area.right() < capsule.left(), qPrintable(button->title() + " runs under the AI capsule"));
        // Width equal to sizeHint shows that the layout did not shrink a fixed tab to make room.
        QCOMPARE(button->width(), button->sizeHint().width());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY2(button->isSelected(), qPrintable(button->title() + " did not take the click"));
    }
    // The cue: back is off at the start; forward walks to the last word tab.
    QVERIFY(!view->scrollBackButton()->isEnabled());
    QVERIFY(view->scrollForwardButton()->isEnabled());
    QList<TabBarButton*> wordTabs;
    for (TabBarButton* button : view->tabButtons()) {
        if (button->objectName() == "wordTab") {
            wordTabs << button;
        }
    }
    QCOMPARE(wordTabs.size(), words.size());
    QVERIFY(!shownWhole(wordTabs.last()));
    // Capped at 20 clicks so that a forward arrow which never turns off cannot loop forever; the
    // arrow must be off once the end is reached.
    for (int click = 0; click < 20 && view->scrollForwardButton()->isEnabled(); ++click) {
        QTest::mouseClick(view->scrollForwardButton(), Qt::LeftButton);
    }
    QTRY_VERIFY(shownWhole(wordTabs.last()));
    QVERIFY(!view->scrollForwardButton()->isEnabled());
    QVERIFY(view->scrollBackButton()->isEnabled());
    // The last word tab, once scrolled whole into view, must take a click.
    QTest::mouseClick(wordTabs.last(), Qt::LeftButton);
    QCOMPARE(f.state.selectedTabID(), TabID::word(words.last()));
}

// Tab walks the bar left to right (a word tab, then its close button) and
// reaches the AI capsule last; a word tab out of sight scrolls into view
// when it takes the focus.
void TestMainWindowView::initTestCase()
{
    // Runs once before every other test, so whatever install sets up is in place for all of them.
    AccessibleRoles::install();
}

void TestMainWindowView::keyboardWalksTheBarInReadingOrder()
{
    Fixture f;
    for (const QString word : {"serendipity", "ephemeral", "quintessential"}) {
        f.state.addOrSelectDefinitionTab(word);
    }
    f.state.setSelectedTabID(TabID::main());
    // The full MainWindow is used so that the Tab order is the one the window gives.
    MainWindow window(f.state, {}, f.builders(), f.ai);
    window.resize(700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    auto* view = window.findChild<MainWindowView*>();
    QVERIFY(view);
    QTRY_VERIFY(view->scrollForwardButton()->isVisible());

    // With AI off by default, the capsule's name is "AI features off". Each word adds its tab and
    // then its close button, in the order opened.
    QStringList expected{"Explore"};
    for (const QString word : {"serendipity", "ephemeral", "quintessential"}) {
        expected << "Look up - " + word << "Close " + word;
    }
    expected << "Watch" << "Journal" << "Preferences" << "AI features off";
    QStringList walked;
    QList<QWidget*> stops;
    view->tabButtons().first()->setFocus(Qt::TabFocusReason);
    // One Tab press per expected stop, each stop recorded by its accessible name and checked to be
    // on screen before moving on.
    for (qsizetype step = 0; step < expected.size(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        walked << focused->accessibleName();
        stops << focused;
        QTRY_VERIFY2(shownWhole(focused), qPrintable(focused->accessibleName() + " has the focus out of sight"));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(walked, expected);
    // Each took the focus visibly.
    for (QWidget* stop : stops) {
        stop->setFocus(Qt::TabFocusReason);
        QVERIFY2(FocusWalk::showsFocus(stop), qPrintable(FocusWalk::describe(stop) + " shows no focus"));
    }
    // Any control in the bar without a name is listed in the failure message.
    const QStringList unnamed = FocusWalk::controlsWithoutName(view->tabBar());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

// Eleven word tabs, as a screen reader finds them: the window a frame, each
// close button naming its tab, the current tab selected and no other.
void TestMainWindowView::screenReaderHearsTheCurrentTabAndWhatEachCloses()
{
    // The last word added, "opulent", is the one selected.
    Fixture f;
    const QStringList words{"serendipity", "ephemeral", "quintessential", "lucid", "serene", "vivid",
                            "gossamer", "reverie", "labyrinth", "momentum", "opulent"};
    for (const QString& word : words) {
        f.state.addOrSelectDefinitionTab(word);
    }
    MainWindow window(f.state, {}, f.builders(), f.ai);
    window.resize(900, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* view = window.findChild<MainWindowView*>();
    QVERIFY(view);

    QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    // Any fault found in the bar's accessible tree is listed one per line in the failure message.
    const QStringList faults = AccessibilityWalk::faults(view->tabBar());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    for (const QString& word : words) {
        QList<QToolButton*> closes;
        for (QToolButton* close : view->findChildren<QToolButton*>("closeWordTab")) {
            // Close buttons are matched by accessible name; exactly one per word shows that each
            // names its own tab.
            if (close->accessibleName() == "Close " + word) {
                closes << close;
            }
        }
        QCOMPARE(closes.size(), 1);
    }

    // Page tabs in a page tab list, the current one selected; its one action
    // shows it, as a click does.
    const auto tabTitled = [view](const QString& title) -> QAccessibleInterface* {
        for (TabBarButton* tab : view->tabButtons()) {
            if (tab->title() == title) {
                return QAccessible::queryAccessibleInterface(tab);
            }
        }
        return nullptr;
    };
    QCOMPARE(tabTitled("Explore")->parent()->role(), QAccessible::PageTabList);
    // If any button is not a selectable page tab, it returns a single message instead, so the
    // comparison fails and names the button.
    const auto selectedTabs = [view] {
        QStringList selected;
        for (TabBarButton* tab : view->tabButtons()) {
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(tab);
            const QAccessible::State state = object->state();
            if (object->role() != QAccessible::PageTab || !state.selectable) {
                return QStringList{tab->title() + " is no selectable page tab"};
            }
            if (state.selected) {
                selected << object->text(QAccessible::Name);
            }
        }
        return selected;
    };
    QCOMPARE(selectedTabs(), QStringList{"Look up - opulent"});
    f.state.setSelectedTabID(TabID::journal());
    QTRY_COMPARE(selectedTabs(), QStringList{"Journal"});
    // A click asks for the tab; the tab already current stays selected.
    view->tabButtons().first()->click();
    QTRY_COMPARE(selectedTabs(), QStringList{"Explore"});
    view->tabButtons().first()->click();
    QCOMPARE(selectedTabs(), QStringList{"Explore"});
    f.state.setSelectedTabID(TabID::main());
    QTRY_COMPARE(selectedTabs(), QStringList{"Explore"});
    QAccessibleInterface* journal = tabTitled("Journal");
    // Press is the only action, and it selects the tab as a click does.
    QCOMPARE(journal->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    journal->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(selectedTabs(), QStringList{"Journal"});
}

void TestMainWindowView::recentLookupsRefreshedWhenShown()
{
    Fixture f;
    FakeRecentLookups recent;
    MainWindowCallbacks callbacks;
    callbacks.recentLookups = &recent;
    // No builders are given; only the shown count matters here.
    MainWindow window(f.state, callbacks, {}, f.ai);
    QCOMPARE(recent.refreshes, 0);
    window.show();
    // A refresh happens on each show: none before the first, then one per show after a hide.
    QCOMPARE(recent.refreshes, 1);
    window.hide();
    window.show();
    QCOMPARE(recent.refreshes, 2);
}

void TestMainWindowView::windowSizeLimits()
{
    Fixture f;
    MainWindow window(f.state, {}, {}, f.ai);
    // The window is asked for 300 by 200 but must end at least 700 by 500, so a smaller size is
    // refused.
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.width() >= 700 && window.height() >= 500);
    QCOMPARE(window.windowTitle(), QString("Quillomarch"));
}

void TestMainWindowView::screenshots()
{
    Fixture f;
    // On with no key, so the first shot shows the capsule's orange, not-configured state over the
    // word tab opened last.
    f.ai.enabled = true;
    f.state.addOrSelectDefinitionTab("serendipity");
    f.state.addOrSelectDefinitionTab("ephemeral");
    // The journal tab as the app shows it, over a journal with two words.
    JournalStorage journal(JournalStorage::defaultDatabasePath());
    // Two entries are added to the journal storage that the journal page reads.
    JournalWait::add(journal, WordEntry::make("ephemeral", "lasting for a very short time", "adjective",
                                              "an ephemeral joy", "", "NOAD"));
    JournalWait::add(journal, WordEntry::make("serendipity", "the faculty of making fortunate discoveries", "noun",
                                              "", "", "Wiktionary"));
    TabContentBuilders builders;
    builders.journal = [&journal] { return new JournalView(journal, testSpeakers(), nullptr); };
    MainWindow window(f.state, {}, builders, f.ai);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString dir = TestEnvironment::artifactsDir();
    QVERIFY(window.grab().save(dir + "/main-window-word-tab.png"));
    f.state.setSelectedTabID(TabID::journal());
    // Configured and announced, so the second shot shows the capsule's configured state.
    f.ai.configured = true;
    emit f.ai.changed();
    // Waits until both entries are stored, then gives the journal page 100 ms before the grab.
    QTRY_VERIFY(journal.entries().size() == 2);
    QTest::qWait(100);
    // save returns false when the file cannot be written, which fails the test.
    QVERIFY(window.grab().save(dir + "/main-window-journal-tab.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestMainWindowView)
#include "TestMainWindowView.moc"
