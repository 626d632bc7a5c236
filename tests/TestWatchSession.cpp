#include "FakeCaptionSource.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "views/watch/WatchSession.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(YouTubeCaptionError)
Q_DECLARE_METATYPE(std::optional<YouTubeCaptionError>)

namespace {
QList<CaptionCue> line(const QString& text)
{
    CaptionCue cue;
    cue.start = 0;
    cue.duration = 5;
    cue.text = text;
    return {cue};
}

YouTubeCaptionError failure(YouTubeCaptionError::Kind kind, const QString& message = QString())
{
    return {kind, message};
}

// Caption downloads that answer when the test says so.
struct Downloads
{
    FakeCaptionSource source;
    QList<FakeCaptionSource::Request>& requests = source.requests;

    WatchSession::Services services()
    {
        WatchSession::Services s;
        s.captions = &source;
        return s;
    }
    void answer(qsizetype request, const QList<CaptionCue>& cues) { requests[request].completion(cues); }
    void fail(qsizetype request, const YouTubeCaptionError& error) { requests[request].completion(error); }
};

void play(WatchSession& session, const QString& id)
{
    QVERIFY(session.open(QStringLiteral("id:") + id));
    session.downloadCaptions();
}

// The player's address has stood still long enough: the download it waited for has started.
bool settled(ManualClock& clock, Downloads& downloads, qsizetype requests)
{
    clock.advance(WatchCaptionDownload::addressSettleMs);
    return QTest::qWaitFor([&] { return downloads.requests.size() >= requests; }, 10000) &&
           downloads.requests.size() == requests;
}
} // namespace

// The Watch tab's video session without any widget: which caption answers
// count, and what a failed download shows.
class TestWatchSession : public QObject
{
    Q_OBJECT

private slots:
    void lateAnswersAreDropped_data();
    void lateAnswersAreDropped();
    void failuresShowByKind_data();
    void failuresShowByKind();
    void captionsFollowThePlayersVideo();
    void addressBurstCostsOneDownload();
    void addressBounceKeepsTheCaptions_data();
    void addressBounceKeepsTheCaptions();
    void unwantedDownloadsStop_data();
    void unwantedDownloadsStop();
    void answersWithoutCuesKeepThePagesCaptions_data();
    void answersWithoutCuesKeepThePagesCaptions();
};

void TestWatchSession::lateAnswersAreDropped_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("another video opened") << "other";
    // Same ID, yet a new player: only the generation tells the answers apart.
    QTest::newRow("the same video opened anew") << "same";
    QTest::newRow("the player left") << "leave";
    QTest::newRow("the pages released") << "release";
    // The page's own "Next" link or script: the same player, another video.
    QTest::newRow("the player's page moved to another video") << "moved";
}

void TestWatchSession::lateAnswersAreDropped()
{
    QFETCH(QString, then);
    ManualClock clock;
    Downloads downloads;
    WatchSession session(downloads.services(), false, true);
    play(session, QStringLiteral("first"));
    if (then == QLatin1String("other") || then == QLatin1String("same")) {
        session.leaveForBrowse();
        play(session, then == QLatin1String("same") ? QStringLiteral("first") : QStringLiteral("second"));
    } else if (then == QLatin1String("moved")) {
        session.playerShowsVideo(QStringLiteral("second"));
        QCOMPARE(session.videoID(), std::optional<QString>("second"));
        QVERIFY(settled(clock, downloads, 2));
        QCOMPARE(downloads.requests[1].videoID, QStringLiteral("second"));
    } else if (then == QLatin1String("leave")) {
        session.leaveForBrowse();
    } else {
        session.release();
    }
    const bool playing = session.videoID().has_value();
    QCOMPARE(session.isLoadingCaptions(), playing);

    QSignalSpy changed(&session, &WatchSession::captionsChanged);
    downloads.answer(0, line(QStringLiteral("late")));
    downloads.fail(0, failure(YouTubeCaptionError::Kind::fetchFailed, QStringLiteral("HTTP 500")));
    QCOMPARE(changed.count(), 0);
    QVERIFY(session.captions().isEmpty());
    QVERIFY(!session.captionError());
    QCOMPARE(session.isLoadingCaptions(), playing);

    if (playing) {
        downloads.answer(1, line(QStringLiteral("current")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(session.captions().size(), 1);
        QCOMPARE(session.captions()[0].text, QStringLiteral("current"));
        QVERIFY(!session.isLoadingCaptions());
    }
}

void TestWatchSession::failuresShowByKind_data()
{
    using Kind = YouTubeCaptionError::Kind;
    QTest::addColumn<YouTubeCaptionError>("error");
    QTest::addColumn<bool>("retry");
    QTest::addColumn<QString>("shown"); // empty: no error row
    QTest::newRow("no captions: quiet") << failure(Kind::noCaptions) << false << "";
    // Decided by the kind, never by the words of the message.
    QTest::newRow("a failure whose text mentions no captions: shown")
        << failure(Kind::fetchFailed, QStringLiteral("No captions track in the answer")) << false
        << "No captions track in the answer";
    QTest::newRow("no connection: shown")
        << failure(Kind::transport, QStringLiteral("Connection refused")) << false << "Connection refused";
    QTest::newRow("a retry's failure: quiet")
        << failure(Kind::fetchFailed, QStringLiteral("HTTP 500")) << true << "";
}

void TestWatchSession::failuresShowByKind()
{
    QFETCH(YouTubeCaptionError, error);
    QFETCH(bool, retry);
    QFETCH(QString, shown);
    Downloads downloads;
    WatchSession session(downloads.services(), false, true);
    play(session, QStringLiteral("v"));
    qsizetype request = 0;
    if (retry) {
        downloads.fail(0, failure(YouTubeCaptionError::Kind::noCaptions));
        session.setWindowFullScreen(true); // no captions in full screen: one more try
        QCOMPARE(downloads.requests.size(), 2);
        QVERIFY(session.isLoadingCaptions());
        request = 1;
    }
    downloads.fail(request, error);
    QVERIFY(!session.isLoadingCaptions());
    QCOMPARE(session.captionError().value_or(QString()), shown);
    QCOMPARE(session.videoID(), std::optional<QString>("v")); // plays on
}

// The player's page goes from video to video by itself: each has its own
// captions, and no line shows until they come.
void TestWatchSession::captionsFollowThePlayersVideo()
{
    ManualClock clock;
    Downloads downloads;
    WatchSession session(downloads.services(), true, true);
    QSignalSpy withdrawn(&session, &WatchSession::autoCardWithdrawn);
    QSignalSpy wanted(&session, &WatchSession::autoCardWanted);
    play(session, QStringLiteral("first"));
    downloads.answer(0, line(QStringLiteral("first line")));
    session.timeUpdate(1.0);
    QCOMPARE(session.currentCueIndex(), 0);
    QCOMPARE(wanted.count(), 0); // no learner: no word worth a card, but the line was handled
    QVERIFY(!session.autoCardRule().lastCueSignature().isEmpty());

    // The same video again (its address rewritten by the page): nothing new.
    session.playerShowsVideo(QStringLiteral("first"));
    QCOMPARE(downloads.requests.size(), 1);
    QCOMPARE(session.currentCueIndex(), 0);

    // Another video: its captions are downloaded, the old line and card go at once.
    withdrawn.clear();
    QSignalSpy changed(&session, &WatchSession::captionsChanged);
    session.playerShowsVideo(QStringLiteral("second"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(withdrawn.count() >= 1);
    QCOMPARE(session.videoID(), std::optional<QString>("second"));
    QVERIFY(session.isLoadingCaptions());
    QVERIFY(session.captions().isEmpty());
    QVERIFY(session.autoCardRule().lastCueSignature().isEmpty());
    QVERIFY(settled(clock, downloads, 2));
    QCOMPARE(downloads.requests[1].videoID, QStringLiteral("second"));
    QVERIFY(session.isLoadingCaptions());
    session.timeUpdate(1.0);
    QCOMPARE(session.currentCueIndex(), -1);
    downloads.answer(1, line(QStringLiteral("second line")));
    QCOMPARE(session.currentCueIndex(), 0);
    QCOMPARE(session.captions()[0].text, QStringLiteral("second line"));

    // A page of the site without a video: no line, and the captions wait for Back.
    session.playerShowsVideo(QString());
    QCOMPARE(session.currentCueIndex(), -1);
    QVERIFY(!session.player().showsAVideo);
    session.playerShowsVideo(QStringLiteral("second"));
    QCOMPARE(downloads.requests.size(), 2);
    QCOMPARE(session.currentCueIndex(), 0);

    // Not playing: nothing to follow.
    session.leaveForBrowse();
    session.playerShowsVideo(QStringLiteral("third"));
    QVERIFY(!session.videoID());
    QCOMPARE(downloads.requests.size(), 2);
}

// The player's page moves its address through many videos at once: one
// download, for the video it stays on, once the address is still.
void TestWatchSession::addressBurstCostsOneDownload()
{
    ManualClock clock;
    Downloads downloads;
    WatchSession session(downloads.services(), false, true);
    play(session, QStringLiteral("first"));
    downloads.answer(0, line(QStringLiteral("first line")));

    QSignalSpy changed(&session, &WatchSession::captionsChanged);
    for (int i = 1; i <= 50; ++i) {
        session.playerShowsVideo(QStringLiteral("burst%1").arg(i));
        clock.advance(WatchCaptionDownload::addressSettleMs / 4); // never still for long enough
    }
    QCOMPARE(changed.count(), 50);
    QCOMPARE(session.videoID(), std::optional<QString>("burst50"));
    QVERIFY(session.isLoadingCaptions());
    QVERIFY(session.captions().isEmpty());
    QCOMPARE(downloads.requests.size(), 1);

    QVERIFY(settled(clock, downloads, 2));
    QCOMPARE(downloads.requests[1].videoID, QStringLiteral("burst50"));
    downloads.answer(1, line(QStringLiteral("burst line")));
    QCOMPARE(session.captions()[0].text, QStringLiteral("burst line"));
    QVERIFY(!session.isLoadingCaptions());
}

void TestWatchSession::addressBounceKeepsTheCaptions_data()
{
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("kept");
    QTest::newRow("there and back") << QStringList{"second", "first"} << true << true;
    QTest::newRow("through several and a page without a video")
        << QStringList{"second", "third", "", "first"} << true << true;
    // Its download was stopped by the move: it starts again.
    QTest::newRow("there and back before the captions came") << QStringList{"second", "first"} << false << false;
    QTest::newRow("back after the address was still elsewhere")
        << QStringList{"second", "still", "first"} << true << false;
}

// The player's page moves its address away and back before it is still
// anywhere else: the video playing keeps its captions, with no download.
void TestWatchSession::addressBounceKeepsTheCaptions()
{
    QFETCH(QStringList, moves);
    QFETCH(bool, answered);
    QFETCH(bool, kept);
    ManualClock clock;
    Downloads downloads;
    WatchSession session(downloads.services(), false, true);
    play(session, QStringLiteral("first"));
    if (answered)
        downloads.answer(0, line(QStringLiteral("first line")));
    qsizetype requests = 1;
    for (const QString& move : std::as_const(moves)) {
        if (move == QLatin1String("still")) {
            QVERIFY(settled(clock, downloads, ++requests));
            downloads.answer(requests - 1, line(QStringLiteral("second line")));
            continue;
        }
        session.playerShowsVideo(move);
    }
    QCOMPARE(session.videoID(), std::optional<QString>("first"));
    if (kept) {
        QVERIFY(!session.isLoadingCaptions());
        QCOMPARE(session.captions().size(), 1);
        QCOMPARE(session.captions()[0].text, QStringLiteral("first line"));
        session.timeUpdate(1.0);
        QCOMPARE(session.currentCueIndex(), 0);
    } else {
        QVERIFY(session.isLoadingCaptions());
        QVERIFY(session.captions().isEmpty());
        ++requests;
    }
    if (kept) {
        QCOMPARE(downloads.requests.size(), requests);
        return;
    }
    // Only the captions the video back on screen lacks are downloaded.
    QVERIFY(settled(clock, downloads, requests));
    QCOMPARE(downloads.requests.last().videoID, QStringLiteral("first"));
    downloads.answer(requests - 1, line(QStringLiteral("first again")));
    QCOMPARE(session.captions()[0].text, QStringLiteral("first again"));
}

void TestWatchSession::unwantedDownloadsStop_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("the player's page moved to another video") << "moved";
    QTest::newRow("another video opened") << "other";
    QTest::newRow("the player left") << "leave";
    QTest::newRow("the pages released") << "release";
    QTest::newRow("the session ended") << "end";
}

// A download whose answer would be dropped is stopped at once.
void TestWatchSession::unwantedDownloadsStop()
{
    QFETCH(QString, then);
    ManualClock clock;
    Downloads downloads;
    auto session = std::make_unique<WatchSession>(downloads.services(), false, true);
    play(*session, QStringLiteral("first"));
    QVERIFY(downloads.requests[0].download);
    // The page moves on before the answer: that download stops, the next waits for a still address.
    session->playerShowsVideo(QStringLiteral("second"));
    QVERIFY(!downloads.requests[0].download);
    QVERIFY(settled(clock, downloads, 2));
    QVERIFY(downloads.requests[1].download);

    if (then == QLatin1String("moved")) {
        session->playerShowsVideo(QStringLiteral("third"));
    } else if (then == QLatin1String("other")) {
        play(*session, QStringLiteral("other"));
        QCOMPARE(downloads.requests.size(), 3);
        QVERIFY(downloads.requests[2].download); // its own, started at once
    } else if (then == QLatin1String("leave")) {
        session->leaveForBrowse();
    } else if (then == QLatin1String("release")) {
        session->release();
    } else {
        session.reset();
    }
    QVERIFY(!downloads.requests[1].download);
}

void TestWatchSession::answersWithoutCuesKeepThePagesCaptions_data()
{
    using Kind = YouTubeCaptionError::Kind;
    QTest::addColumn<std::optional<YouTubeCaptionError>>("error");
    QTest::newRow("a failure") << std::optional(failure(Kind::fetchFailed, QStringLiteral("HTTP 500")));
    QTest::newRow("no captions") << std::optional(failure(Kind::noCaptions));
    QTest::newRow("an empty track") << std::optional<YouTubeCaptionError>();
}

// The page's own captions came before the download ended without cues: they
// stay, as they would had they come after it.
void TestWatchSession::answersWithoutCuesKeepThePagesCaptions()
{
    QFETCH(std::optional<YouTubeCaptionError>, error);
    Downloads downloads;
    WatchSession session(downloads.services(), false, true);
    play(session, QStringLiteral("v"));
    session.pageCaptionsLoaded(line(QStringLiteral("from the page")));
    QCOMPARE(session.captions().size(), 1);
    if (error)
        downloads.fail(0, *error);
    else
        downloads.answer(0, {});
    QCOMPARE(session.captions().size(), 1);
    QCOMPARE(session.captions()[0].text, QStringLiteral("from the page"));
    QVERIFY(!session.captionError());
    QVERIFY(!session.isLoadingCaptions());
}

QUILLOMARCH_TEST_MAIN(TestWatchSession)
#include "TestWatchSession.moc"
