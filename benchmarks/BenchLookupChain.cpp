// Speed of the lookup chain on the real WordNet layers, with both online
// services pointed at a closed port:
//   - a memory hit, from the call to the completion (event loop included);
//   - a system-dictionary hit (WordNet read, render, parse, store);
//   - the start-up loads of dictionary.json and of 20,000 cache files (time
//     and resident memory), and a hit read from a cache file.
// Run: build/bin/BenchLookupChain

#include "TestHttp.h"
#include "app/PlatformServices.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "platform/linux/WordNetDatabase.h"
#include "platform/linux/WordNetDictionary.h"
#include "services/dictionary/DictionaryService.h"
#include "utilities/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <malloc.h>
#include <unistd.h>

namespace {
// The 1,000 single words WordNet's own tagged texts use most.
const QStringList& commonWords()
{
    static const QStringList words = [] {
        QHash<QString, int> tagged;
        for (const auto pos : WordNetDatabase::allParts) {
            WordNetDatabase::system().forEachEntry(pos, [&](const WordNetDatabase::IndexEntry& e) {
                const QString w = QString::fromUtf8(e.lemma);
                if (std::all_of(w.begin(), w.end(), [](QChar c) { return c >= 'a' && c <= 'z'; })) {
                    tagged[w] += e.taggedSenseCount;
                }
            });
        }
        QStringList all = tagged.keys();
        std::sort(all.begin(), all.end(), [&](const QString& a, const QString& b) {
            return tagged[a] != tagged[b] ? tagged[a] > tagged[b] : a < b;
        });
        return all.mid(0, 1000);
    }();
    return words;
}

DictionaryService::Dependencies dependencies(const QString& cacheDir, const QString& localDictionary)
{
    DictionaryService::Dependencies d = PlatformServices::dictionaryDependencies();
    d.cacheDir = cacheDir;
    d.localDictionaryPath = localDictionary;
    return d;
}

void lookupAndWait(DictionaryService& service, const QString& word, bool record)
{
    bool done = false;
    service.lookup(word, record, [&done](Decoded<DictionaryResult>) { done = true; });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void memoryHit(benchmark::State& state)
{
    const bool record = state.range(0) != 0;
    QTemporaryDir cache;
    DictionaryService service(dependencies(cache.path(), QString()), testHttp());
    service.waitForStartupLoad();
    const QStringList& words = commonWords();
    for (const QString& w : words) {
        lookupAndWait(service, w, false);
    }
    service.waitForPendingCacheWork();
    qsizetype i = 0;
    for (auto _ : state) {
        lookupAndWait(service, words.at(i++ % words.size()), record);
    }
    service.waitForPendingCacheWork();
}

void systemDictionaryHit(benchmark::State& state)
{
    const QStringList& words = commonWords();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<QTemporaryDir>();
        auto service = std::make_unique<DictionaryService>(dependencies(cache->path(), QString()), testHttp());
        service->waitForStartupLoad();
        state.ResumeTiming();
        for (const QString& w : words) {
            lookupAndWait(*service, w, true);
        }
        service->waitForPendingCacheWork();
        state.PauseTiming();
        service.reset();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * words.size());
}

void startupLoadDictionaryJson(benchmark::State& state)
{
    const QString path = QStringLiteral(QUILLOMARCH_RESOURCE_BUILD_DIR) + QStringLiteral("/dictionary.json");
    if (!QFile::exists(path)) {
        state.SkipWithError("dictionary.json has not been generated");
        return;
    }
    QTemporaryDir cache;
    for (auto _ : state) {
        auto service = std::make_unique<DictionaryService>(dependencies(cache.path(), path), testHttp());
        service->waitForStartupLoad();
        state.PauseTiming();
        service.reset();
        state.ResumeTiming();
    }
}

// A folder of 20,000 cache files shaped like real results: the common
// words' own entries, each copied under twenty keys ("lamp0" … "lamp19").
// Made once per run.
QString twentyThousandCacheFiles()
{
    static QTemporaryDir cache;
    static const bool made = [] {
        QTemporaryDir scratch;
        DictionaryService service(dependencies(scratch.path(), QString()), testHttp());
        service.waitForStartupLoad();
        for (const QString& w : commonWords()) {
            lookupAndWait(service, w, true);
        }
        service.waitForPendingCacheWork();
        const QStringList files = QDir(scratch.path()).entryList(QDir::Files);
        for (int i = 0; i < 20000; ++i) {
            const QString& name = files.at(i % files.size());
            const QString key = name.chopped(5) + QString::number(i / files.size());
            QFile::copy(scratch.path() + '/' + name, cache.path() + '/' + key + QStringLiteral(".json"));
        }
        return true;
    }();
    Q_UNUSED(made);
    return cache.path();
}

QStringList twentyThousandKeys()
{
    QStringList keys = QDir(twentyThousandCacheFiles()).entryList(QDir::Files);
    for (QString& key : keys) {
        key.chop(5);
    }
    return keys;
}

// Resident set of the process in bytes, after handing freed heap back as the
// app does once its start-up load is over.
qint64 residentBytes()
{
    ::malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// Start-up over an empty cache folder (0) or one of 20,000 files: the time is
// the start-up load (listing and the recent lookups), "rss_growth_MB" what
// the service holds afterwards. The difference between the two rows is what
// the cached words cost.
void startupLoadCacheFiles(benchmark::State& state)
{
    QTemporaryDir empty;
    const QString dir = state.range(0) == 0 ? empty.path() : twentyThousandCacheFiles();
    double growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 before = residentBytes();
        state.ResumeTiming();
        auto service = std::make_unique<DictionaryService>(dependencies(dir, QString()), testHttp());
        service->waitForStartupLoad();
        state.PauseTiming();
        growth = std::max(growth, double(residentBytes() - before) / (1024.0 * 1024.0));
        if (service->recentLookups().isEmpty()) {
            // The restored list arrives in a main-thread task.
            QCoreApplication::processEvents();
        }
        service.reset();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = growth;
}

// A hit on a word that is in the cache folder but not in memory: one file
// read and decode on the cache queue, with the completion on the main thread.
void cacheFileHit(benchmark::State& state)
{
    const QStringList keys = twentyThousandKeys();
    DictionaryService service(dependencies(twentyThousandCacheFiles(), QString()), testHttp());
    service.waitForStartupLoad();
    // Steps far enough through the folder that memory never holds the word.
    qsizetype i = 0;
    for (auto _ : state) {
        i = (i + DictionaryService::maxResultsInMemory + 1) % keys.size();
        lookupAndWait(service, keys.at(i), false);
    }
}
} // namespace

BENCHMARK(memoryHit)->Arg(0)->Arg(1)->ArgName("record")->Unit(benchmark::kMicrosecond)->UseRealTime();
// Time is for all 1,000 words; a thousandth of it is one hit.
BENCHMARK(systemDictionaryHit)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(startupLoadDictionaryJson)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// CPU is that of the whole process, the background load included.
BENCHMARK(startupLoadCacheFiles)
    ->Arg(0)
    ->Arg(20000)
    ->ArgName("files")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(cacheFileHit)->Unit(benchmark::kMicrosecond)->UseRealTime();


namespace {
// The system-dictionary part of a hit alone: WordNet read, render and parse.
void systemDictionaryFetch(benchmark::State& state)
{
    QTemporaryDir cache;
    DictionaryService service(dependencies(cache.path(), QString()), testHttp());
    service.waitForStartupLoad();
    const QStringList& words = commonWords();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.fetchFromSystemDictionary(words.at(i++ % words.size())));
    }
}

void wordNetRender(benchmark::State& state)
{
    WordNetDictionary dictionary;
    const auto dict = dictionary.activeDictionaries()->first();
    const QStringList& words = commonWords();
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& w = words.at(i++ % words.size());
        benchmark::DoNotOptimize(dictionary.textDefinition(dict, w, dictionary.termRange(dict, w, 0)));
    }
}
} // namespace
BENCHMARK(systemDictionaryFetch)->Unit(benchmark::kMicrosecond);
BENCHMARK(wordNetRender)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    QCoreApplication app(argc, argv);
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, closed);
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, closed);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
