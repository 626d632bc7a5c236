#include "TestHttp.h"
#include "WatchWebFixture.h"

#include "services/watch/YouTubeCaptionService.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchCaptionDownload.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWebPage.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubePlayerView.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The captions in the player page: the app's tints stay out of the page's
// reach, the track is chosen through the player, and the captions follow the
// video the page moves to.
class TestWatchPageCaptions : public WatchWebFixture
{
    Q_OBJECT

private slots:
    void pageScriptsLearnNothingOfTheLearner();
    void captionTintsStayOutOfThePage();
    void captionTrackChosenThroughThePlayersOptions();
    void captionsFollowTheVideo_data();
    void captionsFollowTheVideo();
    void addressBurstCostsOneDownload();
    void addressBounceKeepsTheCaptions();

private:
    // The Watch tab with the captions downloaded from the fixture site, as the app downloads them.
    std::unique_ptr<YouTubeTabView> makeDownloadingTab();
};

void TestWatchPageCaptions::pageScriptsLearnNothingOfTheLearner()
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
void TestWatchPageCaptions::captionTintsStayOutOfThePage()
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
void TestWatchPageCaptions::captionTrackChosenThroughThePlayersOptions()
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

std::unique_ptr<YouTubeTabView> TestWatchPageCaptions::makeDownloadingTab()
{
    return makeTabWith(false, [this](const QString& id, QObject* download, CaptionSource::Completion completion) {
        m_captionRequests << id;
        YouTubeCaptionService::fetchCaptions(testHttp(), id, download, std::move(completion));
    });
}

void TestWatchPageCaptions::captionsFollowTheVideo_data()
{
    QTest::addColumn<bool>("byLink");
    QTest::newRow("the page's Next link") << true;
    QTest::newRow("the site's script moves on without a load") << false;
}

// The player's page moves to another video by itself: the picture changes,
// and so do the captions.
void TestWatchPageCaptions::captionsFollowTheVideo()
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
void TestWatchPageCaptions::addressBurstCostsOneDownload()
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

// The site's script moves the address to another video and back in one
// task: that video is never downloaded, and the one playing keeps its
// captions on screen, without a second download.
void TestWatchPageCaptions::addressBounceKeepsTheCaptions()
{
    const QString first = QStringLiteral("bounce00001");
    const qsizetype earlier = m_site->captionDownloads().size();
    auto tab = makeDownloadingTab();
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(), first, false).toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(tab->videoRegion()->subtitleBar()->isVisible(), pageWaitMs);
    QCOMPARE(tab->videoRegion()->subtitleBar()->text(), WatchFixtureSite::captionLine(first));
    QVERIFY(waitJs(web, QStringLiteral("location.pathname === '/watch' && document.readyState !== 'loading'")));

    StillClock clock;
    QSignalSpy changed(&tab->session(), &WatchSession::captionsChanged);
    evalJs(web, QStringLiteral("var back = location.href; history.pushState({}, '', '/watch?v=bounce00002');"
                               " history.replaceState({}, '', back); true"));
    // The app saw the move and the way back.
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2, pageWaitMs);
    QCOMPARE(tab->session().videoID(), std::optional<QString>(first));
    QVERIFY(!tab->session().isLoadingCaptions());
    QCOMPARE(tab->session().captions().size(), 1);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    QCOMPARE(tab->videoRegion()->subtitleBar()->text(), WatchFixtureSite::captionLine(first));

    // However long the address then stays, nothing is downloaded.
    clock.advance(WatchCaptionDownload::addressSettleMs);
    QTest::qWait(2 * int(WatchCaptionDownload::addressSettleMs));
    QVERIFY(!tab->session().isLoadingCaptions());
    QCOMPARE(m_captionRequests, QStringList{first});
    QCOMPARE(m_site->captionDownloads().mid(earlier), QStringList{first});
}

WATCH_WEB_TEST_MAIN(TestWatchPageCaptions)

#include "TestWatchPageCaptions.moc"
