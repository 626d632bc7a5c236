/*
 * Tests what the journal tab says aloud. `init` and `cleanup` open and close the fixture's view
 * around each slot. The tests add entries, click a row's speaker cell or the Play All button, and
 * then check three things: the words and times the fixture's fake speaker recorded, the button's
 * label, and the captured log lines. The last test builds a second `JournalView` that never gets
 * the fake speaker. It points the speech settings at a loopback HTTP server and sets the audio
 * command to "true", then reads the words back from the queries the server received. `ManualClock`
 * advances between additions so each entry gets its own time, and that fixes the table's
 * newest-first order.
 */
#include "JournalViewFixture.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "services/speech/PronunciationPlayer.h"
#include "utilities/Settings.h"

#include <QDir>
#include <QUrlQuery>

// The words heard from the tab: a row's speaker button and Play All, on a fake
// player and on the tab's own one.
class TestJournalViewPronunciation : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pronounceButtonSpeaksTheRowsWord();
    void playAllPlaysTheListedWordsWithPauses();
    void stopEndsPlayAllAfterTheCurrentWord();
    void realPlayerSpeaksThroughTheSpeechService();
};

void TestJournalViewPronunciation::init()
{
    openView();
}

void TestJournalViewPronunciation::cleanup()
{
    closeView();
}

void TestJournalViewPronunciation::pronounceButtonSpeaksTheRowsWord()
{
    addEntries({entry("ubiquitous", "Found everywhere.")});
    QTableView* table = m_view->table();
    // The click lands on the viewport at the centre of the pronounce cell's visual rectangle,
    // where a pointer click on that row's button would land.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(cell(0, JournalTableModel::PronounceColumn)).center());
    // This is compared without waiting, so the word must reach the fake speaker before
    // `mouseClick` returns.
    QCOMPARE(m_speaker->pronounced, QStringList{"ubiquitous"});
}

void TestJournalViewPronunciation::playAllPlaysTheListedWordsWithPauses()
{
    ManualClock clock;
    // One second apart, so "skipped" is the newest and "one" the oldest.
    for (const char* word : {"one", "two", "three", "skipped"}) {
        addEntries({entry(word, QStringLiteral("number ") + word)});
        clock.advance(1000);
    }
    // Only "two" and "three" contain a "t", so Play All starts with a two-word list.
    m_view->setSearchText("t"); // three, two: the table's order, newest first
    // The fake speaker now holds each word until its release semaphore is released, which lets the
    // test read the button mid-play.
    m_speaker->holdWords = true;
    LogCapture log;
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    QVERIFY(m_view->isPlayingAll());
    QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (1/2)"));

    // The list was fixed at the start: clearing the search changes nothing.
    m_view->setSearchText(QString());
    // Freeing the first held word moves play on to the second.
    m_speaker->release.release();
    QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (2/4)"));
    // The second release finishes the last word, so play ends and the label returns to "Play All".
    m_speaker->release.release();
    QTRY_VERIFY(!m_view->isPlayingAll());
    QCOMPARE(buttonText("playAll"), QStringLiteral("Play All"));
    QCOMPARE(m_speaker->playedWords(), QStringList({"three", "two"}));
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: Playing all"),
             QStringList({"PronunciationPlayer: Playing all - [1/2] 'three'",
                          "PronunciationPlayer: Playing all - [2/2] 'two'"}));
    // The start times of the two words must be at least 450 ms apart, which shows a pause was kept
    // between them.
    const QList<qint64> times = m_speaker->playTimes();
    QVERIFY2(times.at(1) - times.at(0) >= 450, qPrintable(QString::number(times.at(1) - times.at(0))));
}

void TestJournalViewPronunciation::stopEndsPlayAllAfterTheCurrentWord()
{
    addEntries({entry("alpha", "a"), entry("beta", "b"), entry("gamma", "c")});
    m_speaker->holdWords = true;
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    // The first word has started and is held, so playing is still under way.
    QTRY_COMPARE(m_speaker->playedWords().size(), 1);
    // A second click on the same button, while it reads Stop, ends playing.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    QVERIFY(!m_view->isPlayingAll());
    QCOMPARE(buttonText("playAll"), QStringLiteral("Play All"));
    // Stopping calls the speaker's stop exactly once.
    QCOMPARE(m_speaker->stops, 1);
    // Releasing three permits and waiting 700 ms would let any queued word start. The count must
    // stay at one, so nothing plays after the stop.
    m_speaker->release.release(3);
    QTest::qWait(700);
    QCOMPARE(m_speaker->playedWords().size(), 1);
}

// The tab's own player, not a fake: the row button and Play All reach the
// text-to-speech service with the row's word.
void TestJournalViewPronunciation::realPlayerSpeaksThroughTheSpeechService()
{
    LoopbackHttpServer server;
    // The reply is plain text rather than audio. The command "true" exits successfully without
    // reading it.
    server.route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 not really audio"));
    Settings::shared().setValue(SettingsKeys::ttsBaseURL, server.baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::audioPlayerCommand, QStringLiteral("true"));
    // Emptying the cache forces the first word to be fetched from the server.
    QDir(PronunciationPlayer::cacheDirectory()).removeRecursively();

    ManualClock clock;
    addEntries({entry("zephyr", "A soft breeze.")});
    clock.advance(1000);
    addEntries({entry("yonder", "Over there.")});
    // This view is never given the fake speaker, so it plays through its own player.
    JournalView view(*m_storage, testSpeakers(), nullptr);
    view.resize(1200, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Collects the "q" parameter of each request the server got, in arrival order.
    auto queries = [&] {
        QStringList words;
        for (const LoopbackHttpServer::Request& request : server.requests()) {
            words << QUrlQuery(QString::fromLatin1(request.query())).queryItemValue("q");
        }
        return words;
    };

    LogCapture log;
    QTableView* table = view.table();
    // Row 1 is "zephyr", the older entry, because the table lists the newest first.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(1, JournalTableModel::PronounceColumn)).center());
    QTRY_VERIFY(log.contains("PronunciationPlayer: ✅ Played audio from 127.0.0.1"));
    QCOMPARE(queries(), QStringList{"zephyr"});

    // The word heard a moment ago now plays from the audio cache.
    QTest::mouseClick(view.findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isPlayingAll(), 10000);
    // Only "yonder" was fetched during Play All. "zephyr", heard earlier, made no second request.
    QCOMPARE(queries(), QStringList({"zephyr", "yonder"}));
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: Playing all"),
             QStringList({"PronunciationPlayer: Playing all - [1/2] 'yonder'",
                          "PronunciationPlayer: Playing all - [2/2] 'zephyr'"}));

    // Removes both settings so later tests use their own values.
    Settings::shared().remove(SettingsKeys::audioPlayerCommand);
    Settings::shared().remove(SettingsKeys::ttsBaseURL);
}

QUILLOMARCH_GUITEST_MAIN(TestJournalViewPronunciation)
#include "TestJournalViewPronunciation.moc"
