// Word levels and captions on the shipped data:
//   - both lists read and merged (goal 100 ms), the level map's page form
//     (goal 100 ms), difficultyOrdinal with the WordNet lemma (goal 20 us);
//   - a json3 track of 2,000 events parsed (goal 30 ms);
//   - the caption-address search over a 1 MB watch page (goal 20 ms), with
//     the address at the end and with no address (the fallback pattern runs).
// Run: build/bin/BenchWatchLevels

#include "AppWordLevels.h"
#include "TestEnvironment.h"

#include "services/dictionary/DictionaryService.h"
#include "services/watch/WordHighlightData.h"
#include "services/watch/YouTubeCaptionService.h"
#include "utilities/AppPaths.h"
#include "utilities/Settings.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {
// Adapts DictionaryService::englishLemmaForDisplay, bound to the app's lemmatizer, to the
// one-argument lemma function that the WordHighlightData constructor takes.
std::optional<QString> wordNetLemma(const QString& word)
{
    return DictionaryService::englishLemmaForDisplay(word, appLemmatizer());
}

WordHighlightData& shippedLevels()
{
    // The function-local static is built on the first call and then shared by every benchmark that
    // only reads it, so those benchmarks read the lists once and outside their timed loops.
    static WordHighlightData data(AppPaths::resourceDir(), wordNetLemma);
    return data;
}

void BM_ListsMerged(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh object on each iteration puts reading and merging both lists inside the timed
        // loop; taking the size keeps the result from being dropped.
        WordHighlightData data(AppPaths::resourceDir(), wordNetLemma);
        benchmark::DoNotOptimize(data.mergedLevelByWord().size());
    }
    // The counter comes from the shared instance after the loop, so counting words adds nothing to
    // the timing.
    state.counters["words"] = double(shippedLevels().mergedLevelByWord().size());
}
BENCHMARK(BM_ListsMerged)->Unit(benchmark::kMillisecond);

void BM_LevelMapPageForm(benchmark::State& state)
{
    const QHash<QString, int>& levels = shippedLevels().mergedLevelByWord();
    qsizetype bytes = 0;
    for (auto _ : state) {
        // Only levelMapPageForm is timed; the map it gets is built once, above the loop.
        const QByteArray form = WordHighlightData::levelMapPageForm(levels);
        bytes = form.size();
        benchmark::DoNotOptimize(form.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_LevelMapPageForm)->Unit(benchmark::kMillisecond);

void BM_CaptionPreamble(benchmark::State& state)
{
    // The first call makes the page forms; later calls reuse them.
    WordHighlightData data(AppPaths::resourceDir(), wordNetLemma);
    for (auto _ : state) {
        // The object here is local rather than the shared one, so no other benchmark has made its
        // page forms already; the first iteration pays for making them and the rest reuse them.
        benchmark::DoNotOptimize(data.javaScriptCaptionPreamble(CEFRLevel::b1, true).size());
    }
}
BENCHMARK(BM_CaptionPreamble)->Unit(benchmark::kMillisecond);

void BM_DifficultyOrdinal(benchmark::State& state)
{
    // A mix of inflected forms, an irregular past, a very common word and a string not expected in
    // any list, so that several different lookup cases are timed.
    const QStringList words{"running", "studies",    "castle", "beautiful",
                            "xyzzyq",  "kindnesses", "went",   "the"};
    WordHighlightData& data = shippedLevels();
    // One call before the loop, so that loading WordNet is not counted in the timing.
    data.difficultyOrdinal(QStringLiteral("warm")); // WordNet loaded
    qsizetype i = 0;
    for (auto _ : state) {
        // The counter cycles through the eight words; for example, i = 8 reads words[0] again.
        benchmark::DoNotOptimize(data.difficultyOrdinal(words.at(i++ % words.size())));
    }
}
BENCHMARK(BM_DifficultyOrdinal)->Unit(benchmark::kMicrosecond);

void BM_Json3Track2000Events(benchmark::State& state)
{
    QJsonArray events;
    // Events start 1500 ms apart and last 1400 ms, so they never overlap; the last one starts at
    // 1999 × 1500 = 2,998,500 ms.
    for (int i = 0; i < 2000; ++i) {
        events.append(QJsonObject{{"tStartMs", i * 1500},
                                  {"dDurationMs", 1400},
                                  {"segs", QJsonArray{QJsonObject{{"utf8", "and so we went"}},
                                                      QJsonObject{{"utf8", " down to the river"}}}}});
    }
    // The track is serialised once, outside the loop, so the timed call only parses JSON text.
    const QString track = QString::fromUtf8(QJsonDocument(QJsonObject{{"events", events}}).toJson());
    for (auto _ : state) {
        benchmark::DoNotOptimize(YouTubeCaptionService::parseCaptionXML(track).size());
    }
}
BENCHMARK(BM_Json3Track2000Events)->Unit(benchmark::kMillisecond);

QString megabytePage(bool withAddress)
{
    QString page;
    page.reserve(1 << 20);
    // The fixed record is appended until the page reaches at least 1 << 20 = 1,048,576 UTF-16
    // units. The last append can overshoot by less than one record. The reserve above avoids
    // regrowing the string along the way.
    while (page.size() < (1 << 20)) {
        page += QStringLiteral(
            R"({"videoId":"abc","title":{"runs":[{"text":"Some title here"}]},"url":"https://i.example/x.jpg"},)");
    }
    // The address comes after the whole filler, so a successful search has to scan the full
    // megabyte first.
    if (withAddress) {
        page += QStringLiteral(
            R"("captionTracks":[{"baseUrl":"https://www.site.test/api/timedtext?v=abc\u0026lang=en"}])");
    }
    return page;
}

void BM_CaptionAddressSearch(benchmark::State& state)
{
    // Arg(1) and Arg(0) arrive here as range(0), giving the runs with and without the address.
    const QString page = megabytePage(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(YouTubeCaptionService::extractCaptionURL(page).has_value());
    }
}
BENCHMARK(BM_CaptionAddressSearch)->Arg(1)->Arg(0)->ArgNames({"withAddress"})->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    // The caption address that megabytePage builds points at this base URL and domain.
    Settings::shared().setValue(SettingsKeys::videoSiteBaseURL, QStringLiteral("https://www.site.test"));
    Settings::shared().setValue(SettingsKeys::videoSiteDomain, QStringLiteral("site.test"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
