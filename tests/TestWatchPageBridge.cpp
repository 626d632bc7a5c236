#include "WatchWebFixture.h"

#include "services/dictionary/DictionaryService.h"
#include "services/watch/CaptionText.h"
#include "views/watch/CaptionWords.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubePlayerView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <unistd.h>

namespace {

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

} // namespace

// The messages between the player page and the app: what the bridge lets
// through and how it reads each, the page's word rules agreeing with the app's,
// and floods of posts that stay bounded.
class TestWatchPageBridge : public WatchWebFixture
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void messages_data();
    void messages();
    void pageAgreesWithNative_data();
    void pageAgreesWithNative();
    void bridgeTakesOnlyItsNames();
    void pageCleansCaptionsAsTheApp_data();
    void pageCleansCaptionsAsTheApp();
    void floodsAreCoalesced();
    void captionFloodStaysBounded_data();
    void captionFloodStaysBounded();

private:
    YouTubePlayerView* sharedPlayer();

    std::unique_ptr<YouTubePlayerView> m_sharedPlayer;
};

void TestWatchPageBridge::cleanupTestCase()
{
    m_sharedPlayer.reset();
}

YouTubePlayerView* TestWatchPageBridge::sharedPlayer()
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

void TestWatchPageBridge::messages_data()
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
    // Only the app's own script may ask (pageCannotAskForFullScreen has the user's click too).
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

void TestWatchPageBridge::messages()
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

void TestWatchPageBridge::pageAgreesWithNative_data()
{
    QTest::addColumn<QString>("word");
    for (const char* word :
         {"studies", "glasses", "biologies", "ties", "gas", "bus", "business", "this", "kindnesses",
          "meetings", "horses", "arguments", "communists", "isms", "goes", "cats", "ologies"}) {
        QTest::newRow(word) << QString::fromLatin1(word);
    }
}

void TestWatchPageBridge::pageAgreesWithNative()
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

void TestWatchPageBridge::bridgeTakesOnlyItsNames()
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

void TestWatchPageBridge::pageCleansCaptionsAsTheApp_data()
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
void TestWatchPageBridge::pageCleansCaptionsAsTheApp()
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

void TestWatchPageBridge::floodsAreCoalesced()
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

void TestWatchPageBridge::captionFloodStaysBounded_data()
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
void TestWatchPageBridge::captionFloodStaysBounded()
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

WATCH_WEB_TEST_MAIN(TestWatchPageBridge)

#include "TestWatchPageBridge.moc"
