// The player web view on the stand-in video site (tests/support):
//   - creation to loadFinished: the first page of the process (goal 1.5 s)
//     and later pages (goal 0.5 s);
//   - the preamble run in the page (goal 150 ms);
//   - runJavaScript to a posted message arriving (goal 5 ms mean);
//   - process-tree PSS with one player (goal 260 MB under Xvfb), and what a
//     destroyed page gives back.
// Run under an X server: xvfb-run -a build/bin/BenchWatchPlayer
// (without DISPLAY it runs offscreen). As root the renderer needs
// QTWEBENGINE_DISABLE_SANDBOX=1, which this benchmark sets for itself.

#include "AppWordLevels.h"
#include "TestEnvironment.h"
#include "WatchFixtureSite.h"

#include "services/watch/WordHighlightData.h"
#include "utilities/AppPaths.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubePlayerView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

WatchFixtureSite* site = nullptr;
// The shipped word lists, as the app reads them; made in main().
WordHighlightData* levels = nullptr;
// Stays -1 until main's warm-up load fills it in; it is then reported as the first-page counter.
double firstLoadMs = -1;

std::unique_ptr<YouTubePlayerView> loadPlayer(double* ms)
{
    QElapsedTimer timer;
    timer.start();
    auto view = std::make_unique<YouTubePlayerView>(QStringLiteral("bench000001"), YouTubePlayerView::State{},
                                                    *levels, WatchWebProfile::shared());
    // The spy is connected before the view is shown, so the loadFinished that follows the show is
    // caught.
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    view->resize(1000, 700);
    view->show();
    // Returns on the signal or after 30 s, whichever comes first; the elapsed time is taken in
    // both cases.
    loaded.wait(30000);
    // Callers that only want a loaded view pass nullptr.
    if (ms) {
        *ms = double(timer.nsecsElapsed()) / 1e6;
    }
    return view;
}

QList<qint64> processTree(qint64 root)
{
    QList<qint64> tree{root};
    // A breadth-first walk over a list that grows while it is read. Each entry is compared against
    // the parent pid of every process in /proc, and its children are appended to be visited in
    // turn.
    for (int i = 0; i < tree.size(); ++i) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok) {
                continue;
            }
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // A process that exits between the listing and the open is skipped.
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QByteArray text = stat.readAll();
            // The stat line reads "pid (comm) state ppid …", and comm may contain spaces or ')'.
            // The cut is therefore taken two characters after the last ')'. For "123 (a b) S 45 …"
            // this leaves "S 45 …", so fields[1] is "45".
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == tree.at(i)) {
                tree.append(pid);
            }
        }
    }
    return tree;
}

double treePssMB()
{
    qint64 kib = 0;
    // Sums over this process and all of its descendants, which covers the web engine's child
    // processes.
    for (const qint64 pid : processTree(getpid())) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:")) {
                // A line such as "Pss:   12345 kB" becomes "12345 kB" after mid and trim, and its
                // first field is 12345 KiB; the total is divided by 1024 to give MB.
                kib += line.mid(4).trimmed().split(' ').first().toLongLong();
            }
        }
    }
    return double(kib) / 1024.0;
}

void BM_PlayerToLoadFinished(benchmark::State& state)
{
    for (auto _ : state) {
        double ms = 0;
        auto view = loadPlayer(&ms);
        // With manual time, only creation to loadFinished is counted; destroying the view and the
        // 50 ms pause that follows are left out.
        state.SetIterationTime(ms / 1000.0);
        view.reset();
        QTest::qWait(50);
    }
    // Measured in main before any benchmark runs, because only the process's first page pays the
    // cold start; every iteration in this loop is a later page.
    state.counters["firstPage_ms"] = firstLoadMs;
}
BENCHMARK(BM_PlayerToLoadFinished)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_PreambleInPage(benchmark::State& state)
{
    auto view = loadPlayer(nullptr);
    const QString preamble = levels->javaScriptCaptionPreamble(CEFRLevel::b1, true);
    // The script's last expression is its result: the milliseconds the page itself spent running
    // the preamble, which the callback then receives.
    const QString script = QStringLiteral("var __qmT0 = performance.now();\n") + preamble +
                           QStringLiteral("\n;performance.now() - __qmT0");
    for (auto _ : state) {
        bool done = false;
        double ms = 0;
        view->page()->runJavaScript(script, [&](const QVariant& v) {
            ms = v.toDouble();
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
        // The iteration time is the page's own measurement, so the round trip to the page is not
        // counted.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["levels"] = double(levels->mergedLevelByWord().size());
}
BENCHMARK(BM_PreambleInPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RunJavaScriptToPost(benchmark::State& state)
{
    auto view = loadPlayer(nullptr);
    // An event loop that quits on the message: QTest's waits sleep in 10 ms steps.
    QEventLoop loop;
    QObject::connect(view.get(), &YouTubePlayerView::wordClicked, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    // The single-shot limit also quits the loop, so a message that never arrives holds an
    // iteration for at most 5 s.
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view->page()->runJavaScript(
            QStringLiteral("window.webkit.messageHandlers.wordClicked.postMessage({word:'x'})"));
        limit.start(5000);
        loop.exec();
        limit.stop();
        // Covers sending the script, the page posting its message and the wordClicked signal
        // reaching this loop.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_RunJavaScriptToPost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ProcessTreePss(benchmark::State& state)
{
    for (auto _ : state) {
        auto view = loadPlayer(nullptr);
        QSignalSpy ready(view.get(), &YouTubePlayerView::playerReady);
        // Waits for playerReady and then a further 1.5 s before sampling memory with the player
        // up.
        ready.wait(10000);
        QTest::qWait(1500);
        const double withPlayer = treePssMB();
        const int processes = int(processTree(getpid()).size());
        view.reset();
        (void)QTest::qWaitFor([&] { return processTree(getpid()).size() < processes; }, 10000);
        QTest::qWait(500);
        const double after = treePssMB();
        state.counters["pss_withPlayer_MB"] = withPlayer;
        state.counters["pss_afterDestroy_MB"] = after;
        state.counters["freed_MB"] = withPlayer - after;
        state.counters["processes_withPlayer"] = processes;
    }
}
// Runs once, since it records memory counters rather than a speed.
BENCHMARK(BM_ProcessTreePss)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt WebEngine needs this attribute set before the QApplication object is constructed.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WatchFixtureSite fixture;
    site = &fixture;
    // The unique_ptr owns the word lists for all of main, so the raw global pointer stays valid
    // while the benchmarks run.
    const std::unique_ptr<WordHighlightData> shipped = appWordLevels();
    levels = shipped.get();
    // Loaded here so that firstLoadMs is the process's very first page, before any benchmark
    // creates a view.
    loadPlayer(&firstLoadMs).reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
