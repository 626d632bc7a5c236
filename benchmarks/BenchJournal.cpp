// The journal's speed goals with 10,000 saved words: opening and loading the
// file, filtering the tab for a search text (one frame), adding one word;
// and the cost of the kept file: rewriting it as a change the file turned
// away changes, and a start that makes thousands of kept changes.
#include "TestSpeakers.h"
#include "JournalWait.h"
#include "TestEnvironment.h"

#include "services/journal/JournalKeptChanges.h"
#include "services/journal/JournalKeptFile.h"
#include "services/journal/JournalStorage.h"
#include "views/journal/JournalView.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <sqlite3.h>

namespace {

constexpr int journalSize = 10'000;

QString& journalPath()
{
    static QString path;
    return path;
}

// A journal of varied words, written once through the store itself.
void makeJournal(const QString& path)
{
    JournalStorage storage(path);
    while (!storage.hasLoaded()) {
        QCoreApplication::processEvents();
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO word_entries VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < journalSize; ++i) {
        const QByteArray id = JournalStorage::idText(QUuid::createUuid()).toLatin1();
        const QByteArray word = QStringLiteral("word%1").arg(i).toUtf8();
        const QByteArray definition =
            QStringLiteral("Definition number %1 of a fairly ordinary length, as dictionaries write them.").arg(i).toUtf8();
        sqlite3_bind_text(insert, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, word.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, definition.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, i % 3 ? "noun" : "verb", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, "An example sentence that uses the word.", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 6, 1.7e9 + i * 60.5);
        sqlite3_bind_text(insert, 7, i % 7 ? "" : "a note", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 8, i % 2 ? "NOAD" : "AI", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::unique_ptr<JournalStorage> openLoaded(const QString& path = journalPath())
{
    auto storage = std::make_unique<JournalStorage>(path);
    while (!storage->hasLoaded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return storage;
}

void BM_OpenAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        auto storage = openLoaded();
        benchmark::DoNotOptimize(storage->entries().size());
        state.PauseTiming();
        storage.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndLoad)->Unit(benchmark::kMillisecond);

void BM_FilterTab(benchmark::State& state)
{
    auto storage = openLoaded();
    JournalView view(*storage, testSpeakers(), {});
    view.resize(1300, 700);
    view.show();
    QCoreApplication::processEvents();
    const QStringList searches = {"word12", "ordinary", "", "note", "xyz", ""};
    int i = 0;
    for (auto _ : state) {
        view.setSearchText(searches.at(i++ % searches.size()));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.filteredCount());
    }
}
BENCHMARK(BM_FilterTab)->Unit(benchmark::kMillisecond);

void BM_AddEntry(benchmark::State& state)
{
    auto storage = openLoaded();
    int i = 0;
    for (auto _ : state) {
        const WordEntry entry = WordEntry::make(QStringLiteral("added%1").arg(i++), QStringLiteral("A new word."),
                                                QStringLiteral("noun"), QString(), QString(), QStringLiteral("NOAD"));
        benchmark::DoNotOptimize(JournalWait::add(*storage, entry));
    }
    state.counters["entries"] = double(storage->entries().size());
}
BENCHMARK(BM_AddEntry)->Unit(benchmark::kMillisecond);

// One change of state of a change the file turned away: the kept file is
// rewritten whole, atomically (a copy written and synced, renamed over the
// file, the folder synced), with this many changes in it.
void BM_KeepTurnedAwayChange(benchmark::State& state)
{
    QTemporaryDir dir;
    JournalKeptChanges kept(dir.filePath(QStringLiteral("journal.db")), {});
    QList<JournalKeptFile::Write> writes;
    for (int i = 0; i < state.range(0); ++i) {
        writes.append(
            {JournalKeptFile::Write::Kind::update,
             WordEntry::make(QStringLiteral("word%1").arg(i), QStringLiteral("A definition of it."),
                             QStringLiteral("noun"), QString(), QString(), QStringLiteral("NOAD"))});
    }
    int version = 0;
    for (auto _ : state) {
        writes.first().entry.notes = QString::number(++version);
        benchmark::DoNotOptimize(kept.keepTurnedAway(writes));
    }
}
BENCHMARK(BM_KeepTurnedAwayChange)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// A start that finds this many adds kept at the last quit and makes them
// before it publishes the journal.
void BM_StartMakesKeptAdds(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.db"));
        openLoaded(path);
        // Asked for one after another, each at an instant of its own, as a user makes them.
        const QDateTime first = QDateTime::currentDateTimeUtc();
        QList<JournalKeptFile::Write> adds;
        for (int i = 0; i < state.range(0); ++i) {
            WordEntry entry =
                WordEntry::make(QStringLiteral("kept%1").arg(i), QStringLiteral("Kept at the last quit."),
                                QStringLiteral("noun"), QString(), QString(), QStringLiteral("NOAD"));
            entry.dateLookedUp = first.addSecs(i);
            adds.append({JournalKeptFile::Write::Kind::add, entry});
        }
        JournalKeptFile::save(JournalKeptFile::pathFor(path), adds);
        state.ResumeTiming();
        auto storage = openLoaded(path);
        state.PauseTiming();
        benchmark::DoNotOptimize(storage->entries().size());
        storage.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartMakesKeptAdds)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::setUp();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    journalPath() = dir.filePath(QStringLiteral("journal.db"));
    makeJournal(journalPath());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
