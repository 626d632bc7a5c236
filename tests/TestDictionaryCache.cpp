#include "DictionaryServiceRig.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "app/PlatformServices.h"
#include "services/dictionary/DictionaryCacheFiles.h"
#include "utilities/JsonWriter.h"
#include "utilities/Settings.h"
#include "utilities/WordFileKey.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The per-word cache files, their dates, the recent lookups built from them,
// and the shipped phrase list.
class TestDictionaryCache : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data();
    void fileNames();
    void wordFileLayouts_data();
    void wordFileLayouts();
    void fileDates();
    void recentLookups();
    void hiddenWords();
    void restartRestores();
    void unrecordedWordsNeverBecomeRecent();
    void loadersSkipWhatDoesNotDecode();
    void startUpSkipsWhatIsPastItsLimits();
    void damagedFileIsAMiss_data();
    void damagedFileIsAMiss();
    void wordsPastTheMemoryAnswerFromTheirFiles();
    void wordsThatShareAFileAnswerOnlyTheirOwn_data();
    void wordsThatShareAFileAnswerOnlyTheirOwn();
    void olderFileAnswersOnlyTheWordItsNameKeepsWhole_data();
    void olderFileAnswersOnlyTheWordItsNameKeepsWhole();
    void writesAndTouchesNeverFollowLinks();
    void answerPastTheLimitsIsNeverCached();
    void localDictionary_data();
    void localDictionary();
    void shippedListFollowsTheResourceSetting();

private:
    static void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified);
    static QDateTime modified(const QString& path) { return QFileInfo(path).lastModified(); }
};

void TestDictionaryCache::writeFile(const QString& path, const QByteArray& bytes, const QDateTime& date)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.flush();
    QVERIFY(f.setFileTime(date, QFileDevice::FileModificationTime));
}

void TestDictionaryCache::fileNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");

    QTest::newRow("ASCII phrase") << "Ice Cream" << "ice_cream.json";
    QTest::newRow("hyphen shares the file") << "ice-cream" << "ice_cream.json";
    QTest::newRow("plain word") << "run" << "run.json";
    QTest::newRow("non-ASCII letter kept apart") << "naïve" << "na%C3%AFve.json";
    QTest::newRow("upper-case non-ASCII") << "NAÏVE" << "na%C3%AFve.json";
    QTest::newRow("other letter, other file") << "naöve" << "na%C3%B6ve.json";
    QTest::newRow("non-ASCII phrase") << "crème brûlée" << "cr%C3%A8me_br%C3%BBl%C3%A9e.json";
}

void TestDictionaryCache::fileNames()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QCOMPARE(DictionaryCacheFiles::fileName(key), name);

    // A name never outgrows what the file system allows.
    const QString longName = DictionaryCacheFiles::fileName(QString("ü").repeated(150));
    QVERIFY(longName.toUtf8().size() <= 255);
    QVERIFY(longName.endsWith(".json"));
    QVERIFY(longName != DictionaryCacheFiles::fileName(QString("ü").repeated(151)));
}

void TestDictionaryCache::wordFileLayouts_data()
{
    // The names files already carry on disk: pictures and AI insights keep
    // letters and drop the rest, the dictionary cache writes "_" and escapes.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("lettersKept");
    QTest::addColumn<QString>("dictionary");

    QTest::newRow("plain") << "Ephemeral" << "ephemeral" << "ephemeral.json";
    QTest::newRow("phrase") << "Ice cream" << "ice_cream" << "ice_cream.json";
    QTest::newRow("apostrophe") << "don't" << "dont" << "don_t.json";
    QTest::newRow("hyphen") << "well-being" << "wellbeing" << "well_being.json";
    QTest::newRow("digits and underscore") << "a_1 b" << "a_1_b" << "a_1_b.json";
    QTest::newRow("tab") << "a\tb" << "ab" << "a_b.json";
    QTest::newRow("path characters") << "../../etc/passwd" << "etcpasswd" << "______etc_passwd.json";
    QTest::newRow("only punctuation") << "?!" << "" << "__.json";
    QTest::newRow("accented letter") << "Café" << "café" << "caf%C3%A9.json";
    QTest::newRow("upper-case accented letter") << "NAÏVE" << "naïve" << "na%C3%AFve.json";
    QTest::newRow("sharp s") << "Straße" << "straße" << "stra%C3%9Fe.json";
    QTest::newRow("letters beyond Latin") << "日本語" << "日本語" << "%E6%97%A5%E6%9C%AC%E8%AA%9E.json";
    QTest::newRow("emoji") << "smile😀" << "smile" << "smile%F0%9F%98%80.json";
    QTest::newRow("letter outside the basic plane")
        << QString::fromUtf8("\xF0\x9D\x92\x9C") + "x" << QString::fromUtf8("\xF0\x9D\x92\x9C") + "x"
        << "%F0%9D%92%9Cx.json";
    // Past the room a name has, both layouts end in a digest of the whole.
    QTest::newRow("over-long word") << QString(300, QLatin1Char('a'))
                                    << QString(177, QLatin1Char('a')) +
                                           "-9835fa6bf4e20a9b9ea812506302e98982721a6cf8d2cae67af57129bf21ae90"
                                    << QString(175, QLatin1Char('a')) +
                                           "-9835fa6bf4e20a9b9ea812506302e98982721a6cf8d2cae67af57129bf21ae90.json";
}

// Both layouts of per-word file names, byte for byte as the files on disk.
void TestDictionaryCache::wordFileLayouts()
{
    QFETCH(QString, word);
    QFETCH(QString, lettersKept);
    QFETCH(QString, dictionary);
    QCOMPARE(wordFileKey(word, WordFileLayout::lettersKept), lettersKept);
    QCOMPARE(wordFileKey(word, WordFileLayout::asciiEscaped) + ".json", dictionary);
    QCOMPARE(DictionaryCacheFiles::fileName(word), dictionary);
}

void TestDictionaryCache::fileDates()
{
    DictionaryServiceRig rig;
    rig.addSystemEntries({"lamp", "torch", "candle"});
    rig.start();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);

    // Recorded new word: dated now, first in the list.
    QVERIFY(rig.lookup("lamp", true).ok());
    QVERIFY(modified(rig.cacheDir() + "/lamp.json") >= before);
    QCOMPARE(rig.service().recentLookups(), QStringList{"lamp"});

    // Unrecorded new word: dated one second after the epoch, list unchanged.
    QVERIFY(rig.lookup("torch", false).ok());
    QCOMPARE(modified(rig.cacheDir() + "/torch.json").toUTC(), QDateTime::fromSecsSinceEpoch(1, Qt::UTC));
    QCOMPARE(rig.service().recentLookups(), QStringList{"lamp"});

    // Unrecorded store over an existing file keeps its date.
    const QDateTime old = QDateTime(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC);
    writeFile(rig.cacheDir() + "/candle.json", R"({"word":"candle","meanings":[]})", old);
    rig.start(); // memory now holds candle from disk; a fresh service must ask the dictionary again
    QVERIFY(rig.lookup("candle", false).ok()); // memory hit: nothing written, not touched
    QCOMPARE(modified(rig.cacheDir() + "/candle.json").toUTC(), old);
    QVERIFY(rig.lookup("candle", true).ok()); // recorded hit touches
    QVERIFY(modified(rig.cacheDir() + "/candle.json") >= before);
}

void TestDictionaryCache::recentLookups()
{
    DictionaryServiceRig rig;
    const QStringList words{"one", "two", "three", "four", "five", "six"};
    rig.addSystemEntries(words);
    rig.system->setEntry("apple", "Apple |  | noun a fruit.");
    rig.system->setEntry("pear", "pear |  | noun a fruit.");
    DictionaryService& service = rig.start();
    QSignalSpy changed(&service, &DictionaryService::recentLookupsChanged);

    for (const QString& w : words) {
        QVERIFY(rig.lookup(w).ok());
    }
    QCOMPARE(service.recentLookups(), (QStringList{"six", "five", "four", "three", "two"}));
    QVERIFY(rig.cacheFiles().contains("one.json")); // dropped from the list, kept on disk
    QVERIFY(changed.size() >= 6);

    // "Apple" (the result's own word) then "apple" typed differently: one entry, newest spelling.
    QVERIFY(rig.lookup("APPLE").ok());
    QCOMPARE(service.recentLookups().first(), QStringLiteral("Apple"));
    service.removeFromRecentLookups("six");
    QTRY_COMPARE(service.recentLookups(), (QStringList{"Apple", "five", "four", "three"}));

    // The completion runs before the list shows the word.
    QStringList listAtCompletion;
    bool done = false;
    service.lookup("pear", true, [&](Decoded<DictionaryResult>) {
        listAtCompletion = service.recentLookups();
        done = true;
    });
    QTRY_VERIFY(done);
    QVERIFY(!listAtCompletion.contains("pear"));
    QTRY_COMPARE(service.recentLookups().first(), QStringLiteral("pear"));
}

void TestDictionaryCache::hiddenWords()
{
    DictionaryServiceRig rig;
    rig.system->setEntry("serendipity", "Serendipity |  | noun a happy accident.");
    rig.addSystemEntries({"lamp"});
    DictionaryService& service = rig.start();
    QVERIFY(rig.lookup("serendipity").ok());
    QVERIFY(rig.lookup("lamp").ok());
    QCOMPARE(service.recentLookups(), (QStringList{"lamp", "Serendipity"}));

    service.removeFromRecentLookups("Serendipity");
    QTRY_COMPARE(service.recentLookups(), QStringList{"lamp"});
    QCOMPARE(Settings::shared().value(SettingsKeys::recentLookupsRemoved), QStringList{"serendipity"});

    service.refreshRecentLookups();
    QTest::qWait(200);
    QCOMPARE(service.recentLookups(), QStringList{"lamp"});
    rig.start();
    QCOMPARE(rig.service().recentLookups(), QStringList{"lamp"});

    // An unrecorded lookup does not bring it back; a recorded one does, first.
    QVERIFY(rig.lookup("serendipity", false).ok());
    QCOMPARE(rig.service().recentLookups(), QStringList{"lamp"});
    QVERIFY(rig.lookup("serendipity", true).ok());
    QCOMPARE(rig.service().recentLookups(), (QStringList{"Serendipity", "lamp"}));
    QVERIFY(Settings::shared().value(SettingsKeys::recentLookupsRemoved).isEmpty());

    // A refresh that read the files before a removal landed does not bring the word back.
    LogCapture log;
    rig.service().removeFromRecentLookups("lamp");
    rig.service().refreshRecentLookups();
    QThreadPool::globalInstance()->waitForDone(); // the list is read; the removal still waits
    QTRY_VERIFY(log.contains("DictionaryService: Restored 2 recent lookups from cache"));
    QCOMPARE(rig.service().recentLookups(), QStringList{"Serendipity"});
}

void TestDictionaryCache::restartRestores()
{
    DictionaryServiceRig rig;
    rig.addSystemEntries({"lamp", "torch"});
    rig.start();
    QVERIFY(rig.lookup("torch").ok());
    QTest::qWait(20); // distinct file dates
    QVERIFY(rig.lookup("lamp").ok());

    LogCapture log;
    rig.start();
    QCOMPARE(rig.service().recentLookups(), (QStringList{"lamp", "torch"}));
    QVERIFY(log.contains("DictionaryService: Loaded 2 entries from persistent cache"));
    QVERIFY(log.contains("DictionaryService: Restored 2 recent lookups from cache"));

    // Results loaded from disk answer from memory: no source is asked.
    const int asked = rig.system->termsAsked().size();
    QVERIFY(rig.lookup("torch").ok());
    QCOMPARE(rig.system->termsAsked().size(), asked);
    QCOMPARE(rig.server.requestCount(), 0);
}

// Words an automatic card looked up are stored unrecorded: their new files
// carry the one-second-after-the-epoch date and are never recent lookups, in
// this run or after a restart, until the user asks for them.
void TestDictionaryCache::unrecordedWordsNeverBecomeRecent()
{
    DictionaryServiceRig rig;
    rig.addSystemEntries({"lamp", "torch", "candle"});
    rig.start();
    QVERIFY(rig.lookup("lamp", true).ok());
    QVERIFY(rig.lookup("torch", false).ok());
    QVERIFY(rig.lookup("candle", false).ok());
    rig.service().waitForPendingCacheWork();
    QCOMPARE(rig.cacheFiles(), (QStringList{"candle.json", "lamp.json", "torch.json"}));
    // The file system dates a touch by its coarse clock, a few milliseconds a
    // tick, and this test runs faster than that: a minute back, lamp's date
    // stays recorded and a later touch of another word is seen as later.
    QFile lamp(rig.cacheDir() + "/lamp.json");
    QVERIFY(lamp.open(QIODevice::ReadWrite));
    QVERIFY(lamp.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    lamp.close();

    LogCapture log;
    rig.service().refreshRecentLookups();
    QTRY_VERIFY_WITH_TIMEOUT(!log.linesStartingWith("DictionaryService: Restored ").isEmpty(), 10000);
    QCOMPARE(log.linesStartingWith("DictionaryService: Restored "),
             QStringList{"DictionaryService: Restored 1 recent lookups from cache"});
    QCOMPARE(rig.service().recentLookups(), QStringList{"lamp"});

    rig.start();
    QCOMPARE(rig.service().recentLookups(), QStringList{"lamp"});

    // Asked for by the user (a hit on its file): recent, also after a restart.
    QVERIFY(rig.lookup("torch", true).ok());
    QCOMPARE(rig.service().recentLookups(), (QStringList{"torch", "lamp"}));
    rig.service().waitForPendingCacheWork();
    rig.start();
    QCOMPARE(rig.service().recentLookups(), (QStringList{"torch", "lamp"}));
    // An automatic card for a word the user asked for earlier leaves it listed.
    QVERIFY(rig.lookup("lamp", false).ok());
    rig.service().waitForPendingCacheWork();
    rig.start();
    QCOMPARE(rig.service().recentLookups(), (QStringList{"torch", "lamp"}));
}

void TestDictionaryCache::loadersSkipWhatDoesNotDecode()
{
    DictionaryServiceRig rig;
    const QString dir = rig.cacheDir();
    const QDateTime t = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    writeFile(dir + "/alpha.json", R"({"word":"Alpha","meanings":[]})", t);
    writeFile(dir + "/alpha_2.json", R"({"word":"alpha","meanings":[]})", t.addSecs(60)); // newer spelling wins
    writeFile(dir + "/beta.json", R"({"word":"beta","meanings":[]})", t);                 // same date as Alpha
    writeFile(dir + "/corrupt.json", R"({"word":"gamma","meanin)", t.addSecs(120));
    writeFile(dir + "/null-word.json", R"({"word":null,"meanings":[]})", t.addSecs(120));
    writeFile(dir + "/notes.txt", R"({"word":"delta","meanings":[]})", t.addSecs(120));
    writeFile(dir + "/x.JSON", R"({"word":"epsilon","meanings":[]})", t.addSecs(120));

    LogCapture log;
    rig.start();
    // Start-up only lists the files; what does not decode shows when read.
    QVERIFY(log.contains("DictionaryService: Loaded 5 entries from persistent cache"));
    // Equal dates keep the listing order: "Alpha" (alpha.json) would precede
    // beta.json, but the newer "alpha" already took that word.
    QCOMPARE(rig.service().recentLookups(), (QStringList{"alpha", "beta"}));
    QVERIFY(QFile::exists(dir + "/corrupt.json")); // skipped, never deleted

    writeFile(dir + "/gamma.json", R"({"word":"gamma","meanings":[]})", t.addSecs(30));
    writeFile(dir + "/delta.json", R"({"word":"delta","meanings":[]})", t);
    rig.service().refreshRecentLookups();
    QTRY_COMPARE(rig.service().recentLookups(), (QStringList{"alpha", "gamma", "beta", "delta"}));
}

void TestDictionaryCache::startUpSkipsWhatIsPastItsLimits()
{
    DictionaryServiceRig rig;
    const QString dir = rig.cacheDir();
    const QDateTime t = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    writeFile(dir + "/fine.json", R"({"word":"fine","meanings":[]})", t);
    // Valid JSON, a tiny result, but a file no entry of ours comes near.
    writeFile(dir + "/roomy.json",
              R"({"word":"roomy","meanings":[]})" + QByteArray(DictionaryCacheFiles::maxFileBytes, ' '), t);
    writeFile(dir + "/long.json",
              R"({"word":"long","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":")" +
                  QByteArray(DictionaryResult::maxTextLength + 1, 'x') + R"("}]}]})",
              t);
    QTemporaryDir outside;
    writeFile(outside.filePath("elsewhere.json"), R"({"word":"elsewhere","meanings":[]})", t);
    QVERIFY(QFile::link(outside.filePath("elsewhere.json"), dir + "/elsewhere.json"));
    // A pipe would hold a plain read forever.
    QCOMPARE(::mkfifo(QFile::encodeName(dir + "/pipe.json").constData(), 0600), 0);

    LogCapture log;
    rig.start();
    // The link and the pipe are not cache files at all; the other two are
    // listed and read as misses.
    QVERIFY2(log.contains("DictionaryService: Loaded 3 entries from persistent cache"),
             qPrintable(log.lines().join(QLatin1Char(0x0A))));
    QCOMPARE(rig.service().recentLookups(), QStringList{"fine"});
}

void TestDictionaryCache::damagedFileIsAMiss_data()
{
    QTest::addColumn<QByteArray>("content"); // "<link>" and "<pipe>" stand for such entries

    QTest::newRow("cut short") << QByteArray(R"({"word":"lamp","meanin)");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a result") << QByteArray(R"({"word":null,"meanings":[]})");
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
    QTest::newRow("past the size limit")
        << (QByteArray(R"({"word":"lamp","meanings":[]})") + QByteArray(DictionaryCacheFiles::maxFileBytes, ' '));
    QTest::newRow("text past the limits")
        << (QByteArray(R"({"word":"lamp","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":")") +
            QByteArray(DictionaryResult::maxTextLength + 1, 'x') + R"("}]}]})");
    QTest::newRow("link") << QByteArray("<link>");
    QTest::newRow("pipe") << QByteArray("<pipe>");
}

// A cache file that does not read as a result is found out only when a
// lookup reads it: it is a miss, the sources answer and their result replaces
// it, and the other files are left as they were.
void TestDictionaryCache::damagedFileIsAMiss()
{
    QFETCH(QByteArray, content);

    DictionaryServiceRig rig;
    const QString dir = rig.cacheDir();
    const QDateTime t = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    const QByteArray torch = R"({"word":"torch","meanings":[]})";
    writeFile(dir + "/torch.json", torch, t);
    QTemporaryDir outside;
    if (content == "<link>") {
        writeFile(outside.filePath("lamp.json"), R"({"word":"lamp","meanings":[]})", t.addSecs(60));
        QVERIFY(QFile::link(outside.filePath("lamp.json"), dir + "/lamp.json"));
    } else if (content == "<pipe>") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir + "/lamp.json").constData(), 0600), 0);
    } else {
        writeFile(dir + "/lamp.json", content, t.addSecs(60));
    }
    rig.server.route("/api/v2/entries/en/lamp",
                     LoopbackHttpServer::Reply::json(DictionaryServiceRig::freeDictionaryReply("lamp")));
    rig.start();
    QCOMPARE(rig.service().recentLookups(), QStringList{"torch"});

    const Decoded<DictionaryResult> outcome = rig.lookup("lamp");
    QVERIFY2(outcome.ok(), qPrintable(failureText(outcome)));
    QCOMPARE(outcome.value().meanings.front().definitions.front().definition, QStringLiteral("from the service"));
    QCOMPARE(rig.server.requestCount(), 1);
    rig.service().waitForPendingCacheWork();

    QFile replaced(dir + "/lamp.json");
    QVERIFY(!QFileInfo(replaced.fileName()).isSymLink());
    QVERIFY(replaced.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    QCOMPARE(DictionaryResult::fromJson(replaced.readAll()).value().word, QStringLiteral("lamp"));
    QFile other(dir + "/torch.json");
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), torch);
    QCOMPARE(modified(other.fileName()).toUTC(), t);

    // The next start answers both from their files.
    rig.start();
    QVERIFY(rig.lookup("lamp").ok());
    QVERIFY(rig.lookup("torch", false).ok());
    QCOMPARE(rig.server.requestCount(), 1);
    QCOMPARE(rig.service().recentLookups(), (QStringList{"lamp", "torch"}));
}

// Memory holds only the most recently used results; any other cached word
// answers from its file without asking a source, and a file damaged since is
// a miss like any other.
void TestDictionaryCache::wordsPastTheMemoryAnswerFromTheirFiles()
{
    DictionaryServiceRig rig;
    QStringList words;
    for (int i = 0; i < DictionaryService::maxResultsInMemory + 20; ++i) {
        words.append(QStringLiteral("word%1").arg(i));
    }
    rig.addSystemEntries(words);
    rig.start();
    for (const QString& w : words) {
        QVERIFY(rig.lookup(w, false).ok());
    }
    rig.service().waitForPendingCacheWork();
    QCOMPARE(rig.cacheFiles().size(), words.size());

    const qsizetype asked = rig.system->termsAsked().size();
    const Decoded<DictionaryResult> first = rig.lookup(words.first(), false);
    QVERIFY(first.ok());
    QCOMPARE(first.value().word, words.first());
    QCOMPARE(rig.system->termsAsked().size(), asked);

    writeFile(rig.cacheDir() + "/" + words.at(1) + ".json", "{", QDateTime::currentDateTimeUtc());
    QVERIFY(rig.lookup(words.at(1), false).ok());
    QVERIFY(rig.system->termsAsked().size() > asked);
    rig.service().waitForPendingCacheWork();
    QFile rewritten(rig.cacheDir() + "/" + words.at(1) + ".json");
    QVERIFY(rewritten.open(QIODevice::ReadOnly));
    QVERIFY(DictionaryResult::fromJson(rewritten.readAll()).ok());
}

namespace {
// The definition the rig's system dictionary gives a term.
QString definitionOf(const Decoded<DictionaryResult>& outcome)
{
    if (!outcome.ok() || outcome.value().meanings.empty() ||
        outcome.value().meanings[0].definitions.empty()) {
        return QString();
    }
    return outcome.value().meanings[0].definitions[0].definition;
}
} // namespace

void TestDictionaryCache::wordsThatShareAFileAnswerOnlyTheirOwn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("answers");
    QTest::newRow("plus signs, then stars") << "c++" << "c**" << false;
    QTest::newRow("stars, then plus signs") << "c**" << "c++" << false;
    QTest::newRow("hyphen, then the name it maps to") << "e-mail" << "e_mail" << false;
    QTest::newRow("the name, then a hyphen") << "e_mail" << "e-mail" << false;
    QTest::newRow("same word") << "c++" << "c++" << true;
    QTest::newRow("letter case aside") << "C++" << "c++" << true;
}

// Words whose keys share a cache file: each is answered with its own result,
// whichever was stored first, and the file names the key it was stored under.
void TestDictionaryCache::wordsThatShareAFileAnswerOnlyTheirOwn()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, answers);
    QCOMPARE(DictionaryCacheFiles::fileName(stored), DictionaryCacheFiles::fileName(asked));
    const QString path = DictionaryCacheFiles::fileName(stored);
    DictionaryServiceRig rig;
    rig.addSystemEntries({stored.toLower(), asked.toLower()});
    rig.start();
    const Decoded<DictionaryResult> first = rig.lookup(stored, false);
    QVERIFY(definitionOf(first).contains(stored.toLower()));
    QFile file(rig.cacheDir() + '/' + path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes, DictionaryCacheFiles::fileContent(stored.toLower(), first.value()));
    QVERIFY2(bytes.startsWith("{\"key\":" + JsonWriter::quoted(stored.toLower()) + ",\"word\":"),
             bytes.constData());
    QVERIFY(DictionaryResult::fromJson(bytes).ok());

    // A restart leaves only the file to answer from.
    for (const QString& word : {asked, stored}) {
        rig.start();
        const qsizetype termsAsked = rig.system->termsAsked().size();
        const Decoded<DictionaryResult> outcome = rig.lookup(word, false);
        QVERIFY2(definitionOf(outcome).contains(word.toLower()), qPrintable(definitionOf(outcome)));
        QCOMPARE(rig.system->termsAsked().size() > termsAsked, !answers);
    }
}

void TestDictionaryCache::olderFileAnswersOnlyTheWordItsNameKeepsWhole_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("answers");
    QTest::newRow("plain word") << "lamp" << true;
    QTest::newRow("letter case aside") << "Lamp" << true;
    QTest::newRow("digits and underscore") << "e_mail2" << true;
    QTest::newRow("plus signs made _") << "c++" << false;
    QTest::newRow("hyphen made _") << "e-mail" << false;
    QTest::newRow("accented letter escaped") << "naïve" << false;
    QTest::newRow("over-long word digested") << QString(300, QLatin1Char('a')) << false;
}

// A file written before files named their key may be any key's that shares its
// name; only the key the name keeps whole is sure to be its own.
void TestDictionaryCache::olderFileAnswersOnlyTheWordItsNameKeepsWhole()
{
    QFETCH(QString, asked);
    QFETCH(bool, answers);
    DictionaryServiceRig rig;
    rig.addSystemEntries({asked.toLower()});
    DictionaryResult older;
    older.word = asked;
    older.meanings = {Meaning{"noun", {Definition{"from an older file", {}, {}, {}}}, {}, {}}};
    writeFile(rig.cacheDir() + '/' + DictionaryCacheFiles::fileName(asked), older.toJson(),
              QDateTime::currentDateTimeUtc());
    rig.start();
    const Decoded<DictionaryResult> outcome = rig.lookup(asked, false);
    QCOMPARE(definitionOf(outcome) == "from an older file", answers);
}

void TestDictionaryCache::writesAndTouchesNeverFollowLinks()
{
    DictionaryServiceRig rig;
    rig.start();
    for (const char* word : {"lamp", "torch", "candle"}) {
        rig.server.route(QByteArray("/api/v2/entries/en/") + word,
                         LoopbackHttpServer::Reply::json(DictionaryServiceRig::freeDictionaryReply(word)));
    }
    const QString dir = rig.cacheDir();
    QTemporaryDir outside;
    const QDateTime old = QDateTime(QDate(2020, 5, 1), QTime(12, 0), Qt::UTC);
    const QString target = outside.filePath("notes.txt");
    writeFile(target, "mine", old);

    // A link in place of a cache file is replaced, and what it points at kept.
    QVERIFY(QFile::link(target, dir + "/lamp.json"));
    QVERIFY(rig.lookup("lamp").ok());
    QVERIFY(!QFileInfo(dir + "/lamp.json").isSymLink());
    QVERIFY(DictionaryResult::fromJson([&] {
                QFile f(dir + "/lamp.json");
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }())
                .ok());
    // A dangling link creates nothing where it points.
    QVERIFY(QFile::link(outside.filePath("made.txt"), dir + "/torch.json"));
    QVERIFY(rig.lookup("torch", false).ok());
    QVERIFY(!QFile::exists(outside.filePath("made.txt")));
    // A recorded memory hit touches its file, never a link's target.
    QVERIFY(rig.lookup("candle").ok());
    QVERIFY(QFile::remove(dir + "/candle.json"));
    QVERIFY(QFile::link(target, dir + "/candle.json"));
    QVERIFY(rig.lookup("candle").ok());
    rig.service().waitForPendingCacheWork();

    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine"));
    QCOMPARE(modified(target).toUTC(), old);
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"notes.txt"});
}

void TestDictionaryCache::answerPastTheLimitsIsNeverCached()
{
    DictionaryServiceRig rig;
    rig.start();
    QByteArray huge = R"([{"word":"lamp","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":")";
    huge += QByteArray(512 * 1024, 'x') + R"("}]}]}])";
    rig.server.route("/api/v2/entries/en/lamp", LoopbackHttpServer::Reply::json(huge));
    for (int round = 0; round < 2; ++round) {
        const Decoded<DictionaryResult> outcome = rig.lookup("lamp");
        QVERIFY(!outcome.ok());
        rig.service().waitForPendingCacheWork();
        QCOMPARE(rig.cacheFiles(), QStringList());
    }
    // Each lookup asked again: the answer was in no cache either time.
    int asked = 0;
    for (const auto& request : rig.server.requests()) {
        asked += request.path() == "/api/v2/entries/en/lamp";
    }
    QCOMPARE(asked, 2);
}

void TestDictionaryCache::localDictionary_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word");     // looked up
    QTest::addColumn<QString>("expected"); // definition answered, empty: not answered locally

    QTest::newRow("three phrases") << "three-phrases.json" << "Loaded 3 local dictionary entries" << "New York"
                                   << "the largest city in New York State";
    QTest::newRow("later entry wins") << "same-word-twice.json" << "Loaded 2 local dictionary entries" << "run"
                                      << "a score in baseball";
    QTest::newRow("one bad element fails the file")
        << "missing-definition.json" << "Error loading local dictionary: " << "ice cream" << "";
    QTest::newRow("missing file") << "no-such-file.json"
                                  << "Info: dictionary.json not found in bundle, using API only" << "ice cream"
                                  << "";
}

void TestDictionaryCache::localDictionary()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(QString, word);
    QFETCH(QString, expected);

    DictionaryServiceRig rig;
    rig.setLocalDictionaryPath(TestEnvironment::dataDir() + "/dictionary/" + file);
    rig.server.route("/api/v2/entries/en/*", LoopbackHttpServer::Reply::json("{}", 404));
    LogCapture log;
    rig.start();
    const QStringList lines = log.lines();
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(line); }),
             qPrintable(lines.join('\n')));
    if (line.startsWith("Error")) {
        QVERIFY(log.linesStartingWith("Error loading local dictionary: ").first().endsWith(". Will use API only."));
    }
    const Decoded<DictionaryResult> outcome = rig.lookup(word);
    if (expected.isEmpty()) {
        QVERIFY(rig.server.requestCount() > 0);
        return;
    }
    QVERIFY2(outcome.ok(), qPrintable(failureText(outcome)));
    QCOMPARE(outcome.value().meanings.front().definitions.front().definition, expected);
    QCOMPARE(rig.server.requestCount(), 0);
}

void TestDictionaryCache::shippedListFollowsTheResourceSetting()
{
    QTemporaryDir resources;
    Settings::shared().setValue(SettingsKeys::resourceDir, resources.path());
    const DictionaryService::Dependencies d = PlatformServices::dictionaryDependencies();
    Settings::shared().remove(SettingsKeys::resourceDir);
    QCOMPARE(d.localDictionaryPath, resources.path() + "/dictionary.json");
    QVERIFY(d.cacheDir.endsWith("/Quillomarch/dictionary"));
    QVERIFY(d.cacheDir.startsWith(TestEnvironment::home()));

    // Without the setting, the build tree's generated list (with its licence notice).
    const QString shipped = PlatformServices::dictionaryDependencies().localDictionaryPath;
    QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
    QVERIFY(QFile::exists(QFileInfo(shipped).dir().filePath("WordNet-LICENSE.txt")));
}

QUILLOMARCH_TEST_MAIN(TestDictionaryCache)
#include "TestDictionaryCache.moc"
