// The video tab's main-thread work per time report (four a second), per new
// caption line, per journal change, and from a word click to its panel.
#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "AppWordLevels.h"
#include "DefinitionFixtures.h"
#include "FakeCaptionSource.h"
#include "FakeWatchPages.h"
#include "TestEnvironment.h"

#include "services/ai/AIConfigStore.h"
#include "services/dictionary/WordLookup.h"
#include "services/journal/JournalEntries.h"
#include "services/watch/WordDifficulty.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "services/watch/WordHighlightData.h"
#include "views/watch/CaptionWords.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {
// Twelve words; cues() appends a space and the cue's index, so each line also ends in a number
// token that ordinalOf rates -1.
const QString twelveWords =
    QStringLiteral("The ephemeral nature of fame is something luminous people rarely notice today");

// Fixed levels for eight of the line's words; every other token, including "The", "of" and the
// index, gets -1.
int ordinalOf(const QString& token)
{
    static const QHash<QString, int> levels{{"ephemeral", 5}, {"luminous", 4}, {"nature", 2},
                                            {"something", 1}, {"people", 1},   {"rarely", 3},
                                            {"notice", 2},    {"today", 1}};
    return levels.value(token, -1);
}

// Cue i runs from i*3.0 s for 2.5 s, leaving half-second gaps: cue 10 spans 30.0 to 32.5, so any
// time i*3.0+0.1 lands inside cue i.
QList<CaptionCue> cues(int count)
{
    QList<CaptionCue> list;
    for (int i = 0; i < count; ++i) {
        CaptionCue cue;
        cue.start = i * 3.0;
        cue.duration = 2.5;
        cue.text = twelveWords + QStringLiteral(" ") + QString::number(i);
        list.append(cue);
    }
    return list;
}

// Every tenth entry (i = 0, 10, 20, ...) is saved as " Word0 ", " Word10 "; the rest as "word1",
// "word2", and so on.
QList<WordEntry> journal(int count)
{
    QList<WordEntry> entries;
    for (int i = 0; i < count; ++i)
        // Mostly as users save them (lower case), some capitalised or padded.
        entries.append(
            WordEntry::make(i % 10 ? QStringLiteral("word%1").arg(i) : QStringLiteral(" Word%1 ").arg(i), {},
                            {}, {}, {}, {}));
    return entries;
}

// Builds the video tab over fakes: 600 caption cues, a 5,000-word journal and fixed levels; the
// constructor loads a video and runs the event loop once, so every benchmark starts with the
// captions in place.
struct TabRig
{
    FakeWatchPages pages;
    struct Levels : WordDifficulty
    {
        int difficultyOrdinal(const QString& token) const override { return ordinalOf(token); }
    };
    struct Journal : JournalEntries
    {
        QList<WordEntry> list = journal(5000);
        const QList<WordEntry>& entries() const override { return list; }
    };
    // A word already in the dictionary cache: the answer comes on the next turn of the loop.
    struct CachedLookup : WordLookup
    {
        void lookup(const QString&, bool, Completion completion) override
        {
            QTimer::singleShot(0, [completion] { completion(DefinitionFixtures::run()); });
        }
    };
    Journal journalEntries;
    Levels levels;
    FakeCaptionSource captions;
    CachedLookup dictionary;
    AIConfigStore aiConfig{testKeychain()};
    WatchAutoPopupsStore autoPopups;
    std::unique_ptr<YouTubeTabView> tab;

    explicit TabRig(bool instantLookup = false)
    {
        YouTubeTabView::Services s;
        s.displayLemmatizer = &appLemmatizer();
        s.speakers = &testSpeakers();
        s.pages = pages.factory();
        // The video id is the text passed in, so loadVideo("video") yields the id "video".
        captions.videoIDOf = [](const QString& text) { return std::optional<QString>(text); };
        captions.answer = [](const QString&, QObject*, CaptionSource::Completion completion) {
            // Answers at once, inside the call, with 600 cues.
            completion(cues(600));
        };
        s.session.captions = &captions;
        s.session.difficulty = &levels;
        s.session.journal = &journalEntries;
        s.aiConfig = &aiConfig;
        s.autoPopups = &autoPopups;
        if (instantLookup) {
            // A word already in the dictionary cache: the answer comes on the next turn of the loop.
            s.popup.lookup = &dictionary;
        }
        tab = std::make_unique<YouTubeTabView>(s, MainWindowCallbacks{}, false);
        tab->resize(1280, 800);
        tab->show();
        tab->loadVideo(QStringLiteral("video"));
        // One pass of the loop lets the shown tab lay out and handle what loadVideo queued before
        // any timing starts.
        QApplication::processEvents();
    }
};

void BM_TimeReportSameCue(benchmark::State& state)
{
    TabRig rig;
    // Made current once before the loop, so every timed report finds the same cue already shown.
    emit rig.pages.player->timeUpdate(30.1);
    double t = 30.1;
    for (auto _ : state) {
        // t climbs in 1 ms steps from 30.1 to just past 32, then wraps to 30.1; the largest value,
        // about 32.001, stays within cue 10's 30.0 to 32.5.
        t = t > 32 ? 30.1 : t + 0.001;
        emit rig.pages.player->timeUpdate(t);
    }
}
BENCHMARK(BM_TimeReportSameCue)->Unit(benchmark::kMicrosecond);

void BM_NewTwelveWordCueDrawn(benchmark::State& state)
{
    TabRig rig;
    int cue = 0;
    for (auto _ : state) {
        // Cues 1 to 499, then 0, so each round moves to a different cue; grab() forces the
        // subtitle bar to draw the new line.
        cue = (cue + 1) % 500;
        emit rig.pages.player->timeUpdate(cue * 3.0 + 0.1);
        benchmark::DoNotOptimize(rig.tab->videoRegion()->subtitleBar()->grab());
    }
}
BENCHMARK(BM_NewTwelveWordCueDrawn)->Unit(benchmark::kMillisecond);

// The same per-line check without the widgets: find the current cue, take its signature and look
// for its first word worth learning.
void BM_CueCheckNewLine(benchmark::State& state)
{
    const QList<CaptionCue> list = cues(600);
    const QSet<QString> known = CaptionWords::knownWords(journal(5000));
    const CaptionWords::Learner learner{&known, ordinalOf, 3};
    int i = 0;
    for (auto _ : state) {
        // i cycles 1 to 599, then 0; i*3.0+0.1 lies inside cue i.
        i = (i + 1) % 600;
        const int index = CaptionWords::currentCueIndex(list, i * 3.0 + 0.1);
        benchmark::DoNotOptimize(CaptionWords::cueSignature(list.at(index)));
        benchmark::DoNotOptimize(CaptionWords::firstWorthLearningWord(list.at(index).text, learner));
    }
}
BENCHMARK(BM_CueCheckNewLine)->Unit(benchmark::kMicrosecond);

// The same with the shipped word lists behind the levels (lemma and suffix lookups).
void BM_CueCheckNewLineShippedLevels(benchmark::State& state)
{
    const QList<CaptionCue> list = cues(600);
    const QSet<QString> known = CaptionWords::knownWords(journal(5000));
    // Read at the first run, as the app reads them at the first use.
    static const std::unique_ptr<WordHighlightData> shipped = appWordLevels();
    WordHighlightData& levels = *shipped;
    const CaptionWords::Learner learner{
        &known, [&levels](const QString& token) { return levels.difficultyOrdinal(token); }, 6};
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 600;
        const int index = CaptionWords::currentCueIndex(list, i * 3.0 + 0.1);
        benchmark::DoNotOptimize(CaptionWords::cueSignature(list.at(index)));
        // A C2 learner: no word qualifies, so every word of the line is looked at.
        benchmark::DoNotOptimize(CaptionWords::firstWorthLearningWord(list.at(index).text, learner));
    }
}
BENCHMARK(BM_CueCheckNewLineShippedLevels)->Unit(benchmark::kMicrosecond);

// A journal change that leaves the words as they were (a definition edited).
void BM_KnownWordsSignature5000(benchmark::State& state)
{
    QList<WordEntry> entries = journal(5000);
    CaptionWords::KnownWordSet known;
    known.update(entries);
    // Each round passes a list with the same words as the one given before the loop.
    for (auto _ : state) {
        entries.detach();
        benchmark::DoNotOptimize(known.update(entries));
    }
}
BENCHMARK(BM_KnownWordsSignature5000)->Unit(benchmark::kMillisecond);

// A word added: the set is built again.
void BM_KnownWordsRebuilt5000(benchmark::State& state)
{
    QList<WordEntry> entries = journal(5000);
    // more holds the same entries plus "ephemeral" at the front; alternating between the two lists
    // gives update a different word set every round.
    QList<WordEntry> more = entries;
    more.prepend(WordEntry::make(QStringLiteral("ephemeral"), {}, {}, {}, {}, {}));
    CaptionWords::KnownWordSet known;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(known.update(flip ? more : entries));
    }
}
BENCHMARK(BM_KnownWordsRebuilt5000)->Unit(benchmark::kMillisecond);

// Times a click on "run" until the panel holds its result, plus one more pass for layout and
// paint; the time is set by hand.
void BM_PanelForCachedWord(benchmark::State& state)
{
    TabRig rig(true);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        emit rig.pages.player->wordClicked(QStringLiteral("run"), QPointF(0.3, 0.4));
        // The fake lookup answers through a zero-delay timer, so at least one pass of the event
        // loop is needed before the result is set.
        while (!rig.tab->popup().state().result)
            QApplication::processEvents();
        QApplication::processEvents(); // layout and paint of the panel
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Emitted after the iteration's time is set, so it is not counted in the round.
        emit rig.pages.player->videoAreaClicked();
    }
}
BENCHMARK(BM_PanelForCachedWord)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    // Set before QApplication is built, since that is when Qt picks the platform; the tab is then
    // shown and grabbed without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
