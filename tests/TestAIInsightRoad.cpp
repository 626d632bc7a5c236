/*
 * Checks the insight road against a fake worked by hand. Steps stands in for the key store, the
 * insight cache and the provider all at once. It notes each call in one log and keeps the key and
 * fetch completions, so each test answers them when it chooses. stepsInOrder runs once per table
 * row and compares the whole log, so a step that is added, dropped or moved fails that row.
 * lateAnswers starts a run for a current caller, then moves the caller on or destroys it before
 * the key or before the answer, and checks which steps still happen.
 */
#include "services/ai/AIInsightRoad.h"

#include <QtTest>

#include <memory>

namespace {
// The plain explanation is "About " plus the word, e.g. "About run". That is the text the
// "cached:" and "shown:" log lines carry.
AIWordInsight insightFor(const QString& word)
{
    AIWordInsight insight;
    insight.plainExplanation = QStringLiteral("About ") + word;
    return insight;
}

// Every step of the road answered by hand, each noted in the order it ran.
struct Steps : AIProviderKeys, AIInsightStore, AIInsightSource
{
    // What hasValidConfig answers. When it is false, run refuses and nothing is logged.
    bool configured = true;
    // The provider reported right now. stepsInOrder switches it after run starts, to show the
    // request keeps the provider read at the start.
    AIProvider chosen = AIProvider::openAI;
    // What storedInsight returns; empty means a cache miss.
    std::optional<AIWordInsight> cached;
    // The const steps (key, cache) note here too.
    mutable QStringList log;
    // Kept by apiKey so the test can answer it later with a key or with none. It is mutable
    // because apiKey is const.
    mutable AIInsightRoad::KeyCompletion keyAnswer;
    // Kept by fetchInsight. It stays empty until the road gets as far as a request.
    AIInsightRoad::FetchCompletion fetchAnswer;
    // Starts on a provider no row chooses, so a fetch that never recorded its provider fails the
    // comparison with openAI.
    AIProvider fetchedWith = AIProvider::gemini;
    QString fetchedKey;

    bool hasValidConfig() const override { return configured; }
    AIProvider provider() const override { return chosen; }
    void apiKey(KeyCompletion completion, QObject*) const override
    {
        log << "key";
        keyAnswer = std::move(completion);
    }
    std::optional<AIWordInsight> storedInsight(const QString&) const override
    {
        log << "load";
        return cached;
    }
    void storeInsight(const QString& word, const AIWordInsight&) override { log << "store " + word; }
    void fetchInsight(const QString& word, const QStringList&, AIProvider with, const QString& key,
                      InsightCompletion completion, QObject*) override
    {
        log << "fetch " + word;
        fetchedWith = with;
        fetchedKey = key;
        fetchAnswer = std::move(completion);
    }

    // Each callback appends to the same log as the steps, so the callbacks and steps interleave in
    // the order the road ran them. isCurrent is passed through and is empty by default.
    AIInsightRoad::Listener listener(const std::function<bool()>& isCurrent = {})
    {
        AIInsightRoad::Listener l;
        l.isCurrent = isCurrent;
        l.onCached = [this](const AIWordInsight& insight) { log << "cached: " + insight.plainExplanation; };
        l.onNoKey = [this] { log << "no key"; };
        l.onRequest = [this] { log << "loading"; };
        // A success logs "shown: " plus the explanation. A failure logs "failed: " plus its
        // description, e.g. "failed: Invalid response from AI" for invalidResponse.
        l.onFinished = [this](const AIResult<AIWordInsight>& result) {
            log << (result ? "shown: " + result.value().plainExplanation
                           : "failed: " + result.error().errorDescription());
        };
        return l;
    }
};
} // namespace

// The insight road the card, the word tab and the Watch panel share: the
// order of its steps, what each caller's request changes, and answers that
// come after their caller moved on or went away.
class TestAIInsightRoad : public QObject
{
    Q_OBJECT

private slots:
    void stepsInOrder_data();
    void stepsInOrder();
    void lateAnswers_data();
    void lateAnswers();
};

void TestAIInsightRoad::stepsInOrder_data()
{
    // Columns, in order: whether AI is configured, whether an insight is cached, whether the
    // request reads the cache, whether a blank key counts as none, the key the test answers with,
    // how the fetch is answered, and the whole log expected.
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("readCache");
    QTest::addColumn<bool>("blankKeyIsNone");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<QString>("answer"); // insight, failure or none
    QTest::addColumn<QStringList>("log");

    const std::optional<QString> key = QStringLiteral("sk-test");
    QTest::newRow("AI not set up: nothing")
        << false << true << true << false << key << "none" << QStringList{};
    QTest::newRow("cached: shown at once, no key, no request")
        << true << true << true << false << key << "none" << QStringList{"load", "cached: About run"};
    QTest::newRow("not cached: key, request, stored, then shown")
        << true << false << true << false << key << "insight"
        << QStringList{"load", "key", "loading", "fetch run", "store run", "shown: About run"};
    // With readCache false there is no load, so a request goes out even though an insight is
    // cached, and the new insight is stored.
    QTest::newRow("the panel skips the cache")
        << true << true << false << false << key << "insight"
        << QStringList{"key", "loading", "fetch run", "store run", "shown: About run"};
    // A failed answer skips the store, so the next run still misses the cache.
    QTest::newRow("a failure is shown and nothing stored")
        << true << false << true << false << key << "failure"
        << QStringList{"load", "key", "loading", "fetch run", "failed: Invalid response from AI"};
    QTest::newRow("no key: stops quietly") << true << false << true << false << std::optional<QString>()
                                           << "none" << QStringList{"load", "key", "no key"};
    // With blankKeyIsNone false, a key of one space goes to the provider as it is. In the next row
    // the same key ends in "no key".
    QTest::newRow("blank key still asks the provider")
        << true << false << true << false << std::optional<QString>(" ") << "none"
        << QStringList{"load", "key", "loading", "fetch run"};
    QTest::newRow("blank key counted as none")
        << true << false << false << true << std::optional<QString>(" ") << "none"
        << QStringList{"key", "no key"};
}

void TestAIInsightRoad::stepsInOrder()
{
    QFETCH(bool, configured);
    QFETCH(bool, cached);
    QFETCH(bool, readCache);
    QFETCH(bool, blankKeyIsNone);
    QFETCH(std::optional<QString>, key);
    QFETCH(QString, answer);
    QFETCH(QStringList, log);

    Steps steps;
    steps.configured = configured;
    if (cached)
        steps.cached = insightFor(QStringLiteral("run"));
    AIInsightRoad road(steps, steps, steps);
    QObject caller;
    AIInsightRoad::Request request;
    request.word = QStringLiteral("run");
    request.readCache = readCache;
    request.blankKeyIsNone = blankKeyIsNone;
    // run returns whether AI is configured. When it is not, no completion is kept and both blocks
    // below are skipped.
    QCOMPARE(road.run(request, &caller, steps.listener()), configured);
    // The key read and the request belong to the provider chosen when the run began.
    steps.chosen = AIProvider::deepSeek;
    // Empty on a cache hit or an unconfigured road, since the road never asked for a key.
    if (steps.keyAnswer)
        steps.keyAnswer(key);
    if (steps.fetchAnswer) {
        // The fetch got the provider and key from the start of the run, not deepSeek.
        QCOMPARE(steps.fetchedWith, AIProvider::openAI);
        QCOMPARE(steps.fetchedKey, *key);
        // With "none" the fetch is left pending, so the log ends at "fetch run".
        if (answer == "insight")
            steps.fetchAnswer(insightFor(QStringLiteral("run")));
        else if (answer == "failure")
            steps.fetchAnswer(AIInsightError::invalidResponse());
    }
    QCOMPARE(steps.log, log);
}

void TestAIInsightRoad::lateAnswers_data()
{
    // when: the caller moves on before the key or before the answer. then: the caller is
    // destroyed, or only stops being current.
    QTest::addColumn<QString>("when");    // key or answer
    QTest::addColumn<QString>("then");    // caller gone, caller moved on
    QTest::addColumn<QStringList>("log"); // after the run started

    QTest::newRow("caller moved on before the key: no request") << "key"
                                                                << "moved on" << QStringList{"load", "key"};
    QTest::newRow("caller gone before the key: no request") << "key"
                                                            << "gone" << QStringList{"load", "key"};
    // The insight belongs to its word: a caller that moved on still gets it cached.
    QTest::newRow("caller moved on before the answer: stored, not shown")
        << "answer"
        << "moved on" << QStringList{"load", "key", "loading", "fetch run", "store run"};
    QTest::newRow("caller gone before the answer: nothing")
        << "answer"
        << "gone" << QStringList{"load", "key", "loading", "fetch run"};
}

void TestAIInsightRoad::lateAnswers()
{
    QFETCH(QString, when);
    QFETCH(QString, then);
    QFETCH(QStringList, log);

    Steps steps;
    AIInsightRoad road(steps, steps, steps);
    auto caller = std::make_unique<QObject>();
    bool current = true;
    AIInsightRoad::Request request;
    request.word = QStringLiteral("run");
    // isCurrent reads the local flag, so setting current to false moves the caller on without
    // destroying it.
    QVERIFY(road.run(request, caller.get(), steps.listener([&current] { return current; })));
    auto moveOn = [&] {
        if (then == "gone")
            caller.reset();
        else
            current = false;
    };
    if (when == "key")
        moveOn();
    // Answered even after the caller is destroyed. The expected log shows no request follows once
    // the caller has moved on or gone.
    steps.keyAnswer(QStringLiteral("sk-test"));
    if (when == "answer") {
        QVERIFY(steps.fetchAnswer);
        moveOn();
        // Stored only if the caller still exists, and shown in neither case.
        steps.fetchAnswer(insightFor(QStringLiteral("run")));
    }
    QCOMPARE(steps.log, log);
}

QTEST_GUILESS_MAIN(TestAIInsightRoad)
#include "TestAIInsightRoad.moc"
