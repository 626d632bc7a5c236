#include "WatchWebFixture.h"

#include "utilities/Settings.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWarningCard.h"
#include "views/watch/WatchWebPage.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// A test that kills a page's renderer runs in a test process of its own
// (tests/CMakeLists.txt says why); the run of the whole binary skips it.
bool rendererKillsRunHere()
{
    return qEnvironmentVariableIsSet("QUILLOMARCH_RENDERER_KILLS");
}

} // namespace

// The web engine's processes: a page whose renderer dies comes back with
// Reload or Back, and the engine's sandbox decides whether the Watch tab can
// start at all, here and in a process of its own.
class TestWatchEngineProcesses : public WatchWebFixture
{
    Q_OBJECT

private slots:
    void crashedPlayerReloads();
    void crashedPlayerComesBackWithBack();
    void crashedBrowsePageReloads();
    void engineRefusesRootWithItsSandbox_data();
    void engineRefusesRootWithItsSandbox();
    void watchTabInAProcessOfItsOwn_data();
    void watchTabInAProcessOfItsOwn();

private:
    // The first crash test video playing in a new full-screen tab, its line
    // on screen; a failed check leaves the test failed.
    void playCrashVideo(std::unique_ptr<YouTubeTabView>& tab, QWebEngineView*& web);
};

void TestWatchEngineProcesses::playCrashVideo(std::unique_ptr<YouTubeTabView>& tab, QWebEngineView*& web)
{
    CaptionCue line;
    line.start = 0;
    line.duration = 600;
    line.text = QStringLiteral("beautiful castle garden");
    tab = makeTab(true, {line});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), QStringLiteral("crash000001"), false)
                       .toString());
    web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY2_WITH_TIMEOUT(tab->session().player().currentTime > 0.2, reportsState(web), pageWaitMs);
    QTRY_VERIFY(tab->videoRegion()->subtitleBar()->isVisible());
}

void TestWatchEngineProcesses::crashedPlayerReloads()
{
    if (!rendererKillsRunHere()) {
        QSKIP("kills a renderer: runs in a test process of its own (TestWatchEngineProcesses_crashedPlayerReloads)");
    }
    // A page can take its render process down (allocating until the script
    // engine gives up); killing the process is the same end, on demand.
    std::unique_ptr<YouTubeTabView> tab;
    QWebEngineView* web = nullptr;
    playCrashVideo(tab, web);
    if (QTest::currentTestFailed()) {
        return;
    }
    QTRY_VERIFY(tab->popupViews().autoCard()->isVisible());
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());

    const qint64 pid = web->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);

    // The error card with Reload; nothing of the dead page's last report stays.
    QTRY_VERIFY_WITH_TIMEOUT(tab->session().player().stopped, pageWaitMs);
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QVERIFY(tab->videoRegion()->reloadButton()->isVisible());
    QVERIFY(!tab->videoRegion()->openInBrowserButton()->isVisible());
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    QVERIFY(!tab->videoRegion()->loadingPill()->isVisible());
    QVERIFY(!tab->popup().state().isOpen());
    QTRY_VERIFY(!tab->popupViews().autoCard()->isVisible());
    tab->grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-player-stopped.png"));
    tab->session().handleCueChangeAutoPopup(); // no card for a stopped page
    QVERIFY(!tab->popup().state().isOpen());

    // Reload brings the video back, its bar and its cards with it.
    QTest::mouseClick(tab->videoRegion()->reloadButton(), Qt::LeftButton);
    QVERIFY(!tab->session().player().stopped);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    QTRY_VERIFY2_WITH_TIMEOUT(tab->session().player().currentTime > 0.2, reportsState(web), pageWaitMs);
    QTRY_VERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    QTRY_VERIFY(tab->popupViews().autoCard()->isVisible());
    QVERIFY(web->page()->renderProcessPid() != pid);
}

// Any new load after a stop clears it: Back to the video before the one that
// stopped shows that video, with its line and without the card.
void TestWatchEngineProcesses::crashedPlayerComesBackWithBack()
{
    if (!rendererKillsRunHere()) {
        QSKIP("kills a renderer: runs in a test process of its own (TestWatchEngineProcesses_crashedPlayerComesBackWithBack)");
    }
    std::unique_ptr<YouTubeTabView> tab;
    QWebEngineView* web = nullptr;
    playCrashVideo(tab, web);
    if (QTest::currentTestFailed()) {
        return;
    }

    // The user follows a link to another video of the site, and its page stops.
    QVERIFY(waitForInput(web));
    evalJs(web, QStringLiteral(
                    "var a = document.createElement('a'); a.id = 'crash-next'; a.href = '/watch?v=crash000002';"
                    "a.textContent = 'Next video'; a.style.cssText = 'position: fixed; left: 20px;"
                    " top: 20px; font-size: 24px; z-index: 100000; background: white;';"
                    "document.body.appendChild(a); true"));
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {},
                      centreOf(web, QStringLiteral("document.getElementById('crash-next')")));
    QTRY_VERIFY_WITH_TIMEOUT(web->url().query().contains(QStringLiteral("crash000002")), pageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tab->backHelp(), QStringLiteral("Back"), pageWaitMs);
    QCOMPARE(::kill(pid_t(web->page()->renderProcessPid()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(tab->session().player().stopped, pageWaitMs);
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());

    tab->goBack();
    QTRY_VERIFY_WITH_TIMEOUT(web->url().query().contains(QStringLiteral("crash000001")), pageWaitMs);
    QTRY_VERIFY(!tab->session().player().stopped);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(tab->session().player().currentTime > 0.2, pageWaitMs);
    QTRY_VERIFY(tab->videoRegion()->subtitleBar()->isVisible());
}

void TestWatchEngineProcesses::crashedBrowsePageReloads()
{
    if (!rendererKillsRunHere()) {
        QSKIP("kills a renderer: runs in a test process of its own (TestWatchEngineProcesses_crashedBrowsePageReloads)");
    }
    auto tab = makeTab(false, {});
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(
        evalJs(web, QStringLiteral("document.getElementById('watch') !== null")).toBool(), pageWaitMs);
    QCOMPARE(::kill(pid_t(web->page()->renderProcessPid()), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(tab->browseStopped(), pageWaitMs);
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QVERIFY(tab->videoRegion()->reloadButton()->isVisible());
    tab->grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-browse-stopped.png"));
    QTest::mouseClick(tab->videoRegion()->reloadButton(), Qt::LeftButton);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(
        evalJs(web, QStringLiteral("document.getElementById('watch') !== null")).toBool(), pageWaitMs);
    QVERIFY(!tab->browseStopped());
}

void TestWatchEngineProcesses::engineRefusesRootWithItsSandbox_data()
{
    QTest::addColumn<bool>("root");
    QTest::addColumn<bool>("disableVariable");
    QTest::addColumn<QString>("flags"); // "<unset>": the variable is not set
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refuses");
    const QString unset = QStringLiteral("<unset>");
    const QStringList app{QStringLiteral("quillomarch")};
    QTest::newRow("a user") << false << false << unset << app << false;
    QTest::newRow("root") << true << false << unset << app << true;
    QTest::newRow("root, sandbox variable set") << true << true << unset << app << false;
    QTest::newRow("root, --no-sandbox among the flags")
        << true << false << "--disable-gpu  --no-sandbox" << app << false;
    QTest::newRow("root, other flags") << true << false << "--disable-gpu --no-sandboxes" << app << true;
    QTest::newRow("root, --no-sandbox after --webEngineArgs")
        << true << false << unset << QStringList{"quillomarch", "--webEngineArgs", "--no-sandbox"} << false;
    QTest::newRow("root, --no-sandbox for the app, not the engine")
        << true << false << unset << QStringList{"quillomarch", "--no-sandbox"} << true;
    QTest::newRow("root, the flags variable overrides the arguments")
        << true << false << "--disable-gpu" << QStringList{"quillomarch", "--webEngineArgs", "--no-sandbox"}
        << true;
}

void TestWatchEngineProcesses::engineRefusesRootWithItsSandbox()
{
    QFETCH(bool, root);
    QFETCH(bool, disableVariable);
    QFETCH(QString, flags);
    QFETCH(QStringList, arguments);
    QFETCH(bool, refuses);
    const std::optional<QString> flagsVariable =
        flags == QStringLiteral("<unset>") ? std::nullopt : std::optional<QString>(flags);
    QCOMPARE(WatchWebPages::engineRefusesToStart(root, disableVariable, flagsVariable, arguments), refuses);
}

void TestWatchEngineProcesses::watchTabInAProcessOfItsOwn_data()
{
    QTest::addColumn<bool>("sandboxOffOutside");
    // As root with the engine's sandbox as it comes, the engine would end the
    // whole process at its first page: the tab must say so and make none.
    QTest::newRow("sandbox as the engine sets it up") << false;
    QTest::newRow("sandbox switched off outside the app") << true;
}

// The Watch tab with the real pages, in a child process started with or
// without the variable the test run sets for all web views.
void TestWatchEngineProcesses::watchTabInAProcessOfItsOwn()
{
    QFETCH(bool, sandboxOffOutside);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (!sandboxOffOutside)
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--watch-tab-child"), m_site->server().baseUrl().toString()});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY(child.waitForFinished(90000));
    const QByteArray output = child.readAllStandardOutput();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("exit %1, output: %2, errors: %3")
                            .arg(child.exitCode())
                            .arg(QString::fromUtf8(output), QString::fromUtf8(child.readAllStandardError().right(2000)))));
    const bool refused = geteuid() == 0 && !sandboxOffOutside;
    QVERIFY2(output.contains(refused ? "tab: notice" : "tab: page loaded"), output.constData());
}

// The child of watchTabInAProcessOfItsOwn: opens the Watch tab, reports what
// it shows, and then that it is still alive.
static int watchTabChild(int argc, char** argv)
{
    // Folders of its own: two processes never share the engine's storage.
    TestEnvironment::setUp();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 3)
        return 4;
    Settings::shared().setValue(SettingsKeys::videoSiteBaseURL, QString::fromUtf8(argv[2]));
    std::unique_ptr<WordHighlightData> levels;
    AIConfigStore aiConfig{testKeychain()};
    WatchAutoPopupsStore autoPopups;
    YouTubeTabView::Services services;
    services.displayLemmatizer = &appLemmatizer();
    services.speakers = &testSpeakers();
    services.pages = WatchWebPages::factory([&levels]() -> WordHighlightData& {
        if (!levels)
            levels = appWordLevels();
        return *levels;
    });
    services.aiConfig = &aiConfig;
    services.autoPopups = &autoPopups;
    services.siteBase = QUrl(QString::fromUtf8(argv[2]));
    YouTubeTabView tab(services, MainWindowCallbacks{}, false);
    tab.resize(800, 600);
    tab.show();
    if (tab.videoRegion()->unavailableNotice()->isVisible()) {
        std::puts("tab: notice");
        std::fflush(stdout);
    } else {
        auto* view = tab.page() ? tab.page()->findChild<QWebEngineView*>() : nullptr;
        if (!view)
            return 2;
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        if (!loaded.wait(60000))
            return 3;
        std::puts("tab: page loaded");
        std::fflush(stdout);
    }
    // The rest of the app goes on.
    QTest::qWait(1000);
    std::puts("alive");
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--watch-tab-child") == 0) {
        return watchTabChild(argc, argv);
    }
    TestEnvironment::setUp();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWatchEngineProcesses tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestWatchEngineProcesses.moc"
