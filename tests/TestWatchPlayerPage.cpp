#include "WatchWebFixture.h"

#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchPopupController.h"
#include "views/watch/WatchUserInput.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWebPage.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"
#include "views/watch/YouTubePlayerView.h"
#include "views/widgets/AccessibleRoles.h"

#include <QMenu>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

namespace {

// A double click on the picture, which the app's own script answers with a
// request for full screen (dispatched in the page: the engine counts clicks
// by the system's timing, which synthetic input does not follow); true once
// a later message of the page shows the request went through the bridge
// (let through or dropped).
bool doubleClickAsksForFullScreen(QWebEngineView* view, QSignalSpy& markers, ManualClock& clock)
{
    clock.advance(100); // past the bridge's frame for each name
    const qsizetype before = markers.count();
    evalJs(view, QStringLiteral("document.querySelector('video').dispatchEvent("
                                "new MouseEvent('dblclick', {bubbles: true, cancelable: true}));"
                                "setTimeout(function () { window.webkit.messageHandlers.wordClicked"
                                ".postMessage({word: 'zzmarker'}); }, 100); true"));
    return QTest::qWaitFor([&] { return markers.count() > before; }, 15000);
}

// The page's own script asks for full screen every 30 ms, by every road the
// page's world has: the handler and the event that carries a post.
const char* const pageTogglesFullScreen =
    "window.qmToggles = 0; window.qmHandler = typeof window.webkit.messageHandlers.toggleNativeFullScreen;"
    "setInterval(function () { window.qmToggles++;"
    " try { window.webkit.messageHandlers.toggleNativeFullScreen.postMessage({}); } catch (e) {}"
    " window.dispatchEvent(new CustomEvent('qmbridgepost', {detail: '[\"toggleNativeFullScreen\",{}]'}));"
    "}, 30); true";

} // namespace

// The player page of the stand-in video site: a picked video plays, the
// learner's words are tinted, and the player's controls, keys and full screen
// answer the user.
class TestWatchPlayerPage : public WatchWebFixture
{
    Q_OBJECT

private slots:
    void pickedVideoPlays();
    void focusedPageTakesAWordClick();
    void playerScenario();
    void playerErrorScreen();
    void pushesReachAPageThatNeverFinishes();
    void subtitleBarKeepsClearOfTheControls();
    void playerControlsAndKeys();
    void fullScreenOnlyAtTheUsersWord();
    void pageCannotAskForFullScreen();
    void escapeAlwaysLeavesFullScreen();
};

void TestWatchPlayerPage::pickedVideoPlays()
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

// The user clicks a caption word, which gives the page the keyboard focus,
// in a tab with the app's own accessible roles: the word goes to the card.
void TestWatchPlayerPage::focusedPageTakesAWordClick()
{
    AccessibleRoles::install(); // as the app does; it asks about every object that takes focus
    auto tab = makeTab(false, {});
    QApplication::setActiveWindow(tab.get());
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    tab->loadVideo(
        VideoSiteAddresses::watchPage(m_site->server().baseUrl(), QStringLiteral("focus000001"), false).toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_VERIFY_WITH_TIMEOUT(tab->session().player().currentTime > 0, pageWaitMs);
    showCaption(web, QStringLiteral("beautiful castle"));
    QVERIFY(wordsDrawn(web, 2));
    QVERIFY(waitForInput(web));
    QVERIFY(!web->focusProxy()->hasFocus());

    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {}, centreOf(web, spanOf("castle"), appWorld));
    QTRY_VERIFY(web->focusProxy()->hasFocus());
    QTRY_COMPARE(tab->popup().state().word, std::optional<QString>(QStringLiteral("castle")));
}

void TestWatchPlayerPage::playerScenario()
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

void TestWatchPlayerPage::playerErrorScreen()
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

void TestWatchPlayerPage::pushesReachAPageThatNeverFinishes()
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

// A window so low that the player's control bar comes where the line would
// be: the line sits above the controls, in the real page's geometry.
void TestWatchPlayerPage::subtitleBarKeepsClearOfTheControls()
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

void TestWatchPlayerPage::playerControlsAndKeys()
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

void TestWatchPlayerPage::fullScreenOnlyAtTheUsersWord()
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

    // No input of the user: requests, one or many, change nothing.
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 0);

    // The user's click on the player's own control.
    clock.advance(100); // past the bridge's frame for the page's answer
    QTest::mouseClick(input, Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.querySelector('.ytp-fullscreen-button')")));
    QTRY_COMPARE(fullScreen.count(), 1);
    // That click is used up: it cannot go on flipping the window.
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 1);

    // A click in the page lends one request, for a short while only.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 200));
    QTRY_COMPARE(areaClicks.count(), 1);
    clock.advance(WatchUserInput::activationMs);
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 1);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 220));
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 2);
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 2);

    // A key of the user's counts as a click does; Escape does not.
    QTest::keyClick(input, Qt::Key_Escape);
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 2);
    QTest::keyClick(input, Qt::Key_K);
    QVERIFY(doubleClickAsksForFullScreen(&view, markers, clock));
    QCOMPARE(fullScreen.count(), 3);
}

// The page's own script asks for full screen all the time, so that the
// user's clicks on the video would each flip the window: only the app's own
// script (the player's button, a double click) may ask, and the page's
// world has no way to.
void TestWatchPlayerPage::pageCannotAskForFullScreen()
{
    YouTubePlayerView view(QStringLiteral("full0000002"), {}, *m_levels, WatchWebProfile::shared());
    QSignalSpy ready(&view, &YouTubePlayerView::playerReady);
    QSignalSpy fullScreen(&view, &YouTubePlayerView::toggleNativeFullScreenRequested);
    QSignalSpy clicked(&view, &YouTubePlayerView::wordClicked);
    QSignalSpy areaClicks(&view, &YouTubePlayerView::videoAreaClicked);
    view.resize(800, 600);
    view.show();
    QVERIFY(ready.wait(pageWaitMs));
    QVERIFY(waitForInput(&view));
    QWidget* input = view.focusProxy();
    StillClock clock;
    evalJs(&view, QString::fromLatin1(pageTogglesFullScreen));
    QCOMPARE(evalJs(&view, QStringLiteral("window.qmHandler")).toString(), QStringLiteral("undefined"));

    for (int click = 1; click <= 3; ++click) {
        clock.advance(100); // past the bridge's frame for each name
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(320, 120 + 20 * click));
        QTRY_COMPARE(areaClicks.count(), click);
        // The page's asks go on after the click, and a word it posts still comes through after them.
        const int asked = evalJs(&view, QStringLiteral("window.qmToggles")).toInt();
        QVERIFY(waitJs(&view, QStringLiteral("window.qmToggles >= %1").arg(asked + 3)));
        evalJs(&view, QStringLiteral("window.webkit.messageHandlers.wordClicked.postMessage({word: 'zzmarker'}); true"));
        QTRY_COMPARE(clicked.count(), click);
        QCOMPARE(fullScreen.count(), 0);
    }

    // The player's own button still answers the user.
    clock.advance(100);
    QTest::mouseClick(input, Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.querySelector('.ytp-fullscreen-button')")));
    QTRY_COMPARE(fullScreen.count(), 1);
}

void TestWatchPlayerPage::escapeAlwaysLeavesFullScreen()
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

WATCH_WEB_TEST_MAIN(TestWatchPlayerPage)

#include "TestWatchPlayerPage.moc"
