/*
 * Drives the AI insight and recommendation services end to end against a loopback HTTP server that
 * plays each provider. initTestCase() points the OpenAI, DeepSeek and Gemini base URLs at that
 * server. Each test then routes a reply for a path and starts a request through start() or run().
 * It checks the Outcome filled by the completion and the requests the server recorded. Both
 * services share one AIProviderClient, so a timeout changed by a test is put back in cleanup().
 * Each request is tied to m_context, which init() creates and cleanup() destroys, so a completion
 * that comes late cannot land in the next test.
 */
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "TestHttp.h"

#include "services/ai/AIInsightService.h"
#include "services/ai/AIProviderClient.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/ai/AIRecommendationService.h"
#include "utilities/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {
// The key every request uses by default; the tests check that it travels only in an authentication
// header, never in the target, the body or a log line.
const QString testKey = QStringLiteral("sk-test-1234");

// Chooses which of the two services start() drives; it is also a data column type, hence its
// Q_DECLARE_METATYPE.
enum class Service { insight, recommendations };

// Builds a chat-completions body with one choice whose message content is the given text;
// chatReply("[]") gives {"choices":[{"message":{"content":"[]","role":"assistant"}}]}.
QByteArray chatReply(const QString& content)
{
    QJsonObject message{{"role", "assistant"}, {"content", content}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}}).toJson();
}

// Builds a generateContent body: one candidate whose content holds a single text part.
QByteArray geminiReply(const QString& text)
{
    QJsonObject part{{"text", text}};
    QJsonObject content{{"parts", QJsonArray{part}}, {"role", "model"}};
    return QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{{"content", content}}}}}).toJson();
}

// The path the client posts to, before any base-URL prefix. OpenAI and DeepSeek share the chat
// path and differ only by the "/openai" or "/deepseek" prefix set in initTestCase(). Gemini's base
// is the server root, so its path has no prefix.
QByteArray providerPath(AIProvider provider)
{
    return provider == AIProvider::gemini ? "/v1beta/models/gemini-2.5-flash:generateContent"
                                          : "/v1/chat/completions";
}

// What a request completed with: the outcome as text, so tables can compare it.
struct Outcome
{
    // Set only by the completion; run() polls it, and goneContextGetsNothing checks that it stays
    // false.
    bool done = false;
    bool ok = false;
    QString text; // the explanation, the words joined by ",", or the error's message
    // Meaningful only when ok is false: it keeps this default unless a failed result overwrites
    // it.
    AIInsightError::Kind kind = AIInsightError::Kind::parseError;
    // Filled only by the recommendations completion; it stays empty for insights.
    QString cacheKey;
};
} // namespace

// Lets these enums be QTest data columns and QFETCH types.
Q_DECLARE_METATYPE(AIProvider)
Q_DECLARE_METATYPE(Service)

class TestAIRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // QtTest runs each slot once per row that its _data slot adds with newRow, and QFETCH reads
    // the current row's columns.
    void requestShape_data();
    void requestShape();
    void replyHandling_data();
    void replyHandling();
    void transportFailureKeepsItsOwnDescription_data();
    void transportFailureKeepsItsOwnDescription();
    void boundedReplies_data();
    void boundedReplies();
    void droppedConnectionIsNeverSentAgain();
    void authenticationChallengeStillShowsTheProvidersMessage();
    void emptyKeyFailsBeforeAnyRequest_data();
    void emptyKeyFailsBeforeAnyRequest();
    void geminiThroughChatCompletionsSendsNothing();
    void goneContextGetsNothing_data();
    void goneContextGetsNothing();
    void failedRecommendationIsLoggedWithoutTheKey();
    void recommendationKeyIsTheHistoryOfTheRequest();

private:
    // Starts a request whose completion fills the returned outcome; it is
    // delivered only while `context` lives (the test's own by default).
    std::shared_ptr<Outcome> start(Service service, AIProvider provider, const QString& key = testKey,
                                   QObject* context = nullptr);
    // Starts a request and waits for its outcome.
    Outcome run(Service service, AIProvider provider, const QString& key = testKey);

    // Created once in initTestCase(), so the port written into Settings holds for every test.
    std::unique_ptr<LoopbackHttpServer> m_server;
    // The services as the app makes them, one client under both.
    AIProviderClient m_client{testHttp()};
    // Both services hold the same m_client, so a call to setRequestTimeoutMs reaches both.
    AIInsightService m_insights{m_client};
    AIRecommendationService m_recommendations{m_client};
    // Every request a test starts is tied to this; it dies with the test, so
    // an answer that comes late never reaches the next one.
    std::unique_ptr<QObject> m_context;
};

// The OpenAI base has no trailing slash and the DeepSeek base has one. requestShape expects
// "/openai/v1/chat/completions" and "/deepseek/v1/chat/completions", so both forms must join to a
// single slash.
void TestAIRequests::initTestCase()
{
    m_server = std::make_unique<LoopbackHttpServer>();
    const QString base = m_server->baseUrl().toString();
    Settings::shared().setValue(SettingsKeys::openAIBaseURL, base + "/openai");
    Settings::shared().setValue(SettingsKeys::deepSeekBaseURL, base + "/deepseek/");
    Settings::shared().setValue(SettingsKeys::geminiBaseURL, base);
}

void TestAIRequests::init()
{
    // Clearing routes and recorded requests makes requestCount() count only this test's traffic.
    m_server->clearRoutes();
    m_server->clearRequests();
    m_context = std::make_unique<QObject>();
}

void TestAIRequests::cleanup()
{
    // The context goes first, so a request still in flight has nothing to deliver to before the
    // timeout changes back.
    m_context.reset();
    // boundedReplies shortens the limit; restoring it here keeps later tests at the usual limit
    // even when a check returned early.
    m_client.setRequestTimeoutMs(AIProviderClient::defaultTimeoutMs);
}

std::shared_ptr<Outcome> TestAIRequests::start(Service service, AIProvider provider, const QString& key,
                                               QObject* context)
{
    // Shared with the completion lambda, so the Outcome outlives both the call and the context;
    // goneContextGetsNothing keeps it to see that nothing was written.
    auto outcome = std::make_shared<Outcome>();
    // A null context means the per-test m_context.
    if (context == nullptr) {
        context = m_context.get();
    }
    if (service == Service::insight) {
        // An insight for "ephemeral" with one definition; the completion records the explanation,
        // or on failure the error's description and kind.
        m_insights.fetchInsight(
            "ephemeral", {"Lasting a very short time."}, provider, key,
            [outcome](AIResult<AIWordInsight> result) {
                outcome->done = true;
                outcome->ok = result.ok();
                outcome->text = result.ok() ? result.value().plainExplanation : result.error().errorDescription();
                if (!result.ok()) {
                    outcome->kind = result.error().kind();
                }
            },
            context);
    } else {
        // The part of speech and source are set here, but requestShape expects the prompt built
        // from an entry that leaves them empty. So only the word and definition are expected to
        // reach the prompt.
        WordEntry entry = WordEntry::make("serendipity", "Luck in finding things.", "noun", "", "", "NOAD");
        m_recommendations.fetchRecommendations(
            {entry}, {"nostalgia"}, {}, provider, key,
            [outcome](AIResult<QList<AIRecommendation>> result, const QString& cacheKey) {
                outcome->done = true;
                outcome->ok = result.ok();
                outcome->cacheKey = cacheKey;
                if (result.ok()) {
                    QStringList words;
                    // The words are joined with ','; a single recommendation "fleeting" gives
                    // "fleeting".
                    for (const AIRecommendation& r : result.value()) {
                        words << r.word;
                    }
                    outcome->text = words.join(',');
                } else {
                    outcome->text = result.error().errorDescription();
                    outcome->kind = result.error().kind();
                }
            },
            context);
    }
    return outcome;
}

Outcome TestAIRequests::run(Service service, AIProvider provider, const QString& key)
{
    // Runs under the per-test context only.
    const std::shared_ptr<Outcome> outcome = start(service, provider, key);
    // Past the client's own time limit, so a stalled request fails as such.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->done, AIProviderClient::defaultTimeoutMs + 15000); }();
    return *outcome;
}

// One row per service and provider. Insight rows expect 200 tokens at 0.3; recommendation rows
// expect 700 at 0.7. Gemini rows have no model, because the system text is folded into the single
// user part: the insight's system message plus "\n\n", or the recommendations' Gemini lead-in.
void TestAIRequests::requestShape_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("maxTokens");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<QString>("system"); // system message, or Gemini lead-in
    const QString s1 = AIInsightService::systemMessage();
    const QString s2 = AIRecommendationService::systemMessage();
    const QString s3 = AIRecommendationService::geminiLeadIn();
    QTest::newRow("insight, OpenAI") << Service::insight << AIProvider::openAI << QByteArray("/openai/v1/chat/completions")
                                     << "gpt-4o-mini" << 200 << 0.3 << s1;
    QTest::newRow("insight, DeepSeek") << Service::insight << AIProvider::deepSeek
                                       << QByteArray("/deepseek/v1/chat/completions") << "deepseek-chat" << 200 << 0.3
                                       << s1;
    QTest::newRow("insight, Gemini") << Service::insight << AIProvider::gemini
                                     << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent") << "" << 200
                                     << 0.3 << s1 + "\n\n";
    QTest::newRow("recommendations, OpenAI") << Service::recommendations << AIProvider::openAI
                                             << QByteArray("/openai/v1/chat/completions") << "gpt-4o-mini" << 700
                                             << 0.7 << s2;
    QTest::newRow("recommendations, DeepSeek") << Service::recommendations << AIProvider::deepSeek
                                               << QByteArray("/deepseek/v1/chat/completions") << "deepseek-chat"
                                               << 700 << 0.7 << s2;
    QTest::newRow("recommendations, Gemini") << Service::recommendations << AIProvider::gemini
                                             << QByteArray("/v1beta/models/gemini-2.5-flash:generateContent") << ""
                                             << 700 << 0.7 << s3;
}

void TestAIRequests::requestShape()
{
    QFETCH(Service, service);
    QFETCH(AIProvider, provider);
    QFETCH(QByteArray, path);
    QFETCH(QString, model);
    QFETCH(int, maxTokens);
    QFETCH(double, temperature);
    QFETCH(QString, system);

    // The body "[]" suits either service: this test looks only at what was sent, not at the
    // outcome.
    m_server->route(path, LoopbackHttpServer::Reply::json(provider == AIProvider::gemini ? geminiReply("[]")
                                                                                         : chatReply("[]")));
    run(service, provider);
    // Exactly one request, so the first recorded one is the one to inspect.
    QCOMPARE(m_server->requestCount(), 1);
    const LoopbackHttpServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, path); // no query: the key never rides in the address
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QVERIFY(!request.body.contains(testKey.toUtf8()));

    // The prompt is rebuilt with the public buildPrompt functions, so the body comparison checks
    // how the request is assembled rather than the prompt's wording.
    const QString prompt = service == Service::insight
                               ? AIInsightService::buildPrompt("ephemeral", "Lasting a very short time.")
                               : AIRecommendationService::buildPrompt(
                                     {WordEntry::make("serendipity", "Luck in finding things.", "", "", "", {})},
                                     {"nostalgia"}, {});
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (provider == AIProvider::gemini) {
        // Gemini authenticates with the x-goog-api-key header and must send no Authorization
        // header.
        QCOMPARE(request.header("x-goog-api-key"), testKey.toUtf8());
        QVERIFY(!request.headers.contains("authorization"));
        // The expected Gemini body: one content with one part whose text is system plus prompt,
        // and a generationConfig carrying maxOutputTokens and temperature.
        const QJsonObject expected{
            {"contents", QJsonArray{QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", system + prompt}}}}}}},
            {"generationConfig", QJsonObject{{"maxOutputTokens", maxTokens}, {"temperature", temperature}}}};
        QCOMPARE(body, expected);
    } else {
        // The chat providers get "Bearer " followed by the key, and no Gemini header.
        QCOMPARE(request.header("authorization"), "Bearer " + testKey.toUtf8());
        QVERIFY(!request.headers.contains("x-goog-api-key"));
        const QJsonObject expected{{"model", model},
                                   {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", system}},
                                                           QJsonObject{{"role", "user"}, {"content", prompt}}}},
                                   {"max_tokens", maxTokens},
                                   {"temperature", temperature}};
        QCOMPARE(body, expected);
        // The serialized body must hold, for example, "\"max_tokens\":200,". That means compact
        // JSON with no space after the colon, an integer rather than 200.0, and another member
        // after it.
        QVERIFY(request.body.contains("\"max_tokens\":" + QByteArray::number(maxTokens) + ","));
    }
}

// Rows for OpenAI and Gemini per service, plus chat-only and Gemini-only edge rows. Text is the
// explanation or the joined words on success, and the error description on failure. Without a
// usable provider message, an insight reports "HTTP <status>" while recommendations report
// "Invalid response from AI".
void TestAIRequests::replyHandling_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    // Only the text after "Explanation: " is expected back; the part-of-speech line is not part of
    // the explanation.
    const QByteArray insightText = "Part of speech: adjective\nExplanation: Lasting a very short time.";
    const QByteArray listText = R"([{"word":"fleeting","definition":"Brief.","why":"Pairs with nostalgia."}])";
    const QByteArray apiError = R"({"error":{"message":"Incorrect API key provided.","type":"auth"}})";
    const QString parseFail = "Could not parse AI response";
    const QString invalid = "Invalid response from AI";

    for (AIProvider provider : {AIProvider::openAI, AIProvider::gemini}) {
        // Each row name starts with the provider's raw value and ": ", so that rows for the two
        // providers differ.
        const QString p = AIProviders::rawValue(provider) + ": ";
        auto reply = [provider](const QByteArray& text) {
            return provider == AIProvider::gemini ? geminiReply(text) : chatReply(text);
        };
        QTest::newRow(qPrintable(p + "insight 200")) << Service::insight << provider << 200 << reply(insightText)
                                                     << true << "Lasting a very short time.";
        QTest::newRow(qPrintable(p + "list 200")) << Service::recommendations << provider << 200 << reply(listText)
                                                  << true << "fleeting";
        // A list wrapped in a json code fence is still accepted.
        QTest::newRow(qPrintable(p + "list 200 in a json fence"))
            << Service::recommendations << provider << 200 << reply("```json\n" + listText + "\n```") << true
            << "fleeting";
        // Any leading prose before the list makes it unparseable.
        QTest::newRow(qPrintable(p + "list 200 with a sentence first"))
            << Service::recommendations << provider << 200 << reply("Here you go: " + listText) << false << parseFail;
        for (Service service : {Service::insight, Service::recommendations}) {
            const QString s = p + (service == Service::insight ? "insight " : "list ");
            // A message under error.message comes through as the error text for both services.
            QTest::newRow(qPrintable(s + "401 with a message"))
                << service << provider << 401 << apiError << false << "Incorrect API key provided.";
            QTest::newRow(qPrintable(s + "503 empty"))
                << service << provider << 503 << QByteArray() << false
                << (service == Service::insight ? QString("HTTP 503") : invalid);
            // An "error" that is a string rather than an object counts as no message, so it takes
            // the same fallback as an empty body.
            QTest::newRow(qPrintable(s + "429 error not an object"))
                << service << provider << 429 << QByteArray(R"({"error":"slow down"})") << false
                << (service == Service::insight ? QString("HTTP 429") : invalid);
            QTest::newRow(qPrintable(s + "200 not JSON"))
                << service << provider << 200 << QByteArray("<html>") << false << parseFail;
            // A well-formed body with status 201 still fails: only 200 counts as success.
            QTest::newRow(qPrintable(s + "201 is not success"))
                << service << provider << 201 << reply(insightText) << false
                << (service == Service::insight ? QString("HTTP 201") : invalid);
        }
    }
    QTest::newRow("chat: empty choices") << Service::insight << AIProvider::deepSeek << 200
                                         << QByteArray(R"({"choices":[]})") << false << parseFail;
    QTest::newRow("chat: null content") << Service::insight << AIProvider::openAI << 200
                                        << QByteArray(R"({"choices":[{"message":{"content":null}}]})") << false
                                        << parseFail;
    // With two choices only the first one's content is used.
    QTest::newRow("chat: only the first choice counts")
        << Service::insight << AIProvider::openAI << 200
        << QByteArray(R"({"choices":[{"message":{"content":"First."}},{"message":{"content":"Second."}}]})") << true
        << "First.";
    QTest::newRow("gemini: no candidates") << Service::insight << AIProvider::gemini << 200
                                           << QByteArray(R"({"promptFeedback":{}})") << false << parseFail;
    QTest::newRow("gemini: candidate without parts")
        << Service::recommendations << AIProvider::gemini << 200
        << QByteArray(R"({"candidates":[{"content":{"role":"model"}}]})") << false << parseFail;
}

void TestAIRequests::replyHandling()
{
    QFETCH(Service, service);
    QFETCH(AIProvider, provider);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    // The route prefix follows the base URLs from initTestCase(); DeepSeek, for example, gets
    // "/deepseek/v1/chat/completions".
    m_server->route(QByteArray(provider == AIProvider::openAI ? "/openai" : provider == AIProvider::deepSeek ? "/deepseek" : "") +
                        providerPath(provider),
                    LoopbackHttpServer::Reply::json(body, status));
    const Outcome outcome = run(service, provider);
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.text, text);
    // A single request even after 401, 429 or 503: no status leads to a retry.
    QCOMPARE(m_server->requestCount(), 1); // nothing is retried
}

void TestAIRequests::transportFailureKeepsItsOwnDescription_data()
{
    // true connects to a port nothing listens on; false lets the server accept and then close
    // without answering.
    QTest::addColumn<bool>("refused");
    QTest::newRow("connection refused") << true;
    QTest::newRow("connection dropped") << false;
}

void TestAIRequests::transportFailureKeepsItsOwnDescription()
{
    QFETCH(bool, refused);
    // Saved so it can be set back at the end for the tests after this one.
    const QString base = Settings::shared().value(SettingsKeys::openAIBaseURL);
    if (refused) {
        Settings::shared().setValue(SettingsKeys::openAIBaseURL,
                                    QString("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort()));
    } else {
        m_server->route("/openai/v1/chat/completions", LoopbackHttpServer::Reply::dropped());
    }
    // Both services must report Kind::transport with a non-empty message that does not start with
    // "HTTP". In other words, the network error's own text, not the status fallback.
    for (Service service : {Service::insight, Service::recommendations}) {
        const Outcome outcome = run(service, AIProvider::openAI);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.kind, AIInsightError::Kind::transport);
        QVERIFY(!outcome.text.isEmpty());
        QVERIFY(!outcome.text.startsWith("HTTP"));
    }
    Settings::shared().setValue(SettingsKeys::openAIBaseURL, base);
}

void TestAIRequests::boundedReplies_data()
{
    QTest::addColumn<LoopbackHttpServer::Reply>("reply");
    QTest::addColumn<int>("timeoutMs"); // the client's time limit
    QTest::addColumn<QString>("insightMessage");
    QTest::addColumn<QString>("recommendationMessage"); // empty: the same as the insight's

    using Reply = LoopbackHttpServer::Reply;
    const QString timedOut = "The request timed out.";
    const QString tooLarge = "The reply is too large.";
    // The time rows: a short limit, and answers far beyond it, so that only
    // the limit can end them however slow the machine. The size rows: the
    // usual limit, so that only the size can end them.
    const int shortLimit = 400;
    const int usualLimit = AIProviderClient::defaultTimeoutMs;
    Reply silent = Reply::json(chatReply("Explanation: Late."));
    // Ten times the usual limit, so only the 400 ms limit can end this request.
    silent.delayMs = 10 * usualLimit;
    // An empty recommendation message means that service must report the same text as the insight.
    QTest::newRow("never answers") << silent << shortLimit << timedOut << QString();
    // A byte well within the limit, every time: only a limit on the whole
    // reply, not one on the pause between bytes, ends it.
    QTest::newRow("trickles past the total time")
        << Reply::trickled(chatReply("Explanation: Slow."), shortLimit / 4) << shortLimit << timedOut << QString();
    // 1 << 20 is 1,048,576 'x' characters; the row expects that to exceed the client's reply size
    // limit.
    QTest::newRow("1 MB explanation") << Reply::json(chatReply("Explanation: " + QString(1 << 20, 'x')))
                                      << usualLimit << tooLarge << QString();
    // qint64(1) << 30 is 1,073,741,824 bytes after the opening fragment, far more than the bound
    // checked in boundedReplies.
    QTest::newRow("1 GiB streamed") << Reply::streamed(R"({"choices":[)", qint64(1) << 30, false) << usualLimit
                                    << tooLarge << QString();
    QTest::newRow("1 GiB chunked") << Reply::streamedChunked(R"({"choices":[)", qint64(1) << 30) << usualLimit
                                   << tooLarge << QString();
    // A megabyte on the wire, a gigabyte once Qt has decompressed it.
    QTest::newRow("1 GiB gzip bomb") << Reply::gzipBomb(qint64(1) << 30) << usualLimit << tooLarge
                                     << QString();
    // Small enough to arrive, too long to be an explanation.
    QTest::newRow("explanation past the insight's limits")
        << Reply::json(chatReply("Explanation: " + QString(AIWordInsight::maxTextLength + 1, 'x'))) << usualLimit
        << "Invalid response from AI" << "Could not parse AI response";
}

// A provider that stalls, trickles or floods ends at the limits, and nothing
// past them is delivered.
void TestAIRequests::boundedReplies()
{
    QFETCH(LoopbackHttpServer::Reply, reply);
    QFETCH(int, timeoutMs);
    QFETCH(QString, insightMessage);
    QFETCH(QString, recommendationMessage);
    m_server->route("/openai/v1/chat/completions", reply);
    m_client.setRequestTimeoutMs(timeoutMs); // back to the usual in cleanup()
    // Each reply ends once: Qt warns when one is given a second error.
    QTest::failOnWarning(QRegularExpression("Internal problem"));
    // A flood ends as its bytes arrive, whatever its transfer encoding: the
    // server sends the limit and what fills the buffers on the way, never the whole.
    const qint64 bound = AIProviderClient::maxReplyBytes + LoopbackHttpServer::inFlightBytes();
    qint64 served = m_server->streamedBytes();
    // The insight runs first and recommendations second, each measured on its own.
    const Outcome insight = run(Service::insight, AIProvider::openAI);
    QVERIFY2(m_server->streamedBytes() - served <= bound,
             qPrintable(QString::number(m_server->streamedBytes() - served)));
    served = m_server->streamedBytes();
    const Outcome recommendations = run(Service::recommendations, AIProvider::openAI);
    QVERIFY2(m_server->streamedBytes() - served <= bound,
             qPrintable(QString::number(m_server->streamedBytes() - served)));
    QVERIFY(!insight.ok);
    QCOMPARE(insight.text, insightMessage);
    QVERIFY(!recommendations.ok);
    QCOMPARE(recommendations.text, recommendationMessage.isEmpty() ? insightMessage : recommendationMessage);
}

// A provider (or proxy) that closes the connection without an answer gets
// each request once: it may already have run, and billed, the first.
void TestAIRequests::droppedConnectionIsNeverSentAgain()
{
    // Both the chat path and the Gemini path close without answering, so every provider and
    // service pair meets the same drop.
    m_server->route("/openai/v1/chat/completions", LoopbackHttpServer::Reply::dropped());
    m_server->route(providerPath(AIProvider::gemini), LoopbackHttpServer::Reply::dropped());
    for (AIProvider provider : {AIProvider::openAI, AIProvider::gemini}) {
        for (Service service : {Service::insight, Service::recommendations}) {
            // Cleared per pair, so the count below belongs to this request alone.
            m_server->clearRequests();
            const Outcome outcome = run(service, provider);
            QVERIFY(!outcome.ok);
            QCOMPARE(outcome.kind, AIInsightError::Kind::transport);
            QTest::qWait(100); // a resend would follow within milliseconds
            // Exactly one arrival: the dropped request was not sent again.
            QCOMPARE(m_server->requestCount(), 1);
        }
    }
}

// The body cannot be sent twice; a 401 that carries a challenge must still
// come through as the provider's own message, not as a failed resend.
void TestAIRequests::authenticationChallengeStillShowsTheProvidersMessage()
{
    LoopbackHttpServer::Reply challenge = LoopbackHttpServer::Reply::json(
        R"({"error":{"message":"Incorrect API key provided.","type":"auth"}})", 401);
    // The 401 also carries a Bearer challenge header, added to the JSON reply's header list.
    challenge.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray(R"(Bearer realm="api")")));
    m_server->route("/openai/v1/chat/completions", challenge);
    const Outcome outcome = run(Service::insight, AIProvider::openAI);
    QCOMPARE(outcome.text, QStringLiteral("Incorrect API key provided."));
    // One request only: the challenge led to no second attempt.
    QCOMPARE(m_server->requestCount(), 1);
}

void TestAIRequests::emptyKeyFailsBeforeAnyRequest_data()
{
    QTest::addColumn<Service>("service");
    QTest::newRow("insight") << Service::insight;
    QTest::newRow("recommendations") << Service::recommendations;
}

void TestAIRequests::emptyKeyFailsBeforeAnyRequest()
{
    QFETCH(Service, service);
    // true while fetchInsight runs and false right after. A completion called synchronously would
    // copy true into deliveredInside.
    auto inside = std::make_shared<bool>(true);
    auto deliveredInside = std::make_shared<bool>(false);
    // Gemini with an empty key, under the per-test context.
    m_insights.fetchInsight(
        "x", {}, AIProvider::gemini, "",
        [inside, deliveredInside](AIResult<AIWordInsight>) { *deliveredInside = *inside; }, m_context.get());
    *inside = false;
    QVERIFY(!*deliveredInside); // delivered later, never inside the call
    // run() then waits for the deferred failure and checks its message.
    const Outcome outcome = run(service, AIProvider::gemini, "");
    QCOMPARE(outcome.text, QString("API key not configured"));
    // No request reached the server: the empty key fails before any network use.
    QCOMPARE(m_server->requestCount(), 0);
}

void TestAIRequests::geminiThroughChatCompletionsSendsNothing()
{
    // An optional, so "not delivered yet" is not confused with an empty message.
    auto message = std::make_shared<std::optional<QString>>();
    // Calls the chat-completions path directly with Gemini as the provider. It must fail with
    // "Invalid response from AI" without sending anything.
    m_insights.fetchFromOpenAICompatible(
        "prompt", testKey, "x", AIProvider::gemini,
        [message](AIResult<AIWordInsight> result) { *message = result.error().errorDescription(); },
        m_context.get());
    QTRY_VERIFY_WITH_TIMEOUT(message->has_value(), 30000);
    QCOMPARE(**message, QString("Invalid response from AI"));
    QCOMPARE(m_server->requestCount(), 0);
}

void TestAIRequests::goneContextGetsNothing_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<bool>("widget");
    // A widget announces its end from its own destructor, while a QPointer
    // to it still reads as alive: the views that ask are widgets.
    QTest::newRow("insight, object") << Service::insight << false;
    QTest::newRow("insight, widget") << Service::insight << true;
    QTest::newRow("recommendations, object") << Service::recommendations << false;
    QTest::newRow("recommendations, widget") << Service::recommendations << true;
}

void TestAIRequests::goneContextGetsNothing()
{
    QFETCH(Service, service);
    QFETCH(bool, widget);
    const QByteArray answer = service == Service::insight ? chatReply("Explanation: E.")
                                                          : chatReply(R"([{"word":"w","definition":"d"}])");
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::Reply::json(answer);
    // A 300 ms delay leaves time to destroy the context while the request is in flight.
    slow.delayMs = 300;
    m_server->route("/openai/v1/chat/completions", slow);
    // A QWidget or a plain QObject, as the _data rows choose.
    std::unique_ptr<QObject> context = widget ? std::make_unique<QWidget>() : std::make_unique<QObject>();
    const std::shared_ptr<Outcome> gone = start(service, AIProvider::openAI, testKey, context.get());
    // Waits until the server has received the request, so it is truly in flight when the context
    // is destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, 30000);
    context.reset();
    QVERIFY2(!gone->done, "nothing delivered while the context is going away");
    // Asked later with the same delay, answered later: by then the first
    // answer would have been delivered.
    const Outcome later = run(service, AIProvider::openAI);
    QVERIFY(later.ok);
    QVERIFY(!gone->done);
}

void TestAIRequests::failedRecommendationIsLoggedWithoutTheKey()
{
    // The provider's message contains the key, so the log line must hide it.
    m_server->route("/openai/v1/chat/completions",
                    LoopbackHttpServer::Reply::json(
                        R"({"error":{"message":"Incorrect API key provided: sk-test-1234."}})", 401));
    // Collects log lines while it lives, so only this request's lines are inspected.
    LogCapture log;
    run(Service::recommendations, AIProvider::openAI);
    const QStringList lines = log.linesStartingWith("AIRecommendationService: ");
    // Exactly one line from the service, with the key replaced by "<redacted>".
    QCOMPARE(lines, QStringList{"AIRecommendationService: ❌ Request failed: Incorrect API key provided: <redacted>."});
    // No captured line from any source contains the key.
    for (const QString& line : log.lines()) {
        QVERIFY(!line.contains(testKey));
    }
}

void TestAIRequests::recommendationKeyIsTheHistoryOfTheRequest()
{
    m_server->route("/openai/v1/chat/completions",
                    LoopbackHttpServer::Reply::json(chatReply(R"([{"word":"w","definition":"d"}])")));
    const Outcome outcome = run(Service::recommendations, AIProvider::openAI);
    QVERIFY(outcome.ok);
    // This entry differs from start()'s in definition, part of speech and source. So the
    // comparison holds only if the key comes from the word and the {"nostalgia"} list, not from
    // those fields.
    const WordEntry entry = WordEntry::make("serendipity", "Other text.", "", "", "", {});
    QCOMPARE(outcome.cacheKey, AIRecommendationCache::cacheKey({entry}, {"nostalgia"}));
}

QUILLOMARCH_GUITEST_MAIN(TestAIRequests)
#include "TestAIRequests.moc"
