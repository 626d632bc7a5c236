/*
 * Drives DictionaryService end to end through DictionaryServiceRig, which fakes the lemmatizer and
 * the system dictionary and answers both online services from a loopback HTTP server. Each test
 * fills the rig, sets routes, then calls start() before any lookup. The scenarios table checks the
 * order of system-dictionary queries, the HTTP request targets, the cache files left, the recent
 * lookups and the service's own fallback log lines. Other slots cover memory hits and file
 * touching, completion timing and thread, recording switched off, a run on the real platform
 * layers with both services unreachable, and which error reaches the caller when the primary
 * service fails.
 */
#include "TestHttp.h"
#include "DictionaryServiceRig.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "app/PlatformServices.h"
#include "services/network/NetworkMonitor.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/dictionary/OnlineDictionarySources.h"
#include "utilities/Settings.h"

#include <QFileInfo>
#include <QtTest>

using Reply = LoopbackHttpServer::Reply;

// The lookup chain end to end: which sources are asked in which order, under
// which key, what is stored and logged, and when the completion runs.
class TestLookupChain : public QObject
{
    Q_OBJECT

private slots:
    void scenarios_data();
    void scenarios();
    void memoryHits_data();
    void memoryHits();
    void completionIsAlwaysLater();
    void recordingOffLeavesRecentsAlone();
    void offlineRunThroughWordNet();
    void mainSourceFailureIsNamed_data();
    void mainSourceFailureIsNamed();
};

void TestLookupChain::scenarios_data()
{
    QTest::addColumn<QString>("input");
    // Each item is split at '=' in scenarios(), e.g. "ran=run" makes the fake lemmatizer map "ran"
    // to "run".
    QTest::addColumn<QStringList>("lemmas");        // "word=lemma"
    QTest::addColumn<QStringList>("systemTerms");   // terms the system dictionary knows
    QTest::addColumn<QString>("freeDictionary");    // "ok", "404"
    QTest::addColumn<QString>("wiktionary");        // "ok", "french"
    QTest::addColumn<QStringList>("asked");         // system dictionary, in order
    QTest::addColumn<QStringList>("requests");      // request targets, in order
    QTest::addColumn<QStringList>("files");         // cache files afterwards
    QTest::addColumn<QString>("result");            // the result's word, or "error: <text>"
    QTest::addColumn<QStringList>("logs");          // chain lines, in order

    // Route prefixes for the free dictionary and Wiktionary; request targets in the table are
    // these prefixes plus the percent-encoded word.
    const QString api = "/api/v2/entries/en/";
    const QString wiki = "/api/rest_v1/page/definition/";

    // The input is trimmed and lower-cased before any source is asked. Because the system
    // dictionary knows the word, no HTTP request is made even though the free dictionary would
    // answer 404.
    QTest::newRow("trimmed and lower-cased") << "  Serendipity\n" << QStringList{} << QStringList{"serendipity"}
                                             << "404" << "french" << QStringList{"serendipity"} << QStringList{}
                                             << QStringList{"serendipity.json"} << "serendipity" << QStringList{};
    // "ice cream" is in three-phrases.json, so the local list answers. The system dictionary is
    // never asked, nothing goes online, and no cache file is written, even though the system
    // dictionary also knows the phrase.
    QTest::newRow("phrase from the local list")
        << "Ice Cream" << QStringList{} << QStringList{"ice cream"} << "404" << "french" << QStringList{}
        << QStringList{} << QStringList{} << "ice cream" << QStringList{};
    // A phrase missing from the local list skips the system dictionary even though it knows "big
    // apple". The request encodes the space as %20, and the cache file name uses an underscore.
    QTest::newRow("phrase to the online services")
        << "big apple" << QStringList{} << QStringList{"big apple"} << "ok" << "french" << QStringList{}
        << QStringList{api + "big%20apple"} << QStringList{"big_apple.json"} << "big apple" << QStringList{};
    // The typed form is asked first; once it is found, the lemma "run" is never asked, and the log
    // says it was skipped.
    QTest::newRow("form found before its lemma")
        << "running" << QStringList{"running=run"} << QStringList{"running", "run"} << "404" << "french"
        << QStringList{"running"} << QStringList{} << QStringList{"running.json"} << "running"
        << QStringList{"DictionaryService: Lemmatized 'running' → 'run'",
                       "DictionaryService: Found 'running' in system dictionary (lemma 'run' skipped)"};
    // The form misses, so the lemma is asked next; the result, the cache file and the recent entry
    // all use the lemma.
    QTest::newRow("found under the lemma")
        << "ran" << QStringList{"ran=run"} << QStringList{"run"} << "404" << "french" << QStringList{"ran", "run"}
        << QStringList{} << QStringList{"run.json"} << "run"
        << QStringList{"DictionaryService: Lemmatized 'ran' → 'run'"};
    // When the lemma also misses, the lemma goes online directly; no suffix-stripped candidates
    // such as "gees" are tried.
    QTest::newRow("lemma never gets suffix candidates")
        << "geese" << QStringList{"geese=goose"} << QStringList{} << "ok" << "french"
        << QStringList{"geese", "goose"} << QStringList{api + "goose"} << QStringList{"goose.json"} << "goose"
        << QStringList{"DictionaryService: Lemmatized 'geese' → 'goose'"};
    // With no lemma, stripped candidates are asked in order, "boxe" before "box", and the chain
    // stops at the first one the system dictionary knows.
    QTest::newRow("suffix candidate found")
        << "boxes" << QStringList{} << QStringList{"box"} << "404" << "french" << QStringList{"boxes", "boxe", "box"}
        << QStringList{} << QStringList{"box.json"} << "box"
        << QStringList{"DictionaryService: Suffix-stripped 'boxes' → 'box' (found in system dictionary)"};
    // No candidate is known locally, so the first stripped candidate, not the typed word, is what
    // goes to the free dictionary.
    QTest::newRow("first candidate goes online")
        << "glorps" << QStringList{} << QStringList{} << "ok" << "french" << QStringList{"glorps", "glorp"}
        << QStringList{api + "glorp"} << QStringList{"glorp.json"} << "glorp"
        << QStringList{"DictionaryService: Suffix-stripped 'glorps' → 'glorp' (for API lookup)"};
    // The free dictionary answers 404, so the same word is then requested from Wiktionary; that
    // answer is cached under the typed word.
    QTest::newRow("Wiktionary after the free dictionary")
        << "zyx" << QStringList{} << QStringList{} << "404" << "ok" << QStringList{"zyx"}
        << QStringList{api + "zyx", wiki + "zyx"} << QStringList{"zyx.json"} << "zyx"
        << QStringList{"DictionaryService: Primary API failed for 'zyx', trying Wiktionary..."};
    // Both services fail: the error text is Wiktionary's, the code is 404, and nothing is cached
    // or recorded.
    QTest::newRow("both online services fail")
        << "zyx" << QStringList{} << QStringList{} << "404" << "french" << QStringList{"zyx"}
        << QStringList{api + "zyx", wiki + "zyx"} << QStringList{}
        << "error: No English definition found on Wiktionary"
        << QStringList{"DictionaryService: Primary API failed for 'zyx', trying Wiktionary...",
                       "DictionaryService: Wiktionary also failed for 'zyx'"};
}

void TestLookupChain::scenarios()
{
    QFETCH(QString, input);
    QFETCH(QStringList, lemmas);
    QFETCH(QStringList, systemTerms);
    QFETCH(QString, freeDictionary);
    QFETCH(QString, wiktionary);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, files);
    QFETCH(QString, result);
    QFETCH(QStringList, logs);

    DictionaryServiceRig rig;
    rig.setLocalDictionaryPath(TestEnvironment::dataDir() + "/dictionary/three-phrases.json");
    for (const QString& pair : lemmas) {
        rig.lemmatizer->setLemma(pair.section('=', 0, 0), pair.section('=', 1));
    }
    rig.addSystemEntries(systemTerms);
    // The handler decodes the word after the prefix so the canned reply names it, e.g.
    // "big%20apple" becomes "big apple".
    rig.server.route("/api/v2/entries/en/*", [freeDictionary](const LoopbackHttpServer::Request& r) {
        const QString word = QUrl::fromPercentEncoding(r.path().mid(QByteArray("/api/v2/entries/en/").size()));
        return freeDictionary == "ok" ? Reply::json(DictionaryServiceRig::freeDictionaryReply(word))
                                      : Reply::json("{}", 404);
    });
    // The "french" body holds only a "fr" section, which must yield the "No English definition
    // found on Wiktionary" error expected in the last row.
    rig.server.route("/api/rest_v1/page/definition/*",
                     wiktionary == "ok" ? Reply::json(DictionaryServiceRig::wiktionaryReply("a <b>thing</b>"))
                                        : Reply::json(R"({"fr":[]})"));
    // Routes, lemmas and system entries are all in place before start(), so the first lookup
    // already sees them.
    rig.start();
    LogCapture log;

    const Decoded<DictionaryResult> outcome = rig.lookup(input);
    if (result.startsWith("error: ")) {
        QVERIFY(!outcome.ok());
        // mid(7) drops the 7-character "error: " prefix from the expected text.
        QCOMPARE(outcome.error().message, result.mid(7));
        QCOMPARE(outcome.error().code, 404);
        QVERIFY(rig.service().recentLookups().isEmpty());
    } else {
        QVERIFY2(outcome.ok(), qPrintable(failureText(outcome)));
        QCOMPARE(outcome.value().word, result);
        // value(0) is the newest recent lookup, and it must be the result's word, e.g. "run" for
        // input "ran".
        QCOMPARE(rig.service().recentLookups().value(0), result);
    }
    QCOMPARE(rig.system->termsAsked(), asked);
    QStringList targets;
    for (const auto& r : rig.server.requests()) {
        targets.append(QString::fromUtf8(r.target));
    }
    QCOMPARE(targets, requests);
    QCOMPARE(rig.cacheFiles(), files);
    // The chain's own lines; the sources print theirs too.
    QStringList chainLines = log.linesStartingWith("DictionaryService: ");
    // Success markers, system-dictionary status lines and "Using dictionary" lines are dropped,
    // leaving only the chain's fallback decisions to compare in order.
    chainLines.removeIf([](const QString& l) {
        return l.contains("✅") || l.contains("System dictionary —") || l.contains("Using dictionary");
    });
    QCOMPARE(chainLines, logs);
    QVERIFY(!rig.offlineBanner.isShowing()); // HTTP errors never raise it
}

void TestLookupChain::memoryHits_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QStringList>("touched");

    QTest::newRow("same word, recorded") << "lamp" << "lamp" << true << QStringList{"lamp.json"};
    // Both "lamps" and "lamped" have the lemma "lamp", so the second lookup hits the memory entry
    // from the first. It touches the key's file lamp.json and also lamped.json, the typed word's
    // file copied in memoryHits().
    QTest::newRow("through the lemma, recorded: key and word")
        << "lamps" << "lamped" << true << QStringList{"lamp.json", "lamped.json"};
    QTest::newRow("not recorded touches nothing") << "lamp" << "lamp" << false << QStringList{};
    // The hit comes from the typed word's own memory entry, whose key names no file.
    QTest::newRow("suffix result, hit under the typed word") << "glasses" << "glasses" << true << QStringList{};
}

// The second lookup asks no source; with recording, it dates the key's file
// (and the typed word's, when that differs) now.
void TestLookupChain::memoryHits()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, record);
    QFETCH(QStringList, touched);

    DictionaryServiceRig rig;
    rig.lemmatizer->setLemma("lamps", "lamp");
    rig.lemmatizer->setLemma("lamped", "lamp");
    rig.addSystemEntries({"lamp", "glass"});
    rig.start();
    // The first lookup runs without recording, so only the second lookup's effect on file times is
    // measured.
    QVERIFY(rig.lookup(first, false).ok());
    // Every file starts old, and a file for the typed word exists to be touched.
    const QDateTime old = QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    // Where lamp.json does not exist (the "glasses" row), QFile::copy fails and adds no file,
    // which is harmless.
    QFile(rig.cacheDir() + "/lamp.json").copy(rig.cacheDir() + "/lamped.json");
    for (const QString& name : rig.cacheFiles()) {
        QFile f(rig.cacheDir() + "/" + name);
        // setFileTime needs an open file; Append opens it without truncating the cached JSON.
        QVERIFY(f.open(QIODevice::Append));
        QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // The count is taken before the second lookup; an unchanged count below proves the system
    // dictionary was not asked again.
    const int asked = rig.system->termsAsked().size();

    QVERIFY(rig.lookup(second, record).ok());
    QCOMPARE(rig.system->termsAsked().size(), asked);
    // No HTTP request either: the second answer comes from memory alone.
    QCOMPARE(rig.server.requestCount(), 0);
    QStringList got;
    for (const QString& name : rig.cacheFiles()) {
        // A file counts as touched only if its modification time has moved past the old date set
        // above.
        if (QFileInfo(rig.cacheDir() + "/" + name).lastModified() > old) {
            got.append(name);
        }
    }
    QCOMPARE(got, touched);
}

void TestLookupChain::completionIsAlwaysLater()
{
    DictionaryServiceRig rig;
    rig.addSystemEntries({"lamp"});
    rig.setLocalDictionaryPath(TestEnvironment::dataDir() + "/dictionary/three-phrases.json");
    DictionaryService& service = rig.start();
    QVERIFY(rig.lookup("lamp").ok());

    // "lamp" is already in memory from the lookup above, so all three answers can be ready at
    // once. Even so, the completion must not run inside lookup().
    for (const char* word : {"lamp", "ice cream", "torch"}) { // memory, local list, system dictionary miss
        bool returned = false;
        bool calledLate = false;
        int calls = 0;
        bool onMain = false;
        service.lookup(word, true, [&](Decoded<DictionaryResult>) {
            ++calls;
            // calledLate copies returned, which becomes true only after lookup() has returned, so
            // a synchronous completion leaves it false.
            calledLate = returned;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        returned = true;
        QTRY_COMPARE(calls, 1);
        QVERIFY(calledLate);
        QVERIFY(onMain);
        // The 50 ms pause lets any stray second completion arrive before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(calls, 1);
    }
}

void TestLookupChain::recordingOffLeavesRecentsAlone()
{
    DictionaryServiceRig rig;
    rig.addSystemEntries({"lamp", "torch"});
    rig.setLocalDictionaryPath(TestEnvironment::dataDir() + "/dictionary/three-phrases.json");
    DictionaryService& service = rig.start();
    QVERIFY(rig.lookup("lamp").ok());
    QVERIFY(rig.lookup("torch", false).ok());
    QVERIFY(rig.lookup("hot dog", false).ok());
    // Only the recorded "lamp" appears; the unrecorded system hit and the unrecorded local-list
    // hit leave the list unchanged.
    QCOMPARE(service.recentLookups(), QStringList{"lamp"});
    // A local-list hit writes no file but still counts as a recent lookup of this run.
    QVERIFY(rig.lookup("hot dog", true).ok());
    // Recent lookups are newest first.
    QCOMPARE(service.recentLookups(), (QStringList{"hot dog", "lamp"}));
    QVERIFY(!rig.cacheFiles().contains("hot_dog.json"));
}

// The whole road on the real WordNet layers, with both online services
// pointed at a closed port.
void TestLookupChain::offlineRunThroughWordNet()
{
    QTemporaryDir cache;
    // Real platform dependencies are used, with only the cache directory and the local phrase file
    // redirected to test paths.
    DictionaryService::Dependencies d = PlatformServices::dictionaryDependencies();
    d.cacheDir = cache.path();
    d.localDictionaryPath = TestEnvironment::dataDir() + "/dictionary/three-phrases.json";
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    // Both base URLs point at a port nothing listens on, so any online request fails at once;
    // every success below must come from local layers.
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, closed);
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, closed);
    DictionaryService service(d, testHttp());
    // The startup load is awaited first so that lookups do not race the loading of the local
    // sources.
    service.waitForStartupLoad();
    LogCapture log;

    std::optional<Decoded<DictionaryResult>> ran;
    service.lookup("ran", true, [&](Decoded<DictionaryResult> r) { ran = r; });
    QTRY_VERIFY(ran.has_value());
    QVERIFY(ran->ok());
    QCOMPARE(ran->value().word, QStringLiteral("run"));
    // The sourceUrls label marks a system-dictionary answer; local-list answers carry none, as
    // checked below.
    QCOMPARE(ran->value().sourceUrls.value_or(QStringList()), QStringList{"macOS Dictionary"});
    QVERIFY(log.contains("DictionaryService: Lemmatized 'ran' → 'run'"));
    // The cache write finishes after the completion, so the test waits for it before checking that
    // run.json exists.
    service.waitForPendingCacheWork();
    QVERIFY(QFile::exists(cache.path() + "/run.json"));

    std::optional<Decoded<DictionaryResult>> iceCream;
    service.lookup("ice cream", true, [&](Decoded<DictionaryResult> r) { iceCream = r; });
    QTRY_VERIFY(iceCream.has_value());
    QVERIFY(iceCream->ok());
    QVERIFY(!iceCream->value().sourceUrls);
    // QTRY is used because the recent list may settle after the completion; "ice cream" is newest.
    QTRY_COMPARE(service.recentLookups(), (QStringList{"ice cream", "run"}));

    // A possessive resolves to its word; nothing goes to the online services.
    for (const QString& possessive : {QStringLiteral("company's"), QStringLiteral("NASA’s")}) {
        std::optional<Decoded<DictionaryResult>> found;
        service.lookup(possessive, true, [&](Decoded<DictionaryResult> r) { found = r; });
        QTRY_VERIFY(found.has_value());
        QVERIFY2(found->ok(), qPrintable(possessive));
        // Two characters are dropped, covering both the ASCII and the typographic apostrophe, and
        // the comparison ignores case, e.g. "NASA’s" must give "nasa".
        QCOMPARE(found->value().word.toLower(), possessive.left(possessive.size() - 2).toLower());
        QCOMPARE(found->value().sourceUrls.value_or(QStringList()), QStringList{"macOS Dictionary"});
    }
    // Possessives must resolve without the suffix-stripping path, which would log this prefix.
    QVERIFY(log.linesStartingWith("DictionaryService: Suffix-stripped").isEmpty());
}

void TestLookupChain::mainSourceFailureIsNamed_data()
{
    QTest::addColumn<QString>("freeDictionary"); // how it fails
    QTest::addColumn<int>("wiktionaryStatus");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // empty: Qt's own words

    // Transport failures use the network monitor's domain with the QNetworkReply error code. HTTP
    // status failures use the service's own domain with the status as the code.
    const QString transport = NetworkMonitor::transportErrorDomain();
    const QString service = DictionaryService::errorDomain();
    QTest::newRow("time-out") << "slow" << 404 << transport << int(QNetworkReply::TimeoutError)
                              << "The request timed out.";
    // A truncated JSON body maps to the decoding domain with code 0 and the sources' fixed
    // unreadable-answer text.
    QTest::newRow("malformed JSON") << "malformed" << 404 << DictionaryService::decodingErrorDomain() << 0
                                    << OnlineDictionarySources::unreadableAnswerText();
    // An empty expected message accepts Qt's wording, checked only to be non-empty and free of
    // "Wiktionary".
    QTest::newRow("redirect loop") << "loop" << 404 << transport << int(QNetworkReply::TooManyRedirectsError)
                                   << QString();
    // A redirect to another scheme is not followed: the redirect is the answer.
    QTest::newRow("refused scheme") << "file" << 404 << service << 302 << "API error: 302";
    QTest::newRow("server error") << "500" << 404 << service << 500 << "API error: 500";
    // A Wiktionary 500 does not replace the primary failure; the time-out is still what the caller
    // sees.
    QTest::newRow("Wiktionary's server error too") << "slow" << 500 << transport
                                                   << int(QNetworkReply::TimeoutError) << "The request timed out.";
    // Both sources truly found nothing: the texts stay Wiktionary's.
    QTest::newRow("not found by either") << "404" << 404 << service << 404 << "Wiktionary: word/phrase not found";
    QTest::newRow("no results, not found") << "empty" << 404 << service << 404
                                           << "Wiktionary: word/phrase not found";
}

// When the free dictionary service cannot be asked or read and Wiktionary
// has no entry, the user learns why the first failed, not that the word is
// missing; the log still tells both steps.
void TestLookupChain::mainSourceFailureIsNamed()
{
    QFETCH(QString, freeDictionary);
    QFETCH(int, wiktionaryStatus);
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, message);

    DictionaryServiceRig rig;
    // The slow answer comes long after the short limit, however busy the machine.
    rig.setRequestTimeoutMs(freeDictionary == "slow" ? 300 : 30000);
    const QByteArray path = "/api/v2/entries/en/zyx";
    // The default reply is a plain 404, used by the "404" row.
    Reply reply = Reply::json("{}", 404);
    if (freeDictionary == "slow") {
        reply = Reply::json("[]");
        // A 60000 ms delay against the 300 ms request limit makes the time-out certain.
        reply.delayMs = 60000;
    } else if (freeDictionary == "malformed") {
        reply = Reply::json(R"([{"word":"zyx","meanings":)");
    } else if (freeDictionary == "loop" || freeDictionary == "file") {
        reply = Reply::text("", 302);
        // The loop redirects to the very same path on the loopback server, so every follow gets
        // the same 302 until Qt gives up.
        const QByteArray target = freeDictionary == "loop" ? rig.server.baseUrl().toEncoded() + path
                                                           : QByteArray("file:///etc/passwd");
        reply.headers.append({QByteArray("Location"), target});
    } else if (freeDictionary == "500") {
        reply = Reply::json("{}", 500);
    } else if (freeDictionary == "empty") {
        // An empty JSON array is a successful reply with no entries, and must be reported as not
        // found.
        reply = Reply::json("[]");
    }
    rig.server.route(path, reply);
    // Wiktionary's status is set per row, so its failure can be 404 or 500.
    rig.server.route("/api/rest_v1/page/definition/zyx", Reply::json("{}", wiktionaryStatus));
    rig.start();
    LogCapture log;

    const Decoded<DictionaryResult> outcome = rig.lookup("zyx");
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.error().domain, domain);
    QCOMPARE(outcome.error().code, code);
    if (!message.isEmpty()) {
        QCOMPARE(outcome.error().message, message);
    } else {
        QVERIFY(!outcome.error().message.isEmpty());
        QVERIFY2(!outcome.error().message.contains("Wiktionary"), qPrintable(outcome.error().message));
    }
    QVERIFY(log.contains("DictionaryService: Primary API failed for 'zyx', trying Wiktionary..."));
    QVERIFY(log.contains("DictionaryService: Wiktionary also failed for 'zyx'"));
    // A failed lookup leaves no cache file and no recent entry, whichever source failed first.
    QVERIFY(rig.cacheFiles().isEmpty());
    QVERIFY(rig.service().recentLookups().isEmpty());
}

QUILLOMARCH_TEST_MAIN(TestLookupChain)
#include "TestLookupChain.moc"
