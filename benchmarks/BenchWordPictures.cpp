// Speed of the word pictures: probes that must run side by side, and the
// cache read a card makes before it shows its picture.
#include "TestHttp.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QtTest>

#include <benchmark/benchmark.h>

namespace {
// Goal: six probes started together, each answered after 200 ms, all done
// within 0.5 s.
void BM_SixProbesSideBySide(benchmark::State& state)
{
    LoopbackHttpServer server;
    // The search route returns a single result after a 200 ms delay, making each probe slow enough
    // that running them one after another would be visible.
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::Reply::json(
        QByteArray(R"({"results":[{"id":"a","urls":{"regular":"http://127.0.0.1/a.jpg"}}]})"));
    slow.delayMs = 200;
    server.route("/api/search/photos", slow);
    // Points the picture service's searches at the loopback server.
    Settings::shared().setValue(SettingsKeys::unsplashAPIBaseURL, server.baseUrl().toString() + "/api");
    Settings::shared().setValue(SettingsKeys::unsplashAccessKey, "bench-key");

    UnsplashImageService pictures{testHttp()};
    double worstMs = 0;
    for (auto _ : state) {
        int answered = 0;
        QElapsedTimer timer;
        timer.start();
        // All six probes are started before any wait. Run one at a time, they would take at least
        // 6 × 200 = 1200 ms, so the 0.5 s goal can only be met if they run side by side.
        for (int i = 0; i < 6; ++i) {
            pictures.checkImageAvailability({QString("word%1").arg(i)},
                                            [&](bool found) { answered += found ? 1 : 0; });
        }
        // The wait runs the event loop for up to 5 s; on timeout the benchmark is marked as an
        // error and stops.
        if (!QTest::qWaitFor([&] { return answered == 6; }, 5000)) {
            state.SkipWithError("a probe did not answer");
            break;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Keeps the slowest of the ten iterations alongside their mean.
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_SixProbesSideBySide)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Goal: a 1080x720 JPEG read from the cache in under 15 ms.
void BM_LoadCachedPicture(benchmark::State& state)
{
    QImage image(1080, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1080, 720);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    // 400 coloured ellipses give the JPEG detail, so its compressed size is not trivial. For
    // example, i = 1 draws hue 37 at (53, 29) with size 21 × 16.
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QColor::fromHsv((i * 37) % 360, 200, 220));
        painter.drawEllipse((i * 53) % 1080, (i * 29) % 720, 20 + i % 90, 15 + i % 60);
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    // Saved once, before the loop, under "Halcyon", while the loop loads "halcyon"; any failed
    // load ends the benchmark with an error.
    WordImageCache::save(jpeg, "Halcyon", std::nullopt);
    state.counters["jpeg_kB"] = double(jpeg.size()) / 1024.0;

    for (auto _ : state) {
        std::optional<QImage> loaded = WordImageCache::load("halcyon");
        if (!loaded) {
            state.SkipWithError("the picture did not load");
            break;
        }
        // Keeps the decoded image so the load is not optimised away.
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadCachedPicture)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
