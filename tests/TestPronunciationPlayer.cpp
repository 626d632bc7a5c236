/*
 * Tests the pronunciation player against a loopback HTTP server and a fake audio player, and the
 * Linux command player against real shell scripts. Each test gets a fresh server from init, whose
 * address becomes the text-to-speech base setting. The audio cache is wiped first, and one Link
 * carries the network flag, banner and HTTP client to every player the test makes. cleanup closes
 * that Link before dropping the banner and server, and puts back the download time-out. Data rows
 * pin cache-file naming and query escaping; the rest pronounce, wait for playing to clear, then
 * check requests, bytes played, log lines and the banner.
 */
#include "FakeAudioPlayer.h"
#include "FakeNetworkStatus.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestHttp.h"
#include "TestEnvironment.h"

#include "platform/linux/CommandAudioPlayer.h"
#include "app/PlatformServices.h"
#include "services/network/NetworkMonitor.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/speech/PronunciationPlayer.h"
#include "utilities/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <csignal>

// Lets Reply serve as a QTest column type, as fallsBackToTextToSpeech_data and
// downloadsEndAtTheirLimits_data use it.
Q_DECLARE_METATYPE(LoopbackHttpServer::Reply)

namespace {
// Writes a shell script with the sh line prepended. Inside this void helper, a failed QVERIFY
// records the failure and returns from the helper only, so the calling test carries on.
void writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body);
    file.close();
    // The execute bit is what lets the player run the script, and read permission lets sh read it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
}

// Processes a fake player wrote the numbers of; any still running when the
// test ends is killed then, so none outlives it.
class PlayerProcesses
{
public:
    PlayerProcesses() = default;
    // Not copyable: two copies would each try to kill the same pids in their destructors.
    PlayerProcesses(const PlayerProcesses&) = delete;
    PlayerProcesses& operator=(const PlayerProcesses&) = delete;
    // SIGKILL cannot be trapped, so even scripts that ignore TERM end here.
    ~PlayerProcesses()
    {
        for (pid_t pid : m_pids) {
            if (!gone(pid)) {
                ::kill(pid, SIGKILL);
            }
        }
    }

    // A missing pid file adds nothing, and unparseable text gives 0, which gone() reports as
    // ended, so the destructor never signals it.
    void add(const QString& pidFile)
    {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly)) {
            m_pids.push_back(pid_t(file.readAll().trimmed().toInt()));
        }
    }

    // Empty list gives true.
    bool allGone() const { return std::all_of(m_pids.begin(), m_pids.end(), gone); }

private:
    // Ended, or ended and not yet collected by whoever inherited it.
    static bool gone(pid_t pid)
    {
        // A stat line reads "pid (comm) state ...", and the command name may hold spaces or
        // parentheses, so the state is read two characters past the last ')'. For "1234 (sleep) S
        // 1", ')' is at index 11 and 'S' at 13, which is still running.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A pid of 0 or below counts as gone, so kill() is never sent to 0 or a negative number,
        // which name process groups, not one process.
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
            return true;
        }
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        // No ')' or a cut-off line gives 'X', counted as ended.
        const char state = end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 'X';
        // Z is a zombie awaiting collection and X is dead; both mean the process no longer runs.
        return state == 'Z' || state == 'X';
    }

    std::vector<pid_t> m_pids;
};
} // namespace

// The player against a real HTTP server on 127.0.0.1 and a fake player
// script that records what it was asked to play.
class TestPronunciationPlayer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cacheFileNames_data();
    void cacheFileNames();
    void textToSpeechQueryIsEscaped_data();
    void textToSpeechQueryIsEscaped();

    void playsDictionaryAudioOnceThenFromCache();
    void audioThatCannotBeCachedStillPlaysAndSaysSo();
    void fallsBackToTextToSpeech_data();
    void fallsBackToTextToSpeech();
    void offlineAnswersRaiseTheBanner_data();
    void offlineAnswersRaiseTheBanner();
    void cachedWordPlaysWithoutNetwork();
    void looksLikeMp3_data();
    void looksLikeMp3();
    void downloadsEndAtTheirLimits_data();
    void downloadsEndAtTheirLimits();
    void cacheEntryThatIsALinkIsNeverUsed();
    void secondCallWhilePlayingIsIgnored();
    void stopClearsPlayingAtOnce();
    void playWordSyncReportsWhetherHeard();

    void commandPlayerHasATimeLimit_data();
    void commandPlayerHasATimeLimit();
    void commandPlayerEndsWithTheApp();
    void commandPlayerThatCannotStart();

private:
    void pronounceAndWait(PronunciationPlayer& player, const QString& word, const std::optional<QUrl>& url);
    // Optional so init can emplace a new server, on its own port, for every test and cleanup can
    // drop it.
    std::optional<LoopbackHttpServer> m_server;
    FakeNetworkStatus m_network;
    std::unique_ptr<OfflineBannerCoordinator> m_banner;
    // Shared with every player the test builds; cleanup closes it before the banner it points to
    // is destroyed.
    std::shared_ptr<PronunciationPlayer::Link> m_link;
};

void TestPronunciationPlayer::init()
{
    m_server.emplace();
    // Text-to-speech requests then reach this test's server rather than any outside host.
    Settings::shared().setValue(SettingsKeys::ttsBaseURL, m_server->baseUrl().toString());
    // Files cached by an earlier test would otherwise be served as cache hits and skip the
    // network.
    QDir(PronunciationPlayer::cacheDirectory()).removeRecursively();
    m_banner = std::make_unique<OfflineBannerCoordinator>();
    // Tests that set offline start the next one online again.
    m_network.offline = false;
    PronunciationPlayer::Parts parts;
    parts.makeAudioPlayer = &PlatformServices::audioPlayer;
    parts.network = &m_network;
    parts.banner = m_banner.get();
    parts.http = &testHttp();
    // The parts are moved into the Link, so parts is not read after this line.
    m_link = std::make_shared<PronunciationPlayer::Link>(std::move(parts));
}

void TestPronunciationPlayer::cleanup()
{
    // Playback still under way reads neither the flag nor the banner after this.
    m_link->close();
    m_link.reset();
    m_banner.reset();
    // Undoes setDownloadTimeoutMs from downloadsEndAtTheirLimits, so later tests get the usual
    // limit.
    PronunciationPlayer::setDownloadTimeoutMs(PronunciationPlayer::requestTimeoutMs);
    // The server goes last, after the Link is closed, so no playback still asks it for anything.
    m_server.reset();
}

void TestPronunciationPlayer::pronounceAndWait(PronunciationPlayer& player, const QString& word,
                                               const std::optional<QUrl>& url)
{
    player.pronounce(word, url);
    // Playing must already be set when pronounce returns, before any event-loop turn.
    QVERIFY(player.isPlaying());
    // QTRY turns the event loop while polling, which is what lets the download and playback
    // finish; 90 s bounds slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 90000);
}

// The rows fix the rule: lower-case, ASCII punctuation and blanks become '_', non-ASCII characters
// become their UTF-8 bytes percent-escaped, so "café" and "cafè" get different files. A '%' in an
// ASCII word becomes '_', and "../etc/x" loses its dots and slashes, so no name climbs out of the
// folder.
void TestPronunciationPlayer::cacheFileNames_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("lower case") << "hello" << "hello.mp3";
    QTest::newRow("capitals share the file") << "Hello" << "hello.mp3";
    QTest::newRow("blank") << "ice cream" << "ice_cream.mp3";
    QTest::newRow("apostrophe") << "don't" << "don_t.mp3";
    QTest::newRow("digits") << "24/7" << "24_7.mp3";
    QTest::newRow("accented letter kept apart") << "café" << "caf%C3%A9.mp3";
    QTest::newRow("other accent, other file") << "cafè" << "caf%C3%A8.mp3";
    QTest::newRow("accented capitals share") << "CAFÉ" << "caf%C3%A9.mp3";
    QTest::newRow("punctuation beside an accent") << "naïve!" << "na%C3%AFve_.mp3";
    QTest::newRow("outside the basic plane") << "a😀" << "a%F0%9F%98%80.mp3";
    QTest::newRow("two words, capitals") << "Hello World" << "hello_world.mp3";
    QTest::newRow("underscore") << "snake_case" << "snake_case.mp3";
    QTest::newRow("hyphen") << "re-sign" << "re_sign.mp3";
    QTest::newRow("dots") << "e.g." << "e_g_.mp3";
    QTest::newRow("percent in an ASCII word") << "50%" << "50_.mp3";
    QTest::newRow("tab") << "a\tb" << "a_b.mp3";
    QTest::newRow("no way out of the folder") << "../etc/x" << "___etc_x.mp3";
    QTest::newRow("punctuation only") << "?!" << "__.mp3";
    QTest::newRow("empty") << "" << ".mp3";
    QTest::newRow("sharp s") << "Straße" << "stra%C3%9Fe.mp3";
    QTest::newRow("Greek") << "Ωμέγα" << "%CF%89%CE%BC%CE%AD%CE%B3%CE%B1.mp3";
    QTest::newRow("CJK") << "日本" << "%E6%97%A5%E6%9C%AC.mp3";
    QTest::newRow("no-break space") << "a\u00A0b" << "a%C2%A0b.mp3";
    // Lower-casing happens before escaping: "İ" becomes "i" plus a combining dot, whose bytes are
    // escaped.
    QTest::newRow("capital dotted I lowers to two characters") << "İstanbul" << "i%CC%87stanbul.mp3";
    // Broken UTF-16 (never from a selection, but names on disk were made so):
    // a lone surrogate is "?" escaped, a high one taking the next unit along.
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    // A lone surrogate becomes "%3F", and when a high surrogate comes first, the unit after it is
    // escaped too: a blank becomes "%20", not '_', though a letter stays as is.
    QTest::newRow("lone high surrogate last") << "a" + high << "a%3F.mp3";
    QTest::newRow("lone high surrogate takes a blank") << high + " b" << "%3F%20b.mp3";
    QTest::newRow("lone high surrogate takes a letter") << high + "a" << "%3Fa.mp3";
    QTest::newRow("lone low surrogate") << low + "b" << "%3Fb.mp3";

    // Past 200 characters a name keeps its first 120 and ends in "-" and the
    // SHA-256 of the lower-cased word (not of the name).
    const QString a120(120, u'a');
    // The length counted is the escaped name's, before ".mp3": 200 'a' is the largest kept whole.
    QTest::newRow("200 letters kept whole") << QString(200, u'a') << QString(200, u'a') + ".mp3";
    QTest::newRow("201 letters cut")
        << QString(201, u'a') << a120 + "-a92efd82109373e58f9a2056dee01e807e216ce6075f7051207c0a9f7d666e50.mp3";
    // The digest is of the lower-cased word, so 201 'A' names the same file as 201 'a'.
    QTest::newRow("201 capitals cut to the same name")
        << QString(201, u'A') << a120 + "-a92efd82109373e58f9a2056dee01e807e216ce6075f7051207c0a9f7d666e50.mp3";
    // Names alike in their first 120 characters still differ through the digest of the whole word.
    QTest::newRow("differs past the cut, b")
        << QString(150, u'a') + QString(60, u'b')
        << a120 + "-7642e47a1b127dd5d046d58d188f73abbf4727a8f4de0482809066e9bb921d82.mp3";
    QTest::newRow("differs past the cut, c")
        << QString(150, u'a') + QString(60, u'c')
        << a120 + "-3f06164de36f8583411a2440b4a5d69620d771024ba93cf0e1a477c6504bf3e4.mp3";
    QTest::newRow("200 with blanks kept whole") << QString("ice cream ").repeated(20)
                                                << QString("ice_cream_").repeated(20) + ".mp3";
    // "ice cream " ×20 is 200 characters, kept whole; one more "x" gives 201, cut to twelve
    // "ice_cream_" (120) plus the digest.
    QTest::newRow("201 with blanks cut, digest of the word")
        << QString("ice cream ").repeated(20) + "x"
        << QString("ice_cream_").repeated(12) + "-c7cdd6a6af09d28ada096ccf2738b0504c9ed2cc4c9f9e603b08d56ffab15635.mp3";
    // Each "é" escapes to six characters: 33×6 + 2 = 200, kept whole; with "abc" it is 201, and
    // 120 characters are exactly twenty escapes.
    QTest::newRow("escapes up to 200 kept whole") << QString(33, u'é') + "ab"
                                                  << QString("%C3%A9").repeated(33) + "ab.mp3";
    QTest::newRow("escapes past 200 cut")
        << QString(33, u'é') + "abc"
        << QString("%C3%A9").repeated(20) + "-f3ad11afc322622373fadea3e40b8d28423743033e1b1d8da3cb1cde13590723.mp3";
    // "x" plus 34 escapes is 205 characters; the first 120 are "x", 19 whole escapes (114) and
    // five characters of the twentieth, so the cut ignores escape boundaries.
    QTest::newRow("cut inside an escape")
        << "x" + QString(34, u'é')
        << "x" + QString("%C3%A9").repeated(19)
               + "%C3%A-80747b2f9414cf762e028a0630d4b30c8e64786e0505730b737cf720a1a2b0d1.mp3";
    // 194 + 6 = 200 is kept, while 195 + 6 = 201 is cut back to the 120 plain letters.
    QTest::newRow("one escape ends at 200") << QString(194, u'a') + "é" << QString(194, u'a') + "%C3%A9.mp3";
    QTest::newRow("one escape passes 200")
        << QString(195, u'a') + "é" << a120 + "-66761f35a7a82c955fa189a2fb21edac806e2768b49fc7b77b12f4542bf68a87.mp3";
    // Each character escapes to nine: 13×9 = 117, plus three of the next escape makes 120.
    QTest::newRow("CJK cut inside a character")
        << QString(40, u'日')
        << QString("%E6%97%A5").repeated(13)
               + "%E6-e1c313bb402bc21c6bfb184e43c6c323205c66d57971ab72c34cd830bcd231ec.mp3";
}

void TestPronunciationPlayer::cacheFileNames()
{
    QFETCH(QString, word);
    QFETCH(QString, fileName);
    QCOMPARE(PronunciationPlayer::cacheFileName(word), fileName);
    // Every cache path lies directly in a folder named "audio", whatever the word, "../etc/x"
    // included.
    QCOMPARE(QFileInfo(PronunciationPlayer::cacheFilePath(word)).dir().dirName(), QStringLiteral("audio"));
}

// The word is percent-escaped into q, so '&', '+' and '=' cannot end it or add parameters:
// "x&tl=fr" stays inside q and tl stays en; a blank is "%20", not '+'.
void TestPronunciationPlayer::textToSpeechQueryIsEscaped_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("plain") << "hello" << QByteArray("/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=hello");
    QTest::newRow("ampersand") << "R&B" << QByteArray("/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=R%26B");
    QTest::newRow("plus") << "C++" << QByteArray("/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=C%2B%2B");
    QTest::newRow("blank") << "ice cream" << QByteArray("/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=ice%20cream");
    QTest::newRow("smuggled parameter") << "x&tl=fr" << QByteArray("/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=x%26tl%3Dfr");
    QTest::newRow("accent") << "café" << QByteArray("/translate_tts?ie=UTF-8&client=tw-ob&tl=en&q=caf%C3%A9");
}

void TestPronunciationPlayer::textToSpeechQueryIsEscaped()
{
    QFETCH(QString, word);
    QFETCH(QByteArray, target);
    FakeAudioPlayer fake;
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 mp3"));
    PronunciationPlayer player(m_link);
    // With no dictionary address, text-to-speech is the only source, hence one request.
    pronounceAndWait(player, word, std::nullopt);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->requests().first().target, target);
    QCOMPARE(fake.playCount(), 1);
}

void TestPronunciationPlayer::playsDictionaryAudioOnceThenFromCache()
{
    FakeAudioPlayer fake;
    LogCapture log;
    m_server->route("/media/hello-us.mp3", LoopbackHttpServer::Reply::text("ID3 hello audio"));
    const QUrl audio = m_server->baseUrl().resolved(QUrl("/media/hello-us.mp3"));
    PronunciationPlayer player(m_link);
    QSignalSpy playing(&player, &PronunciationPlayer::isPlayingChanged);

    // Spoken with a capital, cached as "hello" by cacheFileName's lower-casing.
    pronounceAndWait(player, "Hello", audio);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(fake.playedContents(), QList<QByteArray>{"ID3 hello audio"});
    // Played from a file of its own in the temporary folder, gone afterwards.
    const QString played = fake.playedPaths().first();
    QVERIFY(played.startsWith(QDir::tempPath()));
    QVERIFY(played.endsWith(".mp3"));
    QVERIFY(!QFile::exists(played));
    QVERIFY(QFile::exists(PronunciationPlayer::cacheFilePath("hello")));
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: "),
             (QStringList{"PronunciationPlayer: Trying audio from 127.0.0.1",
                          "PronunciationPlayer: 💾 Cached audio for 'Hello'",
                          "PronunciationPlayer: ✅ Played audio from 127.0.0.1"}));
    // One change to playing at the start and one at the end.
    QCOMPARE(playing.count(), 2);

    log.clear();
    // The lower-case word finds the same file: no second request, and the cache path itself is
    // played.
    pronounceAndWait(player, "hello", audio);
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(fake.playedPaths().last(), PronunciationPlayer::cacheFilePath("hello"));
    QCOMPARE(fake.playedContents().last(), QByteArray("ID3 hello audio"));
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: "),
             QStringList{"PronunciationPlayer: ✅ Playing from cache for 'hello'"});
}

void TestPronunciationPlayer::audioThatCannotBeCachedStillPlaysAndSaysSo()
{
    FakeAudioPlayer fake;
    LogCapture log;
    m_server->route("/media/blocked.mp3", LoopbackHttpServer::Reply::text("ID3 blocked audio"));
    const QUrl audio = m_server->baseUrl().resolved(QUrl("/media/blocked.mp3"));
    // A folder where the cached file would go: the file cannot be put there.
    const QString cached = PronunciationPlayer::cacheFilePath("blocked");
    // A folder at the cache path makes the write fail, while the downloaded bytes still play.
    QVERIFY(QDir().mkpath(cached));
    PronunciationPlayer player(m_link);

    pronounceAndWait(player, "Blocked", audio);
    QCOMPARE(fake.playedContents(), QList<QByteArray>{"ID3 blocked audio"});
    QVERIFY(QFileInfo(cached).isDir());
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: "),
             (QStringList{"PronunciationPlayer: Trying audio from 127.0.0.1",
                          "PronunciationPlayer: ❌ Failed to cache audio for 'Blocked' at " + cached,
                          "PronunciationPlayer: ✅ Played audio from 127.0.0.1"}));
    // The folder is removed so it does not outlast the test.
    QVERIFY(QDir(cached).removeRecursively());
}

void TestPronunciationPlayer::fallsBackToTextToSpeech_data()
{
    // An empty failureLine means no log line is checked; requests is 2 when the dictionary address
    // was fetched before text-to-speech, 1 when it was skipped unfetched.
    QTest::addColumn<QString>("audio");
    QTest::addColumn<LoopbackHttpServer::Reply>("audioReply");
    QTest::addColumn<QString>("failureLine");
    QTest::addColumn<int>("requests");

    QTest::newRow("not found") << "/media/x.mp3" << LoopbackHttpServer::Reply::text("nope", 404)
                               << "PronunciationPlayer: HTTP 404" << 2;
    QTest::newRow("empty body") << "/media/x.mp3" << LoopbackHttpServer::Reply::text("")
                                << "PronunciationPlayer: No audio data from 127.0.0.1" << 2;
    // A captive portal answers 200 with its page; the audio player would
    // "play" that without complaint.
    QTest::newRow("page instead of audio") << "/media/x.mp3"
                                           << LoopbackHttpServer::Reply::text("<html><body>Sign in</body></html>")
                                           << "PronunciationPlayer: Not audio from 127.0.0.1" << 2;
    // Only web addresses are fetched: a file address in a reply is skipped unasked.
    QTest::newRow("file address") << "file:///etc/passwd" << LoopbackHttpServer::Reply::text("") << QString() << 1;
    // Nor one without a host, which the client would fail as "host not found", raising the banner.
    QTest::newRow("address without a host")
        << "http:///media/x.mp3" << LoopbackHttpServer::Reply::text("") << QString() << 1;
}

void TestPronunciationPlayer::fallsBackToTextToSpeech()
{
    QFETCH(QString, audio);
    QFETCH(LoopbackHttpServer::Reply, audioReply);
    QFETCH(QString, failureLine);
    QFETCH(int, requests);

    FakeAudioPlayer fake;
    LogCapture log;
    m_server->route("/media/x.mp3", audioReply);
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 tts audio"));
    // Paths starting with '/' point to this server; the file and host-less addresses are used as
    // written.
    const QUrl url = audio.startsWith('/') ? m_server->baseUrl().resolved(QUrl(audio)) : QUrl(audio);
    PronunciationPlayer player(m_link);
    pronounceAndWait(player, "word", url);

    QCOMPARE(m_server->requestCount(), requests);
    // Whatever happened before, the last request is always text-to-speech.
    QCOMPARE(m_server->requests().last().path(), QByteArray("/translate_tts"));
    QCOMPARE(fake.playedContents(), QList<QByteArray>{"ID3 tts audio"});
    if (!failureLine.isEmpty())
        QVERIFY2(log.contains(failureLine), qPrintable(log.lines().join('\n')));
    // These failures are logged by their own lines, never as a download error.
    QVERIFY2(log.linesStartingWith(QStringLiteral("PronunciationPlayer: Download error")).isEmpty(),
             qPrintable(log.lines().join('\n')));
    // A 404, an empty body or a page is no sign of being offline, so the banner stays down.
    QVERIFY(!m_banner->isShowing());
}

void TestPronunciationPlayer::offlineAnswersRaiseTheBanner_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("monitorOffline");
    QTest::addColumn<bool>("banner");
    // 403, 502 and 503 raise the banner while the monitor says online; 500 raises it only when the
    // monitor says offline.
    QTest::newRow("403 while online") << 403 << false << true;
    QTest::newRow("502 while online") << 502 << false << true;
    QTest::newRow("503 while online") << 503 << false << true;
    QTest::newRow("500 while online") << 500 << false << false;
    QTest::newRow("500 while offline") << 500 << true << true;
}

void TestPronunciationPlayer::offlineAnswersRaiseTheBanner()
{
    QFETCH(int, status);
    QFETCH(bool, monitorOffline);
    QFETCH(bool, banner);
    FakeAudioPlayer fake;
    LogCapture log;
    m_network.offline = monitorOffline;
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("busy", status));
    PronunciationPlayer player(m_link);
    pronounceAndWait(player, "word", std::nullopt);
    // Lets any queued event run before the banner is read.
    QCoreApplication::processEvents();

    // Text-to-speech failed and there was no dictionary address, so nothing played.
    QCOMPARE(fake.playCount(), 0);
    QVERIFY(log.contains("PronunciationPlayer: ❌ All audio sources failed for 'word'"));
    QCOMPARE(m_banner->isShowing(), banner);
    if (banner)
        QCOMPARE(m_banner->message(), QStringLiteral("No internet — pronunciation may not work."));
}

void TestPronunciationPlayer::cachedWordPlaysWithoutNetwork()
{
    FakeAudioPlayer fake;
    m_network.offline = true;
    // A port nobody listens on: any network attempt is refused at once.
    Settings::shared().setValue(SettingsKeys::ttsBaseURL,
                                QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()));
    // Written as "ice_cream.mp3", which "Ice Cream" reaches through lower-casing.
    QFile cached(PronunciationPlayer::cacheFilePath("ice cream"));
    QVERIFY(cached.open(QIODevice::WriteOnly));
    cached.write("ID3 cached audio");
    cached.close();

    PronunciationPlayer player(m_link);
    pronounceAndWait(player, "Ice Cream", std::nullopt);
    QCOMPARE(fake.playedContents(), QList<QByteArray>{"ID3 cached audio"});
    QCoreApplication::processEvents();
    // A cache hit needs no network, so being offline raises nothing.
    QVERIFY(!m_banner->isShowing());

    // A cached file the player cannot play sends the attempt to the network;
    // a refused connection while offline ends in the banner.
    fake.setExitStatus(1);
    LogCapture log;
    pronounceAndWait(player, "ice cream", std::nullopt);
    QVERIFY(log.contains("PronunciationPlayer: ✅ Playing from cache for 'ice cream'"));
    // Exactly one download error: the refused text-to-speech request.
    QVERIFY(log.linesStartingWith("PronunciationPlayer: Download error: ").size() == 1);
    // Polled, since the banner is raised after the failure is reported.
    QTRY_VERIFY(m_banner->isShowing());
}

void TestPronunciationPlayer::looksLikeMp3_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("audio");
    // The explicit lengths keep zero bytes that the plain char-pointer constructor would stop at.
    QTest::newRow("ID3 tag") << QByteArray("ID3\x04\x00", 5) << true;
    QTest::newRow("MPEG-1 layer III frame") << QByteArray("\xFF\xFB\x90\x64", 4) << true;
    QTest::newRow("MPEG-2 layer III frame") << QByteArray("\xFF\xF3\x48\xC4", 4) << true;
    QTest::newRow("page") << QByteArray("<!DOCTYPE html>") << false;
    QTest::newRow("JSON error") << QByteArray(R"({"error":"quota"})") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // These two start like the frame rows yet are rejected, so more of the header is checked than
    // its first bytes.
    QTest::newRow("sync with an invalid bit rate") << QByteArray("\xFF\xFB\xF0\x00", 4) << false;
    QTest::newRow("sync with a reserved version") << QByteArray("\xFF\xEB\x90\x64", 4) << false;
}

void TestPronunciationPlayer::looksLikeMp3()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, audio);
    QCOMPARE(PronunciationPlayer::looksLikeMp3(bytes), audio);
}

void TestPronunciationPlayer::downloadsEndAtTheirLimits_data()
{
    QTest::addColumn<LoopbackHttpServer::Reply>("reply");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("failureLine");
    // Every byte well inside the 2 s, the whole far past it (50 s), so only
    // the limit on the whole ends it, however slow the machine.
    QTest::newRow("trickles") << LoopbackHttpServer::Reply::trickled("ID3" + QByteArray(1000, 'a'), 50)
                              << PronunciationPlayer::requestTimeoutMs
                              << "PronunciationPlayer: Download error: The request timed out.";
    // A time limit no busy machine reaches: only the size ends it.
    QTest::newRow("1 GiB") << LoopbackHttpServer::Reply::streamed("ID3", qint64(1) << 30, false) << 60000
                           << "PronunciationPlayer: Download error: The reply is too large.";
}

void TestPronunciationPlayer::downloadsEndAtTheirLimits()
{
    QFETCH(LoopbackHttpServer::Reply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(QString, failureLine);
    FakeAudioPlayer fake;
    LogCapture log;
    m_server->route("/translate_tts", reply);
    PronunciationPlayer::setDownloadTimeoutMs(timeoutMs); // back to the usual in cleanup()
    PronunciationPlayer player(m_link);
    pronounceAndWait(player, "word", std::nullopt);
    QVERIFY2(log.contains(failureLine), qPrintable(log.lines().join('\n')));
    QVERIFY(fake.playedContents().isEmpty());
    // A download cut short leaves no cache file behind.
    QVERIFY(!QFile::exists(PronunciationPlayer::cacheFilePath("word")));
}

void TestPronunciationPlayer::cacheEntryThatIsALinkIsNeverUsed()
{
    FakeAudioPlayer fake;
    QTemporaryDir outside;
    const QString target = outside.filePath("elsewhere.mp3");
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID3 not ours");
    file.close();
    // The cache entry is a link to a file outside the cache folder.
    QVERIFY(QFile::link(target, PronunciationPlayer::cacheFilePath("word")));
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 downloaded"));

    PronunciationPlayer player(m_link);
    pronounceAndWait(player, "word", std::nullopt);
    // The link's target is not played; text-to-speech is fetched instead.
    QCOMPARE(fake.playedContents(), QList<QByteArray>{"ID3 downloaded"});
    // The link was replaced by the download; what it pointed at is untouched.
    QVERIFY(!QFileInfo(PronunciationPlayer::cacheFilePath("word")).isSymLink());
    // The same QFile is reopened for reading after it was closed at 808.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ID3 not ours"));
}

void TestPronunciationPlayer::secondCallWhilePlayingIsIgnored()
{
    FakeAudioPlayer fake;
    // Half a second of play keeps the first word playing while the second call arrives.
    fake.setDelaySeconds(0.5);
    LogCapture log;
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 audio"));
    PronunciationPlayer player(m_link);
    player.pronounce("one");
    player.pronounce("two");
    QVERIFY(player.isPlaying());
    QVERIFY(log.contains("PronunciationPlayer: Already playing, ignoring"));
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 90000);
    QCOMPARE(fake.playCount(), 1);
    // Only "one" reached the server; "two" made no request.
    QCOMPARE(m_server->requestCount(), 1);
    QVERIFY(m_server->requests().first().target.endsWith("q=one"));
}

void TestPronunciationPlayer::stopClearsPlayingAtOnce()
{
    FakeAudioPlayer fake;
    fake.setDelaySeconds(0.5);
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 audio"));
    // On the heap so it can be deleted while its playback still runs.
    auto* player = new PronunciationPlayer(m_link);
    player->pronounce("word");
    // Stop only once the request is under way, so it lands in the middle of an attempt.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, 10000);
    player->stop();
    // Playing clears as stop returns, not when the playback ends.
    QVERIFY(!player->isPlaying());
    // The playback runs on to its end, also when its player is gone meanwhile.
    delete player;
    QTRY_COMPARE_WITH_TIMEOUT(fake.playCount(), 1, 15000);
}

void TestPronunciationPlayer::playWordSyncReportsWhetherHeard()
{
    FakeAudioPlayer fake;
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 sync audio"));
    PronunciationPlayer player(m_link);
    // The download is the network client's, on this thread: its loop turns
    // while the playing thread waits.
    auto playOnAThread = [&player](const QString& word) {
        // done is read from this thread while the worker sets it, hence atomic; heard is read only
        // after join, which orders it.
        std::atomic<bool> done{false};
        bool heard = false;
        std::thread thread([&] {
            heard = player.playWordSync(word);
            done = true;
        });
        // QTRY_VERIFY returns on failure, which cannot compile in a lambda returning bool, so it
        // runs in its own void lambda; the join below then still waits for the worker.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000); }();
        thread.join();
        return heard;
    };
    QVERIFY(playOnAThread("journal"));
    QCOMPARE(fake.playedContents(), QList<QByteArray>{"ID3 sync audio"});

    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("gone", 404));
    // A 404 from text-to-speech means nothing was heard.
    QVERIFY(!playOnAThread("missing"));
    QCoreApplication::processEvents();
    // That 404 is not taken as being offline.
    QVERIFY(!m_banner->isShowing());
}

void TestPronunciationPlayer::commandPlayerHasATimeLimit_data()
{
    QTest::addColumn<QByteArray>("script");
    // Like a player with no sound device: it never ends and ignores SIGTERM.
    QTest::newRow("ignores SIGTERM") << QByteArray("trap '' TERM\nexec sleep 600\n");
    // A player that is a script: what it started goes with it.
    QTest::newRow("starts a helper") << QByteArray(
        "trap '' TERM\nsleep 600 &\necho $! > \"$0.helper\"\nwait\n");
}

void TestPronunciationPlayer::commandPlayerHasATimeLimit()
{
    QFETCH(QByteArray, script);
    QTemporaryDir dir;
    const QString player = dir.filePath("stuck-player");
    writeScript(player, script);
    PlayerProcesses leftovers;

    // The player would sleep for ten minutes: play() coming back at all, well
    // inside the test's own time-out, is the limit at work.
    CommandAudioPlayer command(player, 1'000);
    const AudioPlayer::Outcome outcome = command.play(dir.filePath("none.mp3"));
    // The command ran, so started is true, but being cut off is not success.
    QVERIFY(outcome.started);
    QVERIFY(!outcome.success);
    // The name is the command's file name, without its folder.
    QCOMPARE(command.name(), QStringLiteral("stuck-player"));
    // (A machine slow enough that the helper never started has nothing to leave.)
    if (QFile::exists(player + ".helper")) {
        leftovers.add(player + ".helper");
        // The background helper must end too, not only the script itself.
        QTRY_VERIFY(leftovers.allGone());
    }
}

// The app killed while a word is spoken: the player goes with it, whatever
// it does (this one ignores SIGTERM and would run for ten minutes).
void TestPronunciationPlayer::commandPlayerEndsWithTheApp()
{
    QTemporaryDir dir;
    const QString player = dir.filePath("stuck-player");
    // The pid is written to a side file and renamed into place, so the test never reads a
    // half-written file.
    writeScript(player,
                "echo $$ > \"$0.pid.new\" && mv \"$0.pid.new\" \"$0.pid\"\ntrap '' TERM\nexec sleep 600\n");
    PlayerProcesses players;

    QProcess app;
    // A separate program, handed the script as its player and a sound file to play, stands in for
    // the app.
    app.start(QStringLiteral(PLAYER_CHILD_BINARY), {player, dir.filePath("word.mp3")});
    QVERIFY(app.waitForStarted(30'000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(player + ".pid"), 30'000);
    players.add(player + ".pid");
    // The player must be alive before the kill, or the check after it would prove nothing.
    QVERIFY(!players.allGone());

    ::kill(pid_t(app.processId()), SIGKILL);
    // SIGKILL cannot be handled, so nothing in the killed program runs on its way out.
    QVERIFY(app.waitForFinished(30'000));
    QTRY_VERIFY_WITH_TIMEOUT(players.allGone(), 30'000);
}

void TestPronunciationPlayer::commandPlayerThatCannotStart()
{
    FakeAudioPlayer fake; // restores the setting afterwards
    // A command that cannot be started at all.
    Settings::shared().setValue(SettingsKeys::audioPlayerCommand, QStringLiteral("/nonexistent/player -q"));
    QFile cached(PronunciationPlayer::cacheFilePath("word"));
    QVERIFY(cached.open(QIODevice::WriteOnly));
    cached.write("ID3 audio");
    cached.close();
    m_server->route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 audio"));
    LogCapture log;
    PronunciationPlayer player(m_link);
    pronounceAndWait(player, "word", std::nullopt);
    // The cached file and the downloaded audio are each handed to the command that cannot start,
    // giving two failure lines before every source has failed.
    QVERIFY(log.linesStartingWith("PronunciationPlayer: player failed: ").size() == 2);
    QVERIFY(log.contains("PronunciationPlayer: player exited with non-zero status"));
    QVERIFY(log.contains("PronunciationPlayer: ❌ All audio sources failed for 'word'"));
}

QUILLOMARCH_TEST_MAIN(TestPronunciationPlayer)
#include "TestPronunciationPlayer.moc"
