/*
 * Runs DictionaryService's free dictionary and Wiktionary fetches through a DictionaryServiceRig.
 * The rig's loopback server plays each API, and its offline banner coordinator shows whether a
 * failure was blamed on the network. Each test routes one reply and fetches through a helper that
 * waits for an asynchronous completion. It then compares the Decoded result's domain, code and
 * message, and also the log and the banner. The rows cover how the word is encoded in the request
 * path, empty and malformed bodies, status codes, dropped and refused connections, timeouts, and
 * replies that are too large. A last test times raw HttpGet requests against the default limit.
 */
#include "TestHttp.h"
#include "DictionaryServiceRig.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "services/network/HttpGet.h"
#include "services/network/NetworkMonitor.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "services/dictionary/OnlineDictionarySources.h"
#include "utilities/Settings.h"

#include <QtTest>

using Reply = LoopbackHttpServer::Reply;

// The free dictionary service and Wiktionary against a real HTTP server on
// 127.0.0.1: request paths, the error each reply maps to, and the offline
// banner for connectivity failures only.
class TestOnlineDictionarySources : public QObject
{
    Q_OBJECT

private slots:
    void requestPaths_data();
    void requestPaths();
    void freeDictionaryReplies_data();
    void freeDictionaryReplies();
    void wiktionaryReplies_data();
    void wiktionaryReplies();
    void wiktionaryResult();
    void addressFailureCompletesAtOnce();
    void answersJustInsideTheLimitCount();

private:
    Decoded<DictionaryResult> fetch(DictionaryServiceRig& rig, bool wiktionary, const QString& word);
};

// Fetches one word and waits up to 10 s for it. Besides the outcome, it turns two cases into
// failures: no completion at all, and a completion that ran before the fetch call returned, since
// returned is set only after the call. Every caller therefore requires the service to complete
// later, from the event loop, even when the fetch fails.
Decoded<DictionaryResult> TestOnlineDictionarySources::fetch(DictionaryServiceRig& rig, bool wiktionary,
                                                             const QString& word)
{
    std::optional<Decoded<DictionaryResult>> outcome;
    bool returned = false;
    bool completedInsideCall = false;
    auto completion = [&](Decoded<DictionaryResult> r) {
        completedInsideCall = !returned;
        outcome = std::move(r);
    };
    if (wiktionary) {
        rig.service().fetchWiktionary(word, completion);
    } else {
        rig.service().fetchFreeDictionaryAPI(word, completion);
    }
    returned = true;
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000)) {
        return Decoded<DictionaryResult>::failure("no completion");
    }
    if (completedInsideCall) {
        return Decoded<DictionaryResult>::failure("completed inside the call");
    }
    return *outcome;
}

// The free dictionary path encodes a space as %20, while Wiktionary's path turns it into an
// underscore. Both encode slash, ?, # and %, so a word can neither split the path nor start a
// query or fragment. Both keep case and the characters ' : ( ). Non-ASCII text goes out as
// percent-encoded UTF-8; for example, ï becomes %C3%AF.
void TestOnlineDictionarySources::requestPaths_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("freeDictionaryTarget");
    QTest::addColumn<QByteArray>("wiktionaryTarget");

    QTest::newRow("phrase") << "ice cream" << QByteArray("/api/v2/entries/en/ice%20cream")
                            << QByteArray("/api/rest_v1/page/definition/ice_cream");
    QTest::newRow("case kept") << "Serendipity" << QByteArray("/api/v2/entries/en/Serendipity")
                               << QByteArray("/api/rest_v1/page/definition/Serendipity");
    QTest::newRow("slash names no other resource") << "and/or" << QByteArray("/api/v2/entries/en/and%2For")
                                                   << QByteArray("/api/rest_v1/page/definition/and%2For");
    QTest::newRow("query and fragment characters") << "what?#%" << QByteArray("/api/v2/entries/en/what%3F%23%25")
                                                   << QByteArray("/api/rest_v1/page/definition/what%3F%23%25");
    QTest::newRow("path characters stay") << "rock'n'roll:(x)" << QByteArray("/api/v2/entries/en/rock'n'roll:(x)")
                                          << QByteArray("/api/rest_v1/page/definition/rock'n'roll:(x)");
    QTest::newRow("UTF-8 bytes") << "naïve" << QByteArray("/api/v2/entries/en/na%C3%AFve")
                                 << QByteArray("/api/rest_v1/page/definition/na%C3%AFve");
}

void TestOnlineDictionarySources::requestPaths()
{
    QFETCH(QString, word);
    QFETCH(QByteArray, freeDictionaryTarget);
    QFETCH(QByteArray, wiktionaryTarget);
    DictionaryServiceRig rig;
    rig.start();
    // The outcomes are ignored; only the request lines the server saw matter, and they arrive in
    // call order because fetch waits for each one.
    fetch(rig, false, word);
    fetch(rig, true, word);
    const auto requests = rig.server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, freeDictionaryTarget);
    QCOMPARE(requests[1].target, wiktionaryTarget);
}

// The description is the word on success, a substring of the error message, or, for decoding
// failures, a substring of the logged parse error. The banner column says whether the error counts
// as a network error and so should leave the banner showing.
void TestOnlineDictionarySources::freeDictionaryReplies_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("domain"); // empty: success
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("banner");

    const QString service = "DictionaryService";
    const QString transport = NetworkMonitor::transportErrorDomain();
    const QByteArray meaning = R"({"partOfSpeech":"noun","definitions":[{"definition":"a light"}]})";
    // Only the first array element becomes the result, so the expected word is its 'Lamp'.
    QTest::newRow("first of two elements")
        << Reply::json(R"([{"word":"Lamp","meanings":[)" + meaning + R"(]},{"word":"second","meanings":[]}])")
        << false << QString() << 0 << "Lamp" << false;
    // An entry that defines nothing is no answer, as a 404 is.
    QTest::newRow("no meanings") << Reply::json(R"([{"word":"lamp","meanings":[]}])") << false << service
                                 << 404 << "Word not found" << false;
    QTest::newRow("meanings without definitions")
        << Reply::json(R"([{"word":"lamp","meanings":[{"partOfSpeech":"noun","definitions":[]}]}])") << false
        << service << 404 << "Word not found" << false;
    // An empty array and a missing body get their own codes, -3 and -2, instead of 404.
    QTest::newRow("empty array") << Reply::json("[]") << false << service << -3 << "No results found" << false;
    QTest::newRow("no body") << Reply::json("") << false << service << -2 << "No data received" << false;
    // An answer that does not read: the description is what the log says.
    const QString decoding = DictionaryService::decodingErrorDomain();
    // Each decoding row names the part of the parser's complaint that identifies it: the missing
    // meanings key, the offset of the bad JSON, or the nesting depth of 2000 opening brackets.
    QTest::newRow("not the expected JSON")
        << Reply::json(R"([{"word":"lamp"}])") << false << decoding << 0 << "meanings" << false;
    QTest::newRow("not JSON") << Reply::json("<html>") << false << decoding << 0 << "at offset" << false;
    QTest::newRow("too deeply nested")
        << Reply::json(QByteArray(2000, '[')) << false << decoding << 0 << "deeply nested" << false;
    QTest::newRow("404") << Reply::json("{}", 404) << false << service << 404 << "Word not found" << false;
    // A 500 keeps its status both as the code and in the message.
    QTest::newRow("500") << Reply::json("{}", 500) << false << service << 500 << "API error: 500" << false;
    // An empty description is contained in any message, so these rows check only the domain, the
    // code and the banner.
    QTest::newRow("connection dropped") << Reply::dropped() << false << transport
                                        << int(QNetworkReply::RemoteHostClosedError) << "" << true;
    QTest::newRow("connection refused") << Reply() << true << transport << int(QNetworkReply::ConnectionRefusedError)
                                        << "" << true;
    // The time rows meet a short limit with answers far beyond it, so that
    // only the limit ends them however slow the machine (see freeDictionaryReplies).
    Reply slow = Reply::json("[]");
    slow.delayMs = 60000;
    QTest::newRow("timed out") << slow << false << transport << int(QNetworkReply::TimeoutError)
                               << "The request timed out." << true;

    // Outside answers stay bounded: none of these is a connectivity failure.
    const int tooLarge = int(HttpResponse::tooLargeError);
    // 3 << 20 is 3,145,728 bytes. Here the length is announced, while the next row passes false to
    // send its gigabyte without one.
    QTest::newRow("3 MB announced") << Reply::streamed(R"([{"word":"lamp","meanings":[)", 3 << 20) << false
                                    << transport << tooLarge << "The reply is too large." << false;
    QTest::newRow("1 GiB streamed without a length")
        << Reply::streamed(R"([{"word":"lamp","meanings":[)", qint64(1) << 30, false) << false << transport
        << tooLarge << "The reply is too large." << false;
    QTest::newRow("1 GiB chunked") << Reply::streamedChunked(R"([{"word":"lamp","meanings":[)", qint64(1)
                                                                                                    << 30)
                                   << false << transport << tooLarge << "The reply is too large." << false;
    // A megabyte on the wire, a gigabyte once decompressed: too large at
    // once, never a timeout, and no reason to think the network is down.
    QTest::newRow("1 GiB gzip bomb") << Reply::gzipBomb(qint64(1) << 30) << false << transport << tooLarge
                                     << "The reply is too large." << false;
    // maxTextLength + 1 bytes makes one definition a byte too long. It is reported in the
    // dictionary domain with code -2, not as a transport error.
    const QByteArray longDefinition(DictionaryResult::maxTextLength + 1, 'x');
    QTest::newRow("one definition past the text limit")
        << Reply::json(R"([{"word":"lamp","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":")" +
                       longDefinition + R"("}]}]}])")
        << false << service << -2 << "The reply is too large." << false;
    // Each byte comes well within the time limit, the whole never does.
    QTest::newRow("trickles past the total time") << Reply::trickled(R"([{"word":"lamp","meanings":[]}])" +
                                                                         QByteArray(400, ' '),
                                                                     60)
                                                  << false << transport << int(QNetworkReply::TimeoutError)
                                                  << "The request timed out." << true;
}

void TestOnlineDictionarySources::freeDictionaryReplies()
{
    QFETCH(Reply, reply);
    QFETCH(bool, closedPort);
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, description);
    QFETCH(bool, banner);

    DictionaryServiceRig rig;
    // A short limit for the rows about it; the others get one no busy
    // machine reaches, so that only what they test can end them.
    rig.setRequestTimeoutMs(code == int(QNetworkReply::TimeoutError) ? 300 : 30000);
    rig.start();
    rig.server.route("/api/v2/entries/en/lamp", reply);
    if (closedPort) {
        Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL,
                                    QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()));
    }
    // Each reply ends once: Qt warns when one is given a second error.
    QTest::failOnWarning(QRegularExpression("Internal problem"));
    LogCapture log;
    const Decoded<DictionaryResult> outcome = fetch(rig, false, "lamp");
    // A flood ends as its bytes arrive: the server sends the limit and what
    // fills the socket buffers on the way, never the whole.
    QVERIFY2(rig.server.streamedBytes() <= HttpGet::defaultMaxBodyBytes + LoopbackHttpServer::inFlightBytes(),
             qPrintable(QString::number(rig.server.streamedBytes())));
    // An empty domain marks success, and then the description is the expected word.
    if (domain.isEmpty()) {
        QVERIFY2(outcome.ok(), qPrintable(failureText(outcome)));
        QCOMPARE(outcome.value().word, description);
    } else {
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.error().domain, domain);
        QCOMPARE(outcome.error().code, code);
        // A parse failure gives the caller one fixed text, while the detail goes to exactly one
        // log line under the free dictionary prefix.
        if (domain == DictionaryService::decodingErrorDomain()) {
            QCOMPARE(outcome.error().message, OnlineDictionarySources::unreadableAnswerText());
            const QStringList lines =
                log.linesStartingWith("DictionaryService: Free dictionary parse error: ");
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(description), qPrintable(lines.first()));
        } else {
            QVERIFY2(outcome.error().message.contains(description), qPrintable(outcome.error().message));
        }
        // The banner column also fixes how NetworkMonitor classifies this error.
        QCOMPARE(NetworkMonitor::isNetworkError(outcome.error()), banner);
    }
    // One turn of the event loop runs before the banner is read; only the connectivity rows should
    // leave it showing, with the dictionary text.
    QCoreApplication::processEvents();
    QCOMPARE(rig.offlineBanner.isShowing(), banner);
    if (banner) {
        QCOMPARE(rig.offlineBanner.message(),
                 QStringLiteral("No internet — dictionary lookups may not work."));
    }
}

// Only the English list counts. No English key and an empty English list give the same 404
// message, while English entries without definitions give a different one.
void TestOnlineDictionarySources::wiktionaryReplies_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("banner");

    const QString service = "DictionaryService";
    QTest::newRow("French only") << Reply::json(R"({"fr":[{"partOfSpeech":"Nom","definitions":[{"definition":"x"}]}]})")
                                 << service << 404 << "No English definition found on Wiktionary" << false;
    QTest::newRow("empty English list") << Reply::json(R"({"en":[]})") << service << 404
                                        << "No English definition found on Wiktionary" << false;
    QTest::newRow("no usable definitions")
        << Reply::json(R"({"en":[{"partOfSpeech":"Noun","definitions":[]},{"partOfSpeech":"Verb","definitions":[]}]})")
        << service << 404 << "Wiktionary returned no usable definitions" << false;
    // 404 and 500 share one message but each keeps its own status as the code.
    QTest::newRow("404") << Reply::json("{}", 404) << service << 404 << "Wiktionary: word/phrase not found" << false;
    QTest::newRow("500") << Reply::json("{}", 500) << service << 500 << "Wiktionary: word/phrase not found" << false;
    QTest::newRow("no body") << Reply::json("") << service << -2 << "Wiktionary: no data" << false;
    // An answer that does not read: the description is what the log says.
    QTest::newRow("not JSON") << Reply::text("<html>") << DictionaryService::decodingErrorDomain() << 0
                              << "at offset" << false;
    QTest::newRow("too deeply nested")
        << Reply::json(QByteArray(2000, '[')) << DictionaryService::decodingErrorDomain() << 0
        << "deeply nested" << false;
    QTest::newRow("dropped") << Reply::dropped() << NetworkMonitor::transportErrorDomain()
                             << int(QNetworkReply::RemoteHostClosedError) << "" << true;
    QTest::newRow("1 GiB streamed") << Reply::streamed(R"({"en":[)", qint64(1) << 30)
                                    << NetworkMonitor::transportErrorDomain() << int(HttpResponse::tooLargeError)
                                    << "The reply is too large." << false;
    QByteArray many = R"({"en":[{"partOfSpeech":"Noun","definitions":[)";
    // The loop runs maxDefinitions + 1 times and joins the entries with commas, so the one entry
    // carries a definition past the cap; for example, a cap of 3 would give four.
    for (int i = 0; i <= DictionaryResult::maxDefinitions; ++i) {
        many += QByteArray(i ? "," : "") + R"({"definition":"a sense"})";
    }
    many += "]}]}";
    QTest::newRow("more definitions than any entry has")
        << Reply::json(many) << service << -2 << "The reply is too large." << false;
}

// Every row here is a failure. Unlike the free dictionary check, the decoding branch requires the
// whole log to be a single line, not just one line under a prefix.
void TestOnlineDictionarySources::wiktionaryReplies()
{
    QFETCH(Reply, reply);
    QFETCH(QString, domain);
    QFETCH(int, code);
    QFETCH(QString, description);
    QFETCH(bool, banner);

    DictionaryServiceRig rig;
    rig.start();
    rig.server.route("/api/rest_v1/page/definition/lamp", reply);
    LogCapture log;
    const Decoded<DictionaryResult> outcome = fetch(rig, true, "lamp");
    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.error().domain, domain);
    QCOMPARE(outcome.error().code, code);
    if (domain == DictionaryService::decodingErrorDomain()) {
        QCOMPARE(outcome.error().message, OnlineDictionarySources::unreadableAnswerText());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith("DictionaryService: Wiktionary parse error: "),
                 qPrintable(log.lines().first()));
        QVERIFY2(log.lines().first().contains(description), qPrintable(log.lines().first()));
    } else {
        QVERIFY2(outcome.error().message.contains(description), qPrintable(outcome.error().message));
    }
    QCoreApplication::processEvents();
    QCOMPARE(rig.offlineBanner.isShowing(), banner);
}

void TestOnlineDictionarySources::wiktionaryResult()
{
    DictionaryServiceRig rig;
    rig.start();
    // The route target shows that the space became an underscore and the case was kept.
    rig.server.route("/api/rest_v1/page/definition/Ice_Cream",
                     Reply::json(R"({"de":[],"en":[
                        {"partOfSpeech":"Noun","language":"English","definitions":[
                            {"definition":"<a href=\"/wiki/cat\">cat</a> &amp; dog","examples":["<i>two</i> scoops","x"]},
                            {"definition":"<span></span>"}]},
                        {"partOfSpeech":"Verb","definitions":[]},
                        {"partOfSpeech":"Adjective","definitions":[{"definition":" cold ","examples":[]}]}]})"));
    LogCapture log;
    const Decoded<DictionaryResult> outcome = fetch(rig, true, "Ice Cream");
    QVERIFY2(outcome.ok(), qPrintable(failureText(outcome)));
    const DictionaryResult& r = outcome.value();
    QCOMPARE(r.word, QStringLiteral("Ice Cream"));
    // Wiktionary supplies no phonetics, and the source link is built from the server's base
    // address, /wiki/ and the underscored title.
    QVERIFY(!r.phonetic && !r.phonetics);
    QCOMPARE(r.sourceUrls.value_or(QStringList()),
             QStringList{rig.server.baseUrl().toString() + "/wiki/Ice_Cream"});
    // The German list is ignored and the Verb with no definitions is dropped, which leaves Noun
    // and Adjective.
    QCOMPARE(r.meanings.size(), size_t(2));
    QCOMPARE(r.meanings[0].partOfSpeech, QStringLiteral("Noun"));
    // Tags are stripped but entities are left as they came, so &amp; stays encoded; a definition
    // made only of markup becomes empty but is still kept.
    QCOMPARE(r.meanings[0].definitions[0].definition, QStringLiteral("cat &amp; dog"));
    // Only the first example is taken, with its tags stripped; 'x' is dropped.
    QCOMPARE(r.meanings[0].definitions[0].example.value_or(QString()), QStringLiteral("two scoops"));
    QCOMPARE(r.meanings[0].definitions[1].definition, QString());
    QCOMPARE(r.meanings[1].partOfSpeech, QStringLiteral("Adjective"));
    // Surrounding spaces are kept, and an empty examples array gives no example.
    QCOMPARE(r.meanings[1].definitions[0].definition, QStringLiteral(" cold "));
    QVERIFY(!r.meanings[1].definitions[0].example);
    // The count in the log is of kept meanings: 2, not the 3 English entries.
    QCOMPARE(log.lines(), QStringList{"DictionaryService: ✅ Wiktionary returned 2 meanings for 'Ice Cream'"});
}

// Here the completions run inside the fetch calls, since errors is compared right after them with
// no wait; that is the opposite of what the fetch helper demands. Code -1 marks a word that cannot
// become a request address, and no request reaches the server.
void TestOnlineDictionarySources::addressFailureCompletesAtOnce()
{
    DictionaryServiceRig rig;
    rig.start();
    QStringList errors;
    auto keep = [&errors](Decoded<DictionaryResult> r) {
        errors.append(QStringLiteral("%1 %2").arg(r.ok() ? 0 : r.error().code).arg(failureText(r)));
    };
    // A lone surrogate has no UTF-8 form. (A service address that is no web
    // address is never used: the default takes its place.)
    const QString unencodable(QChar(0xD800));
    rig.service().fetchFreeDictionaryAPI(unencodable, keep);
    rig.service().fetchWiktionary(unencodable, keep);
    // A valid start does not rescue a word that holds a character with no UTF-8 form.
    rig.service().fetchFreeDictionaryAPI("lamp " + unencodable, keep);
    QCOMPARE(errors, (QStringList{"-1 Invalid word or URL", "-1 Invalid word or URL for Wiktionary",
                                  "-1 Invalid word or URL"}));
    QCOMPARE(rig.server.requestCount(), 0);
}

// The 2.0 s limit holds to the millisecond: an answer at 1.95 s is taken,
// whenever in the second the request started. The requests start 30 ms apart,
// so between them they meet every phase a coarse timer would round its expiry
// to; three servers, as the client opens at most six connections to each.
// A busy machine may deliver an answer past the limit: such a request may
// time out, but never before the limit has passed since it was sent.
void TestOnlineDictionarySources::answersJustInsideTheLimitCount()
{
    std::array<LoopbackHttpServer, 3> servers;
    Reply late = Reply::json(DictionaryServiceRig::freeDictionaryReply(QStringLiteral("lamp")));
    // 1950 ms is 50 ms under the 2.0 s limit, so each reply is meant to arrive in time.
    late.delayMs = 1950;
    for (LoopbackHttpServer& server : servers) {
        server.route("/api/v2/entries/en/lamp", late);
    }

    constexpr int requests = 18;
    struct Answer
    {
        std::optional<HttpResponse> response;
        qint64 afterMs = 0; // since the request was sent
    };
    // Shared with the completions, which may come after a failed wait.
    auto answers = std::make_shared<QList<Answer>>(requests);
    QElapsedTimer stagger;
    stagger.start();
    for (int i = 0; i < requests; ++i) {
        // Requests go out at 0, 30, … 510 ms. While waiting, events are processed in slices of at
        // most 5 ms so that earlier requests keep moving.
        while (stagger.elapsed() < 30 * i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const QUrl url = servers[size_t(i % 3)].baseUrl().resolved(QUrl("/api/v2/entries/en/lamp"));
        // Each request gets its own timer, captured by value, so afterMs counts from this send and
        // not from the start of the stagger.
        QElapsedTimer sent;
        sent.start();
        // The request is sent straight through HttpGet with default options, so
        // HttpGet::defaultTimeoutMs is the limit under test.
        testHttp().send(url, HttpGet::Options{}, [answers, i, sent](const HttpResponse& r) {
            (*answers)[i] = {r, sent.elapsed()};
        });
    }
    // The wait for all 18 completions is bounded at 60 s.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(answers->cbegin(), answers->cend(),
                                         [](const Answer& a) { return a.response.has_value(); }),
                             60000);
    for (int i = 0; i < requests; ++i) {
        const Answer& answer = answers->at(i);
        // A request passes if it got a 200, or if it timed out no sooner than the default limit
        // after its own send.
        const bool timedOut = answer.response->transportError == QNetworkReply::TimeoutError;
        QVERIFY2(answer.response->status == 200 || (timedOut && answer.afterMs >= HttpGet::defaultTimeoutMs),
                 qPrintable(QStringLiteral("request %1 after %2 ms: %3")
                                .arg(i)
                                .arg(answer.afterMs)
                                .arg(answer.response->transportErrorText)));
    }
}

QUILLOMARCH_TEST_MAIN(TestOnlineDictionarySources)
#include "TestOnlineDictionarySources.moc"
