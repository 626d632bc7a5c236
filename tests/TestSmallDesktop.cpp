#include "AIConfigFixture.h"
#include "DefinitionFixtures.h"
#include "DesktopPanel.h"
#include "DesktopSession.h"
#include "FakeSoftwareUpdater.h"
#include "FakeWordLookup.h"
#include "FrameLog.h"
#include "LoopbackHttpServer.h"
#include "PrivateXServer.h"
#include "ShownCard.h"
#include "TestEnvironment.h"
#include "TestSpeakers.h"
#include "XHelperProcess.h"
#include "XTestInput.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/CardLookupRoad.h"
#include "app/DefinitionCardBuilder.h"
#include "app/KeyablePanel.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/PlatformServices.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "services/ai/AIInsightCache.h"
#include "services/dictionary/DictionaryCacheFiles.h"
#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalStorage.h"
#include "utilities/CardPlacement.h"
#include "utilities/Settings.h"
#include "views/card/DefinitionPopupView.h"
#include "views/explore/WordOfTheDayCard.h"
#include "views/menubar/MenuBarView.h"
#include "views/welcome/WelcomeFlowView.h"
#include "views/widgets/ReturnKeyActivation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QtTest>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Our windows on a small desktop, as a user of a small laptop screen has it:
// an 800×600 screen, a window manager (openbox) and a 32-pixel panel along
// the bottom that the manager leaves out of the work area, on an X server of
// the test's own. What is checked is what the server had on the screen: every
// place and size of each window's frame, however briefly it had it.
class TestSmallDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsOpenInsideTheWorkArea_data();
    void windowsOpenInsideTheWorkArea();
    void cardFramesStayInsideTheWorkArea_data();
    void cardFramesStayInsideTheWorkArea();
    void cardOpenedFromExploreTakesTheKeyboard();
    void cardOverAnotherApplicationLeavesItTheFocus();
    void menuBarWindowGrowsInsideTheWorkArea();
    void welcomeStepOneShowsItsActionItsTitleWithTheFocus();
    void welcomeStepsReadWholeByKeyboard_data();
    void welcomeStepsReadWholeByKeyboard();

private:
    // The X window manager's own class for our windows, read from a window of ours.
    QByteArray ourClass(const QWidget& window);
    // Once the window manager has handled everything sent to it before: it
    // answers a question about a new window's frame (_NET_REQUEST_FRAME_EXTENTS).
    bool windowManagerCaughtUp();
    static QString describe(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    static QString describeAll(const QList<QRect>& rects)
    {
        QStringList all;
        for (const QRect& r : rects) {
            all << describe(r);
        }
        return all.isEmpty() ? QStringLiteral("none") : all.join(QStringLiteral("; "));
    }

    Display* m_display = nullptr;
    SessionProgram m_windowManager;
    std::unique_ptr<DesktopPanel> m_panel;
    QRect m_workArea;
    std::unique_ptr<AppServices> m_services;
};

void TestSmallDesktop::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 600));
    QVERIFY2(m_windowManager.start(m_display, "openbox", {"--sm-disable"}, "WM_S0"), "openbox did not start");
    m_panel = std::make_unique<DesktopPanel>(m_display, 32);
    m_workArea = QRect(0, 0, 800, 568);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry(), m_workArea, 30000);

    // As the app starts: Return presses a focused button.
    ReturnKeyActivation::install();
    // Nothing leaves the machine: the online sources are a closed local port.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, closed);
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, closed + QStringLiteral("/wiktionary"));
    m_services = std::make_unique<AppServices>(PlatformServices::desktopParts());
    QTRY_VERIFY(m_services->journal().hasLoaded());
}

void TestSmallDesktop::cleanupTestCase()
{
    m_services.reset();
    m_panel.reset();
    m_windowManager.stop();
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

QByteArray TestSmallDesktop::ourClass(const QWidget& window)
{
    FrameLog log;
    return log.classOf(window.winId());
}

bool TestSmallDesktop::windowManagerCaughtUp()
{
    const Window probe = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
    const Atom extents = XInternAtom(m_display, "_NET_FRAME_EXTENTS", False);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = probe;
    message.xclient.message_type = XInternAtom(m_display, "_NET_REQUEST_FRAME_EXTENTS", False);
    message.xclient.format = 32;
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(m_display, False);
    const bool answered = QTest::qWaitFor(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const bool found = XGetWindowProperty(m_display, probe, extents, 0, 4, False, AnyPropertyType,
                                                  &type, &format, &count, &after, &data) == Success &&
                               type != None;
            if (data) {
                XFree(data);
            }
            return found;
        },
        30000);
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return answered;
}

void TestSmallDesktop::windowsOpenInsideTheWorkArea_data()
{
    QTest::addColumn<QString>("window");
    // What must be in sight: the welcome's way on, the journal's add bar.
    QTest::addColumn<QString>("control");
    QTest::newRow("welcome window") << "welcome"
                                    << "Continue";
    QTest::newRow("main window on the journal") << "main"
                                                << "addWord";
}

// A window larger than the work area shrinks to it, frame and title bar
// included, and opens inside it; what does not fit scrolls, so its controls
// can still be brought into sight.
void TestSmallDesktop::windowsOpenInsideTheWorkArea()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    FrameLog frames;
    QVERIFY(frames.isOpen());
    AppDelegate delegate(m_services->menuBarPopover(), m_services->aiConfig(),
                         std::make_unique<FakeSoftwareUpdater>(),
                         AppDelegate::Windows{m_services->windowActivation(), m_services->windowFrame()});
    AppWiring::wireAll(delegate, *m_services);
    QWidget* shown = nullptr;
    if (window == "welcome") {
        delegate.showWelcomeFlow();
        shown = delegate.welcomeWindow();
    } else {
        delegate.showMainWindow(TabID::journal());
        shown = delegate.mainWindow();
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const QByteArray ours = ourClass(*shown);
    // Framed by the manager: its title bar is part of what must fit.
    QTRY_VERIFY_WITH_TIMEOUT(!frames.shownFrames(ours).isEmpty() &&
                                 frames.shownFrames(ours).last().height() > shown->height(),
                             30000);
    QTRY_COMPARE_WITH_TIMEOUT(shown->frameGeometry(), frames.shownFrames(ours).last(), 30000);
    for (const QRect& frame : frames.shownFrames(ours)) {
        QVERIFY2(m_workArea.contains(frame),
                 qPrintable(QStringLiteral("frame %1 in %2").arg(describe(frame), describe(m_workArea))));
    }

    QWidget* target = nullptr;
    for (QWidget* widget : shown->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (widget->objectName() == control || (button && button->text() == control)) {
            target = widget;
        }
    }
    QVERIFY(target);
    for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(target, 0, 0);
        }
    }
    const QRect onScreen(target->mapToGlobal(QPoint(0, 0)), target->size());
    const QRect inside = shown->geometry() & m_workArea;
    QTRY_VERIFY2(inside.contains(QRect(target->mapToGlobal(QPoint(0, 0)), target->size())),
                 qPrintable(QStringLiteral("%1 at %2, window %3")
                                .arg(control, describe(onScreen), describe(shown->geometry()))));
    shown->grab().save(
        QDir(TestEnvironment::artifactsDir()).filePath(QStringLiteral("small-%1.png").arg(window)));
    delegate.closeMainWindow();
    if (delegate.welcomeWindow()) {
        delegate.welcomeWindow()->close();
    }
}

void TestSmallDesktop::cardFramesStayInsideTheWorkArea_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("ai");
    // Whether the area leaves room for the card beside the pointer's line.
    QTest::addColumn<bool>("wordInSight");
    QTest::newRow("pointer in the panel's strip") << QPoint(300, 590) << false << true;
    QTest::newRow("pointer just above the panel") << QPoint(300, 560) << false << true;
    QTest::newRow("low down, grows with its insight") << QPoint(300, 540) << true << false;
    QTest::newRow("high up, grows with its insight") << QPoint(300, 20) << true << false;
    QTest::newRow("middle, grows with its insight") << QPoint(300, 400) << true << false;
}

// The loading card, then the result card, which with AI grows when its
// insight comes: every frame of theirs the server had lies inside the work
// area, the first one and those while growing included, and the card stays
// off the pointer's line where the area leaves room for that.
void TestSmallDesktop::cardFramesStayInsideTheWorkArea()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, ai);
    QFETCH(bool, wordInSight);

    AIConfigFixture aiFixture;
    aiFixture.setEnabled(ai);
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::json(AIConfigFixture::longRunReply());
    reply.delayMs = 300; // the card is placed compact first, then grows
    aiFixture.server.route("/v1/chat/completions", reply);

    FrameLog frames;
    QVERIFY(frames.isOpen());
    CardLookupRoad::Dependencies deps = AppWiring::lookupRoadDependencies(*m_services);
    FakeWordLookup dictionary; // answered by the test, so the loading card stays meanwhile
    deps.dictionary = &dictionary;
    deps.aiConfig = &aiFixture.ai.config;
    deps.pointer = [pointer] { return pointer; };
    deps.buildCard =
        DefinitionCardBuilder::withInsights(aiFixture.ai.config, aiFixture.ai.road, testSpeakers(),
                                            m_services->windowCompositing());
    CardLookupRoad road(deps);
    road.lookupWordAndShowPopup(QStringLiteral("run"));
    QTRY_COMPARE(dictionary.calls.size(), 1);
    QTRY_VERIFY(road.popupWindow() && road.popupWindow()->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(road.popupWindow()));
    const QByteArray ours = ourClass(*road.popupWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!frames.shownFrames(ours).isEmpty(), 30000);
    dictionary.calls.first().completion(DefinitionFixtures::run());

    auto card = [&road] { return shownResultCard(road); };
    QTRY_VERIFY_WITH_TIMEOUT(card(), 30000);
    KeyablePanel* panel = road.popupWindow();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    if (ai) {
        QTRY_VERIFY_WITH_TIMEOUT(card()->aiInsight(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isResizing(), 30000);
    }
    // The server has the frame Qt asked for once it has caught up.
    QTRY_VERIFY2_WITH_TIMEOUT(!frames.shownFrames(ours).isEmpty() &&
                                  frames.shownFrames(ours).last() == panel->frameGeometry(),
                              qPrintable(QStringLiteral("the server's frames %1, Qt's %2")
                                             .arg(describeAll(frames.shownFrames(ours)), describe(panel->frameGeometry()))),
                              30000);

    const int margin = card()->margin();
    const QList<QRect> shown = frames.shownFrames(ours);
    QVERIFY(shown.size() >= 2); // the loading card and the result card at least
    for (const QRect& frame : shown) {
        const QRect cardRect = frame.adjusted(margin, margin, -margin, -margin);
        QVERIFY2(m_workArea.contains(cardRect),
                 qPrintable(QStringLiteral("card %1 in %2 (every frame: %3)")
                                .arg(describe(cardRect), describe(m_workArea), [&] {
                                    QStringList all;
                                    for (const QRect& r : shown) {
                                        all << describe(r);
                                    }
                                    return all.join(QStringLiteral("; "));
                                }())));
        if (wordInSight) {
            QVERIFY2(pointer.y() < cardRect.top() || pointer.y() > cardRect.bottom(),
                     qPrintable(QStringLiteral("card %1 over the pointer's line").arg(describe(cardRect))));
        }
    }
    road.closeCard(false);
}

// A card opened from our own window by keyboard (a word card of Explore and
// Return) takes the keyboard: its first button has the focus, Tab stays
// inside it, and Escape closes it.
void TestSmallDesktop::cardOpenedFromExploreTakesTheKeyboard()
{
    AppDelegate delegate(m_services->menuBarPopover(), m_services->aiConfig(),
                         std::make_unique<FakeSoftwareUpdater>(),
                         AppDelegate::Windows{m_services->windowActivation(), m_services->windowFrame()});
    AppWiring::wireAll(delegate, *m_services);
    delegate.showMainWindow(TabID::main());
    MainWindow* window = delegate.mainWindow();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window->windowHandle(), 30000);
    WordOfTheDayCard* wordCard = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((wordCard = window->findChild<WordOfTheDayCard*>(QStringLiteral("wordCard"))),
                             30000);
    wordCard->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), wordCard);
    XTestInput::key(m_display, XK_Return, true);
    XTestInput::key(m_display, XK_Return, false);

    auto* road = dynamic_cast<CardLookupRoad*>(delegate.lookupRoad());
    QVERIFY(road);
    auto card = [road]() -> DefinitionPopupView* {
        KeyablePanel* panel = road->popupWindow();
        auto* view =
            panel && panel->isVisible() ? qobject_cast<DefinitionPopupView*>(panel->contentView()) : nullptr;
        return view && !view->isLoading() ? view : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(card(), 30000);
    KeyablePanel* panel = road->popupWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel->windowHandle(), 30000);
    QTRY_VERIFY(QApplication::focusWidget() && card()->isAncestorOf(QApplication::focusWidget()));
    QWidget* first = QApplication::focusWidget();
    XTestInput::key(m_display, XK_Tab, true);
    XTestInput::key(m_display, XK_Tab, false);
    QTRY_VERIFY(QApplication::focusWidget() != first);
    QVERIFY(card()->isAncestorOf(QApplication::focusWidget()));

    XTestInput::key(m_display, XK_Escape, true);
    XTestInput::key(m_display, XK_Escape, false);
    QTRY_VERIFY(!panel->isVisible());
    delegate.closeMainWindow();
}

// Over another application the card leaves the focus where it is, so the
// user reads on; the window-switching keys (Alt+Tab) reach it while it shows.
void TestSmallDesktop::cardOverAnotherApplicationLeavesItTheFocus()
{
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("Reader")));
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::activeWindow(m_display), helper.window(), 30000);

    CardLookupRoad::Dependencies deps = AppWiring::lookupRoadDependencies(*m_services);
    FakeWordLookup dictionary(
        [](const QString&) -> Decoded<DictionaryResult> { return DefinitionFixtures::run(); });
    deps.dictionary = &dictionary;
    deps.pointer = [] { return QPoint(200, 150); };
    CardLookupRoad road(deps);
    road.lookupWordAndShowPopup(QStringLiteral("run"));
    auto card = [&road] { return shownResultCard(road); };
    QTRY_VERIFY_WITH_TIMEOUT(card(), 30000);
    KeyablePanel* panel = road.popupWindow();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // Mapped and managed, and the reader still has the focus.
    QTRY_VERIFY_WITH_TIMEOUT(DesktopSession::wmState(m_display, panel->winId()) == 1, 30000);
    // A manager that focuses a new window does so as it takes it in, before
    // it answers anything asked after.
    QVERIFY(windowManagerCaughtUp());
    QCOMPARE(DesktopSession::activeWindow(m_display), helper.window());
    QVERIFY(!QGuiApplication::focusWindow());

    XTestInput::key(m_display, XK_Alt_L, true);
    XTestInput::key(m_display, XK_Tab, true);
    XTestInput::key(m_display, XK_Tab, false);
    XTestInput::key(m_display, XK_Alt_L, false);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel->windowHandle(), 30000);
    // The manager names the active window once the focus has reached it, so
    // the app may hear of its focus before the root window's property says so.
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::activeWindow(m_display), static_cast<unsigned long>(panel->winId()), 30000);
    road.closeCard(false);
}

// The menu-bar window, opened from a tray icon in the panel, reads the
// recent lookups anew as it shows: after new lookups it grows by their rows
// while it shows. Each place and size it had lies inside the work area, and
// it ends over the icon with the rows and "Quit Quillomarch" in sight.
void TestSmallDesktop::menuBarWindowGrowsInsideTheWorkArea()
{
    // A tray host in the panel's strip, as a panel's own tray sits.
    SessionProgram tray;
    QVERIFY2(tray.start(m_display, "trayer",
                        {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "32",
                         "--SetDockType", "true"},
                        "_NET_SYSTEM_TRAY_S0"),
             "trayer did not start");
    DictionaryService& dictionary = m_services->dictionary();
    MenuBarPopoverCoordinator& presented = m_services->menuBarPopover();
    MenuBarExtra extra(presented, MenuBarActions{[] {}, [] {}, [] {}, [](const QString&) {}, [] {}},
                       [this, &dictionary](const MenuBarActions& actions) -> QWidget* {
                           return new MenuBarView(actions, m_services->journal(), dictionary);
                       });
    QVERIFY(extra.isTrayAvailable());
    QWidget probe;
    const QByteArray ours = ourClass(probe);
    QTRY_VERIFY_WITH_TIMEOUT(DesktopSession::trayIcon(m_display, QString::fromLatin1(ours)) != 0, 60000);

    // Opened once with what the service holds now, then closed.
    presented.setMenuBarPresented(true);
    QTRY_VERIFY_WITH_TIMEOUT(extra.popup() && extra.popup()->isVisible(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(extra.popup()));
    const QStringList before = dictionary.recentLookups();
    presented.setMenuBarPresented(false);
    QTRY_VERIFY(!extra.popup()->isVisible());

    // New lookups since, as another lookup road leaves them (newest last),
    // newer than any the earlier cases made.
    const QStringList fresh{"quartz", "lantern", "meadow", "harbour", "thistle"};
    DictionaryCacheFiles files(dictionary.persistentCacheDir());
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < fresh.size(); ++i) {
        DictionaryResult result;
        result.word = fresh[i];
        files.save(fresh[i], result, true);
        QFile file(files.fileFor(fresh[i]));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(60 + i), QFileDevice::FileModificationTime));
    }
    QCOMPARE(dictionary.recentLookups(), before);

    FrameLog frames;
    QVERIFY(frames.isOpen());
    presented.setMenuBarPresented(true);
    QWidget* popup = extra.popup();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 30000);
    auto shownRows = [popup] {
        int rows = 0;
        for (QWidget* row : popup->findChildren<QWidget*>(QStringLiteral("recentRow"))) {
            rows += row->isVisibleTo(popup) ? 1 : 0;
        }
        return rows;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shownRows(), int(DictionaryService::maxRecentLookups), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(dictionary.recentLookups().mid(0, fresh.size()),
                              QStringList(fresh.rbegin(), fresh.rend()), 30000);
    QTRY_COMPARE(popup->size(), popup->sizeHint());
    // The server has the frame Qt asked for once it has caught up.
    QTRY_VERIFY2_WITH_TIMEOUT(!frames.shownFrames(ours).isEmpty() &&
                                  frames.shownFrames(ours).last() == popup->frameGeometry(),
                              qPrintable(QStringLiteral("the server's frames %1, Qt's %2")
                                             .arg(describeAll(frames.shownFrames(ours)), describe(popup->frameGeometry()))),
                              30000);
    const QList<QRect> shown = frames.shownFrames(ours);
    QStringList all;
    for (const QRect& frame : shown) {
        all << describe(frame);
    }
    for (const QRect& frame : shown) {
        QVERIFY2(m_workArea.contains(frame), qPrintable(QStringLiteral("frame %1 in %2 (every frame: %3)")
                                                            .arg(describe(frame), describe(m_workArea),
                                                                 all.join(QStringLiteral("; ")))));
    }
    QWidget* quit = popup->findChild<QWidget*>(QStringLiteral("quitRow"));
    QVERIFY(quit);
    const QRect quitOnScreen(quit->mapToGlobal(QPoint(0, 0)), quit->size());
    QVERIFY2(m_workArea.contains(quitOnScreen), qPrintable(describe(quitOnScreen)));
    presented.setMenuBarPresented(false);
    QTRY_VERIFY(!popup->isVisible());
    tray.stop();
}

// The welcome window, smaller than its flow here: step 1's "Continue" is in
// sight as it opens, without scrolling, and the keyboard is on the step's
// title, in sight too; no scroll area is a keyboard stop without a name a
// reader could say.
void TestSmallDesktop::welcomeStepOneShowsItsActionItsTitleWithTheFocus()
{
    AppDelegate delegate(m_services->menuBarPopover(), m_services->aiConfig(),
                         std::make_unique<FakeSoftwareUpdater>(),
                         AppDelegate::Windows{m_services->windowActivation(), m_services->windowFrame()});
    AppWiring::wireAll(delegate, *m_services);
    delegate.showWelcomeFlow();
    QWidget* shown = delegate.welcomeWindow();
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), shown->windowHandle(), 30000);
    QVERIFY(shown->height() < 640); // the case in question: the flow does not fit

    auto* next = shown->findChild<QAbstractButton*>(QStringLiteral("continueButton"));
    QVERIFY(next);
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "stepTitle");
    QWidget* title = QApplication::focusWidget();
    QVERIFY(title->isVisible());
    QVERIFY2(
        (shown->geometry() & m_workArea).contains(QRect(title->mapToGlobal(QPoint(0, 0)), title->size())),
        "the title with the keyboard is out of sight");
    const QRect onScreen(next->mapToGlobal(QPoint(0, 0)), next->size());
    QVERIFY(next->isVisible());
    QVERIFY2((shown->geometry() & m_workArea).contains(onScreen),
             qPrintable(QStringLiteral("Continue at %1, window %2").arg(describe(onScreen), describe(shown->geometry()))));
    // Nothing between it and the window's edges hides it: each parent shows it whole.
    for (QWidget* up = next->parentWidget(); up; up = up->parentWidget()) {
        const QRect inParent(next->mapTo(up, QPoint(0, 0)), next->size());
        QVERIFY2(up->rect().contains(inParent), qPrintable(up->objectName()));
    }
    for (auto* scroll : shown->findChildren<QAbstractScrollArea*>()) {
        if (scroll->isVisible() && (scroll->focusPolicy() & Qt::TabFocus)) {
            QVERIFY2(!scroll->accessibleName().isEmpty(), qPrintable(scroll->objectName()));
        }
    }
    // The step's wrapped text is shown whole: the card that hugs it is
    // measured with the fonts of the window it is in.
    for (auto* label : shown->findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap() && !label->text().isEmpty()) {
            QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("%1: %2 high, needs %3")
                                        .arg(label->text())
                                        .arg(label->height())
                                        .arg(label->heightForWidth(label->width()))));
        }
    }
    shown->close();
}

void TestSmallDesktop::welcomeStepsReadWholeByKeyboard_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("Accessibility") << 1;
    QTest::newRow("Lookup shortcut") << 2;
    QTest::newRow("Watch") << 3;
}

// Each step of the welcome window, smaller than its flow here, reached with
// Return as a user goes on: every text of the step is shown whole, and as
// the keyboard goes through the window with Tab each one comes wholly into
// sight, inside the part of the window that scrolls (the buttons below it
// stay in place) and on the screen's work area.
void TestSmallDesktop::welcomeStepsReadWholeByKeyboard()
{
    QFETCH(int, step);
    AppDelegate delegate(m_services->menuBarPopover(), m_services->aiConfig(),
                         std::make_unique<FakeSoftwareUpdater>(),
                         AppDelegate::Windows{m_services->windowActivation(), m_services->windowFrame()});
    AppWiring::wireAll(delegate, *m_services);
    delegate.showWelcomeFlow();
    QWidget* shown = delegate.welcomeWindow();
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), shown->windowHandle(), 30000);
    auto* flow = shown->findChild<WelcomeFlowView*>();
    auto* scroll = shown->findChild<QScrollArea*>(QStringLiteral("welcomePageScroll"));
    QVERIFY(flow && scroll);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget(), 30000);
    for (int at = 1; at < step; ++at) {
        XTestInput::key(m_display, XK_Return, true);
        XTestInput::key(m_display, XK_Return, false);
        QTRY_COMPARE_WITH_TIMEOUT(flow->currentStep(), at + 1, 30000);
    }

    // The step's texts: its heading's and its body's, the gesture cards' among them.
    QList<QLabel*> texts;
    for (QLabel* label : shown->findChild<QWidget*>(QStringLiteral("contentCard"))->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            texts << label;
        }
    }
    QVERIFY(texts.size() >= 3);
    for (QLabel* label : std::as_const(texts)) {
        if (label->wordWrap()) {
            QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("%1: %2 high, needs %3")
                                        .arg(label->text())
                                        .arg(label->height())
                                        .arg(label->heightForWidth(label->width()))));
        }
    }
    QWidget* viewport = scroll->viewport();
    const auto inSight = [&](const QWidget* text) {
        const QRect visible = QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()) & m_workArea;
        return visible.contains(QRect(text->mapToGlobal(QPoint(0, 0)), text->size()));
    };
    QSet<QLabel*> seen;
    const auto look = [&] {
        for (QLabel* label : std::as_const(texts)) {
            if (inSight(label)) {
                seen.insert(label);
            }
        }
    };
    // As the step is laid out, and at each stop of the keyboard.
    const auto title = std::find_if(texts.cbegin(), texts.cend(),
                                    [](const QLabel* text) { return text->objectName() == "stepTitle"; });
    QVERIFY(title != texts.cend());
    QTRY_VERIFY_WITH_TIMEOUT(inSight(*title), 30000);
    look();
    QList<QWidget*> stops;
    for (int press = 0; press < 16 && seen.size() < texts.size(); ++press) {
        QWidget* before = QApplication::focusWidget();
        XTestInput::key(m_display, XK_Tab, true);
        XTestInput::key(m_display, XK_Tab, false);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && QApplication::focusWidget() != before, 30000);
        QCoreApplication::sendPostedEvents();
        stops << QApplication::focusWidget();
        QVERIFY2(shown->isAncestorOf(stops.last()), "Tab left the welcome window");
        look();
    }
    QStringList unseen;
    for (QLabel* label : std::as_const(texts)) {
        if (!seen.contains(label)) {
            const QRect onScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
            unseen << QStringLiteral("\"%1\" at %2").arg(label->text(), describe(onScreen));
        }
    }
    QStringList order;
    for (const QWidget* stop : std::as_const(stops)) {
        const auto* button = qobject_cast<const QAbstractButton*>(stop);
        const auto* label = qobject_cast<const QLabel*>(stop);
        order << (button ? button->text() : label ? label->text() : stop->objectName());
    }
    QVERIFY2(unseen.isEmpty(),
             qPrintable(QStringLiteral("never whole in %1: %2; the keyboard went %3")
                            .arg(describe(QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size())),
                                 unseen.join(QStringLiteral(", ")), order.join(QStringLiteral(" > ")))));
    shown->grab().save(
        QDir(TestEnvironment::artifactsDir()).filePath(QStringLiteral("small-welcome-step-%1.png").arg(step)));
    shown->close();
}

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    // Before the application: every connection of the process goes to it.
    PrivateXServer server("800x600x24");
    if (!server.isRunning()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    QApplication app(argc, argv);
    TestSmallDesktop tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestSmallDesktop.moc"
