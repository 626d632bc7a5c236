// How long a definition view takes to appear: building the card and the
// inline view for a result, which happens on the main thread at every lookup.
//
// Started on an X server and a session bus (xvfb-run -a dbus-run-session
// build/bin/BenchDefinitionViews), the views are real windows there with
// the accessibility bus on, and the card is also measured with a screen
// reader listening to it: the process's CPU time (every thread) from the
// card's making until it is complete and the reader has read all it was told
// of it. Without them everything runs offscreen and those cases are skipped.
#include "AIServicesRig.h"
#include "AtspiReader.h"
#include "FakeWindows.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"
#include "TestSpeakers.h"

#include "models/DictionaryResult.h"
#include "services/speech/PronunciationPlayer.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"
#include "views/card/MeaningList.h"
#include "views/widgets/AccessibleRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

namespace {
// The AI services the views are handed, as the app makes them; made in main().
AIServicesRig* ai = nullptr;
// The cards draw their shadow, as under a compositor.
const FakeWindowCompositing compositor(true);
// On an X server and a session bus, where a reader can listen.
bool onDesktop = false;

DictionaryResult resultWith(int meanings, int definitionsEach)
{
    DictionaryResult result;
    result.word = QStringLiteral("run");
    result.sourceUrls = QStringList{QStringLiteral("macOS Dictionary")};
    for (int m = 0; m < meanings; ++m) {
        Meaning meaning;
        meaning.partOfSpeech = m % 2 ? QStringLiteral("verb") : QStringLiteral("noun");
        for (int d = 0; d < definitionsEach; ++d) {
            meaning.definitions.push_back(Definition{
                QStringLiteral(
                    "move fast by using one's feet, with one foot off the ground at any given time"),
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
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false,
                                 nullptr, nullptr, nullptr);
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
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false,
                                 nullptr, nullptr, nullptr);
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
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false,
                                 nullptr, nullptr, nullptr);
        card.resize(card.sizeHint());
        card.show();
        const QList<MeaningList*> lists = card.findChildren<MeaningList*>();
        const auto complete = [&lists] {
            return std::all_of(lists.begin(), lists.end(),
                               [](const MeaningList* list) { return list->isComplete(); });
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

// A screen reader listening to this process on the accessibility bus
// (tests/support/atspi-orca-listener.py): registered for what Orca registers
// for, it reads each event's object as Orca does, and this process answers
// its questions while the event loop turns.
class ListeningReader
{
public:
    ~ListeningReader()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Starts the reader and returns once it hears this process; false when
    // it never did.
    bool start()
    {
        m_probe.setAccessibleName(QStringLiteral("reader probe"));
        const QDeadlineTimer deadline(180000);
        while (!deadline.hasExpired()) {
            if (m_process.state() != QProcess::NotRunning) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_process.start(AtspiReader::python(),
                            {QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-orca-listener.py"),
                             QString::number(QCoreApplication::applicationPid())});
            std::optional<QJsonObject> first;
            turnUntil([&] { return (first = nextLine()).has_value(); }, deadline, false);
            // Qt learns of the reader's listeners some time after it says it
            // listens, and sends nothing before: told until it is heard.
            if (first && first->value(QLatin1String("ready")).toBool())
                return turnUntil([&] { return heardProbe(); }, deadline, true);
            QThread::msleep(200);
        }
        return false;
    }

    // Turns the event loop, answering the reader, until it has read all
    // this process told it so far; false when it ended or took too long.
    bool caughtUp()
    {
        tellProbe();
        return turnUntil([&] { return heardProbe(); }, QDeadlineTimer(180000), false);
    }

private:
    std::optional<QJsonObject> nextLine()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (!line.isEmpty())
                return QJsonDocument::fromJson(line).object();
        }
        return std::nullopt;
    }

    bool heardProbe()
    {
        while (std::optional<QJsonObject> line = nextLine()) {
            if (line->value(QLatin1String("probe")).toBool())
                return true;
        }
        return false;
    }

    void tellProbe()
    {
        QAccessibleEvent shown(&m_probe, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    // Blocks in the event loop between events, so that only the work done
    // counts as the process's time, not the wait.
    bool turnUntil(const std::function<bool()>& done, const QDeadlineTimer& deadline, bool probing)
    {
        QTimer wake;
        QObject::connect(&wake, &QTimer::timeout, [&] {
            if (probing)
                tellProbe();
        });
        wake.start(probing ? 200 : int(std::min<qint64>(deadline.remainingTime(), 1000)));
        while (!done()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    QProcess m_process;
    QWidget m_probe;
};

// The card shown, every row in, and what a reader asks of it answered. A
// reader once listening leaves Qt sending what it asked for after it goes,
// so the cases without one come first.
void cardShownTo(benchmark::State& state, bool listening)
{
    if (!onDesktop) {
        state.SkipWithError("needs an X server and a session bus: xvfb-run -a dbus-run-session");
        return;
    }
    std::unique_ptr<ListeningReader> reader;
    if (listening) {
        reader = std::make_unique<ListeningReader>();
        if (!reader->start()) {
            state.SkipWithError("the reader never heard this process");
            return;
        }
    }
    const int rows = int(state.range(0));
    const DictionaryResult result = resultWith(2, rows / 2);
    for (auto _ : state) {
        auto card = std::make_unique<DefinitionPopupView>(ai->config, testSpeakers(), compositor,
                                                          QStringLiteral("run"), result, false, nullptr,
                                                          nullptr, nullptr);
        card->resize(card->sizeHint());
        card->show();
        const QList<MeaningList*> lists = card->findChildren<MeaningList*>();
        while (!std::all_of(lists.begin(), lists.end(),
                            [](const MeaningList* list) { return list->isComplete(); }))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The last rows' layout and paint.
        QCoreApplication::processEvents();
        if (reader && !reader->caughtUp()) {
            state.SkipWithError("the reader stopped reading");
            return;
        }
        // The card's end is the next card's business.
        state.PauseTiming();
        card.reset();
        const bool caughtUp = !reader || reader->caughtUp();
        state.ResumeTiming();
        if (!caughtUp) {
            state.SkipWithError("the reader stopped reading");
            return;
        }
    }
    state.SetComplexityN(rows);
}

// Arg: definitions in all (two meanings of half each); CPU of the whole
// process, whose cost must grow linearly with them.
void cardSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(20)->Arg(120)->Arg(240)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Complexity();
}

void BM_CardShownWithoutReader(benchmark::State& state)
{
    cardShownTo(state, false);
}
BENCHMARK(BM_CardShownWithoutReader)->Apply(cardSizes);

void BM_CardShownToAReader(benchmark::State& state)
{
    cardShownTo(state, true);
}
BENCHMARK(BM_CardShownToAReader)->Apply(cardSizes);

// The largest outside answer the lookup accepts: the whole text budget spread
// over the most definitions, and one definition of the longest text.
void BM_CardAtResultLimits(benchmark::State& state)
{
    DictionaryResult result = resultWith(1, 0);
    const bool oneLong = state.range(0) == 1;
    const qsizetype count = oneLong ? 1 : DictionaryResult::maxDefinitions;
    const qsizetype each =
        oneLong ? DictionaryResult::maxTextLength : DictionaryResult::maxTotalLength / count - 8;
    for (qsizetype i = 0; i < count; ++i) {
        QString text;
        while (text.size() < each) {
            text += QStringLiteral("word ");
        }
        text.truncate(each);
        result.meanings.front().definitions.push_back(
            Definition{text, std::nullopt, std::nullopt, std::nullopt});
    }
    if (!result.isWithinLimits()) {
        state.SkipWithError("the result is past the limits");
        return;
    }
    for (auto _ : state) {
        DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), result, false,
                                 nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(card.sizeHint());
    }
}
BENCHMARK(BM_CardAtResultLimits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CardLoadingToResult(benchmark::State& state)
{
    const DictionaryResult result = resultWith(2, 3);
    DefinitionPopupView card(ai->config, testSpeakers(), compositor, QStringLiteral("run"), std::nullopt,
                             true, nullptr, nullptr, nullptr, nullptr);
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
    onDesktop =
        !qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (onDesktop) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Served to the bus as in a session whose screen reader is on.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    AccessibleRoles::install();
    AIServicesRig services;
    ai = &services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
