#include "TestHttp.h"
#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "AppWordLevels.h"
#include "FakeCaptionSource.h"
#include "FakeWordLookup.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "WatchFixtureSite.h"
#include "WebViewScript.h"

#include "services/AIConfigStore.h"
#include "services/DictionaryService.h"
#include "services/watch/CaptionText.h"
#include "services/watch/VideoSiteAddresses.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordHighlightData.h"
#include "services/watch/YouTubeCaptionService.h"
#include "utilities/AppPaths.h"
#include "utilities/Settings.h"
#include "utilities/WebAddress.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/CaptionWords.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchPageScripts.h"
#include "views/watch/WatchAutoWordCard.h"
#include "views/watch/WatchUserInput.h"
#include "views/watch/WatchWebNavigator.h"
#include "views/watch/WatchWebPage.h"
#include "views/watch/WatchWebPages.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"
#include "views/watch/YouTubePlayerView.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWarningCard.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

// The app's own script world in the player page: its word levels, the
// journal's words and the learner's level.
constexpr quint32 appWorld = WatchPageScripts::captionWorld;

// A page's loads and its first reports, on a machine busy with other test
// processes: the render processes start slowly there, so these waits are long.
constexpr int pageWaitMs = 60000;

// A test that kills a page's renderer runs in a test process of its own
// (tests/CMakeLists.txt says why); the run of the whole binary skips it.
bool rendererKillsRunHere()
{
    return qEnvironmentVariableIsSet("QUILLOMARCH_RENDERER_KILLS");
}

// Waits for the script to give true.
bool waitJs(QWebEngineView* view, const QString& condition, quint32 world = QWebEngineScript::MainWorld,
            int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return evalJs(view, condition, world).toBool(); }, timeoutMs);
}

// What a page that sends no reports shows of itself: whether the view's own
// scripts ran in its document (they set up the web channel's end), whether
// the channel's transport is there, and how far the video has played.
QByteArray reportsState(QWebEngineView* view)
{
    const QString channelEnd =
        evalJs(view,
               QStringLiteral("[typeof window.webkit, typeof qt !== 'undefined' && !!qt.webChannelTransport]"
                              ".join(',')"),
               WatchPageScripts::channelWorld)
            .toString();
    const QString video =
        evalJs(view, QStringLiteral("(function () { var v = document.querySelector('video');"
                                    " return v ? String(v.currentTime) : 'none'; })()"))
            .toString();
    return QStringLiteral("no report; page %1, process %2; the view's handlers, the transport: %3; video at %4")
        .arg(view->url().toString())
        .arg(view->page()->renderProcessPid())
        .arg(channelEnd, video)
        .toUtf8();
}

QPoint centreOf(QWebEngineView* view, const QString& selectorScript, quint32 world = QWebEngineScript::MainWorld)
{
    const QVariantList box =
        evalJs(view,
               QStringLiteral("(function(){var r=(%1).getBoundingClientRect();return "
                              "[r.left+r.width/2,r.top+r.height/2];})()")
                   .arg(selectorScript),
               world)
            .toList();
    return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint(-1, -1);
}

// Until the renderer has its first frame on screen, the engine drops the
// input it is sent, and a click made then is lost: move the pointer over the
// page until the page itself reports a move, then the view takes clicks.
bool waitForInput(QWebEngineView* view)
{
    evalJs(view, QStringLiteral("if (!window.qmTestInput) { window.qmTestInput = 0; "
                                "document.addEventListener('mousemove', function () { window.qmTestInput++; }, "
                                "true); } true"));
    return QTest::qWaitFor(
        [&] {
            QWidget* input = view->focusProxy();
            if (!input) {
                return false;
            }
            for (const QPoint at : {QPoint(2, 2), QPoint(3, 3)}) {
                QMouseEvent move(QEvent::MouseMove, at, input->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(input, &move);
            }
            return evalJs(view, QStringLiteral("window.qmTestInput > 0")).toBool();
        },
        30000);
}

QString jsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// The caption words the app drew, as its own world holds them: the page's
// scripts reach none of them.
QString spanOf(const QString& word)
{
    return QStringLiteral("window.qmCaptionWordSpans().find(function(s){return s.textContent===%1;})")
        .arg(jsString(word));
}

bool isTinted(QWebEngineView* view, const QString& word)
{
    return evalJs(view, spanOf(word) + QStringLiteral(".style.background.indexOf('90, 160, 220') >= 0"),
                  appWorld)
        .toBool();
}

// Waits for the app to have drawn this many caption words.
bool wordsDrawn(QWebEngineView* view, int count)
{
    return waitJs(view, QStringLiteral("window.qmCaptionWordSpans().length === %1").arg(count), appWorld);
}

void showCaption(QWebEngineView* view, const QString& line)
{
    evalJs(view, QStringLiteral("document.querySelector('.ytp-caption-segment').textContent = %1;")
                     .arg(jsString(line)));
}

// Time stands still, a little ahead of the system's, while a real input and
// the page's answer to it travel: how long that takes on a busy machine
// decides nothing.
struct StillClock : ManualClock
{
    StillClock() { advance(SystemClock().monotonicMs() + 100); }
};

// The page asks for full screen by itself; true once a later message of the
// page shows the request went through the bridge (let through or dropped).
bool pageAsksForFullScreen(QWebEngineView* view, QSignalSpy& markers, ManualClock& clock)
{
    clock.advance(100); // past the bridge's frame for each name
    const qsizetype before = markers.count();
    evalJs(view, QStringLiteral("window.webkit.messageHandlers.toggleNativeFullScreen.postMessage({});"
                                "setTimeout(function () { window.webkit.messageHandlers.wordClicked"
                                ".postMessage({word: 'zzmarker'}); }, 100); true"));
    return QTest::qWaitFor([&] { return markers.count() > before; }, 15000);
}

// The resident memory of this process, in MB: the app's side of its web
// views (the pages' render processes are others).
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// What the growth of memory under a flood may come to: room for a few
// messages being read at once, and under AddressSanitizer its quarantine of
// freed memory (256 MB by default), which a flood fills with what it freed.
constexpr double floodGrowthBoundMB =
#if defined(__SANITIZE_ADDRESS__)
    200 + 256;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    200 + 256;
#else
    200;
#endif
#else
    200;
#endif

QByteArray list(int length, const QHash<int, QByteArray>& placed, bool withCounts)
{
    QByteArray out;
    for (int rank = 1; rank <= length; ++rank) {
        out += placed.value(rank, "w" + QByteArray::number(rank));
        out += withCounts ? " 1\n" : "\n";
    }
    return out;
}

} // namespace

// The browse and player web views against a stand-in video site on 127.0.0.1.
class TestWatchWebViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void browseLinks_data();
    void browseLinks();
    void browseNewWindowsAndPolicy();
    void navigatorFollowsHistory();
    void pickedVideoPlays();

    void playerScenario();
    void playerErrorScreen();
    void pushesReachAPageThatNeverFinishes();
    void pageScriptsLearnNothingOfTheLearner();
    void captionTintsStayOutOfThePage();
    void captionTrackChosenThroughThePlayersOptions();
    void crashedPlayerReloads();
    void crashedPlayerComesBackWithBack();
    void crashedBrowsePageReloads();
    void backOnlyWhereItLeadsSomewhere();
    void backAfterAScriptRedirectLeavesThePlayer();
    void captionsFollowTheVideo_data();
    void captionsFollowTheVideo();
    void addressBurstCostsOneDownload();
    void subtitleBarKeepsClearOfTheControls();
    void playerControlsAndKeys();
    void fullScreenOnlyAtTheUsersWord();
    void escapeAlwaysLeavesFullScreen();
    void framesAndWindowsChooseNoVideo();
    void onlyTheUsersPageChoosesTheVideo_data();
    void onlyTheUsersPageChoosesTheVideo();
    void watchLinksUnderTheSitePath();
    void otherSchemesAreRefused_data();
    void otherSchemesAreRefused();
    void messages_data();
    void messages();
    void pageAgreesWithNative_data();
    void pageAgreesWithNative();
    void bridgeTakesOnlyItsNames();
    void pageCleansCaptionsAsTheApp_data();
    void pageCleansCaptionsAsTheApp();
    void playerTrustsOnlyTheSite();
    void browseTrustsOnlyTheSite();
    void pageCannotSwitchTheBridgeOff();
    void floodsAreCoalesced();
    void captionFloodStaysBounded_data();
    void captionFloodStaysBounded();
    void engineRefusesRootWithItsSandbox_data();
    void engineRefusesRootWithItsSandbox();
    void watchTabInAProcessOfItsOwn_data();
    void watchTabInAProcessOfItsOwn();

private:
    YouTubePlayerView* sharedPlayer();
    // The Watch tab on the real web views; captions and lookups answered here.
    // Captions of a video listed in byVideo are its own; others get captions.
    std::unique_ptr<YouTubeTabView> makeTab(bool fullScreen, const QList<CaptionCue>& captions,
                                            const QHash<QString, QList<CaptionCue>>& byVideo = {});
    // The same with the captions downloaded from the fixture site, as the app downloads them.
    std::unique_ptr<YouTubeTabView> makeDownloadingTab();
    std::unique_ptr<YouTubeTabView> makeTabWith(bool fullScreen, FakeCaptionSource::Answer captions);

    std::unique_ptr<WatchFixtureSite> m_site;
    // Another host on 127.0.0.2 whose page forges the app's messages.
    std::unique_ptr<LoopbackHttpServer> m_otherHost;
    QTemporaryDir m_lists;
    std::unique_ptr<WordHighlightData> m_levels;
    // The word levels and AI settings the Watch tab gets in the app.
    std::unique_ptr<WordHighlightData> m_appLevels;
    AIConfigStore m_aiConfig{testKeychain()};
    WatchAutoPopupsStore m_autoPopups;
    std::unique_ptr<YouTubePlayerView> m_sharedPlayer;
    // What the tabs of makeTab asked of the window.
    int m_fullScreenToggles = 0;
    int m_fullScreenLeaves = 0;
    // The videos whose captions the tabs made by makeTab asked for, in order.
    QStringList m_captionRequests;
    std::vector<std::unique_ptr<FakeCaptionSource>> m_captionSources;
    FakeWordLookup m_silentDictionary;
};

void TestWatchWebViews::initTestCase()
{
    m_site = std::make_unique<WatchFixtureSite>();
    m_otherHost = std::make_unique<LoopbackHttpServer>(QStringLiteral("127.0.0.2"));
    m_otherHost->route("/", LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, R"(<!DOCTYPE html>
<html><body><p id="other">Another site</p><script>
window.qmSaw = [typeof window.webkit, typeof window.qt, typeof window.QWebChannel].join(',');
window.forge = function () {
  var names = ['wordClicked', 'timeUpdate', 'browseVideoSelected', 'toggleNativeFullScreen'];
  var bodies = [{word: 'forged'}, {currentTime: 99}, {videoID: 'forged00001'}, {}];
  for (var i = 0; i < names.length; i++) {
    try { window.webkit.messageHandlers[names[i]].postMessage(bodies[i]); } catch (e) {}
  }
  return true;
};
window.forge();
</script></body></html>)"});
    // hello 1, beautiful 3, castle 4, garden 5, be 1 ("it's" reads as be).
    QFile google(m_lists.filePath(WordHighlightData::googleListName));
    QVERIFY(google.open(QIODevice::WriteOnly));
    google.write(list(
        8000, {{10, "hello"}, {2, "be"}, {3500, "beautiful"}, {6000, "castle"}, {7999, "study"}}, false));
    google.close();
    QFile frequency(m_lists.filePath(WordHighlightData::frequencyListName));
    QVERIFY(frequency.open(QIODevice::WriteOnly));
    frequency.write(list(30000, {{29000, "garden"}, {20, "line"}, {12000, "another"}, {5000, "café"}}, true));
    frequency.close();
    m_levels =
        std::make_unique<WordHighlightData>(m_lists.path(), [](const QString&) { return std::nullopt; });
}

void TestWatchWebViews::cleanupTestCase()
{
    m_sharedPlayer.reset();
}

void TestWatchWebViews::browseLinks_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("videoID"); // empty: none reported
    QTest::addColumn<QString>("loadedPath");

    QTest::newRow("watch link: the start time is not passed on") << "#watch"
                                                                 << "abcDEF12345"
                                                                 << "/";
    QTest::newRow("short link with a trailing slash") << "#short"
                                                      << "XYZ98765432"
                                                      << "/";
    QTest::newRow("link inside a shadow root") << "#host"
                                               << "shadow00001"
                                               << "/";
    QTest::newRow("a path that only starts with /watch loads") << "#list"
                                                               << ""
                                                               << "/watch_videos";
    QTest::newRow("a new-window link loads in place") << "#blankPage"
                                                      << ""
                                                      << "/page2";
}

void TestWatchWebViews::browseLinks()
{
    QFETCH(QString, element);
    QFETCH(QString, videoID);
    QFETCH(QString, loadedPath);

    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    QSignalSpy selected(&view, &YouTubeBrowseView::videoSelected);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(waitForInput(&view));
    const int watchRequests = m_site->watchRequestCount();

    const QString target =
        element == QStringLiteral("#host")
            ? QStringLiteral("document.getElementById('host').shadowRoot.getElementById('shadow')")
            : QStringLiteral("document.querySelector('%1')").arg(element);
    const QPoint point = centreOf(&view, target);
    QVERIFY(point.x() >= 0);
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, point);

    if (!videoID.isEmpty()) {
        QTRY_COMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toString(), videoID);
    } else {
        QTRY_COMPARE(view.url().path(), loadedPath);
        QCOMPARE(selected.count(), 0);
    }
    QCOMPARE(m_site->watchRequestCount(), watchRequests);
    if (element == QStringLiteral("#watch")) {
        view.grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-browse.png"));
    }
}

void TestWatchWebViews::browseNewWindowsAndPolicy()
{
    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    QSignalSpy selected(&view, &YouTubeBrowseView::videoSelected);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));
    const int watchRequests = m_site->watchRequestCount();

    // One persistent profile: a desktop browser's User-Agent, storage in the app's folders.
    const QByteArray agent = m_site->server().requests().first().header("user-agent");
    QVERIFY2(agent.contains("Chrome/") && !agent.contains("QtWebEngine"), agent.constData());
    QVERIFY(QDir(AppPaths::applicationSupportDir()).exists(QStringLiteral("WebEngine")));
    QVERIFY(QDir(AppPaths::cachesDir()).exists(QStringLiteral("WebEngine")));

    // A window the page opens by itself chooses no video and loads nothing.
    evalJs(&view, QStringLiteral("window.open('/watch?v=open0000001'); true"));

    // Any navigation of the site's page to a video, not only link clicks.
    evalJs(&view, QStringLiteral("window.location.href = '/watch?v=direct00001'; true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("direct00001"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);

    // Script addresses never load as a new window.
    evalJs(&view, QStringLiteral("window.open('javascript:document.title=\"hijacked\"'); true"));
    QTest::qWait(300);
    QCOMPARE(view.url().path(), QStringLiteral("/"));
    QVERIFY(view.title() != QStringLiteral("hijacked"));

    // A post made while the page parses arrives once the channel is up.
    evalJs(&view, QStringLiteral("window.location.href = '/early'; true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("early000001"));

    // An empty "v" is no video: the page loads.
    evalJs(&view, QStringLiteral("window.location.href = '/watch?v='; true"));
    QTRY_COMPARE(m_site->watchRequestCount(), watchRequests + 1);
    QTRY_COMPARE(view.url().path(), QStringLiteral("/watch"));
    QCOMPARE(selected.count(), 0);
}

void TestWatchWebViews::navigatorFollowsHistory()
{
    WatchWebNavigator navigator;
    QSignalSpy back(&navigator, &WatchWebNavigator::canGoBackChanged);
    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.setNavigator(&navigator);
    view.setNavigator(&navigator);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(!navigator.canGoBack());

    // A click, not a script: the engine skips entries made without a user's action on Back.
    QVERIFY(waitForInput(&view));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('page2')")));
    QTRY_VERIFY(navigator.canGoBack());
    QVERIFY(!navigator.canGoForward());
    navigator.goBack();
    QTRY_COMPARE(view.url().path(), QStringLiteral("/"));
    QTRY_VERIFY(navigator.canGoForward());
    QTRY_VERIFY(!navigator.canGoBack());
    QCOMPARE(view.url().path(), QStringLiteral("/"));

    navigator.attach(nullptr);
    QTRY_VERIFY(!navigator.canGoForward());
    navigator.reload(); // nothing to reload; the flags stay false
    QTest::qWait(300);
    QVERIFY(!navigator.canGoBack() && !navigator.canGoForward());
}

void TestWatchWebViews::pickedVideoPlays()
{
    // The tab's road: a pick in the browse view becomes a player of that video.
    auto browse = std::make_unique<YouTubeBrowseView>(WatchWebProfile::shared());
    QSignalSpy loaded(browse->page(), &QWebEnginePage::loadFinished);
    browse->resize(800, 600);
    browse->show();
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(waitForInput(browse.get()));
    std::unique_ptr<YouTubePlayerView> player;
    connect(browse.get(), &YouTubeBrowseView::videoSelected, this, [&](const QString& id) {
        browse.reset(); // the tab swaps the views inside the slot
        player = std::make_unique<YouTubePlayerView>(id, YouTubePlayerView::State{}, *m_levels,
                                                     WatchWebProfile::shared());
        player->resize(800, 600);
        player->show();
    });
    QTest::mouseClick(browse->focusProxy(), Qt::LeftButton, {},
                      centreOf(browse.get(), QStringLiteral("document.getElementById('watch')")));
    QTRY_VERIFY(player);
    QSignalSpy times(player.get(), &YouTubePlayerView::timeUpdated);
    QTRY_VERIFY_WITH_TIMEOUT(!times.isEmpty() && times.last().first().toDouble() > 0.2, 15000);
    QCOMPARE(player->url().query(), QStringLiteral("v=abcDEF12345&autoplay=1"));
}

void TestWatchWebViews::playerScenario()
{
    YouTubePlayerView::State state;
    state.knownJournalWords = {QStringLiteral("garden")};
    state.pauseTrigger = 5;
    state.playTrigger = 7;
    YouTubePlayerView view(QStringLiteral("abcDEF12345"), state, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy times(&view, &YouTubePlayerView::timeUpdated);
    QSignalSpy clicked(&view, &YouTubePlayerView::wordClicked);
    QSignalSpy areaClicks(&view, &YouTubePlayerView::videoAreaClicked);
    QSignalSpy proposals(&view, &YouTubePlayerView::autoHighlightedWord);
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.resize(800, 600);
    view.show();
    view.update(state);

    QVERIFY(ready.wait(pageWaitMs));
    QTRY_VERIFY(!times.isEmpty() && times.last().first().toDouble() > 0);
    QVERIFY(m_site->server().requests().last().target.contains("autoplay=1") ||
            m_site->watchRequestCount() >= 1);
    QCOMPARE(evalJs(&view, QStringLiteral("document.documentElement.className")).toString(),
             QStringLiteral("qm-normal"));
    QVERIFY(loaded.count() > 0 || loaded.wait(pageWaitMs));
    // The counters the player started with were not taken as new commands.
    view.update(state);
    QCOMPARE(evalJs(&view, QStringLiteral("document.querySelector('video').paused")).toBool(), false);

    // The page runs under Trusted Types, as the site's does: markup sinks throw.
    QVERIFY(evalJs(&view, QStringLiteral("(function(){try{document.createElement('div').innerHTML='<b>x</b>';"
                                         "return false;}catch(e){return true;}})()"))
                .toBool());
    showCaption(&view, QStringLiteral("Hello, beautiful castle garden it's"));
    QVERIFY(wordsDrawn(&view, 5));
    QVERIFY(!isTinted(&view, "Hello,"));   // level 1, below B1
    QVERIFY(isTinted(&view, "beautiful")); // level 3, at B1
    QVERIFY(isTinted(&view, "castle"));    // level 4
    QVERIFY(!isTinted(&view, "garden"));   // in the journal
    QVERIFY(!isTinted(&view, "it's"));     // read as "be", level 1
    view.grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-player-tints.png"));

    // Only word spans take the pointer inside the caption box.
    const QPoint castle = centreOf(&view, spanOf("castle"), appWorld);
    QCOMPARE(evalJs(&view,
                    QStringLiteral("%1.getRootNode().elementFromPoint(%2,%3).textContent")
                        .arg(spanOf("castle"))
                        .arg(castle.x())
                        .arg(castle.y()),
                    appWorld)
                 .toString(),
             QStringLiteral("castle"));
    const QPoint segment = centreOf(&view, QStringLiteral("document.querySelector('.caption-window')"));
    const QPoint boxEdge(25, segment.y());
    QVERIFY(evalJs(&view, QStringLiteral(
                              "!document.elementFromPoint(%1,%2).closest('.ytp-caption-window-container')")
                              .arg(boxEdge.x())
                              .arg(boxEdge.y()))
                .toBool());

    QVERIFY(waitForInput(&view));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, castle);
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toString(), QStringLiteral("castle"));
    const QPointF at = clicked.first().at(1).toPointF();
    QVERIFY2(qAbs(at.x() - castle.x() / 800.0) < 0.02 && qAbs(at.y() - castle.y() / 600.0) < 0.02,
             qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    QVERIFY(waitJs(&view, QStringLiteral("document.querySelector('video').paused")));
    QCOMPARE(areaClicks.count(), 0);

    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, QPoint(320, 60));
    QTRY_COMPARE(areaClicks.count(), 1);
    QCOMPARE(clicked.count(), 1);

    // Play, then a lower pause counter does nothing, a higher one pauses.
    state.playTrigger = 8;
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("!document.querySelector('video').paused")));
    state.pauseTrigger = 4;
    view.update(state);
    state.pauseTrigger = 5;
    view.update(state);
    QTest::qWait(300);
    QCOMPARE(evalJs(&view, QStringLiteral("document.querySelector('video').paused")).toBool(), false);
    state.pauseTrigger = 6;
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("document.querySelector('video').paused")));

    // A word saved to the journal loses its tint at once.
    state.knownJournalWords.insert(QStringLiteral("castle"));
    view.update(state);
    QVERIFY(waitJs(&view, spanOf("castle") + QStringLiteral(".style.background === 'transparent'"), appWorld));
    QVERIFY(isTinted(&view, "beautiful"));

    // After a reload the page gets the known words again.
    loaded.clear();
    view.reload();
    QVERIFY(loaded.wait(pageWaitMs));
    showCaption(&view, QStringLiteral("beautiful castle garden"));
    QVERIFY(wordsDrawn(&view, 3));
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_KNOWN && window.QM_KNOWN.has('castle')"), appWorld));
    QVERIFY(isTinted(&view, "beautiful"));
    QVERIFY(!isTinted(&view, "castle"));
    QVERIFY(!isTinted(&view, "garden"));

    // Full screen: the root class, and proposals once allowed.
    QCOMPARE(proposals.count(), 0);
    state.isWindowFullScreen = true;
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("document.documentElement.className === 'qm-fullscreen'")));
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_AUTO_POPUP_ALLOWED === true"), appWorld));
    view.resize(480, 320);
    QVERIFY(waitJs(&view, QStringLiteral("window.innerWidth === 480")));
    view.grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-player-fullscreen-small.png"));
    showCaption(&view, QStringLiteral("another study line"));
    QTRY_COMPARE(proposals.count(), 1);
    QCOMPARE(proposals.first().at(0).toString(), QStringLiteral("another"));
    view.setSuppressWebViewAutoHighlight(true);
    showCaption(&view, QStringLiteral("study another line"));
    QVERIFY(waitJs(&view, spanOf("study") + QStringLiteral(" !== undefined"), appWorld));
    QTest::qWait(300);
    QCOMPARE(proposals.count(), 1);

    // At C2 nothing is worth learning.
    state.cefrUserLevel = CEFRLevel::c2;
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_USER_LEVEL === 6"), appWorld));
    QVERIFY(!isTinted(&view, "study"));
    QVERIFY(!isTinted(&view, "another"));

    // A reload comes back in the window's current mode, with the current level and words.
    loaded.clear();
    view.reload();
    QVERIFY(loaded.wait(pageWaitMs));
    QCOMPARE(evalJs(&view, QStringLiteral("document.documentElement.className")).toString(),
             QStringLiteral("qm-fullscreen"));
    QVERIFY(
        waitJs(&view, QStringLiteral("window.QM_USER_LEVEL === 6 && window.QM_AUTO_POPUP_ALLOWED === true"), appWorld));

    // Journal words that would end a quoted literal reach the page whole.
    state.knownJournalWords = {QStringLiteral("say \"hi\"\\"), QStringLiteral("line\nbreak"),
                               QStringLiteral("it\u2028s"), QStringLiteral("castle")};
    view.update(state);
    QVERIFY(waitJs(
        &view, QStringLiteral("window.QM_KNOWN.size === 4 && window.QM_KNOWN.has('say \"hi\"\\\\') "
                              "&& window.QM_KNOWN.has('line\\nbreak') && window.QM_KNOWN.has('castle')"), appWorld));
    state.knownJournalWords.clear();
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_KNOWN instanceof Set && window.QM_KNOWN.size === 0"), appWorld));
}

void TestWatchWebViews::playerErrorScreen()
{
    YouTubePlayerView view(QString::fromLatin1(WatchFixtureSite::errorVideoID), {}, *m_levels,
                           WatchWebProfile::shared());
    QSignalSpy errors(&view, &YouTubePlayerView::playerError);
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    view.resize(640, 480);
    view.show();
    QVERIFY(errors.wait(pageWaitMs));
    QCOMPARE(errors.first().at(0).toInt(), 150);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("An error occurred. Error code: 150"));
    QCOMPARE(ready.count(), 0);
}

void TestWatchWebViews::pushesReachAPageThatNeverFinishes()
{
    // One image of the page never arrives: the engine never reports the load
    // finished, yet the player runs and its words must lose their tint.
    YouTubePlayerView::State state;
    state.knownJournalWords = {QStringLiteral("castle")};
    state.cefrUserLevel = CEFRLevel::b2;
    YouTubePlayerView view(QString::fromLatin1(WatchFixtureSite::hangingVideoID), state, *m_levels,
                           WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.resize(640, 480);
    view.show();
    view.update(state);
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_KNOWN instanceof Set && window.QM_KNOWN.has('castle')"), appWorld));
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_USER_LEVEL === 4 && window.QM_AUTO_POPUP_ALLOWED === false"), appWorld));
    showCaption(&view, QStringLiteral("castle garden"));
    QVERIFY(wordsDrawn(&view, 2));
    QVERIFY(!isTinted(&view, "castle")); // in the journal
    QVERIFY(isTinted(&view, "garden"));  // level 5, above B2
    // Later changes reach it too.
    state.knownJournalWords.insert(QStringLiteral("garden"));
    view.update(state);
    QVERIFY(waitJs(&view, spanOf("garden") + QStringLiteral(".style.background === 'transparent'"), appWorld));
    QCOMPARE(loaded.count(), 0);
}

void TestWatchWebViews::pageScriptsLearnNothingOfTheLearner()
{
    YouTubePlayerView::State state;
    state.knownJournalWords = {QStringLiteral("castle")};
    state.cefrUserLevel = CEFRLevel::b2;
    YouTubePlayerView view(QStringLiteral("private0001"), state, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy clicked(&view, &YouTubePlayerView::wordClicked);
    view.resize(640, 480);
    view.show();
    view.update(state);
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_KNOWN instanceof Set && window.QM_KNOWN.has('castle')"),
                   appWorld));

    // The site's scripts (ads, analytics) see neither the journal's words, nor
    // the level, nor the code that reads them.
    const QString names = QStringLiteral(
        "['QM_KNOWN', 'QM_USER_LEVEL', 'QM_INCLUDE_AT_OR_ABOVE', 'QM_LEVEL', 'QM_AUTO_POPUP_ALLOWED', "
        "'qmShouldHighlight', 'qmRefreshCaptionHighlights', 'qmCaptionWordSpans', 'pauseVideo']"
        ".map(function (name) { return typeof window[name]; }).join(',')");
    const QString none =
        QStringLiteral("undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined");
    QCOMPARE(evalJs(&view, names).toString(), none);
    // Nor do setters a page puts on its window catch a later push.
    evalJs(&view, QStringLiteral("window.qmCaught = [];"
                                 "['QM_KNOWN', 'QM_USER_LEVEL'].forEach(function (name) {"
                                 "  Object.defineProperty(window, name, {set: function (v) { window.qmCaught.push(v); },"
                                 "                                       get: function () { return undefined; }}); });"
                                 "document.addEventListener('qmbridgepost', function (e) { window.qmCaught.push(e.detail); },"
                                 "                          true);"
                                 "true"));
    state.knownJournalWords.insert(QStringLiteral("garden"));
    state.cefrUserLevel = CEFRLevel::b1;
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_KNOWN.has('garden') && window.QM_USER_LEVEL === 3"), appWorld));

    // Highlighting still works, from the app's world.
    showCaption(&view, QStringLiteral("beautiful castle garden"));
    QVERIFY(wordsDrawn(&view, 3));
    QVERIFY(isTinted(&view, "beautiful")); // level 3, at B1
    QVERIFY(!isTinted(&view, "castle"));   // in the journal
    QVERIFY(!isTinted(&view, "garden"));   // in the journal since the push
    // A word clicked reaches the app without passing through the page's DOM.
    evalJs(&view, spanOf("beautiful") + QStringLiteral(".click(); true"), appWorld);
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("beautiful"));
    QCOMPARE(evalJs(&view, QStringLiteral("window.qmCaught.length")).toInt(), 0);
    QCOMPARE(evalJs(&view, names).toString(), none);
}

// The page writes probe words into its own caption line and reads back
// everything a script can: the DOM below the caption box (nodes, attributes,
// open shadow roots), each element's computed colours and size, and every
// mutation there (the player hiding its controls after a while is the page's
// own doing, the same for every learner). It reads the same whatever the learner's level and journal,
// while the app's words are drawn and tinted by them, and take clicks.
void TestWatchWebViews::captionTintsStayOutOfThePage()
{
    YouTubePlayerView::State state;
    state.cefrUserLevel = CEFRLevel::b1;
    YouTubePlayerView view(QStringLiteral("probes00001"), state, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy clicked(&view, &YouTubePlayerView::wordClicked);
    view.resize(800, 600);
    view.show();
    view.update(state);
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_USER_LEVEL === 3"), appWorld));

    const QString probes = QStringLiteral("hello beautiful castle garden study another line cafe be it's word");
    const QString readBack = QStringLiteral(R"((function () {
        var out = [];
        function walk(node, depth) {
            if (node.nodeType === 3) {
                out.push(depth + ' #' + node.data);
                return;
            }
            if (node.nodeType !== 1 && node.nodeType !== 11) {
                return;
            }
            if (node.nodeType === 1) {
                var style = getComputedStyle(node);
                out.push(depth + ' ' + node.nodeName + ' ' + Array.from(node.attributes).map(function (a) {
                    return a.name + '=' + a.value; }).join(' ') + ' ' + [style.backgroundColor, style.textShadow,
                    style.color, style.cursor, style.pointerEvents, node.offsetWidth, node.offsetHeight].join('/'));
                if (node.shadowRoot) {
                    walk(node.shadowRoot, depth + 1);
                }
            }
            Array.from(node.childNodes).forEach(function (child) { walk(child, depth + 1); });
        }
        walk(document.querySelector('.ytp-caption-window-container'), 0);
        return out.join('\n');
    })())");
    evalJs(&view, QStringLiteral(R"(window.qmSeen = [];
        window.qmObserver = new MutationObserver(function (records) {
            records.forEach(function (r) { window.qmSeen.push(r.type + ' ' + r.target.nodeName); });
        });
        window.qmObserver.observe(document.querySelector('.ytp-caption-window-container'),
                                  {subtree: true, childList: true, attributes: true, characterData: true});
        document.querySelector('.ytp-caption-segment').textContent = %1;
        window.qmObserver.takeRecords();
        true)")
                      .arg(jsString(probes)));
    QVERIFY(wordsDrawn(&view, 11));
    const auto tinted = [&view] {
        return evalJs(&view,
                      QStringLiteral("window.qmCaptionWordSpans().filter(function (s) {"
                                     " return s.style.background.indexOf('90, 160, 220') >= 0; })"
                                     ".map(function (s) { return s.textContent; }).join(' ')"),
                      appWorld)
            .toString();
    };
    const QString tintedAtB1 = tinted();
    QVERIFY2(tintedAtB1.contains(QStringLiteral("beautiful")) && tintedAtB1.contains(QStringLiteral("garden")),
             qPrintable(tintedAtB1));
    const QString seenAtB1 = evalJs(&view, readBack).toString();
    // The site's line as the page wrote it: one text node, its own class, no root it can open.
    QVERIFY(evalJs(&view, QStringLiteral("(function (s) { return s.childNodes.length === 1"
                                         " && s.firstChild.nodeType === 3 && s.attributes.length === 1"
                                         " && s.shadowRoot === null; })"
                                         "(document.querySelector('.ytp-caption-segment'))"))
                .toBool());

    // Another level and a journal word: the app's tints change, the page's view does not.
    state.cefrUserLevel = CEFRLevel::c1;
    state.knownJournalWords = {QStringLiteral("garden")};
    view.update(state);
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_USER_LEVEL === 5 && window.QM_KNOWN.has('garden')"), appWorld));
    QTRY_VERIFY(tinted() != tintedAtB1);
    QVERIFY(!tinted().contains(QStringLiteral("beautiful")));
    QVERIFY(!tinted().contains(QStringLiteral("garden")));
    QCOMPARE(evalJs(&view, readBack).toString(), seenAtB1);
    QCOMPARE(evalJs(&view, QStringLiteral("window.qmSeen.concat(window.qmObserver.takeRecords().map("
                                          "function (r) { return r.type; })).join(', ')"))
                 .toString(),
             QString());

    // A word still takes the user's click, and the app hears of it.
    const QString word = tinted().split(u' ').value(0);
    QVERIFY(!word.isEmpty());
    const QPoint at = centreOf(&view, spanOf(word), appWorld);
    QVERIFY(waitForInput(&view));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), word);
}

// The player's option interface is the page's own: the caption script, in
// the app's world, still chooses the track through it, and brings it back.
void TestWatchWebViews::captionTrackChosenThroughThePlayersOptions()
{
    YouTubePlayerView view(QString::fromLatin1(WatchFixtureSite::optionsVideoID), {}, *m_levels,
                           WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    view.resize(640, 480);
    view.show();
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitJs(&view, QStringLiteral("window.qmOptionCalls.join() === 'captions.track,captions.reload'"),
                   QWebEngineScript::MainWorld, 20000));
    // Words are wrapped, from the app's world.
    showCaption(&view, QStringLiteral("beautiful castle"));
    QVERIFY(wordsDrawn(&view, 2));
    // Captions switched off by the site: the watchdog picks the track again.
    evalJs(&view, QStringLiteral("document.querySelector('.ytp-subtitles-button').setAttribute('aria-pressed',"
                                 " 'false'); document.querySelector('.ytp-caption-segment').remove(); true"));
    QVERIFY(waitJs(&view, QStringLiteral("window.qmOptionCalls.length >= 3 && "
                                         "window.qmOptionCalls[2] === 'captions.track'"),
                   QWebEngineScript::MainWorld, 20000));
}

std::unique_ptr<YouTubeTabView> TestWatchWebViews::makeTab(bool fullScreen, const QList<CaptionCue>& captions,
                                                           const QHash<QString, QList<CaptionCue>>& byVideo)
{
    return makeTabWith(fullScreen, [this, captions, byVideo](const QString& id, QObject*,
                                                             CaptionSource::Completion completion) {
        m_captionRequests << id;
        completion(byVideo.value(id, captions));
    });
}

std::unique_ptr<YouTubeTabView> TestWatchWebViews::makeDownloadingTab()
{
    return makeTabWith(false, [this](const QString& id, QObject* download, CaptionSource::Completion completion) {
        m_captionRequests << id;
        YouTubeCaptionService::fetchCaptions(testHttp(), id, download, std::move(completion));
    });
}

std::unique_ptr<YouTubeTabView> TestWatchWebViews::makeTabWith(bool fullScreen, FakeCaptionSource::Answer captions)
{
    m_captionRequests.clear();
    // Each tab its own source, kept as long as the test object so that none goes before its tab.
    auto source = std::make_unique<FakeCaptionSource>();
    source->videoIDOf = [](const QString& text) { return VideoSiteAddresses::videoIDOfReference(text); };
    source->answer = std::move(captions);
    YouTubeTabView::Services services;
    services.session.captions = source.get();
    m_captionSources.push_back(std::move(source));
    // The player pages colour captions by the shipped lists, read at the first, as in the app.
    services.pages = WatchWebPages::factory([this]() -> WordHighlightData& {
        if (!m_appLevels)
            m_appLevels = appWordLevels();
        return *m_appLevels;
    });
    services.aiConfig = &m_aiConfig;
    services.displayLemmatizer = &appLemmatizer();
    services.speakers = &testSpeakers();
    services.autoPopups = &m_autoPopups;
    services.siteBase = m_site->server().baseUrl();
    // The learner's level stays B1.
    services.session.difficulty = m_levels.get();
    services.toggleNativeFullScreen = [this] { ++m_fullScreenToggles; };
    services.leaveNativeFullScreen = [this] { ++m_fullScreenLeaves; };
    // Lookups never answer: a card shows its word while it loads.
    services.popup.lookup = &m_silentDictionary;
    // No insight road: the panel asks for no AI insight.
    auto tab = std::make_unique<YouTubeTabView>(services, MainWindowCallbacks{}, fullScreen);
    tab->resize(900, 640);
    tab->show();
    return tab;
}

void TestWatchWebViews::backAfterAScriptRedirectLeavesThePlayer()
{
    // The watch page moves itself on by script: the engine says it can go
    // back, and its Back skips the entry the script left.
    auto tab = makeTab(false, {});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(),
                                                 QString::fromLatin1(WatchFixtureSite::redirectVideoID), false)
                       .toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/page2"), pageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tab->backHelp(), QStringLiteral("Back"), pageWaitMs); // the engine's own history
    QVERIFY(tab->backButton()->isEnabled());

    QTest::mouseClick(tab->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!tab->session().videoID());
    QCOMPARE(tab->page()->objectName(), QStringLiteral("watchBrowsePage"));
    QCOMPARE(tab->session().watchForwardVideoID(), std::optional<QString>(WatchFixtureSite::redirectVideoID));
    QCOMPARE(tab->forwardHelp(), QStringLiteral("Forward to video"));
}

void TestWatchWebViews::captionsFollowTheVideo_data()
{
    QTest::addColumn<bool>("byLink");
    QTest::newRow("the page's Next link") << true;
    QTest::newRow("the site's script moves on without a load") << false;
}

// The player's page moves to another video by itself: the picture changes,
// and so do the captions.
void TestWatchWebViews::captionsFollowTheVideo()
{
    QFETCH(bool, byLink);
    const auto lineOf = [](const QString& text) {
        CaptionCue cue;
        cue.start = 0;
        cue.duration = 600;
        cue.text = text;
        return QList<CaptionCue>{cue};
    };
    const QString first = QStringLiteral("first000001");
    const QString next = QString::fromLatin1(WatchFixtureSite::nextVideoID);
    auto tab = makeTab(false, {},
                       {{first, lineOf(QStringLiteral("beautiful first line"))},
                        {next, lineOf(QStringLiteral("castle second line"))}});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), first, false).toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->isVisible(), pageWaitMs);
    QCOMPARE(tab->videoRegion()->subtitleBar()->text(), QStringLiteral("beautiful first line"));
    QVERIFY(waitJs(web, QStringLiteral("document.getElementById('next') !== null")));

    if (byLink) {
        QVERIFY(waitForInput(web));
        QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {},
                          centreOf(web, QStringLiteral("document.getElementById('next')")));
    } else {
        evalJs(web, QStringLiteral("history.pushState({}, '', '/watch?v=%1'); true").arg(next));
    }
    QTRY_COMPARE_WITH_TIMEOUT(tab->session().videoID(), std::optional<QString>(next), pageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_captionRequests, (QStringList{first, next}), pageWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->isVisible(), pageWaitMs);
    QCOMPARE(tab->videoRegion()->subtitleBar()->text(), QStringLiteral("castle second line"));
    QCOMPARE(tab->page()->objectName(), QStringLiteral("watchPlayerPage")); // the same player
    if (!byLink)
        return;

    // Back inside the player returns to the first video, and to its captions.
    QTRY_VERIFY(tab->backButton()->isEnabled());
    QCOMPARE(tab->backHelp(), QStringLiteral("Back"));
    QTest::mouseClick(tab->backButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tab->session().videoID(), std::optional<QString>(first), pageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->text(), QStringLiteral("beautiful first line"), pageWaitMs);
    QTRY_COMPARE(m_captionRequests, (QStringList{first, next, first}));
}

// The site's script moves the player's address through fifty videos at
// once: the captions follow the video it stays on, downloaded once from the
// site, and none of the others is downloaded.
void TestWatchWebViews::addressBurstCostsOneDownload()
{
    const QString first = QStringLiteral("burst000000");
    const QString last = QStringLiteral("burst000050");
    const qsizetype earlier = m_site->captionDownloads().size();
    auto tab = makeDownloadingTab();
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), first, false).toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->isVisible(), pageWaitMs);
    QCOMPARE(tab->videoRegion()->subtitleBar()->text(), WatchFixtureSite::captionLine(first));
    // The captions can come before the player's document: the moves below are
    // the site's own script, run once the watch page is the one in the view.
    QVERIFY(waitJs(web, QStringLiteral("location.pathname === '/watch' && document.readyState !== 'loading'")));

    // While the clock stands still the address never counts as still, however
    // slowly the moves come in; once it moves on, the last video's download starts.
    StillClock clock;
    evalJs(web, QStringLiteral("for (var i = 1; i <= 50; i++)"
                               " history.pushState({}, '', '/watch?v=burst' + String(i).padStart(6, '0')); true"));
    QTRY_COMPARE_WITH_TIMEOUT(tab->session().videoID(), std::optional<QString>(last), pageWaitMs);
    QVERIFY(tab->session().isLoadingCaptions());
    QCOMPARE(m_captionRequests, QStringList{first});
    clock.advance(WatchCaptionDownload::addressSettleMs);
    QTRY_COMPARE_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->text(), WatchFixtureSite::captionLine(last),
                              pageWaitMs);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    QCOMPARE(m_captionRequests, (QStringList{first, last}));
    QCOMPARE(m_site->captionDownloads().mid(earlier), (QStringList{first, last}));
}

// A window so low that the player's control bar comes where the line would
// be: the line sits above the controls, in the real page's geometry.
void TestWatchWebViews::subtitleBarKeepsClearOfTheControls()
{
    CaptionCue line;
    line.start = 0;
    line.duration = 600;
    line.text = QStringLiteral("beautiful castle garden");
    auto tab = makeTab(false, {line});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), QStringLiteral("controls001"), false)
                       .toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    // The fixture's controls span 330 to 360 of the page; the line's own place
    // would end 40 above the bottom, at 350.
    tab->resize(900, 390 + tab->height() - tab->videoRegion()->height());
    QTRY_COMPARE(tab->videoRegion()->height(), 390);
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->isVisible(), pageWaitMs);
    QVERIFY(waitJs(web, QStringLiteral("window.innerHeight === 390")));
    const QVariantList box = evalJs(web, QStringLiteral("(function () { var r = document.querySelector("
                                                        "'.ytp-chrome-bottom').getBoundingClientRect();"
                                                        " return [r.top, r.bottom]; })()"))
                                 .toList();
    QCOMPARE(box.size(), 2);
    const int controlsTop = int(box[0].toDouble());
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->geometry().bottom() < controlsTop, 10000);
    QVERIFY(tab->videoRegion()->subtitleBar()->geometry().bottom() >= controlsTop - 12);
    tab->grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-subtitle-over-controls.png"));
}

void TestWatchWebViews::crashedPlayerReloads()
{
    if (!rendererKillsRunHere()) {
        QSKIP("kills a renderer: runs in a test process of its own (TestWatchWebViews_crashedPlayerReloads)");
    }
    // A page can take its render process down (allocating until the script
    // engine gives up); killing the process is the same end, on demand.
    CaptionCue line;
    line.start = 0;
    line.duration = 600;
    line.text = QStringLiteral("beautiful castle garden");
    auto tab = makeTab(true, {line});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), QStringLiteral("crash000001"), false)
                       .toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY2_WITH_TIMEOUT(tab->session().player().currentTime > 0.2, reportsState(web), pageWaitMs);
    QTRY_VERIFY(tab->videoRegion()->subtitleBar()->isVisible());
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
void TestWatchWebViews::crashedPlayerComesBackWithBack()
{
    if (!rendererKillsRunHere()) {
        QSKIP("kills a renderer: runs in a test process of its own (TestWatchWebViews_crashedPlayerComesBackWithBack)");
    }
    CaptionCue line;
    line.start = 0;
    line.duration = 600;
    line.text = QStringLiteral("beautiful castle garden");
    auto tab = makeTab(true, {line});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), QStringLiteral("crash000001"), false)
                       .toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY2_WITH_TIMEOUT(tab->session().player().currentTime > 0.2, reportsState(web), pageWaitMs);
    QTRY_VERIFY(tab->videoRegion()->subtitleBar()->isVisible());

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

void TestWatchWebViews::playerControlsAndKeys()
{
    YouTubePlayerView view(QStringLiteral("keys0000001"), {}, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy fullScreen(&view, &YouTubePlayerView::toggleNativeFullScreenRequested);
    QSignalSpy areaClicks(&view, &YouTubePlayerView::videoAreaClicked);
    view.resize(800, 600);
    view.show();
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitForInput(&view));
    QWidget* input = view.focusProxy();

    {
        StillClock clock;
        // The site's full-screen button toggles the window, never the site's own mode.
        QTest::mouseClick(
            input, Qt::LeftButton, {},
            centreOf(&view, QStringLiteral("document.querySelector('.ytp-fullscreen-button')")));
        QTRY_COMPARE(fullScreen.count(), 1);
        QCOMPARE(areaClicks.count(), 0);
        // A double click on the picture (dispatched in the page: the engine counts
        // clicks by the system's timing, which synthetic input does not follow),
        // right after the user's own click there.
        clock.advance(100); // past the bridge's frame for the page's answer
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 200));
        QTRY_COMPARE(areaClicks.count(), 1);
        evalJs(&view, QStringLiteral("document.querySelector('video').dispatchEvent("
                                     "new MouseEvent('dblclick', {bubbles: true, cancelable: true})); true"));
        QTRY_COMPARE(fullScreen.count(), 2);
    }
    evalJs(&view, QStringLiteral("document.querySelector('.ytp-subtitles-button').dispatchEvent("
                                 "new MouseEvent('dblclick', {bubbles: true, cancelable: true})); true"));
    QTest::qWait(200);
    QCOMPARE(fullScreen.count(), 2);

    // "c" hides and shows the captions without unloading them; Shift+C does not.
    const QString hidden = QStringLiteral(
        "document.querySelector('.ytp-caption-window-container').getAttribute('data-qm-hidden') === '1'");
    showCaption(&view, QStringLiteral("shown castle words"));
    QVERIFY(wordsDrawn(&view, 3));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 100));
    QTest::keyClick(input, Qt::Key_C);
    QVERIFY(waitJs(&view, hidden));
    QCOMPARE(
        evalJs(&view,
               QStringLiteral("document.querySelector('.ytp-subtitles-button').getAttribute('aria-pressed')"))
            .toString(),
        QStringLiteral("false"));
    showCaption(&view, QStringLiteral("hidden castle words still wrapped"));
    QVERIFY(wordsDrawn(&view, 5));
    QTest::keyClick(input, 'C', Qt::ShiftModifier);
    QTest::qWait(200);
    QVERIFY(evalJs(&view, hidden).toBool());
    QTest::mouseClick(input, Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.querySelector('.ytp-subtitles-button')")));
    QVERIFY(waitJs(&view, QStringLiteral("!(%1)").arg(hidden)));

    // Caption text is text: markup in a line stays letters in a span.
    showCaption(&view, QStringLiteral("<b>bold</b> castle"));
    QVERIFY(wordsDrawn(&view, 2));
    QVERIFY(
        evalJs(&view, QStringLiteral("document.querySelector('.ytp-caption-segment b') === null")).toBool());
    QVERIFY(waitJs(&view, spanOf("<b>bold</b>") + QStringLiteral(" !== undefined"), appWorld));

    // The page can be inspected from its context menu.
    emit view.customContextMenuRequested(QPoint(320, 100)); // not from the engine: no menu, no crash
    QTest::qWait(100);
    QVERIFY(!QApplication::activePopupWidget());
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(320, 100));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        entries << action->text();
    }
    QVERIFY2(entries.contains(QStringLiteral("Inspect")), qPrintable(entries.join(',')));
    QCOMPARE(entries.count(QStringLiteral("Inspect")), 1);
    menu->actions().at(entries.lastIndexOf(QStringLiteral("Inspect")))->trigger();
    menu->close();
    const auto inspector = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Inspector")) {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY(inspector());
    QVERIFY(view.page()->devToolsPage());
    inspector()->close();

    // Typing "c" into the site's search field types the letter.
    QTest::mouseClick(input, Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('search')")));
    QTest::keyClick(input, Qt::Key_C);
    QVERIFY(waitJs(&view, QStringLiteral("document.getElementById('search').value === 'c'")));
    QVERIFY(!evalJs(&view, hidden).toBool());
}

YouTubePlayerView* TestWatchWebViews::sharedPlayer()
{
    if (!m_sharedPlayer) {
        m_sharedPlayer = std::make_unique<YouTubePlayerView>(
            QStringLiteral("shared00001"), YouTubePlayerView::State{}, *m_levels, WatchWebProfile::shared());
        QSignalSpy ready(m_sharedPlayer.get(), &YouTubePlayerView::playerReady);
        m_sharedPlayer->resize(640, 480);
        m_sharedPlayer->show();
        ready.wait(pageWaitMs);
    }
    return m_sharedPlayer.get();
}

void TestWatchWebViews::fullScreenOnlyAtTheUsersWord()
{
    YouTubePlayerView view(QStringLiteral("full0000001"), {}, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy fullScreen(&view, &YouTubePlayerView::toggleNativeFullScreenRequested);
    QSignalSpy markers(&view, &YouTubePlayerView::wordClicked);
    QSignalSpy areaClicks(&view, &YouTubePlayerView::videoAreaClicked);
    view.resize(800, 600);
    view.show();
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitForInput(&view));
    QWidget* input = view.focusProxy();
    StillClock clock;

    // No input of the user: the page's requests, one or many, change nothing.
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 0);

    // The user's click on the player's own control.
    clock.advance(100); // past the bridge's frame for the page's answer
    QTest::mouseClick(input, Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.querySelector('.ytp-fullscreen-button')")));
    QTRY_COMPARE(fullScreen.count(), 1);
    // That click is used up: the page cannot go on flipping the window with it.
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 1);

    // A click in the page lends the page one request, for a short while only.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 200));
    QTRY_COMPARE(areaClicks.count(), 1);
    clock.advance(WatchUserInput::activationMs);
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 1);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 220));
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 2);
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 2);

    // A key of the user's counts as a click does; Escape does not.
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 2);
    QTest::keyClick(input, Qt::Key_K);
    QVERIFY(pageAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 3);
}

void TestWatchWebViews::escapeAlwaysLeavesFullScreen()
{
    m_fullScreenToggles = 0;
    m_fullScreenLeaves = 0;
    auto tab = makeTab(false, {});
    QApplication::setActiveWindow(tab.get());
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    tab->loadVideo(
        VideoSiteAddresses::watchPage(m_site->server().baseUrl(), QStringLiteral("escape00001"), false)
            .toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(tab->session().player().currentTime > 0, pageWaitMs);
    QVERIFY(waitForInput(web));
    // A page that takes every key for itself.
    evalJs(web,
           QStringLiteral("window.qmKeys = []; document.addEventListener('keydown', function (e) {"
                          " window.qmKeys.push(e.key); e.preventDefault(); e.stopImmediatePropagation(); },"
                          " true); true"));
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, QPoint(320, 200));
    QTRY_VERIFY(web->focusProxy()->hasFocus());

    // Out of full screen Escape is the page's.
    QTest::keyClick(web->focusProxy(), Qt::Key_Escape);
    QVERIFY(waitJs(web, QStringLiteral("window.qmKeys.join(',') === 'Escape'")));
    QCOMPARE(m_fullScreenLeaves, 0);
    QTest::keyClick(web->focusProxy(), Qt::Key_F11);
    QCOMPARE(m_fullScreenToggles, 1);

    // In full screen Escape leaves it, whatever the page does with keys, in its text fields too.
    tab->setWindowFullScreen(true);
    QTest::keyClick(web->focusProxy(), Qt::Key_Escape);
    QCOMPARE(m_fullScreenLeaves, 1);
    evalJs(web, QStringLiteral("document.getElementById('search').focus(); true"));
    QVERIFY(waitJs(web, QStringLiteral("document.activeElement === document.getElementById('search')")));
    QTest::keyClick(web->focusProxy(), Qt::Key_Escape);
    QCOMPARE(m_fullScreenLeaves, 2);
    QTest::keyClick(web->focusProxy(), Qt::Key_F11);
    QCOMPARE(m_fullScreenToggles, 2);
    QCOMPARE(evalJs(web, QStringLiteral("window.qmKeys.join(',')")).toString(), QStringLiteral("Escape"));

    // The player leaving the site leaves full screen.
    evalJs(web,
           QStringLiteral("location.href = %1; true").arg(jsString(m_otherHost->baseUrl().toString() + "/")));
    QTRY_COMPARE_WITH_TIMEOUT(m_fullScreenLeaves, 3, pageWaitMs);
}

void TestWatchWebViews::framesAndWindowsChooseNoVideo()
{
    const QString siteWatch = m_site->server().baseUrl().toString() + QStringLiteral("/watch?v=");
    // A frame of another host in a site page sends itself to a video, then tells its parent.
    m_otherHost->route(
        "/frame", LoopbackHttpServer::Reply{200,
                                            {{"Content-Type", "text/html"}},
                                            "<html><body><script>parent.postMessage('tried', '*');"
                                            "location.href = " +
                                                jsString(siteWatch + QStringLiteral("frame000001")).toUtf8() +
                                                ";</script></body></html>"});
    m_site->server().route("/framed",
                           LoopbackHttpServer::Reply{200,
                                                     {{"Content-Type", "text/html"}},
                                                     "<html><body><script>window.qmTried = false;"
                                                     "addEventListener('message', function () {"
                                                     " window.qmTried = true; });</script><iframe src=\"" +
                                                         m_otherHost->baseUrl().toString().toUtf8() +
                                                         "/frame\"></iframe></body></html>"});
    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    QSignalSpy selected(&view, &YouTubeBrowseView::videoSelected);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));
    const int watchRequests = m_site->watchRequestCount();

    evalJs(&view, QStringLiteral("location.href = '/framed'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(view.url().path(), QStringLiteral("/framed"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("window.qmTried === true")));
    QTest::qWait(500);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(view.url().path(), QStringLiteral("/framed"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);

    // A window another host's page opens.
    evalJs(&view,
           QStringLiteral("location.href = %1; true").arg(jsString(m_otherHost->baseUrl().toString() + "/")));
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.2"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("typeof window.forge === 'function'")));
    evalJs(&view,
           QStringLiteral("window.open(%1); true").arg(jsString(siteWatch + QStringLiteral("window00001"))));
    // The same page moving itself to a video without the user.
    evalJs(
        &view,
        QStringLiteral("location.href = %1; true").arg(jsString(siteWatch + QStringLiteral("other000001"))));
    QTest::qWait(500);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(view.url().host(), QStringLiteral("127.0.0.2"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);

    // Back on the site, the user's own new window of a video chooses it.
    view.load(VideoSiteAddresses::homePage());
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.1"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("document.getElementById('watch') !== null")));
    QVERIFY(waitForInput(&view));
    QTest::mouseClick(view.focusProxy(), Qt::MiddleButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('watch')")));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toString(), QStringLiteral("abcDEF12345"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);
}

void TestWatchWebViews::onlyTheUsersPageChoosesTheVideo_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("videoID");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("a frame of another host moves the site's page") << "browseFrame" << "hopframe001" << false;
    QTest::newRow("a frame of another host moves the player's page") << "playerFrame" << "hopframe002" << false;
    QTest::newRow("another host's page refreshes at once after the user's click") << "meta" << "hopmeta0001"
                                                                                 << false;
    QTest::newRow("another host's page posts a form at once after the user's click") << "form" << "hopform0001"
                                                                                    << false;
    QTest::newRow("another host's page moves itself at once after the user's click")
        << "script" << "hopscript01" << false;
    QTest::newRow("the user's click on a video link in another host's page") << "otherLink" << "hoplink0001"
                                                                            << true;
    QTest::newRow("the user's click on a link of the site") << "siteLink" << "hoplink0002" << true;
    QTest::newRow("the player page's own script") << "playerScript" << "hopscript02" << true;
}

// The user's click or key lends its short right to choose a video only to
// the page, and the host, it went to: not to a frame of another host, nor to
// the next host's page a link led to.
void TestWatchWebViews::onlyTheUsersPageChoosesTheVideo()
{
    QFETCH(QString, how);
    QFETCH(QString, videoID);
    QFETCH(bool, chosen);
    const QByteArray target = jsString(m_site->server().baseUrl().toString() + QStringLiteral("/watch?v=") + videoID).toUtf8();
    const QByteArray other = m_otherHost->baseUrl().toString().toUtf8();
    // Each page notes when it is about to be left: the move was asked for.
    const QByteArray leaving = "<script>window.qmLeaving = false;"
                               "addEventListener('beforeunload', function () { window.qmLeaving = true; });</script>";
    const auto html = [](const QByteArray& body) {
        return LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, "<html><head>" + body + "</html>"};
    };
    m_otherHost->route("/top-frame",
                       html("</head><body><script>setTimeout(function () {"
                            " try { top.location.href = " + target + "; }"
                            " catch (e) { parent.postMessage('refused', '*'); } }, 0);</script></body>"));
    m_otherHost->route("/hop-meta", html(leaving + "<meta http-equiv=\"refresh\" content=\"0; url=" +
                                         target.mid(1).chopped(1) + "\"></head><body>hop</body>"));
    m_otherHost->route("/hop-form", html(leaving + "</head><body><form id=\"f\" method=\"post\" action=" + target +
                                         "><input type=\"hidden\" name=\"x\" value=\"1\"></form>"
                                         "<script>document.getElementById('f').submit();</script></body>"));
    m_otherHost->route("/hop-script", html(leaving + "</head><body><script>setTimeout(function () {"
                                                     " location.href = " + target + "; }, 0);</script></body>"));
    m_otherHost->route("/hop-otherLink", html(leaving + "</head><body><a id=\"hop\" href=" + target +
                                              " style=\"display: block; font-size: 24px\">A video</a></body>"));
    m_site->server().route("/framed-home",
                           html(leaving + "<script>addEventListener('message', function (e) {"
                                          " window.qmRefused = true; });</script></head><body><iframe src=\"" +
                                other + "/top-frame\"></iframe></body>"));
    m_site->server().route("/player-frame",
                           LoopbackHttpServer::Reply{302, {{"Location", other + "/top-frame"}}, QByteArray()});
    const QByteArray link = how == QStringLiteral("siteLink") ? target : "\"" + other + "/hop-" + how.toUtf8() + "\"";
    m_site->server().route("/hops", html("</head><body><a id=\"hop\" href=" + link +
                                         " style=\"display: block; font-size: 24px\">Elsewhere</a></body>"));

    auto tab = makeTab(false, {});
    const auto web = [&tab] { return tab->page()->findChild<QWebEngineView*>(); };
    QTRY_VERIFY_WITH_TIMEOUT(web() && web()->url().path() == QStringLiteral("/"), pageWaitMs);
    const auto click = [&](QWebEngineView* view) {
        QVERIFY(waitJs(view, QStringLiteral("document.getElementById('hop') !== null"), QWebEngineScript::MainWorld,
                       pageWaitMs));
        QVERIFY(waitForInput(view));
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {},
                          centreOf(view, QStringLiteral("document.getElementById('hop')")));
    };
    if (how.startsWith(QStringLiteral("player"))) {
        const QString first = how == QStringLiteral("playerFrame") ? QString::fromLatin1(WatchFixtureSite::framedVideoID)
                                                                   : QStringLiteral("first000001");
        tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), first, false).toString());
        QTRY_COMPARE_WITH_TIMEOUT(tab->page()->objectName(), QStringLiteral("watchPlayerPage"), pageWaitMs);
        QVERIFY(waitJs(web(), QStringLiteral("document.getElementById('next') !== null"), QWebEngineScript::MainWorld,
                       pageWaitMs));
        if (how == QStringLiteral("playerScript")) {
            evalJs(web(), QStringLiteral("location.href = %1; true").arg(QString::fromUtf8(target)));
        }
    } else if (how == QStringLiteral("browseFrame")) {
        evalJs(web(), QStringLiteral("location.href = '/framed-home'; true"));
    } else {
        evalJs(web(), QStringLiteral("location.href = '/hops'; true"));
        QTRY_COMPARE_WITH_TIMEOUT(web()->url().path(), QStringLiteral("/hops"), pageWaitMs);
        click(web());
        if (how == QStringLiteral("otherLink")) {
            QTRY_COMPARE_WITH_TIMEOUT(web()->url().host(), QStringLiteral("127.0.0.2"), pageWaitMs);
            click(web());
        }
    }
    const QStringList before = m_captionRequests;
    const int watchRequests = m_site->watchRequestCount();

    // Until the page was asked to move, or the engine refused the frame, or a video was chosen.
    const auto asked = [&] {
        QWebEngineView* view = web();
        return m_captionRequests != before ||
               (view && evalJs(view, QStringLiteral("window.qmLeaving === true || window.qmRefused === true"))
                            .toBool());
    };
    QTRY_VERIFY_WITH_TIMEOUT(asked(), pageWaitMs);
    // The app decides as the move starts, before the page answers again.
    evalJs(web(), QStringLiteral("true"));
    if (chosen) {
        QTRY_COMPARE_WITH_TIMEOUT(m_captionRequests, before + QStringList{videoID}, pageWaitMs);
        return;
    }
    evalJs(web(), QStringLiteral("true"));
    QCOMPARE(m_captionRequests, before);
    QCOMPARE(m_site->watchRequestCount(), watchRequests);
    QCOMPARE(tab->session().videoID(), before.isEmpty() ? std::nullopt : std::optional<QString>(before.last()));
}

void TestWatchWebViews::watchLinksUnderTheSitePath()
{
    Settings& settings = Settings::shared();
    const QString base = settings.value(SettingsKeys::videoSiteBaseURL);
    settings.setValue(SettingsKeys::videoSiteBaseURL, base + QStringLiteral("/s"));
    const auto restore = qScopeGuard([&] { settings.setValue(SettingsKeys::videoSiteBaseURL, base); });
    m_site->server().route("/s/",
                           LoopbackHttpServer::Reply{200,
                                                     {{"Content-Type", "text/html"}},
                                                     "<html><body><a id=\"watch\" style=\"font-size: 24px\""
                                                     " href=\"/s/watch?v=path0000001\">A video</a>"
                                                     "</body></html>"});
    QCOMPARE(VideoSiteAddresses::videoIDOfNavigation(QUrl(base + QStringLiteral("/s/watch?v=path0000003"))),
             std::optional<QString>(QStringLiteral("path0000003")));

    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    QSignalSpy selected(&view, &YouTubeBrowseView::videoSelected);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));
    QCOMPARE(view.url().path(), QStringLiteral("/s/"));
    QVERIFY(waitForInput(&view));
    const auto watchRequests = [this] {
        const QList<LoopbackHttpServer::Request> requests = m_site->server().requests();
        return std::count_if(requests.cbegin(), requests.cend(),
                             [](const LoopbackHttpServer::Request& r) { return r.path() == "/s/watch"; });
    };

    // The page's link and the page's own move to a watch page under the path.
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('watch')")));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("path0000001"));
    evalJs(&view, QStringLiteral("location.href = '/s/watch?v=path0000002'; true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("path0000002"));
    QCOMPARE(watchRequests(), 0);
    QCOMPARE(view.url().path(), QStringLiteral("/s/"));
}

void TestWatchWebViews::otherSchemesAreRefused_data()
{
    QTest::addColumn<bool>("player");
    QTest::addColumn<QString>("address");
    QTest::newRow("player, the app's resources") << true << "qrc:/watch/player-style.css";
    QTest::newRow("player, a local file") << true << "file:///etc/hostname";
    QTest::newRow("browse, the app's resources") << false << "qrc:/watch/player-style.css";
    QTest::newRow("browse, a local file") << false << "file:///etc/hostname";
}

void TestWatchWebViews::otherSchemesAreRefused()
{
    QFETCH(bool, player);
    QFETCH(QString, address);
    std::unique_ptr<QWebEngineView> view;
    if (player)
        view = std::make_unique<YouTubePlayerView>(QStringLiteral("scheme00001"), YouTubePlayerView::State{},
                                                   *m_levels, WatchWebProfile::shared());
    else
        view = std::make_unique<YouTubeBrowseView>(WatchWebProfile::shared());
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    QSignalSpy addresses(view->page(), &QWebEnginePage::urlChanged);
    view->resize(640, 480);
    view->show();
    QVERIFY(loaded.wait(pageWaitMs));

    // The page sends itself there; were it let through, its next move would never run.
    evalJs(view.get(), QStringLiteral("location.href = %1; setTimeout(function () {"
                                      " location.href = '/page2'; }, 500); true")
                           .arg(jsString(address)));
    QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/page2"), 15000);
    QVERIFY(waitJs(view.get(), QStringLiteral("document.getElementById('two') !== null")));
    for (const QList<QVariant>& changed : std::as_const(addresses))
        QVERIFY2(isWebAddress(changed.first().toUrl()),
                 qPrintable(changed.first().toUrl().toString()));
}

void TestWatchWebViews::crashedBrowsePageReloads()
{
    if (!rendererKillsRunHere()) {
        QSKIP("kills a renderer: runs in a test process of its own (TestWatchWebViews_crashedBrowsePageReloads)");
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

void TestWatchWebViews::backOnlyWhereItLeadsSomewhere()
{
    auto tab = makeTab(false, {});
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QSignalSpy loaded(web->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(!tab->backButton()->isEnabled());
    // The page moves on by itself: the engine would skip the entry it left, so Back leads nowhere.
    evalJs(web, QStringLiteral("location.href = '/page2'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/page2"), 15000);
    // The engine says it can go back, and does not; once tried, Back is off.
    QTRY_VERIFY(tab->backButton()->isEnabled());
    QTest::mouseClick(tab->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!tab->backButton()->isEnabled());
    QVERIFY(!tab->backEnabled());
    QCOMPARE(web->url().path(), QStringLiteral("/page2"));
    // The user's own click leaves an entry Back returns to.
    QVERIFY(waitForInput(web));
    evalJs(web,
           QStringLiteral(
               "var a = document.createElement('a'); a.id = 'home'; a.href = '/';"
               " a.textContent = 'Home'; a.style.fontSize = '24px'; document.body.appendChild(a); true"));
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {},
                      centreOf(web, QStringLiteral("document.getElementById('home')")));
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/"), 15000);
    QTRY_VERIFY(tab->backButton()->isEnabled());
    tab->goBack();
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/page2"), 15000);
}

void TestWatchWebViews::messages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("body");     // JavaScript
    QTest::addColumn<QString>("expected"); // what the view emitted, or "" for nothing

    QTest::newRow("word with its centre") << "wordClicked"
                                          << "{word:'castle',nx:0.25,ny:0.75}"
                                          << "word castle 0.25 0.75";
    QTest::newRow("word without a centre") << "wordClicked"
                                           << "{word:'castle'}"
                                           << "word castle 0.5 0.5";
    QTest::newRow("word with a text for a centre") << "wordClicked"
                                                   << "{word:'castle',nx:'1',ny:0.1}"
                                                   << "word castle 0.5 0.1";
    QTest::newRow("empty word") << "wordClicked"
                                << "{word:'',nx:0.1,ny:0.1}"
                                << "";
    QTest::newRow("word not a text") << "wordClicked"
                                     << "{word:7}"
                                     << "";
    QTest::newRow("proposal") << "autoHighlightWord"
                              << "{word:'garden',ny:0.2}"
                              << "auto garden 0.5 0.2";
    QTest::newRow("time") << "timeUpdate"
                          << "{currentTime:12.5}"
                          << "time 12.5";
    QTest::newRow("time as text") << "timeUpdate"
                                  << "{currentTime:'12'}"
                                  << "";
    QTest::newRow("error with code and text") << "playerError"
                                              << "{code:150.9,detail:'gone'}"
                                              << "error 150 gone";
    QTest::newRow("error not an object") << "playerError"
                                         << "'broken'"
                                         << "error -1 <none>";
    QTest::newRow("error without text") << "playerError"
                                        << "{code:'x',detail:5}"
                                        << "error -1 <none>";
    QTest::newRow("captions: bad elements skipped")
        << "captionsLoaded"
        << "[{start:1,dur:2,text:'one'},{start:3,text:'no dur'},{start:4,dur:1,text:''}]"
        << "captions 1 one@1";
    QTest::newRow("captions: text cleaned, nothing left is no cue")
        << "captionsLoaded"
        << "[{start:1,dur:2,text:'\\u202Eone\\u0007\\ttwo'},{start:4,dur:1,text:'\\u200B\\n'}]"
        << "captions 1 one two@1";
    QTest::newRow("captions: only bad elements") << "captionsLoaded"
                                                 << "[{start:3,text:'no dur'}]"
                                                 << "captions 0";
    QTest::newRow("captions: not an array") << "captionsLoaded"
                                            << "{start:1,dur:2,text:'x'}"
                                            << "";
    QTest::newRow("captions: an element not an object") << "captionsLoaded"
                                                        << "[{start:1,dur:2,text:'x'},3]"
                                                        << "";
    // Without the user's input in the view (fullScreenOnlyAtTheUsersWord has it with one).
    QTest::newRow("full screen, the page alone") << "toggleNativeFullScreen"
                                                 << "{}"
                                                 << "";
    QTest::newRow("video area") << "videoAreaClicked"
                                << "undefined"
                                << "area";
    QTest::newRow("ready") << "playerReady"
                           << "{}"
                           << "ready";
}

void TestWatchWebViews::messages()
{
    QFETCH(QString, name);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    YouTubePlayerView* view = sharedPlayer();
    QStringList got;
    QList<QMetaObject::Connection> connections{
        connect(view, &YouTubePlayerView::wordClicked, this,
                [&](const QString& w, const QPointF& p) {
                    got << QStringLiteral("word %1 %2 %3").arg(w).arg(p.x()).arg(p.y());
                }),
        connect(view, &YouTubePlayerView::autoHighlightedWord, this,
                [&](const QString& w, const QPointF& p) {
                    got << QStringLiteral("auto %1 %2 %3").arg(w).arg(p.x()).arg(p.y());
                }),
        connect(view, &YouTubePlayerView::playerError, this,
                [&](int code, const QString& detail) {
                    got << QStringLiteral("error %1 %2")
                               .arg(code)
                               .arg(detail.isNull() ? QStringLiteral("<none>") : detail);
                }),
        connect(view, &YouTubePlayerView::captionsLoaded, this,
                [&](const QList<CaptionCue>& cues) {
                    QString line = QStringLiteral("captions %1").arg(cues.size());
                    for (const CaptionCue& cue : cues) {
                        line += QStringLiteral(" %1@%2").arg(cue.text).arg(cue.start);
                    }
                    got << line;
                }),
        connect(view, &YouTubePlayerView::toggleNativeFullScreenRequested, this,
                [&] { got << "fullscreen"; }),
        connect(view, &YouTubePlayerView::videoAreaClicked, this, [&] { got << "area"; }),
        connect(view, &YouTubePlayerView::playerReady, this, [&] { got << "ready"; }),
    };
    if (name == QStringLiteral("timeUpdate")) {
        // The page reports time on its own; only a marked value counts here.
        connections << connect(view, &YouTubePlayerView::timeUpdated, this, [&](double t) {
            if (t == 12.5 || t == 12.0) {
                got << QStringLiteral("time %1").arg(t);
            }
        });
    }
    // Posts of one name within a frame are one post by design (the newest):
    // the row's message goes a while after the last row's marker, and the
    // marker a while after it, so that none of them stands in for another.
    QTest::qWait(50);
    evalJs(view, QStringLiteral("window.webkit.messageHandlers.%1.postMessage(%2); true").arg(name, body));
    // A marker message after it: once it is in, the row's message was handled.
    evalJs(view, QStringLiteral("setTimeout(function () {"
                                " window.webkit.messageHandlers.wordClicked.postMessage({word:'zzmarker'}); }, 100);"
                                " true"));
    QTRY_VERIFY_WITH_TIMEOUT(!got.isEmpty() && got.last().startsWith(QStringLiteral("word zzmarker")), 30000);
    got.removeLast();
    for (const auto& connection : connections) {
        disconnect(connection);
    }
    QCOMPARE(got, expected.isEmpty() ? QStringList{} : QStringList{expected});
}

void TestWatchWebViews::pageAgreesWithNative_data()
{
    QTest::addColumn<QString>("word");
    for (const char* word :
         {"studies", "glasses", "biologies", "ties", "gas", "bus", "business", "this", "kindnesses",
          "meetings", "horses", "arguments", "communists", "isms", "goes", "cats", "ologies"}) {
        QTest::newRow(word) << QString::fromLatin1(word);
    }
}

void TestWatchWebViews::pageAgreesWithNative()
{
    QFETCH(QString, word);
    YouTubePlayerView* view = sharedPlayer();
    const QString json =
        evalJs(view, QStringLiteral("JSON.stringify(qmSuffixCandidates('%1'))").arg(word), appWorld).toString();
    QStringList page;
    for (const QJsonValue& value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        page << value.toString();
    }
    QCOMPARE(page, DictionaryService::suffixStrippedCandidates(word));
}

void TestWatchWebViews::bridgeTakesOnlyItsNames()
{
    ScriptMessageBridge bridge({QStringLiteral("wordClicked")});
    QSignalSpy spy(&bridge, &ScriptMessageBridge::messageReceived);
    bridge.post(QStringLiteral("deleteLater"), QJsonValue());
    bridge.post(QStringLiteral("WordClicked"), QJsonValue());
    QCOMPARE(spy.count(), 0);
    bridge.post(QStringLiteral("wordClicked"), QJsonObject{{"word", "x"}});
    QCOMPARE(spy.count(), 1);

    // Page words are cleaned with letters of any script and either apostrophe.
    YouTubePlayerView* view = sharedPlayer();
    const QString cleaned =
        evalJs(view, QStringLiteral("[qmCleanWord('Café,'), qmCleanWord('don\\u2019t'), "
                                    "qmCleanWord('2024'), qmCleanWord('Hello,'), qmCleanWord(null)]"
                                    ".join('|')"),
               appWorld)
            .toString();
    QCOMPARE(cleaned, QString::fromUtf8("café|don't||hello|"));
    QCOMPARE(evalJs(view, QStringLiteral("[window.QM_USER_LEVEL, window.QM_INCLUDE_AT_OR_ABOVE].join(',')"), appWorld)
                 .toString(),
             QStringLiteral("3,true"));
    // Listed words with accents keep them in the page; Object's own names are no words.
    QCOMPARE(evalJs(view, QStringLiteral("[qmWordLevel(qmCleanWord('Café')), qmWordLevel('constructor'), "
                                         "qmWordLevel('castles')].join(',')"), appWorld)
                 .toString(),
             QStringLiteral("3,-1,4"));
}

void TestWatchWebViews::pageCleansCaptionsAsTheApp_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("bell and nul") << QStringLiteral("ring") + QChar(0x07) + QStringLiteral("ing a") + QChar(0) +
                                         QStringLiteral("bell");
    QTest::newRow("right-to-left override") << QStringLiteral("\u202Edesrever\u202C words after");
    QTest::newRow("zero-width spaces alone") << QStringLiteral("a \u200B\u200B b\u2060c");
    QTest::newRow("3,000 letters") << QStringLiteral("before ") + QString(3000, u'w') + QStringLiteral(" after");
    QTest::newRow("a line break and a tab") << QStringLiteral("two\nlines\tand\u2028more");
    QTest::newRow("characters beyond 16 bits kept") << QString::fromUtf16(u"smile\U0001F600 ok");
}

// The site's own caption line is cleaned in the page as the app cleans a
// track: the words the page wraps are those the subtitle bar would show.
void TestWatchWebViews::pageCleansCaptionsAsTheApp()
{
    QFETCH(QString, line);
    YouTubePlayerView* view = sharedPlayer();
    const QString expected = CaptionWords::split(CaptionText::cleaned(line)).join(u'|');
    QVERIFY(!expected.isEmpty());
    showCaption(view, line);
    const QString words =
        QStringLiteral("window.qmCaptionWordSpans().map(function (s) { return s.textContent; }).join('|')");
    QVERIFY2(waitJs(view, words + QStringLiteral(" === %1").arg(jsString(expected)), appWorld),
             qPrintable(evalJs(view, words, appWorld).toString() + QStringLiteral(" vs ") + expected));
}

void TestWatchWebViews::playerTrustsOnlyTheSite()
{
    YouTubePlayerView view(QStringLiteral("trust000001"), {}, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy clicked(&view, &YouTubePlayerView::wordClicked);
    QSignalSpy times(&view, &YouTubePlayerView::timeUpdated);
    QSignalSpy fullScreen(&view, &YouTubePlayerView::toggleNativeFullScreenRequested);
    QSignalSpy site(&view, &YouTubePlayerView::siteChanged);
    view.resize(640, 480);
    view.show();
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(view.showsSitePage());

    // The player page sends itself to another host.
    evalJs(&view, QStringLiteral("location.href = %1; true").arg(jsString(m_otherHost->baseUrl().toString() + "/")));
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.2"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("typeof window.forge === 'function'")));
    QTRY_COMPARE(site.count(), 1);
    QCOMPARE(site.first().first().toBool(), false);
    QVERIFY(!view.showsSitePage());
    // Another host's page never gets the bridge or the channel, nor our style sheet and scripts.
    QCOMPARE(evalJs(&view, QStringLiteral("window.qmSaw")).toString(),
             QStringLiteral("undefined,undefined,undefined"));
    QCOMPARE(
        evalJs(&view, QStringLiteral(
                          "[typeof window._qmS, document.documentElement.className,"
                          " document.querySelectorAll('style').length,"
                          " typeof window.qmRefreshCaptionHighlights, typeof window.pauseVideo].join(',')"))
            .toString(),
        QStringLiteral("undefined,,0,undefined,undefined"));
    times.clear();
    evalJs(&view, QStringLiteral("window.forge()"));
    // Whatever reaches the app's end of the channel is dropped there too.
    auto* bridge = view.findChild<ScriptMessageBridge*>();
    QVERIFY(bridge);
    bridge->post(QStringLiteral("wordClicked"), QJsonObject{{"word", "forged"}});
    bridge->post(QStringLiteral("toggleNativeFullScreen"), QJsonObject{});
    // The journal's words are not pushed into another host's page.
    YouTubePlayerView::State state;
    state.knownJournalWords = {QStringLiteral("secretword")};
    view.update(state);

    // Back on the site the page is heard again; nothing the other host sent came through.
    QVERIFY(!evalJs(&view, QStringLiteral("!!(window.QM_KNOWN && window.QM_KNOWN.has('secretword'))"), appWorld).toBool());
    ready.clear();
    view.load(VideoSiteAddresses::watchPage(QStringLiteral("trust000001"), true));
    QVERIFY(ready.wait(pageWaitMs));
    QTRY_COMPARE(site.count(), 2);
    QCOMPARE(site.last().first().toBool(), true);
    evalJs(&view,
           QStringLiteral("window.webkit.messageHandlers.wordClicked.postMessage({word:'zzmarker'}); true"));
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("zzmarker"));
    QCOMPARE(fullScreen.count(), 0);
    for (const QList<QVariant>& time : std::as_const(times)) {
        QVERIFY(time.first().toDouble() != 99);
    }
    QVERIFY(waitJs(&view, QStringLiteral("window.QM_KNOWN instanceof Set && window.QM_KNOWN.has('secretword')"), appWorld));
}

void TestWatchWebViews::browseTrustsOnlyTheSite()
{
    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    QSignalSpy selected(&view, &YouTubeBrowseView::videoSelected);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));

    // A link to another host: that page may not pick a video.
    evalJs(&view, QStringLiteral("location.href = %1; true").arg(jsString(m_otherHost->baseUrl().toString() + "/")));
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.2"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("typeof window.forge === 'function'")));
    evalJs(&view, QStringLiteral("window.forge()"));
    auto* bridge = view.findChild<ScriptMessageBridge*>();
    QVERIFY(bridge);
    bridge->post(QStringLiteral("browseVideoSelected"), QJsonObject{{"videoID", "forged00002"}});

    // Back on the site a pick counts, and it is the only one.
    view.load(VideoSiteAddresses::homePage());
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.1"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("document.getElementById('watch') !== null")));
    evalJs(&view, QStringLiteral(
                      "window.webkit.messageHandlers.browseVideoSelected.postMessage({videoID:'site0000001'}); true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toString(), QStringLiteral("site0000001"));
}

void TestWatchWebViews::pageCannotSwitchTheBridgeOff()
{
    YouTubePlayerView view(QString::fromLatin1(WatchFixtureSite::channelThiefVideoID), {}, *m_levels,
                           WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy times(&view, &YouTubePlayerView::timeUpdated);
    QSignalSpy clicked(&view, &YouTubePlayerView::wordClicked);
    view.resize(640, 480);
    view.show();
    // The page opened a channel of its own before ours could: ours still works.
    QVERIFY(ready.wait(pageWaitMs));
    QTRY_VERIFY(!times.isEmpty());
    QCOMPARE(evalJs(&view, QStringLiteral("window.qmThief.join(',')")).toString(), QStringLiteral("no channel"));
    QCOMPARE(evalJs(&view, QStringLiteral("[typeof window.qt, typeof window.QWebChannel].join(',')")).toString(),
             QStringLiteral("undefined,undefined"));
    showCaption(&view, QStringLiteral("beautiful castle"));
    QVERIFY(wordsDrawn(&view, 2));
    evalJs(&view, spanOf("castle") + QStringLiteral(".click(); true"), appWorld);
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toString(), QStringLiteral("castle"));

    // Events made up by the page carry only the view's names with a JSON body.
    const QString forge = QStringLiteral(
        "window.dispatchEvent(new CustomEvent('qmbridgepost', {detail: %1})); true");
    evalJs(&view, forge.arg(QStringLiteral("'[\"deleteLater\",null]'")));
    evalJs(&view, forge.arg(QStringLiteral("{name: 'wordClicked'}")));
    evalJs(&view, forge.arg(QStringLiteral("'not json'")));
    evalJs(&view, forge.arg(QStringLiteral("'[\"wordClicked\",{\"word\":\"garden\"}]'")));
    QTRY_COMPARE(clicked.count(), 2);
    QCOMPARE(clicked.last().first().toString(), QStringLiteral("garden"));
}

void TestWatchWebViews::floodsAreCoalesced()
{
    YouTubePlayerView* view = sharedPlayer();
    // The flood's values (1000 and over) and the page's own reports (under 1000), in the order they came.
    QList<double> times;
    QStringList words;
    const QList<QMetaObject::Connection> connections{
        connect(view, &YouTubePlayerView::timeUpdated, this, [&](double t) { times << t; }),
        connect(view, &YouTubePlayerView::wordClicked, this, [&](const QString& w, const QPointF&) { words << w; }),
    };
    // A page posting as fast as it can: each name crosses the channel once a frame, the newest last.
    QElapsedTimer clock;
    clock.start();
    evalJs(view, QStringLiteral("for (var i = 0; i < 50000; i++) window.webkit.messageHandlers.timeUpdate"
                                ".postMessage({currentTime: 1000 + i});"
                                "for (var j = 0; j < 2000; j++) window.webkit.messageHandlers.wordClicked"
                                ".postMessage({word: 'flood' + j}); true"));
    QTRY_VERIFY_WITH_TIMEOUT(!words.isEmpty() && words.last() == QStringLiteral("flood1999"), 30000);
    // The flood's newest value comes through, unless the page's own report
    // (every 250 ms) came after it in the same frame and rightly replaced it.
    const auto floodSettled = [&times] {
        qsizetype last = -1;
        for (qsizetype i = 0; i < times.size(); ++i) {
            if (times.at(i) >= 1000)
                last = i;
        }
        if (last < 0)
            return false;
        return times.at(last) == 50999 || last + 1 < times.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(floodSettled(), 30000);
    const auto floodValues = std::count_if(times.cbegin(), times.cend(), [](double t) { return t >= 1000; });
    qInfo("page flood of 52,000 posts handled in %lld ms: %lld time reports, %lld words delivered",
          qint64(clock.elapsed()), qint64(floodValues), qint64(words.size()));
    QVERIFY2(floodValues <= 3, qPrintable(QString::number(floodValues)));
    QVERIFY2(words.size() <= 3, qPrintable(words.join(',')));

    // Whatever gets past the page's end is held to the same rule at the app's.
    // (Clicked words: the page's own time reports would rightly replace a waiting flood value.)
    words.clear();
    auto* bridge = view->findChild<ScriptMessageBridge*>();
    QVERIFY(bridge);
    for (int i = 0; i < 50000; ++i)
        bridge->post(QStringLiteral("wordClicked"), QJsonObject{{"word", QStringLiteral("native%1").arg(i)}});
    QTRY_VERIFY_WITH_TIMEOUT(!words.isEmpty() && words.last() == QStringLiteral("native49999"), 30000);
    QVERIFY2(words.size() <= 3, qPrintable(words.join(',')));
    for (const auto& connection : connections)
        disconnect(connection);
}

void TestWatchWebViews::captionFloodStaysBounded_data()
{
    QTest::addColumn<int>("cues");  // in each post
    QTest::addColumn<int>("posts"); // in bursts of ten, 5 ms apart
    QTest::addColumn<bool>("taken"); // whether a post that size is worked on at all

    // About 0.9 and 1.3 million characters of JSON: the captions of a very
    // long video, and more than any video has.
    QTest::newRow("large lists: only the newest worked on") << 12000 << 600 << true;
    QTest::newRow("oversized lists: refused unread") << 20000 << 600 << false;
}

// A page posting caption lists of a megabyte as fast as it can: the app
// works on only the newest when it falls behind and refuses what is too
// large to be captions, so its memory stays near where it was whatever the
// page sends. Ten posts in a row always find the one before still on its
// way: of each burst at most its first and its newest are worked on.
void TestWatchWebViews::captionFloodStaysBounded()
{
    QFETCH(int, cues);
    QFETCH(int, posts);
    QFETCH(bool, taken);
    YouTubePlayerView view(QStringLiteral("flood000001"), {}, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy markers(&view, &YouTubePlayerView::wordClicked);
    // The first line of each list the view took: each post's own.
    QStringList worked;
    connect(&view, &YouTubePlayerView::captionsLoaded, &view, [&worked](const QList<CaptionCue>& list) {
        worked << (list.isEmpty() ? QString() : list.first().text);
    });
    view.resize(640, 480);
    view.show();
    QVERIFY2(ready.wait(pageWaitMs), reportsState(&view).constData());

    double peakMB = residentMB();
    const double startMB = peakMB;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, &view, [&peakMB] { peakMB = std::max(peakMB, residentMB()); });
    sampler.start(20);
    // As the page's end of the bridge posts, with the list written out once
    // and each post's first line its own.
    evalJs(&view, QStringLiteral(R"(window.qmFlood = {posted: 0, done: false};
(function () {
  var lines = [];
  for (var i = 1; i < %1; i++) lines.push({start: i * 2.5, dur: 2.5, text: 'caption line number ' + i});
  var rest = JSON.stringify(lines).slice(1);
  function burst() {
    for (var k = 0; k < 10 && window.qmFlood.posted < %2; k++) {
      var n = window.qmFlood.posted;
      var detail = '["captionsLoaded",[' + JSON.stringify({start: 0, dur: 2.5, text: 'post ' + n}) + ',' + rest + ']';
      window.dispatchEvent(new CustomEvent('qmbridgepost', {detail: detail}));
      window.qmFlood.posted = n + 1;
    }
    if (window.qmFlood.posted < %2) setTimeout(burst, 5); else window.qmFlood.done = true;
  }
  burst();
})(); true)")
                             .arg(cues)
                             .arg(posts));
    QVERIFY(waitJs(&view, QStringLiteral("window.qmFlood.done"), QWebEngineScript::MainWorld, 240000));
    // Once a later message is in, everything before it was handled.
    evalJs(&view, QStringLiteral("window.webkit.messageHandlers.wordClicked.postMessage({word:'zzmarker'}); true"));
    QTRY_VERIFY_WITH_TIMEOUT(!markers.isEmpty(), 240000);
    if (taken)
        QTRY_VERIFY_WITH_TIMEOUT(!worked.isEmpty() && worked.last() == QStringLiteral("post %1").arg(posts - 1), 60000);
    sampler.stop();
    peakMB = std::max(peakMB, residentMB());
    qInfo("%d posts of %d cues: %lld worked on, memory %.0f MB, at most %.0f MB", posts, cues,
          qint64(worked.size()), startMB, peakMB);
    QVERIFY2(peakMB - startMB < floodGrowthBoundMB,
             qPrintable(QStringLiteral("grew from %1 MB to %2 MB").arg(startMB).arg(peakMB)));
    if (taken)
        QVERIFY2(worked.size() <= posts / 5, qPrintable(QString::number(worked.size())));
    else
        QCOMPARE(worked, QStringList{});
}

void TestWatchWebViews::engineRefusesRootWithItsSandbox_data()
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

void TestWatchWebViews::engineRefusesRootWithItsSandbox()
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

void TestWatchWebViews::watchTabInAProcessOfItsOwn_data()
{
    QTest::addColumn<bool>("sandboxOffOutside");
    // As root with the engine's sandbox as it comes, the engine would end the
    // whole process at its first page: the tab must say so and make none.
    QTest::newRow("sandbox as the engine sets it up") << false;
    QTest::newRow("sandbox switched off outside the app") << true;
}

// The Watch tab with the real pages, in a child process started with or
// without the variable the test run sets for all web views.
void TestWatchWebViews::watchTabInAProcessOfItsOwn()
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
    TestWatchWebViews tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestWatchWebViews.moc"
