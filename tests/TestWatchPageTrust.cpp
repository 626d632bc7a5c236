/*
 * Checks that the app's side of its page channel answers only pages of the fixture site, and only
 * moves that the user started in the page the click landed on. Each test drives a real browse
 * view, player view or Watch tab by running script in the page or clicking with QTest. It then
 * reads the outcome from Qt signal spies, the fixture's caption-request list and the fixture
 * server's watch-request count. Most checks take a baseline first and compare it after the page
 * has had its chance, so a move that was held back shows up as an unchanged count rather than an
 * error. Each test adds routes for its other-host pages and site pages before the view loads them.
 */
#include "WatchWebFixture.h"

#include "utilities/WebAddress.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchWebPage.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"
#include "views/watch/YouTubePlayerView.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

// Only the video site's own pages, and only at the user's word, choose a
// video or reach the app: frames, windows and pages of another host, other
// schemes, and a page that takes the channel for itself.
class TestWatchPageTrust : public WatchWebFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test; a slot ending in _data fills the table rows for
    // the slot of the same name.
    void framesAndWindowsChooseNoVideo();
    void onlyTheUsersPageChoosesTheVideo_data();
    void onlyTheUsersPageChoosesTheVideo();
    void otherSchemesAreRefused_data();
    void otherSchemesAreRefused();
    void playerTrustsOnlyTheSite();
    void browseTrustsOnlyTheSite();
    void pageCannotSwitchTheBridgeOff();
};

// A site page holding a frame of the other host tries to send the view to a site watch address,
// and so does the other host's own page. Neither may choose a video or make any watch request
// reach the server. A middle click on the site's own link afterwards does choose its video, and
// the watch request count still stays the same.
void TestWatchPageTrust::framesAndWindowsChooseNoVideo()
{
    // Prefix of a watch address on the fixture site; each attempt below appends its own video ID,
    // so a stray choice could be traced to the attempt that made it.
    const QString siteWatch = m_site->server().baseUrl().toString() + QStringLiteral("/watch?v=");
    // A frame of another host in a site page sends itself to a video, then tells its parent.
    m_otherHost->route(
        "/frame", LoopbackHttpServer::Reply{200,
                                            {{"Content-Type", "text/html"}},
                                            "<html><body><script>parent.postMessage('tried', '*');"
                                            "location.href = " +
                                                jsString(siteWatch + QStringLiteral("frame000001")).toUtf8() +
                                                ";</script></body></html>"});
    // The site page sets qmTried when the frame's message arrives, which tells the test the
    // frame's script has run before it checks that nothing was chosen.
    m_site->server().route("/framed",
                           LoopbackHttpServer::Reply{200,
                                                     {{"Content-Type", "text/html"}},
                                                     "<html><body><script>window.qmTried = false;"
                                                     "addEventListener('message', function () {"
                                                     " window.qmTried = true; });</script><iframe src=\"" +
                                                         m_otherHost->baseUrl().toString().toUtf8() +
                                                         "/frame\"></iframe></body></html>"});
    // The browse view, its load spy and its selection spy are bound by name; the first load must
    // finish before the test drives the page.
    ShownBrowseView shown;
    auto& [view, loaded, selected] = shown;
    QVERIFY(loaded.wait(pageWaitMs));
    // Baseline: any load of a site watch page during the attempts below would raise this count.
    const int watchRequests = m_site->watchRequestCount();

    evalJs(&view, QStringLiteral("location.href = '/framed'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(view.url().path(), QStringLiteral("/framed"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("window.qmTried === true")));
    // Nothing signals a move that did not happen, so the test waits a fixed half second to give a
    // move that was let through time to show up before the counts are read.
    QTest::qWait(500);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(view.url().path(), QStringLiteral("/framed"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);

    // A window another host's page opens.
    evalJs(&view,
           QStringLiteral("location.href = %1; true").arg(jsString(m_otherHost->baseUrl().toString() + "/")));
    // The other host serves at this address, so this waits until the view is actually on that
    // host's page.
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.2"), 15000);
    // Waiting until forge exists in the page means the page's scripts have run before the window
    // and the move are tried from it.
    QVERIFY(waitJs(&view, QStringLiteral("typeof window.forge === 'function'")));
    evalJs(&view,
           QStringLiteral("window.open(%1); true").arg(jsString(siteWatch + QStringLiteral("window00001"))));
    // The same page moving itself to a video without the user.
    evalJs(
        &view,
        QStringLiteral("location.href = %1; true").arg(jsString(siteWatch + QStringLiteral("other000001"))));
    QTest::qWait(500);
    // Still on the other host after the wait: its move to the site's watch page did not go
    // through, and the window it opened caused no watch request either.
    QCOMPARE(selected.count(), 0);
    QCOMPARE(view.url().host(), QStringLiteral("127.0.0.2"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);

    // Back on the site, the user's own new window of a video chooses it.
    view.load(VideoSiteAddresses::homePage());
    QTRY_VERIFY_WITH_TIMEOUT(view.url().host() == QStringLiteral("127.0.0.1"), 15000);
    QVERIFY(waitJs(&view, QStringLiteral("document.getElementById('watch') !== null")));
    QVERIFY(waitForInput(&view));
    // A middle click asks for the link in a new window; the test expects the view to report the
    // link's video as chosen while no watch request reaches the server.
    QTest::mouseClick(view.focusProxy(), Qt::MiddleButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('watch')")));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.first().first().toString(), QStringLiteral("abcDEF12345"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);
}

// Each row names how the move toward the site's watch page is set off, which video ID it targets,
// and whether the app should take that video. The IDs are all distinct, so an ID in the caption
// requests can only come from that row's move.
void TestWatchPageTrust::onlyTheUsersPageChoosesTheVideo_data()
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
    // The page moves to the address within itself and back, or starts its own
    // move there and cancels it; a frame of another host then sends the page there.
    QTest::newRow("the site's page moved there and back, then a frame")
        << "browseBounce" << "hopbounce01" << false;
    QTest::newRow("the player page moved there and back, then a frame")
        << "playerBounce" << "hopbounce02" << false;
    QTest::newRow("the site's page cancelled its own move, then a frame")
        << "browseCancelled" << "hopcancel01" << false;
    QTest::newRow("the player page cancelled its own move, then a frame")
        << "playerCancelled" << "hopcancel02" << false;
}

// The user's click or key lends its short right to choose a video only to
// the page, and the host, it went to: not to a frame of another host, nor to
// the next host's page a link led to.
void TestWatchPageTrust::onlyTheUsersPageChoosesTheVideo()
{
    QFETCH(QString, how);
    QFETCH(QString, videoID);
    QFETCH(bool, chosen);
    // The target as a quoted JavaScript string literal; the same bytes also serve as a quoted HTML
    // attribute value in the href and action of the routes below.
    const QByteArray target = jsString(m_site->server().baseUrl().toString() + QStringLiteral("/watch?v=") + videoID).toUtf8();
    const QByteArray other = m_otherHost->baseUrl().toString().toUtf8();
    // Each page notes when it is about to be left: the move was asked for.
    const QByteArray leaving = "<script>window.qmLeaving = false;"
                               "addEventListener('beforeunload', function () { window.qmLeaving = true; });</script>";
    const auto html = [](const QByteArray& body) {
        return LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, "<html><head>" + body + "</html>"};
    };
    // After a zero delay the frame tries to move its top page; if the engine throws, it posts
    // 'refused' to its parent, and the parent pages record that in qmRefused.
    m_otherHost->route("/top-frame",
                       html("</head><body><script>setTimeout(function () {"
                            " try { top.location.href = " + target + "; }"
                            " catch (e) { parent.postMessage('refused', '*'); } }, 0);</script></body>"));
    // A meta refresh needs the bare address, so the literal's quotes are cut from both ends: "x"
    // becomes x.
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
    // A redirect from the site to the other host's top-frame page, so a frame pointed at this site
    // address ends up running that page's script.
    m_site->server().route("/player-frame",
                           LoopbackHttpServer::Reply{302, {{"Location", other + "/top-frame"}}, QByteArray()});
    // For siteLink the /hops page links straight to the target watch address; every other row
    // links to the other host's hop page named after the row, for example /hop-meta for the meta
    // row.
    const QByteArray link = how == QStringLiteral("siteLink") ? target : "\"" + other + "/hop-" + how.toUtf8() + "\"";
    m_site->server().route("/hops", html("</head><body><a id=\"hop\" href=" + link +
                                         " style=\"display: block; font-size: 24px\">Elsewhere</a></body>"));

    auto tab = makeTab(false, {});
    // Looked up afresh on each call because the tab's page changes, as when it becomes the player
    // page.
    const auto web = [&tab] { return tab->page()->findChild<QWebEngineView*>(); };
    QTRY_VERIFY_WITH_TIMEOUT(web() && web()->url().path() == QStringLiteral("/"), pageWaitMs);
    // Waits for the hop link and for the view to take input, then clicks the link's centre with a
    // real mouse event, so the move carries the user's click.
    const auto click = [&](QWebEngineView* view) {
        QVERIFY(waitJs(view, QStringLiteral("document.getElementById('hop') !== null"), QWebEngineScript::MainWorld,
                       pageWaitMs));
        QVERIFY(waitForInput(view));
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {},
                          centreOf(view, QStringLiteral("document.getElementById('hop')")));
    };
    // Player rows first load a video into the tab: playerFrame loads the fixture's framed video,
    // and the rest load an ordinary first video.
    if (how.startsWith(QStringLiteral("player"))) {
        const QString first = how == QStringLiteral("playerFrame") ? QString::fromLatin1(WatchFixtureSite::framedVideoID)
                                                                   : QStringLiteral("first000001");
        tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), first, false).toString());
        QTRY_COMPARE_WITH_TIMEOUT(tab->page()->objectName(), QStringLiteral("watchPlayerPage"), pageWaitMs);
        QVERIFY(waitJs(web(), QStringLiteral("document.getElementById('next') !== null"), QWebEngineScript::MainWorld,
                       pageWaitMs));
        // The player page's own script sets off the move here, once the Next link shows the player
        // page is in place.
        if (how == QStringLiteral("playerScript")) {
            evalJs(web(), QStringLiteral("location.href = %1; true").arg(QString::fromUtf8(target)));
        }
    }
    // For bounce and cancel rows the page first makes its own move toward the target and undoes or
    // cancels it; only then does a frame of the other host try the same move.
    if (how.endsWith(QStringLiteral("Bounce")) || how.endsWith(QStringLiteral("Cancelled"))) {
        if (how.startsWith(QStringLiteral("browse"))) {
            // Waits for the browse page's load to complete, so the listeners added next belong to
            // the page that stays in the view.
            QVERIFY(waitJs(web(), QStringLiteral("document.readyState === 'complete'"), QWebEngineScript::MainWorld,
                           pageWaitMs));
        }
        // A bounce pushes the target into history and at once replaces it with the old address; a
        // cancel has the Navigation API's navigate event prevent the page's own assignment to
        // location, once.
        const QString move = how.endsWith(QStringLiteral("Bounce"))
                                 ? QStringLiteral("var back = location.href; history.pushState({}, '', %1);"
                                                  " history.replaceState({}, '', back);")
                                 : QStringLiteral("navigation.addEventListener('navigate', function (event) {"
                                                  " event.preventDefault(); }, {once: true}); location.href = %1;");
        // These listeners set qmLeaving and qmRefused on this page, the flags that the asked check
        // below reads, because this page was not served with them.
        evalJs(web(), QStringLiteral("window.qmLeaving = false; addEventListener('beforeunload', function () {"
                                     " window.qmLeaving = true; }); addEventListener('message', function () {"
                                     " window.qmRefused = true; }); ") +
                          move.arg(QString::fromUtf8(target)) + QStringLiteral(" true"));
        // Its move is over: the page stays where it was.
        QVERIFY(waitJs(web(), QStringLiteral("location.href.indexOf(%1) < 0").arg(jsString(videoID))));
        evalJs(web(), QStringLiteral("var frame = document.createElement('iframe'); frame.src = %1;"
                                     " document.body.appendChild(frame); true")
                          .arg(jsString(QString::fromUtf8(other) + QStringLiteral("/top-frame"))));
    } else if (how.startsWith(QStringLiteral("player"))) {
        // Set off above.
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
    // Baselines taken after everything is set off; a chosen video shows up as one more caption
    // request on top of these.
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
    // A second round trip through the page leaves time for a late choice to surface before the
    // refusal is checked.
    evalJs(web(), QStringLiteral("true"));
    QCOMPARE(m_captionRequests, before);
    QCOMPARE(m_site->watchRequestCount(), watchRequests);
    // The session keeps the video it had before the move: the last one requested, or none if
    // nothing had been requested, as on the browse rows.
    QCOMPARE(tab->session().videoID(), before.isEmpty() ? std::nullopt : std::optional<QString>(before.last()));
}

void TestWatchPageTrust::otherSchemesAreRefused_data()
{
    QTest::addColumn<bool>("player");
    QTest::addColumn<QString>("address");
    QTest::newRow("player, the app's resources") << true << "qrc:/watch/player-style.css";
    QTest::newRow("player, a local file") << true << "file:///etc/hostname";
    QTest::newRow("browse, the app's resources") << false << "qrc:/watch/player-style.css";
    QTest::newRow("browse, a local file") << false << "file:///etc/hostname";
}

// Every address change the page reported while trying the qrc and file addresses must pass
// isWebAddress. The spy is attached before the first load, so the view's starting address is
// checked too.
void TestWatchPageTrust::otherSchemesAreRefused()
{
    QFETCH(bool, player);
    QFETCH(QString, address);
    // Held as the base QWebEngineView so that both kinds of view go through the same checks.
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
    // /page2 is relative, so it resolves against whichever page the view stayed on.
    QTRY_COMPARE_WITH_TIMEOUT(view->url().path(), QStringLiteral("/page2"), 15000);
    QVERIFY(waitJs(view.get(), QStringLiteral("document.getElementById('two') !== null")));
    for (const QList<QVariant>& changed : std::as_const(addresses))
        QVERIFY2(isWebAddress(changed.first().toUrl()),
                 qPrintable(changed.first().toUrl().toString()));
}

// A player view sent to the other host must cut that page off from the channel and the app's
// scripts, and take both up again once it is back on the site.
void TestWatchPageTrust::playerTrustsOnlyTheSite()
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
    // siteChanged fires once, with false, as the view leaves the site.
    QTRY_COMPARE(site.count(), 1);
    QCOMPARE(site.first().first().toBool(), false);
    QVERIFY(!view.showsSitePage());
    // Another host's page never gets the bridge or the channel, nor our style sheet and scripts.
    QCOMPARE(evalJs(&view, QStringLiteral("window.qmSaw")).toString(),
             QStringLiteral("undefined,undefined,undefined"));
    // No app marker class on the root element, no injected style element, and none of the app's
    // page functions.
    QCOMPARE(
        evalJs(&view, QStringLiteral(
                          "[typeof window._qmS, document.documentElement.className,"
                          " document.querySelectorAll('style').length,"
                          " typeof window.qmRefreshCaptionHighlights, typeof window.pauseVideo].join(',')"))
            .toString(),
        QStringLiteral("undefined,,0,undefined,undefined"));
    // Cleared so that only time updates arriving after the forged calls are checked at the end.
    times.clear();
    evalJs(&view, QStringLiteral("window.forge()"));
    // Whatever reaches the app's end of the channel is dropped there too.
    auto* bridge = view.findChild<ScriptMessageBridge*>();
    QVERIFY(bridge);
    // Messages posted directly on the app's end of the bridge while the view shows the other host;
    // neither may reach the word signal or the full-screen signal.
    bridge->post(QStringLiteral("wordClicked"), QJsonObject{{"word", "forged"}});
    bridge->post(QStringLiteral("toggleNativeFullScreen"), QJsonObject{});
    // The journal's words are not pushed into another host's page.
    YouTubePlayerView::State state;
    state.knownJournalWords = {QStringLiteral("secretword")};
    // Pushed while the view is on the other host; the check below shows it was held back, and the
    // final check shows it arrives on the site's page.
    view.update(state);

    // Back on the site the page is heard again; nothing the other host sent came through.
    QVERIFY(!evalJs(&view, QStringLiteral("!!(window.QM_KNOWN && window.QM_KNOWN.has('secretword'))"), appWorld).toBool());
    ready.clear();
    view.load(VideoSiteAddresses::watchPage(QStringLiteral("trust000001"), true));
    QVERIFY(ready.wait(pageWaitMs));
    QTRY_COMPARE(site.count(), 2);
    QCOMPARE(site.last().first().toBool(), true);
    // A message from the site's page does reach the app, so the absence of a forged click is the
    // bridge dropping it and not a dead channel.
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

// The browse view gets the same treatment: a forged pick from the other host, whether made by
// script or posted on the bridge, is dropped, and the site's own pick is the only one counted.
void TestWatchPageTrust::browseTrustsOnlyTheSite()
{
    ShownBrowseView shown;
    auto& [view, loaded, selected] = shown;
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

// The channel-thief fixture page tries to open a channel first; the view must still report times
// and clicks, and leave no channel objects in the page's world.
void TestWatchPageTrust::pageCannotSwitchTheBridgeOff()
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
    // Time updates arriving show that the player page still talks to the app despite the page's
    // own attempt.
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
    // Of the four forged posts only the last, a JSON text holding an array of a view signal name
    // and an object, is delivered. A non-view name, a plain object and text that is not JSON are
    // all dropped, so the click count rises from one to two.
    evalJs(&view, forge.arg(QStringLiteral("'[\"deleteLater\",null]'")));
    evalJs(&view, forge.arg(QStringLiteral("{name: 'wordClicked'}")));
    evalJs(&view, forge.arg(QStringLiteral("'not json'")));
    evalJs(&view, forge.arg(QStringLiteral("'[\"wordClicked\",{\"word\":\"garden\"}]'")));
    QTRY_COMPARE(clicked.count(), 2);
    QCOMPARE(clicked.last().first().toString(), QStringLiteral("garden"));
}

WATCH_WEB_TEST_MAIN(TestWatchPageTrust)

#include "TestWatchPageTrust.moc"
