// The Watch tab on the real web views and the stand-in video site:
//   - a new tab to the home page's loadFinished: the first of the process
//     (goal 1.5 s) and later ones (goal 0.5 s);
//   - a click on a subtitle word to its panel showing the definition of a
//     word the dictionary has cached (goal 100 ms).
// Run under an X server: xvfb-run -a build/bin/BenchWatchTab (without DISPLAY
// it runs offscreen). As root the renderer needs QTWEBENGINE_DISABLE_SANDBOX=1,
// which this benchmark sets for itself.

#include "TestKeychain.h"
#include "TestSpeakers.h"
#include "AppWordLevels.h"
#include "DictionaryServiceRig.h"
#include "FakeCaptionSource.h"
#include "FakeWatchPages.h"
#include "TestEnvironment.h"
#include "WatchFixtureSite.h"

#include "services/ai/AIConfigStore.h"
#include "services/watch/WatchAutoPopupsStore.h"
#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchDefinitionPanel.h"
#include "views/watch/WatchWebPages.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/YouTubeTabView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {
WatchFixtureSite* site = nullptr;
double coldMs = -1;
// The shipped word lists (read at the first player page) and the AI settings, as the app has them.
std::unique_ptr<WordHighlightData> levels;
AIConfigStore* aiConfig = nullptr;
WatchAutoPopupsStore* autoPopups = nullptr;

YouTubeTabView::Services services()
{
    YouTubeTabView::Services s;
    s.displayLemmatizer = &appLemmatizer();
    s.speakers = &testSpeakers();
    s.pages = WatchWebPages::factory([]() -> WordHighlightData& {
        if (!levels)
            levels = appWordLevels();
        return *levels;
    });
    s.siteBase = site->server().baseUrl();
    s.aiConfig = aiConfig;
    s.autoPopups = autoPopups;
    return s;
}

// A new tab until its browse page has loaded.
std::unique_ptr<YouTubeTabView> openTab(double* ms)
{
    QElapsedTimer timer;
    timer.start();
    auto tab = std::make_unique<YouTubeTabView>(services(), MainWindowCallbacks{}, false);
    tab->resize(1280, 800);
    tab->show();
    auto* view = tab->page()->findChild<QWebEngineView*>();
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    loaded.wait(30000);
    *ms = double(timer.nsecsElapsed()) / 1e6;
    return tab;
}

void BM_TabToHomePageCold(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(coldMs / 1000);
    state.counters["ms"] = coldMs;
}
BENCHMARK(BM_TabToHomePageCold)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TabToHomePageWarm(benchmark::State& state)
{
    for (auto _ : state) {
        double ms = 0;
        auto tab = openTab(&ms);
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_TabToHomePageWarm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SubtitleWordToPanelCached(benchmark::State& state)
{
    DictionaryServiceRig dictionary;
    dictionary.addSystemEntries({QStringLiteral("ephemeral")});
    DictionaryService& lookups = dictionary.start();
    (void)dictionary.lookup(QStringLiteral("ephemeral")); // now cached
    YouTubeTabView::Services s;
    s.displayLemmatizer = &appLemmatizer();
    s.speakers = &testSpeakers();
    s.aiConfig = aiConfig;
    s.autoPopups = autoPopups;
    s.popup.lookup = &lookups;
    FakeCaptionSource captions;
    captions.videoIDOf = [](const QString& text) { return std::optional<QString>(text); };
    captions.answer = [](const QString&, QObject*, CaptionSource::Completion done) {
        CaptionCue cue;
        cue.duration = 60;
        cue.text = QStringLiteral("The ephemeral line");
        done(QList<CaptionCue>{cue});
    };
    s.session.captions = &captions;
    FakeWatchPages pages;
    s.pages.makePlayerPage = pages.factory().makePlayerPage;
    YouTubeTabView tab(s, MainWindowCallbacks{}, false);
    tab.resize(1280, 800);
    tab.show();
    tab.loadVideo(QStringLiteral("video"));
    emit pages.player->timeUpdate(1.0);
    SubtitleWordButton* word = tab.videoRegion()->subtitleBar()->buttons().at(1);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(word, Qt::LeftButton);
        while (!tab.popup().state().result)
            QApplication::processEvents();
        QApplication::processEvents(); // the panel laid out and painted
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        tab.popup().closeManualDefinitionPopup();
    }
}
BENCHMARK(BM_SubtitleWordToPanelCached)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    WatchFixtureSite fixture;
    site = &fixture;
    AIConfigStore config{testKeychain()};
    aiConfig = &config;
    WatchAutoPopupsStore popups;
    autoPopups = &popups;
    openTab(&coldMs).reset();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
