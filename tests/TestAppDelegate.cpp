#include "TestKeychain.h"
#include "FakeLookupRoad.h"
#include "FakeNetworkStatus.h"
#include "FakeSoftwareUpdater.h"
#include "FakeWindows.h"
#include "JournalWait.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "app/AppDelegate.h"
#include "services/ai/AIConfigStore.h"
#include "services/journal/JournalDraftAdder.h"
#include "services/journal/JournalStorage.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "utilities/Settings.h"
#include "views/mainwindow/MainWindowView.h"
#include "views/mainwindow/TabBarButton.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QtTest>

namespace {
// Notes when the first main window is shown, at that moment rather than when
// a test next looks.
class MainWindowShown : public QObject
{
public:
    explicit MainWindowShown(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    std::optional<qint64> at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!at && event->type() == QEvent::Show && qobject_cast<MainWindow*>(watched)) {
            at = m_clock.elapsed();
        }
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

// A main-result definition as the word tab hands it on, without an example.
JournalDraft draft(const QString& word, const QString& definition, const QString& partOfSpeech)
{
    JournalDraft d;
    d.word = word;
    d.definition = definition;
    d.partOfSpeech = partOfSpeech;
    return d;
}
} // namespace

// The app delegate: start-up steps, the quit routine, window hosting and the
// journal callbacks, with a fake lookup road and updater.
class TestAppDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startUpRunsItsStepsInOrder();
    void updateCheckNeedsPathAndSetting_data();
    void updateCheckNeedsPathAndSetting();
    void goneDelegateOpensNothingButProbeRuns();
    void firstRunShowsWelcomeWindow();
    void missingPermissionShowsAlert_data();
    void missingPermissionShowsAlert();
    void welcomeWindowReusedWhileVisible();
    void mainWindowReusedWhileVisibleRebuiltAfterClose();
    void askedTabTakesTheKeyboard_data();
    void askedTabTakesTheKeyboard();
    void journalNoticeStandsOverTheMainWindow();
    void quitRoutineRunsThenEndsAfterDelay();
    void journalCallbacksStoreWithSourceTags_data();
    void journalCallbacksStoreWithSourceTags();
    void duplicateAndFailedSaves();
    void fullScreenFollowsTheWindow();
    void floodOfFullScreenTogglesFlipsOnce();
    void reopenFrontsMainWindowOnlyWhenNoneVisible();
    void lookupsGoThroughTheRoad();
    void activeMainWindowClosesTheCard();

private:
    struct Fixture
    {
        QStringList calls;
        FakeLookupRoad* road = nullptr;
        FakeSoftwareUpdater* updater = nullptr;
        // What the app hands the delegate (AppServices).
        MenuBarPopoverCoordinator menuBarPopover;
        AIConfigStore aiConfig{testKeychain()};
        FakeWindows windows;
        // The probe is timed on the status, so the status outlives the delegate, as the app's does.
        FakeNetworkStatus network;
        std::unique_ptr<AppDelegate> delegate;

        Fixture()
        {
            auto ownedUpdater = std::make_unique<FakeSoftwareUpdater>();
            updater = ownedUpdater.get();
            delegate = std::make_unique<AppDelegate>(menuBarPopover, aiConfig, std::move(ownedUpdater),
                                                     AppDelegate::Windows{windows.activation, windows.frame});
            auto ownedRoad = std::make_unique<FakeLookupRoad>(&calls);
            road = ownedRoad.get();
            delegate->setLookupRoad(std::move(ownedRoad));
            delegate->services().network = &network;
        }
    };

    static QList<QWidget*> visibleMainWindows()
    {
        QList<QWidget*> result;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "mainWindow" && w->isVisible()) {
                result << w;
            }
        }
        return result;
    }
};

void TestAppDelegate::init()
{
    Settings::shared().setValue(SettingsKeys::hasCompletedWelcome, true);
}

void TestAppDelegate::cleanup()
{
    Settings::shared().remove(SettingsKeys::hasCompletedWelcome);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->close();
    }
}

void TestAppDelegate::startUpRunsItsStepsInOrder()
{
    LogCapture log;
    Fixture f;
    QElapsedTimer clock;
    QHash<QString, qint64> at;
    MainWindowShown shown(clock);
    // The order of the steps as each one sees the others, not as the test
    // happens to look: a busy machine may look late.
    bool windowBeforeProbe = false;
    int updatesBeforeProbe = -1;
    f.network.onProbe = [&] {
        f.calls << "probe";
        at["probe"] = clock.elapsed();
        windowBeforeProbe = shown.at.has_value();
        updatesBeforeProbe = f.updater->backgroundChecks;
    };
    clock.start();
    f.delegate->applicationDidFinishLaunching();
    QCOMPARE(log.lines(), (QStringList{"AppDelegate: applicationDidFinishLaunching - setting up services",
                                       "AppDelegate: Setup complete"}));
    QCOMPARE(f.calls, (QStringList{"listenForGestures", "startSelectionPoll"}));
    QVERIFY(!f.delegate->mainWindow());

    QTRY_VERIFY_WITH_TIMEOUT(f.delegate->mainWindow(), 30000);
    QVERIFY(f.delegate->mainWindow()->isVisible());
    QVERIFY(shown.at);
    QVERIFY(log.contains("✅ Accessibility permissions granted"));
    QTRY_COMPARE_WITH_TIMEOUT(f.updater->backgroundChecks, 1, 30000);
    at["update"] = clock.elapsed(); // when seen: no earlier than it happened

    // Each step no sooner than its delay; a busy machine only makes them later.
    QVERIFY2(*shown.at >= 800, qPrintable(QString::number(*shown.at)));
    QVERIFY(windowBeforeProbe);
    QVERIFY2(at["probe"] >= 1000, qPrintable(QString::number(at["probe"])));
    QCOMPARE(updatesBeforeProbe, 0);
    QVERIFY2(at["update"] >= 2000, qPrintable(QString::number(at["update"])));
    QCOMPARE(f.calls.count("probe"), 1);
}

void TestAppDelegate::updateCheckNeedsPathAndSetting_data()
{
    QTest::addColumn<bool>("pathUp");
    QTest::addColumn<bool>("automaticChecks");
    QTest::addColumn<int>("checks");
    QTest::newRow("no network path") << false << true << 0;
    QTest::newRow("automatic checks off") << true << false << 0;
}

void TestAppDelegate::updateCheckNeedsPathAndSetting()
{
    QFETCH(bool, pathUp);
    QFETCH(bool, automaticChecks);
    QFETCH(int, checks);
    Fixture f;
    f.network.pathUp = pathUp;
    f.updater->automaticChecks = automaticChecks;
    f.delegate->applicationDidFinishLaunching();
    QTest::qWait(2300);
    QCOMPARE(f.updater->backgroundChecks, checks);
    QCOMPARE(f.updater->starts, 1);
}

void TestAppDelegate::goneDelegateOpensNothingButProbeRuns()
{
    Fixture f;
    f.delegate->applicationDidFinishLaunching();
    f.delegate.reset();
    QVERIFY(!f.delegate);
    QTRY_COMPARE_WITH_TIMEOUT(f.network.probes, 1, 30000);
    QVERIFY(visibleMainWindows().isEmpty());
}

void TestAppDelegate::firstRunShowsWelcomeWindow()
{
    Settings::shared().remove(SettingsKeys::hasCompletedWelcome);
    Fixture f;
    f.delegate->setWelcomeViewBuilder([](const WelcomeActions&) { return new QLabel("welcome"); });
    f.delegate->applicationDidFinishLaunching();
    QTRY_VERIFY_WITH_TIMEOUT(f.delegate->welcomeWindow(), 30000);
    QWidget* welcome = f.delegate->welcomeWindow();
    QCOMPARE(welcome->windowTitle(), QString("Set up Quillomarch"));
    // 520 × 640 where the work area holds it with its frame; in a smaller
    // area it is as large as the area allows and its flow fills it (and
    // scrolls its steps inside).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = QSize(520, 640).boundedTo(area.size().shrunkBy(welcome->windowHandle()->frameMargins()));
    QCOMPARE(welcome->size(), size);
    QVERIFY(area.contains(welcome->frameGeometry()));
    QLabel* flow = welcome->findChild<QLabel*>();
    QVERIFY(flow);
    QTRY_COMPARE(flow->size(), size);
    // Fixed: no window manager can resize or maximise it.
    QCOMPARE(welcome->minimumSize(), size);
    QCOMPARE(welcome->maximumSize(), size);
    QVERIFY(!(welcome->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!f.delegate->mainWindow());
}

void TestAppDelegate::missingPermissionShowsAlert_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("roadCallsAfter");
    QTest::newRow("remind me later") << "Remind Me Later" << QStringList{};
    // The settings button says what it does here: there is no pane to open.
    QTest::newRow("check again") << "Check Again" << QStringList{"openAccessibilitySettings"};
}

void TestAppDelegate::missingPermissionShowsAlert()
{
    QFETCH(QString, button);
    QFETCH(QStringList, roadCallsAfter);
    LogCapture log;
    Fixture f;
    f.road->permission = false;
    f.delegate->applicationDidFinishLaunching();
    QMessageBox* alert = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((alert = qApp->findChild<QMessageBox*>("accessibilityAlert")) ||
                                 [&] {
                                     for (QWidget* w : QApplication::topLevelWidgets()) {
                                         if (w->objectName() == "accessibilityAlert") {
                                             alert = qobject_cast<QMessageBox*>(w);
                                         }
                                     }
                                     return alert != nullptr;
                                 }(),
                             3000);
    QVERIFY(log.contains("⚠️ Accessibility permissions not granted"));
    QCOMPARE(alert->text(), QString("Accessibility Permission Required"));
    // Sentences a person would write, not a settings path with a requirement pasted in.
    QVERIFY2(alert->informativeText().endsWith(
                 "\n\nFor these it needs an X11 session (or XWayland) whose X server offers the RECORD and XTEST "
                 "extensions.\n\nPlease log in to such a session, then restart the app."),
             qPrintable(alert->informativeText()));
    QVERIFY(!alert->informativeText().contains("Please enable it in"));
    const QStringList before = f.calls;
    QPushButton* pressed = nullptr;
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == button) {
            pressed = qobject_cast<QPushButton*>(b);
        }
    }
    QVERIFY(pressed);
    pressed->click();
    QCOMPARE(f.calls.mid(before.size()), roadCallsAfter);
    QVERIFY(!f.delegate->mainWindow());
}

void TestAppDelegate::welcomeWindowReusedWhileVisible()
{
    Fixture f;
    WelcomeActions actions;
    f.delegate->setWelcomeViewBuilder([&actions](const WelcomeActions& given) {
        actions = given;
        return new QLabel("welcome");
    });
    f.delegate->showWelcomeFlow();
    QPointer<QWidget> first = f.delegate->welcomeWindow();
    f.delegate->showWelcomeFlow();
    QCOMPARE(f.delegate->welcomeWindow(), first.data());
    first->close();
    f.delegate->showWelcomeFlow();
    QVERIFY(f.delegate->welcomeWindow() != first.data());
    // "Open Journal": the welcome window goes, the main window opens on the journal.
    actions.onOpenJournal();
    QVERIFY(!f.delegate->welcomeWindow());
    QVERIFY(f.delegate->mainWindow() && f.delegate->mainWindow()->isVisible());
    QCOMPARE(f.delegate->mainWindowState().selectedTabID(), TabID::journal());
}

void TestAppDelegate::mainWindowReusedWhileVisibleRebuiltAfterClose()
{
    Fixture f;
    f.delegate->mainWindowState().addOrSelectDefinitionTab("ephemeral");
    f.delegate->showMainWindow();
    QPointer<MainWindow> first = f.delegate->mainWindow();
    // 800 × 600, or less where the work area does not hold that with the
    // window's frame (the offscreen screen is 800 wide, its frames 2 a side).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = QSize(800, 600).boundedTo(area.size().shrunkBy(first->windowHandle()->frameMargins()));
    QCOMPARE(first->size(), size);
    QVERIFY(area.contains(first->frameGeometry()));
    QCOMPARE(first->windowTitle(), QString("Quillomarch"));
    f.delegate->showMainWindow(TabID::journal());
    QCOMPARE(f.delegate->mainWindow(), first.data());
    QCOMPARE(f.delegate->mainWindowState().selectedTabID(), TabID::journal());
    QCOMPARE(visibleMainWindows().size(), 1);

    first->close();
    QVERIFY(first); // closing hides; the window stays until replaced
    f.delegate->showMainWindow();
    MainWindow* second = f.delegate->mainWindow();
    QVERIFY(second != first.data());
    QCOMPARE(second->size(), size);
    QCOMPARE(f.delegate->mainWindowState().selectedTabID(), TabID::journal());
    QCOMPARE(second->view()->tabButtons().size(), 5);
    QTRY_VERIFY(!first);
}

void TestAppDelegate::askedTabTakesTheKeyboard_data()
{
    QTest::addColumn<bool>("windowOpenBefore");
    QTest::addColumn<QString>("tab");

    QTest::newRow("journal, new window") << false << "Journal";
    QTest::newRow("preferences, new window") << false << "Preferences";
    QTest::newRow("journal, window on screen") << true << "Journal";
}

// The tray's Journal and Preferences and the welcome's Open Journal put the
// keyboard on the tab they open, not on the window's first stop (Explore).
void TestAppDelegate::askedTabTakesTheKeyboard()
{
    QFETCH(bool, windowOpenBefore);
    QFETCH(QString, tab);
    const TabID asked = tab == QLatin1String("Journal") ? TabID::journal() : TabID::preferences();
    Fixture f;
    if (windowOpenBefore) {
        f.delegate->showMainWindow();
        QVERIFY(f.delegate->mainWindow()->isVisible());
    }
    f.delegate->showMainWindow(asked);
    MainWindow* window = f.delegate->mainWindow();
    QVERIFY(window && window->isVisible());
    QWidget* focused = window->focusWidget();
    QVERIFY2(focused, "no widget of the main window has the keyboard");
    auto* button = qobject_cast<TabBarButton*>(focused);
    QVERIFY2(button && window->view()->tabButtons().contains(button),
             qPrintable(QStringLiteral("the keyboard is on %1, not a tab").arg(focused->metaObject()->className())));
    QCOMPARE(button->text(), tab);
}

// Kept journal changes are told once the journal opens, which is after the
// main window came up: the notice stands over that window, not behind it.
void TestAppDelegate::journalNoticeStandsOverTheMainWindow()
{
    Fixture f;
    f.delegate->showMainWindow();
    MainWindow* window = f.delegate->mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    f.delegate->showJournalNotice(QStringLiteral("2 journal changes were saved now."));
    auto* notice = window->findChild<QMessageBox*>(QStringLiteral("journalNotice"));
    QVERIFY2(notice, "the notice has the main window as its parent");
    QVERIFY(notice->isWindow());
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->informativeText(), QStringLiteral("2 journal changes were saved now."));
    // The window stays usable: the notice asks nothing of it.
    QCOMPARE(notice->windowModality(), Qt::NonModal);
    notice->close();

    // Told before any main window: the one that opens next does not cover it.
    window->close();
    f.delegate->showJournalNotice(QStringLiteral("A journal change was saved now."));
    QMessageBox* alone = nullptr;
    QTRY_VERIFY((alone = qobject_cast<QMessageBox*>(QApplication::activeWindow())));
    QCOMPARE(alone->objectName(), QStringLiteral("journalNotice"));
    f.delegate->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(f.delegate->mainWindow()));
    QTRY_COMPARE(QApplication::activeWindow(), alone);
    alone->close();
}

void TestAppDelegate::quitRoutineRunsThenEndsAfterDelay()
{
    Fixture f;
    QSignalSpy ended(f.delegate.get(), &AppDelegate::terminateNow);
    f.menuBarPopover.setMenuBarPresented(true);
    QElapsedTimer clock;
    clock.start();
    // A request from outside (SIGTERM, session end) is cancelled and starts the routine.
    f.delegate->requestTermination();
    QVERIFY(!f.menuBarPopover.isMenuBarPresented());
    QCOMPARE(f.calls, (QStringList{"unregisterTriggers", "stopSelectionPoll", "closeCard"}));
    QCOMPARE(ended.count(), 0);
    QVERIFY(!f.delegate->isPerformingQuit());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QVERIFY(clock.elapsed() >= AppDelegate::quitDelayMs);
    QVERIFY(f.delegate->isPerformingQuit());
    // The last clean-up ran on the way out.
    QCOMPARE(f.calls.mid(3), (QStringList{"unregisterTriggers", "stopSelectionPoll"}));
    // Terminating now: a further request passes at once.
    QVERIFY(f.delegate->applicationShouldTerminate());
}

void TestAppDelegate::journalCallbacksStoreWithSourceTags_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("source");
    QTest::newRow("main result") << "lasting a very short time" << "" << "NOAD";
    QTest::newRow("extra source") << "short-lived" << "" << "Wiktionary";
    QTest::newRow("AI insight") << "Something that fades fast." << "Synonyms: fleeting" << "AI";
}

void TestAppDelegate::journalCallbacksStoreWithSourceTags()
{
    QFETCH(QString, definition);
    QFETCH(QString, notes);
    QFETCH(QString, source);

    QTemporaryDir dir;
    JournalStorage journal(dir.filePath("journal.db"));
    QTRY_VERIFY(journal.hasLoaded());
    ManualClock clock;
    LogCapture log;
    Fixture f;
    f.delegate->setJournal(journal);
    const MainWindowCallbacks callbacks = f.delegate->mainWindowCallbacks();
    JournalAddResult result = JournalAddResult::notAdded;
    JournalDraft draft;
    draft.word = QStringLiteral("ephemeral");
    draft.definition = definition;
    draft.partOfSpeech = QStringLiteral("adjective");
    draft.example = QStringLiteral("an ephemeral joy");
    bool answered = false;
    const auto done = [&](const JournalAddNews& news) {
        result = news.result;
        answered = true;
    };
    // The draft carries the tag of the button that made it.
    draft.source = source;
    draft.notes = notes;
    callbacks.onAddToJournal(draft, done);
    QTRY_VERIFY(answered);
    QCOMPARE(result, JournalAddResult::stored);
    QCOMPARE(journal.entries().size(), 1);
    const WordEntry& row = journal.entries().first();
    QCOMPARE(row.word, QString("ephemeral"));
    QCOMPARE(row.definition, definition);
    QCOMPARE(row.partOfSpeech, QString("adjective"));
    QCOMPARE(row.example, QString("an ephemeral joy"));
    QCOMPARE(row.notes, notes);
    QCOMPARE(row.source, std::optional<QString>(source));
    QCOMPARE(row.dateLookedUp, clock.now());
    QCOMPARE(log.linesStartingWith("AppDelegate: "),
             (QStringList{"AppDelegate: addToJournal() called for word: 'ephemeral'",
                          "AppDelegate: Definition: '" + definition + "'", "AppDelegate: Part of speech: 'adjective'",
                          "AppDelegate: ✅ addToJournal() complete"}));
}

void TestAppDelegate::duplicateAndFailedSaves()
{
    QTemporaryDir dir;
    JournalStorage journal(dir.filePath("journal.db"));
    QTRY_VERIFY(journal.hasLoaded());
    const JournalDraftAdder saver(journal);
    const auto save = [](const JournalDraftAdder& to, const JournalDraft& draft) {
        return JournalWait::firstNews([&](JournalAddDone done) { to.addToJournal(draft, std::move(done)); });
    };
    QCOMPARE(save(saver, draft("ephemeral", "Short-lived", "adjective")), JournalAddResult::stored);
    LogCapture log;
    QCOMPARE(save(saver, draft("Ephemeral", "short-LIVED", "adjective")), JournalAddResult::duplicate);
    QCOMPARE(journal.entries().size(), 1);
    QVERIFY(log.contains("AppDelegate: ✅ addToJournal() complete"));

    // A write that did not land is not reported as done: a journal whose
    // folder cannot be made (a file stands in its place) takes no row.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    JournalStorage unwritable(dir.filePath("file/journal.db"));
    log.clear();
    QCOMPARE(save(JournalDraftAdder(unwritable), draft("serendipity", "luck", "noun")),
             JournalAddResult::notAdded);
    QVERIFY(log.contains("AppDelegate: ❌ addToJournal() failed"));
    QVERIFY(!log.contains("AppDelegate: ✅ addToJournal() complete"));
}

void TestAppDelegate::fullScreenFollowsTheWindow()
{
    ManualClock clock;
    Fixture f;
    f.delegate->toggleMainWindowNativeFullScreen(); // no window: nothing happens
    QCoreApplication::processEvents();
    f.delegate->showMainWindow();
    f.delegate->toggleMainWindowNativeFullScreen();
    QTRY_VERIFY(f.delegate->mainWindowState().isMainWindowNativeFullScreen());
    QVERIFY(!f.delegate->mainWindow()->view()->tabBar()->isVisible());
    clock.advance(2500); // past the flip and the pause after it
    f.delegate->toggleMainWindowNativeFullScreen();
    QTRY_VERIFY(!f.delegate->mainWindowState().isMainWindowNativeFullScreen());
    QVERIFY(f.delegate->mainWindow()->view()->tabBar()->isVisible());

    // Leaving is never held back, not even right after the flip in.
    clock.advance(2500);
    f.delegate->toggleMainWindowNativeFullScreen();
    QTRY_VERIFY(f.delegate->mainWindowState().isMainWindowNativeFullScreen());
    f.delegate->leaveMainWindowNativeFullScreen();
    QTRY_VERIFY(!f.delegate->mainWindowState().isMainWindowNativeFullScreen());
    f.delegate->leaveMainWindowNativeFullScreen(); // out already: stays out
    QCoreApplication::processEvents();
    QVERIFY(!f.delegate->mainWindowState().isMainWindowNativeFullScreen());
}

void TestAppDelegate::floodOfFullScreenTogglesFlipsOnce()
{
    ManualClock clock;
    Fixture f;
    f.delegate->showMainWindow();
    QSignalSpy flips(&f.delegate->mainWindowState(), &MainWindowState::isMainWindowNativeFullScreenChanged);
    // What a page posting as fast as it can sends in under a second.
    for (int i = 0; i < 2050; ++i) {
        f.delegate->toggleMainWindowNativeFullScreen();
        if (i % 8 == 0)
            clock.advance(1);
    }
    QTRY_VERIFY(f.delegate->mainWindowState().isMainWindowNativeFullScreen());
    QCoreApplication::processEvents();
    QCOMPARE(flips.count(), 1);

    // While the flip runs, more requests change nothing; once it is over, the next one counts.
    f.delegate->toggleMainWindowNativeFullScreen();
    QCoreApplication::processEvents();
    QCOMPARE(flips.count(), 1);
    clock.advance(2500);
    f.delegate->toggleMainWindowNativeFullScreen();
    QTRY_VERIFY(!f.delegate->mainWindowState().isMainWindowNativeFullScreen());
    QCOMPARE(flips.count(), 2);
}

void TestAppDelegate::reopenFrontsMainWindowOnlyWhenNoneVisible()
{
    Fixture f;
    f.delegate->mainWindowState().setSelectedTabID(TabID::watch());
    QVERIFY(f.delegate->applicationShouldHandleReopen(true));
    QVERIFY(!f.delegate->mainWindow());
    f.delegate->reopen();
    QVERIFY(f.delegate->mainWindow() && f.delegate->mainWindow()->isVisible());
    QCOMPARE(f.delegate->mainWindowState().selectedTabID(), TabID::watch());
    MainWindow* window = f.delegate->mainWindow();
    f.delegate->reopen();
    QCOMPARE(f.delegate->mainWindow(), window);
}

void TestAppDelegate::lookupsGoThroughTheRoad()
{
    Fixture f;
    // What the menu and the main window's views call.
    f.delegate->menuBarActions().onLookupWord("ephemeral");
    f.delegate->mainWindowCallbacks().onLookupWordInPopup("serendipity");
    f.delegate->mainWindowCallbacks().onLookupWord("lucid");
    QCOMPARE(f.calls, (QStringList{"lookupWord:ephemeral", "popup:serendipity", "lookupWord:lucid"}));
    // What the road calls after cleaning the text: the word tab, fronted.
    f.delegate->openWordTab("  ephemeral ");
    QCOMPARE(f.delegate->mainWindowState().selectedTabID(), TabID::word("ephemeral"));
    QVERIFY(f.delegate->mainWindow() && f.delegate->mainWindow()->isVisible());
}

void TestAppDelegate::activeMainWindowClosesTheCard()
{
    Fixture f;
    QWidget card(nullptr, Qt::Tool);
    f.road->cardWindow = &card;
    card.show();
    card.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), card.windowHandle());
    QVERIFY(!f.calls.contains("closeCard(fade)"));

    f.delegate->showMainWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f.delegate->mainWindow()->windowHandle());
    QCOMPARE(f.calls.count("closeCard(fade)"), 1);
}

QUILLOMARCH_GUITEST_MAIN(TestAppDelegate)
#include "TestAppDelegate.moc"
