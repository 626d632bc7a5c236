// From the second Alt release to the definition card mapped with the result,
// end to end on the X server of $DISPLAY (run it under xvfb-run): the helper
// client owns the selection, XTEST makes the gesture, the event recording
// sees it, the selection is read, the system dictionary answers and the card
// window is exposed.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/BenchLookupLatency
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/CardLookupRoad.h"
#include "app/KeyablePanel.h"
#include "app/PlatformServices.h"
#include "services/input/TriggerManager.h"
#include "utilities/Settings.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/MeaningList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
struct Road
{
    Display* display = XOpenDisplay(nullptr);
    XHelperProcess helper;
    // The app's services on the desktop, wired as the app wires the road.
    AppServices services{PlatformServices::desktopParts()};
    std::unique_ptr<CardLookupRoad> road;

    Road()
    {
        helper.start(QStringLiteral("Reader"));
        road = std::make_unique<CardLookupRoad>(AppWiring::lookupRoadDependencies(services));
        services.triggers().setTriggerMethod(TriggerMethod::doubleOption);
        road->listenForGestures();
        XTestFakeMotionEvent(display, -1, 200, 180, CurrentTime);
        XSync(display, False);
    }

    void alt(bool press)
    {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Alt_L), press ? True : False, CurrentTime);
        XFlush(display);
    }

    bool resultCardShown() const
    {
        KeyablePanel* panel = road->popupWindow();
        auto* card = panel ? qobject_cast<DefinitionPopupView*>(panel->contentView()) : nullptr;
        return card && !card->isLoading() && panel->windowHandle() && panel->windowHandle()->isExposed();
    }

    // The result card with every row in: what the user sees once it settles.
    bool resultCardComplete() const
    {
        if (!resultCardShown()) {
            return false;
        }
        const QList<MeaningList*> lists = road->popupWindow()->contentView()->findChildren<MeaningList*>();
        return std::all_of(lists.begin(), lists.end(), [](const MeaningList* list) { return list->isComplete(); });
    }

    // Milliseconds from the second release to the result card on screen (or,
    // with untilComplete, to its last row in); -1 on time-out.
    double doubleTapToCard(const QString& word, bool untilComplete = false)
    {
        road->closeCard(false);
        helper.command(QStringLiteral("primary ") + word, QStringLiteral("primary-owned"));
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 450) { // no tap of the last round counts for this one
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        alt(true);
        alt(false);
        alt(true);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        alt(false);
        while (untilComplete ? !resultCardComplete() : !resultCardShown()) {
            if (clock.elapsed() > 5000) {
                return -1;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (untilComplete) {
            // The frame of the last rows.
            QCoreApplication::processEvents();
        }
        return clock.nsecsElapsed() / 1e6;
    }
};

Road* road = nullptr;

const QStringList words = {
    "serendipity", "ephemeral",  "lucid",      "quixotic",   "laconic",  "ubiquitous", "sanguine",   "taciturn",
    "gregarious",  "meticulous", "pragmatic",  "resilient",  "candid",   "eloquent",   "frugal",     "verbose",
    "zealous",     "benevolent", "cogent",     "diligent",   "esoteric", "fastidious", "garrulous",  "impetuous",
    "lethargic",   "mundane",    "nostalgia",  "obstinate",  "pensive",  "querulous",  "reticent",   "wistful",
};

// WordNet's 50 single words with the most senses (break 75, cut 70, run 57, ...):
// the cards with the most rows to build.
const QStringList commonWords = {
    "break", "cut",   "run",   "play",   "make",  "light", "clear", "draw",   "give",  "hold",
    "set",   "fall",  "take",  "head",   "pass",  "call",  "carry", "charge", "point", "catch",
    "check", "turn",  "close", "get",    "cover", "lift",  "line",  "open",   "right", "go",
    "beat",  "drive", "work",  "roll",   "drop",  "place", "clean", "lead",   "raise", "base",
    "heavy", "mark",  "blow",  "return", "back",  "block", "good",  "rise",   "stock", "strike",
};

void runRounds(benchmark::State& state, const QStringList& list, bool untilComplete = false)
{
    // Each benchmark keeps its own place in its list, across repetitions.
    static QHash<const QStringList*, int> nextOf;
    int& next = nextOf[&list];
    for (auto _ : state) {
        const QString word = list.at(next++ % list.size());
        const double ms = road->doubleTapToCard(word, untilComplete);
        if (ms < 0) {
            state.SkipWithError("the card did not appear within 5 s");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

const QStringList sameWord = {"serendipity"};
const QStringList run = {"run"};

// Every round a rare word (1 to 3 senses) not looked up before: the system dictionary answers.
void BM_DoubleTapToCard_SystemDictionary(benchmark::State& state)
{
    runRounds(state, words);
}

// The same word every round: the memory cache answers.
void BM_DoubleTapToCard_Cached(benchmark::State& state)
{
    runRounds(state, sameWord);
}

// Every round one of the 50 most polysemous words, each asked of the system dictionary once.
void BM_DoubleTapToCard_CommonWords(benchmark::State& state)
{
    runRounds(state, commonWords);
}

// "run" (57 senses) every round, after its first round from the memory cache.
void BM_DoubleTapToCard_Run(benchmark::State& state)
{
    runRounds(state, run);
}

// "run" and "serendipity" in turn, each from the memory cache after its first
// round: the two cards measured under the same conditions, one round apart
// (rounds of one word after another drift with the machine). Read the
// counters, each word's median and their ratio; the time is that of the
// whole exchange, waits included.
void BM_DoubleTapToCard_RunAgainstSerendipity(benchmark::State& state)
{
    std::vector<double> times[2];
    const QString pair[2] = {QStringLiteral("run"), QStringLiteral("serendipity")};
    for (const QString& word : pair)
        road->doubleTapToCard(word); // into the memory cache
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 2; ++i) {
                const double ms = road->doubleTapToCard(pair[i]);
                if (ms < 0) {
                    state.SkipWithError("the card did not appear within 5 s");
                    return;
                }
                times[i].push_back(ms);
            }
        }
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["run_ms"] = median(times[0]);
    state.counters["serendipity_ms"] = median(times[1]);
    state.counters["ratio"] = median(times[1]) > 0 ? median(times[0]) / median(times[1]) : 0;
}

// Rare and common words until the card settles with every row in; the
// common words' cost must stay near the rare words'.
void BM_DoubleTapToSettledCard_SystemDictionary(benchmark::State& state)
{
    runRounds(state, words, true);
}

void BM_DoubleTapToSettledCard_CommonWords(benchmark::State& state)
{
    runRounds(state, commonWords, true);
}

double maximum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
} // namespace

BENCHMARK(BM_DoubleTapToCard_SystemDictionary)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleTapToCard_Cached)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleTapToCard_CommonWords)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleTapToCard_Run)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DoubleTapToCard_RunAgainstSerendipity)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_DoubleTapToSettledCard_SystemDictionary)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoubleTapToSettledCard_CommonWords)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", maximum)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, closed);
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, closed + QStringLiteral("/wiktionary"));
    Road shared;
    road = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
