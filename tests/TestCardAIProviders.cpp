/*
 * Drives the definition card through a loopback HTTP server playing each AI provider, in
 * data-driven rows over OpenAI, Gemini and DeepSeek. One fixture, made in initTestCase, holds the
 * server, config store and insight road for every row. init clears the fixture's routes, its
 * recorded requests and the cached insight file for "ephemeral", so each row begins with nothing
 * cached. A success row answers the provider's path with a canned reply and waits for the card's
 * insight. It then checks for one request carrying the provider's key header and a written insight
 * file, and that a second card reads that file with no further request; failure rows check the
 * error text the card shows and that no file is written.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestSpeakers.h"
#include "AIConfigFixture.h"
#include "FakeWindows.h"
#include "TestEnvironment.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "utilities/AppPaths.h"
#include "views/card/DefinitionPopupView.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

#include <memory>

// The definition card against each of the three providers, played by the
// loopback server: one request for a word, then its insight file; and the
// providers' failures as the card shows them.
namespace {
// Builds a body in Gemini's generateContent shape, candidates[0].content.parts[0].text, carrying
// the given text; the other providers get the fixture's chat-completions reply through replyFor.
QByteArray geminiReply(const QString& text)
{
    const QJsonObject content{{"parts", QJsonArray{QJsonObject{{"text", text}}}}, {"role", "model"}};
    return QJsonDocument(QJsonObject{{"candidates", QJsonArray{QJsonObject{{"content", content}}}}}).toJson();
}

QByteArray replyFor(AIProvider provider, const QString& text)
{
    return provider == AIProvider::gemini ? geminiReply(text) : AIConfigFixture::chatReply(text);
}

// The route each provider is asked on; OpenAI and DeepSeek share the chat-completions path, so
// only the chosen provider decides which key header the request carries.
QByteArray pathFor(AIProvider provider)
{
    return provider == AIProvider::gemini ? "/v1beta/models/gemini-2.5-flash:generateContent"
                                          : "/v1/chat/completions";
}

// The dictionary result the card opens with: one adjective meaning with one definition, so the
// insight is the only thing fetched.
DictionaryResult ephemeral()
{
    DictionaryResult result;
    result.word = "ephemeral";
    result.meanings = {Meaning{"adjective", {Definition{"Lasting a very short time.", {}, {}, {}}}, {}, {}}};
    return result;
}

std::unique_ptr<DefinitionPopupView> openCard(AIServicesRig& ai)
{
    // The app's road, over the fixture's config store and insight service;
    // offscreen, the card draws its shadow as under a compositor.
    static const FakeWindowCompositing compositor(true);
    return std::make_unique<DefinitionPopupView>(ai.config, testSpeakers(), compositor, "ephemeral", ephemeral(), false,
                                                 nullptr, nullptr, nullptr, &ai.road);
}
} // namespace

// Lets AIProvider be a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(AIProvider)

class TestCardAIProviders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fetchesOnceThenReadsTheFile_data();
    void fetchesOnceThenReadsTheFile();
    void failuresShowTheirMessages_data();
    void failuresShowTheirMessages();

private:
    void choose(AIProvider provider);

    // Lives for the whole test case; per-row state is reset in init rather than by remaking the
    // fixture.
    std::unique_ptr<AIConfigFixture> m_ai;
};

void TestCardAIProviders::initTestCase()
{
    m_ai = std::make_unique<AIConfigFixture>();
    const QString base = m_ai->server.baseUrl().toString();
    // Both these providers' base URLs go to the loopback server, so their requests are answered by
    // the routes each row sets.
    Settings::shared().setValue(SettingsKeys::deepSeekBaseURL, base);
    Settings::shared().setValue(SettingsKeys::geminiBaseURL, base);
}

void TestCardAIProviders::init()
{
    m_ai->server.clearRoutes();
    m_ai->server.clearRequests();
    // Without this, a file left by an earlier row would be read and no request made, breaking the
    // count of one.
    QFile::remove(AIInsightCache::fileURL("ephemeral"));
    m_ai->setEnabled(true);
}

void TestCardAIProviders::cleanup()
{
    m_ai->setEnabled(false);
}

// Stores the provider and a key made from its raw value, so openAI gives "sk-openai", which the
// data rows expect back as "Bearer sk-openai".
void TestCardAIProviders::choose(AIProvider provider)
{
    AIConfigStore& config = m_ai->ai.config;
    config.setProvider(provider);
    bool stored = false;
    config.setApiKey("sk-" + AIProviders::rawValue(provider), [&stored](bool ok) { stored = ok; });
    // The key's storage is reported through a callback, so this waits for it before checking that
    // the config is valid.
    QTRY_VERIFY(stored);
    QVERIFY(config.hasValidConfig());
}

void TestCardAIProviders::fetchesOnceThenReadsTheFile_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<QByteArray>("keyHeader");
    QTest::addColumn<QByteArray>("keyValue");
    QTest::newRow("OpenAI") << AIProvider::openAI << QByteArray("authorization") << QByteArray("Bearer sk-openai");
    QTest::newRow("Gemini") << AIProvider::gemini << QByteArray("x-goog-api-key") << QByteArray("sk-gemini");
    QTest::newRow("DeepSeek") << AIProvider::deepSeek << QByteArray("authorization") << QByteArray("Bearer sk-deepseek");
}

void TestCardAIProviders::fetchesOnceThenReadsTheFile()
{
    QFETCH(AIProvider, provider);
    QFETCH(QByteArray, keyHeader);
    QFETCH(QByteArray, keyValue);
    choose(provider);
    m_ai->server.route(pathFor(provider),
                       LoopbackHttpServer::Reply::json(replyFor(
                           provider, "Part of speech: adjective\nExplanation: Lasting for a very short time.\n"
                                     "Example sentence: Fame is often ephemeral.\nSynonyms: fleeting, transient\n"
                                     "Antonyms: lasting")));
    {
        auto card = openCard(m_ai->ai);
        QTRY_VERIFY_WITH_TIMEOUT(card->aiInsight().has_value(), 10000);
        QCOMPARE(card->aiInsight()->plainExplanation, QString("Lasting for a very short time."));
    }
    QCOMPARE(m_ai->server.requestCount(), 1);
    // Only the first recorded request is inspected; the header name differs by provider,
    // x-goog-api-key for Gemini and authorization for the others.
    QCOMPARE(m_ai->server.requests().first().header(keyHeader), keyValue);
    QVERIFY(QFile::exists(AppPaths::applicationSupportDir() + "/AIInsights/ephemeral.json"));

    // Opened with the file present, this card has the insight at once and is not loading, with
    // synonyms parsed from the "Synonyms:" line of the reply.
    auto again = openCard(m_ai->ai);
    QVERIFY(again->aiInsight().has_value());
    QVERIFY(!again->aiLoading());
    QCOMPARE(again->aiInsight()->synonyms, (QStringList{"fleeting", "transient"}));
    // Gives a stray request time to arrive before the count is checked again.
    QTest::qWait(100);
    QCOMPARE(m_ai->server.requestCount(), 1);
}

void TestCardAIProviders::failuresShowTheirMessages_data()
{
    QTest::addColumn<AIProvider>("provider");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("Gemini, wrong key")
        << AIProvider::gemini << 400
        << QByteArray(R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key."}})")
        << "API key not valid. Please pass a valid API key.";
    QTest::newRow("OpenAI, wrong key") << AIProvider::openAI << 401
                                       << QByteArray(R"({"error":{"message":"Incorrect API key provided."}})")
                                       << "Incorrect API key provided.";
    // An empty body carries no message to show, so the card falls back to the status, "HTTP 503".
    QTest::newRow("DeepSeek, server error") << AIProvider::deepSeek << 503 << QByteArray() << "HTTP 503";
}

void TestCardAIProviders::failuresShowTheirMessages()
{
    QFETCH(AIProvider, provider);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    choose(provider);
    m_ai->server.route(pathFor(provider), LoopbackHttpServer::Reply::json(body, status));
    auto card = openCard(m_ai->ai);
    QTRY_VERIFY_WITH_TIMEOUT(card->aiError().has_value(), 10000);
    QCOMPARE(*card->aiError(), message);
    QVERIFY(!card->aiInsight().has_value());
    // A failed fetch leaves no insight file, so a later card would ask again.
    QVERIFY(!QFile::exists(AIInsightCache::fileURL("ephemeral")));
}

QUILLOMARCH_GUITEST_MAIN(TestCardAIProviders)
#include "TestCardAIProviders.moc"
