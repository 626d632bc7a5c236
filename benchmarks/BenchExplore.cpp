// Explore on screen: building and painting the tab with all fourteen cards
// whose pictures sit in the picture cache, re-rendering after a dismissal,
// and the recommended list that every render computes.
#include "TestHttp.h"
#include "AIServicesRig.h"
#include "FakeSecretStore.h"
#include "LoopbackHttpServer.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "app/PlatformServices.h"
#include "services/explore/DismissedWOTDStore.h"
#include "services/explore/DismissedWordsStore.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalStorage.h"
#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"
#include "views/explore/DailyWords.h"
#include "views/explore/LookupTabView.h"
#include "views/explore/WordCardGrid.h"
#include "views/explore/WordOfTheDayCard.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// There are six words here, the same number of AI cards the Explore benchmarks wait for; the rig
// stores them as cached recommendations and gives each one a picture.
const QStringList aiWords = {"candor", "dulcet", "halo", "bravado", "gusto", "fervor"};

// A photograph-sized JPEG, as the photo service delivers them.
QByteArray photoBytes(int seed)
{
    // Hues come from the seed modulo 360: seed 1 gives a gradient from hue 37 to 71, and seed 10
    // gives one from 10 (370 mod 360) to 350 (710 mod 360).
    QImage image(1080, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1080, 720);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 200));
    gradient.setColorAt(1, QColor::fromHsv((seed * 71) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    // Two hundred 40×30 patches at scattered positions give the image detail beyond a plain
    // gradient, so its JPEG has some real size.
    for (int i = 0; i < 200; ++i) {
        painter.fillRect((i * 53 + seed) % 1080, (i * 97) % 720, 40, 30,
                         QColor::fromHsv((i * 13) % 360, 120, 180));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded as JPEG at quality 85 into the in-memory buffer, and those bytes are
    // what the picture cache stores.
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The members are constructed in declaration order, so the server and the temporary folder exist
// before the constructor body uses them.
struct Rig
{
    ManualClock clock{QDateTime(QDate(2026, 1, 15), QTime(9, 0))};
    FakeSecretStore keyring;
    LoopbackHttpServer server;
    // The temporary folder holds the journal database and is removed when the rig is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<JournalStorage> journal;
    // The store sits behind a pointer so BM_DismissalRerender can swap in a fresh one before each
    // iteration.
    std::unique_ptr<DismissedWordsStore> dismissed = std::make_unique<DismissedWordsStore>();
    DismissedWOTDStore dismissedWOTD;
    // The app's services (AppServices), after the keyring they read.
    DictionaryService dictionary{PlatformServices::dictionaryDependencies(), testHttp()};
    AIServicesRig ai;
    UnsplashImageService pictures{testHttp()};
    AIRecommendationCache recommendationCache;
    WordImageCache pictureCache;

    Rig()
    {
        // Both base URLs point at the loopback server, so any picture or Wikipedia request the tab
        // makes stays on this machine.
        Settings::shared().setValue(SettingsKeys::unsplashAPIBaseURL, server.baseUrl().toString());
        Settings::shared().setValue(SettingsKeys::wikipediaAPIBaseURL, server.baseUrl().toString());
        // The journal is created here, in the body, because its database path needs the temporary
        // folder, which already exists at this point.
        journal = std::make_unique<JournalStorage>(dir.filePath("journal.db"));
        // Made and loaded before anything is timed, as in the running app.
        dictionary.waitForStartupLoad();
        // The loop pumps events in slices of up to 10 ms until the journal reports that it has
        // loaded.
        while (!journal->hasLoaded()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        AIConfigStore& config = ai.config;
        config.setProvider(AIProvider::openAI);
        bool stored = false;
        // The key is stored asynchronously: the flag is set only when the callback reports
        // success, and the loop below waits for both the flag and a valid config.
        config.setApiKey(QStringLiteral("sk-bench"), [&stored](bool ok) { stored = ok; });
        config.setEnabled(true);
        while (!stored || !config.hasValidConfig()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QList<AIRecommendation> list;
        for (const QString& word : aiWords) {
            list.append(
                AIRecommendation{word, "Meaning of " + word, QStringLiteral("Pairs with your journal.")});
        }
        // The list is stored under the key that cacheKey gives for an empty journal and an empty
        // recents list.
        AIRecommendationCache::store(AIRecommendationCache::cacheKey({}, {}), list);
        QStringList words = aiWords;
        // This gathers every word a card can show: the six AI words, today's words, and today's
        // recommended words with no journal, recents or dismissals.
        for (const DailyWordEntry& entry : DailyWords::todaysWords(DailyWords::dayNumber())) {
            words.append(entry.word);
        }
        for (const DailyWordEntry& entry :
             DailyWords::recommendedWords({}, {}, {}, DailyWords::dayNumber())) {
            words.append(entry.word);
        }
        // Enough pictures for the cards that come in after dismissals too.
        for (const DailyWordEntry& entry :
             DailyWords::pickRotated(DailyWords::recommendedWords({}, {}, {}, 1), 0, 1)) {
            words.append(entry.word);
        }
        // The seed is incremented before each use, so the first word gets seed 1 and each word
        // gets a different picture.
        int seed = 0;
        for (const QString& word : words) {
            WordImageCache::save(photoBytes(++seed), word, std::nullopt);
        }
    }

    // Each call builds a new tab wired to the rig's shared stores, and the caller owns the
    // returned view.
    std::unique_ptr<LookupTabView> explore()
    {
        LookupTabView::Stores stores;
        stores.journal = journal.get();
        stores.dictionary = &dictionary;
        stores.dismissed = dismissed.get();
        stores.dismissedWOTD = &dismissedWOTD;
        stores.aiConfig = &ai.config;
        stores.aiRecommendations = &ai.recommendations;
        stores.aiRecommendationCache = &recommendationCache;
        stores.pictures.service = &pictures;
        stores.pictures.cache = &pictureCache;
        // The picture check answers true at once, inside the call, for any word.
        stores.pictureCheck = [](const QString&, std::function<void(bool)> answer) { answer(true); };
        auto view = std::make_unique<LookupTabView>(MainWindowCallbacks(), stores,
                                                    DailyWords::todaysWords(DailyWords::dayNumber()));
        // The fixed size makes each grab paint the same area on every iteration.
        view->resize(1000, 900);
        return view;
    }
};

// This pointer is set in main once the rig is built and is cleared before the rig goes out of
// scope.
Rig* rig = nullptr;

// The count covers all three grids, so a fully pictured tab gives 2 + 6 + 6 = 14.
int cardsWithPictures(const LookupTabView& view)
{
    int count = 0;
    for (const WordCardGrid* grid : {view.wordsOfTheDayGrid(), view.recommendedGrid(), view.aiGrid()}) {
        for (const WordOfTheDayCard* card : grid->cards()) {
            count += card->hasPicture() ? 1 : 0;
        }
    }
    return count;
}

// From nothing to a painted tab with 2 + 6 + 6 pictured cards.
void BM_ExploreBuiltAndPainted(benchmark::State& state)
{
    for (auto _ : state) {
        auto view = rig->explore();
        view->show();
        // Timing includes every event turn until all six AI cards are present and all fourteen
        // cards show a picture.
        while (view->aiGrid()->cards().size() < 6 || cardsWithPictures(*view) < 14) {
            QCoreApplication::processEvents();
        }
        QPixmap painted = view->grab();
        benchmark::DoNotOptimize(painted);
        // Teardown is untimed, and flushing DeferredDelete runs any pending deleteLater
        // destruction now rather than in the next iteration's timed region.
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExploreBuiltAndPainted)->Unit(benchmark::kMillisecond)->Iterations(10);

// One AI card dismissed: the stores publish, every section re-renders and
// the tab is painted again. Cards that stay keep their pictures; only cards
// new to a list read theirs from the cache.
void BM_DismissalRerender(benchmark::State& state)
{
    for (auto _ : state) {
        // The dismissed setting is cleared and the store replaced while timing is paused; without
        // this, each iteration's dismissal would carry into the next.
        state.PauseTiming();
        Settings::shared().remove(SettingsKeys::dismissedRecommendationWords);
        rig->dismissed = std::make_unique<DismissedWordsStore>();
        auto view = rig->explore();
        view->show();
        while (view->aiGrid()->cards().size() < 6 || cardsWithPictures(*view) < 14) {
            QCoreApplication::processEvents();
        }
        // This first grab paints the tab before timing resumes, so only the repaint after the
        // dismissal is measured.
        view->grab();
        WordOfTheDayCard* card = view->aiGrid()->cards().last();
        const QString word = card->entry().word;
        state.ResumeTiming();

        // The timed region is this add plus the grab that follows it.
        rig->dismissed->add(word);
        QPixmap painted = view->grab();
        benchmark::DoNotOptimize(painted);

        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DismissalRerender)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RecommendedWords(benchmark::State& state)
{
    // The benchmark runs with 0 and 1000 journal entries.
    QList<WordEntry> journal;
    for (int i = 0; i < int(state.range(0)); ++i) {
        journal.append(WordEntry::make(QStringLiteral("word%1").arg(i), "A meaning.", "noun", "", "", {}));
    }
    const QStringList recents = {"lantern", "serendipity", "zephyr", "candor", "halo"};
    const QSet<QString> dismissed = {"ephemeral", "stoic", "vivid"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(DailyWords::recommendedWords(journal, recents, dismissed, 15));
    }
}
BENCHMARK(BM_RecommendedWords)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What Explore does at each render: the journal's set is built once per journal change.
void BM_RecommendedWordsFromJournalSet(benchmark::State& state)
{
    QList<WordEntry> journal;
    for (int i = 0; i < int(state.range(0)); ++i) {
        journal.append(WordEntry::make(QStringLiteral("word%1").arg(i), "A meaning.", "noun", "", "", {}));
    }
    // The set is built once, outside the loop, so unlike BM_RecommendedWords each iteration times
    // only the lookup from the prepared set.
    const QSet<QString> journalWords = DailyWords::journalComparisonSet(journal);
    const QStringList recents = {"lantern", "serendipity", "zephyr", "candor", "halo"};
    const QSet<QString> dismissed = {"ephemeral", "stoic", "vivid"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(DailyWords::recommendedWordsFromSet(journalWords, recents, dismissed, 15));
    }
}
BENCHMARK(BM_RecommendedWordsFromJournalSet)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    // The offscreen platform lets the widgets be shown and grabbed without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The rig is built after the QApplication it relies on and before benchmark initialization, so
    // its startup loading never falls inside a benchmark.
    Rig benchRig;
    rig = &benchRig;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    rig = nullptr;
    return 0;
}
