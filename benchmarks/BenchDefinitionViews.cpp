// How long a definition view takes to appear: building the card and the
// inline view for a result, which happens on the main thread at every lookup.
#include "TestSpeakers.h"
#include "AIServicesRig.h"
#include "FakeWindows.h"
#include "TestEnvironment.h"

#include "models/DictionaryResult.h"
#include "services/speech/PronunciationPlayer.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"
#include "views/card/MeaningList.h"

#include <QApplication>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {
// The AI services the views are handed, as the app makes them; made in main().
AIServicesRig* ai = nullptr;
// The cards draw their shadow, as under a compositor.
const FakeWindowCompositing compositor(true);

DictionaryResult resultWith(int meanings, int definitionsEach)
{
    DictionaryResult result;
    result.word = QStringLiteral("run");
    result.sourceUrls = QStringList{QStringLiteral("macOS Dictionary")};
    for (int m = 0; m < meanings; ++m) {
        Meaning meaning;
        meaning.partOfSpeech = m % 2 ? QStringLiteral("verb") : QStringLiteral("noun");
        for (int d = 0; d < definitionsEach; ++d) {
            meaning.definitions.push_back(
                Definition{QStringLiteral("move fast by using one's feet, with one foot off the ground at any given time"),
                           QStringLiteral("\"Don't run--you'll be out of breath\""), std::nullopt, std::nullopt});
        }
        result.meanings.push_back(meaning);
    }
    return result;
}

void BM_CardForResult(benchmark::State& state)
{
    const DictionaryResult result = resultWith(2, int(state.range(0)));
    for (auto _ : state) {
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false, nullptr, nullptr,
                                 nullptr);
        benchmark::DoNotOptimize(card.sizeHint());
    }
}
// Arg: definitions in each of two meanings (30: a 60-sense result like "run").
BENCHMARK(BM_CardForResult)->Arg(3)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

// The same card with every row built, as it is a moment after it is shown.
void BM_CardForResultAllRows(benchmark::State& state)
{
    const DictionaryResult result = resultWith(2, int(state.range(0)));
    for (auto _ : state) {
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false, nullptr, nullptr,
                                 nullptr);
        for (MeaningList* list : card.findChildren<MeaningList*>())
            list->completeRows();
        benchmark::DoNotOptimize(card.sizeHint());
    }
}
BENCHMARK(BM_CardForResultAllRows)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond);

// What the user waits for: the card shown, then the event loop run until
// every row is in and laid out. Arg: definitions in all (two meanings of
// half each); the cost must grow linearly with it.
void BM_CardShownUntilComplete(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const DictionaryResult result = resultWith(2, rows / 2);
    for (auto _ : state) {
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false, nullptr, nullptr,
                                 nullptr);
        card.resize(card.sizeHint());
        card.show();
        const QList<MeaningList*> lists = card.findChildren<MeaningList*>();
        const auto complete = [&lists] {
            return std::all_of(lists.begin(), lists.end(), [](const MeaningList* list) { return list->isComplete(); });
        };
        while (!complete())
            QCoreApplication::processEvents();
        // The last rows' layout and paint.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(card.sizeHint());
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_CardShownUntilComplete)
    ->Arg(10)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Arg(240)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The largest outside answer the lookup accepts: the whole text budget spread
// over the most definitions, and one definition of the longest text.
void BM_CardAtResultLimits(benchmark::State& state)
{
    DictionaryResult result = resultWith(1, 0);
    const bool oneLong = state.range(0) == 1;
    const qsizetype count = oneLong ? 1 : DictionaryResult::maxDefinitions;
    const qsizetype each = oneLong ? DictionaryResult::maxTextLength : DictionaryResult::maxTotalLength / count - 8;
    for (qsizetype i = 0; i < count; ++i) {
        QString text;
        while (text.size() < each) {
            text += QStringLiteral("word ");
        }
        text.truncate(each);
        result.meanings.front().definitions.push_back(Definition{text, std::nullopt, std::nullopt, std::nullopt});
    }
    if (!result.isWithinLimits()) {
        state.SkipWithError("the result is past the limits");
        return;
    }
    for (auto _ : state) {
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false, nullptr, nullptr,
                                 nullptr);
        benchmark::DoNotOptimize(card.sizeHint());
    }
}
BENCHMARK(BM_CardAtResultLimits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CardLoadingToResult(benchmark::State& state)
{
    const DictionaryResult result = resultWith(2, 3);
    DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), std::nullopt, true, nullptr, nullptr, nullptr,
                             nullptr);
    for (auto _ : state) {
        card.setContent(QStringLiteral("run"), result, false);
        card.setContent(QStringLiteral("run"), std::nullopt, true);
    }
}
BENCHMARK(BM_CardLoadingToResult)->Unit(benchmark::kMillisecond);

void BM_InlineViewWithExtraSources(benchmark::State& state)
{
    InlineDefinitionView::Content content;
    content.word = QStringLiteral("run");
    content.result = resultWith(2, 3);
    content.wiktionaryResult = resultWith(2, 3);
    content.freeDictApiResult = resultWith(2, 3);
    for (auto _ : state) {
        InlineDefinitionView view(ai->config, testSpeakers(), {}, {});
        view.setContent(content);
        benchmark::DoNotOptimize(view.sizeHint());
    }
}
BENCHMARK(BM_InlineViewWithExtraSources)->Unit(benchmark::kMillisecond);

void BM_AudioCacheFileName(benchmark::State& state)
{
    const QString word = state.range(0) ? QStringLiteral("crème brûlée") : QStringLiteral("ice cream");
    for (auto _ : state)
        benchmark::DoNotOptimize(PronunciationPlayer::cacheFileName(word));
}
BENCHMARK(BM_AudioCacheFileName)->Arg(0)->Arg(1);
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AIServicesRig services;
    ai = &services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
