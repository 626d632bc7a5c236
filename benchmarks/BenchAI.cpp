// Speed of the AI services' local work: what runs on the main thread around
// each request, and the check every redraw makes.
#include "TestKeychain.h"
#include "FakeSecretStore.h"
#include "TestEnvironment.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightService.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/ai/AIRecommendationService.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {
QList<WordEntry> journalOf(int size)
{
    QList<WordEntry> journal;
    // Reserving the full count up front means the list never regrows while it is filled; this
    // setup runs outside the timed loop in each benchmark.
    journal.reserve(size);
    for (int i = 0; i < size; ++i) {
        // Each entry gets a distinct word (word0, word1, …, word(size-1)) but the same definition
        // text of well over eighty characters, so the cost measured changes only with the entry
        // count.
        journal << WordEntry::make(QString("word%1").arg(i),
                                   "A definition long enough to be cut at eighty characters, as many dictionary "
                                   "definitions are in practice.",
                                   "noun", "", "", {});
    }
    return journal;
}

void BM_ParseInsightReply(benchmark::State& state)
{
    // The reply has five "Label: value" lines separated by newlines, and it is parsed for the word
    // "ephemeral".
    const QString reply = "Part of speech: adjective\nExplanation: Ephemeral means lasting for a very short time.\n"
                          "Example sentence: Fame in the age of social media is often ephemeral.\n"
                          "Synonyms: fleeting, transient, brief, momentary\nAntonyms: permanent, lasting, enduring";
    for (auto _ : state) {
        benchmark::DoNotOptimize(AIInsightService::parseFormattedResponse(reply, "ephemeral"));
    }
}
BENCHMARK(BM_ParseInsightReply);

void BM_RecommendationCacheKey(benchmark::State& state)
{
    // The journal is built once before timing starts, so each iteration times only cacheKey;
    // range(0) is 100, 1000 or 10000 entries.
    const QList<WordEntry> journal = journalOf(int(state.range(0)));
    const QStringList recents = {"nostalgia", "serendipity", "wistful", "ardent", "zeal"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(AIRecommendationCache::cacheKey(journal, recents));
    }
}
BENCHMARK(BM_RecommendationCacheKey)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RecommendationPrompt(benchmark::State& state)
{
    const QList<WordEntry> journal = journalOf(int(state.range(0)));
    const QSet<QString> dismissed = {"apple", "zebra", "quixotic"};
    for (auto _ : state) {
        // The prompt is built from the journal, a one-word list and three dismissed words.
        benchmark::DoNotOptimize(AIRecommendationService::buildPrompt(journal, {"nostalgia"}, dismissed));
    }
}
BENCHMARK(BM_RecommendationPrompt)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_HasValidConfig(benchmark::State& state)
{
    FakeSecretStore keyring;
    AIConfigStore store{testKeychain()};
    // Enabling happens once before timing, so every timed call repeats the same check against an
    // unchanged store.
    store.setEnabled(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.hasValidConfig());
    }
}
BENCHMARK(BM_HasValidConfig);
} // namespace

int main(int argc, char** argv)
{
    // The test environment is set up before the application object exists and before any benchmark
    // runs.
    TestEnvironment::setUp();
    // The application object lives on main's stack, so it outlasts every benchmark run below.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
