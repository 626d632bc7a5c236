#include "services/journal/JournalConnection.h"

#include "utilities/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QMultiHash>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>

namespace {

const char* const createTableSql = "CREATE TABLE IF NOT EXISTS word_entries ("
                                   "id TEXT PRIMARY KEY,"
                                   "word TEXT NOT NULL,"
                                   "definition TEXT NOT NULL,"
                                   "part_of_speech TEXT NOT NULL,"
                                   "example TEXT,"
                                   "date_looked_up REAL NOT NULL,"
                                   "notes TEXT"
                                   ");";
const char* const insertSql =
    "INSERT INTO word_entries (id, word, definition, part_of_speech, example, date_looked_up, notes, source)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?);";
// The duplicate rule applied inside the write, against the rows the file
// holds as the row goes in: what the list holds may be nothing yet (before
// the first load, or while the file could not be opened), or out of date.
// ?9 and ?10 are the new word and definition, lower-cased.
const char* const insertUnlessCopySql =
    "INSERT INTO word_entries (id, word, definition, part_of_speech, example, date_looked_up, notes, "
    "source)\n"
    "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8\n"
    "WHERE NOT EXISTS (SELECT 1 FROM word_entries\n"
    "WHERE journal_lower_is(word, ?9) AND journal_lower_is(definition, ?10));";
const char* const updateSql = "UPDATE word_entries\n"
                              "SET word = ?, definition = ?, part_of_speech = ?, example = ?, notes = ?, source = ?\n"
                              "WHERE id = ?;";
const char* const deleteSql = "DELETE FROM word_entries WHERE id = ?;";
const char* const selectSql = "SELECT id, word, definition, part_of_speech, example, date_looked_up, notes, source "
                              "FROM word_entries ORDER BY date_looked_up DESC;";
const char* const countSql = "SELECT count(*) FROM word_entries;";
const char* const tableInfoSql = "PRAGMA table_info(word_entries)";
const char* const addSourceColumnSql = "ALTER TABLE word_entries ADD COLUMN source TEXT";
const char* const quickCheckSql = "PRAGMA quick_check";

// One prepared statement, finalised on every path out of its scope.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        m_result = db ? sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) : SQLITE_CANTOPEN;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_result == SQLITE_OK && m_stmt; }
    int prepareResult() const { return m_result; }

    // Values are always bound, never pasted into the statement; SQLite copies them.
    void bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, double value) { sqlite3_bind_double(m_stmt, index, value); }
    int step() { return sqlite3_step(m_stmt); }

    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    QString text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    double real(int column) const { return sqlite3_column_double(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_result = SQLITE_ERROR;
};

double secondsSince1970(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

// Only rows a user could not tell apart are copies: the same word and
// definition (letter case aside, as the add rule has it) and the same part of
// speech, example, notes and source. A row with an empty word or definition is
// a row still being filled in, never a copy.
bool canBeCopy(const WordEntry& entry)
{
    return !entry.word.isEmpty() && !entry.definition.isEmpty();
}

bool isCopyOf(const WordEntry& a, const WordEntry& b)
{
    return a.word.compare(b.word, Qt::CaseInsensitive) == 0 &&
           a.definition.compare(b.definition, Qt::CaseInsensitive) == 0 && a.partOfSpeech == b.partOfSpeech &&
           a.example == b.example && a.notes == b.notes && a.source.value_or(QString()) == b.source.value_or(QString());
}

// A hash that agrees with isCopyOf, computed without building a key string:
// the load runs it over every row.
size_t copyHash(const WordEntry& entry)
{
    size_t seed = 0;
    for (const QString* text : {&entry.word, &entry.definition}) {
        for (QChar c : *text) {
            seed = seed * 31 + c.toCaseFolded().unicode();
        }
        seed = seed * 31 + 0x1F;
    }
    return qHashMulti(seed, entry.partOfSpeech, entry.example, entry.notes, entry.source.value_or(QString()));
}

// An id that parsed, spelled as this app writes ids (WordEntry::idText): 36
// characters, no braces, no lower-case letter. Told without making the
// app's spelling: the load asks it of every row.
bool spelledAsWritten(const QString& idText)
{
    return idText.size() == 36 &&
           std::none_of(idText.cbegin(), idText.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

char asciiLower(unsigned char c)
{
    return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// journal_lower_is(text, lowered): the text lower-cased is `lowered`, by the
// list's own rule (QString::toLower), so that the file and the list agree on
// what a copy is. An add runs it over every row, and nearly every word is
// ASCII: such text is compared where it lies. Text that is not ASCII may
// lower-case to ASCII (the Kelvin sign to "k"), so it takes Qt's way.
void lowerIs(sqlite3_context* context, int, sqlite3_value** values)
{
    const unsigned char* text = sqlite3_value_text(values[0]);
    const int textBytes = sqlite3_value_bytes(values[0]);
    const unsigned char* lowered = sqlite3_value_text(values[1]);
    const int loweredBytes = sqlite3_value_bytes(values[1]);
    if (!text || !lowered) {
        sqlite3_result_int(context, 0);
        return;
    }
    if (std::all_of(text, text + textBytes, [](unsigned char c) { return c < 0x80; })) {
        bool same = textBytes == loweredBytes;
        for (int i = 0; same && i < textBytes; ++i) {
            same = asciiLower(text[i]) == char(lowered[i]);
        }
        sqlite3_result_int(context, same);
        return;
    }
    const QString folded = QString::fromUtf8(reinterpret_cast<const char*>(text), textBytes).toLower();
    sqlite3_result_int(context,
                       folded == QString::fromUtf8(reinterpret_cast<const char*>(lowered), loweredBytes));
}

// The failure lines keep the store's translation context, which they had
// before the connection was a class of its own.
QString translated(const char* text)
{
    return QCoreApplication::translate("JournalStorage", text);
}

} // namespace

JournalConnection::JournalConnection(QString databasePath) : m_dbPath(std::move(databasePath)) {}

JournalConnection::~JournalConnection()
{
    sqlite3_close(m_db);
}

QString JournalConnection::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_openError;
}

void JournalConnection::open(int busyTimeoutMs)
{
    initialize(busyTimeoutMs, false);
}

void JournalConnection::reopen(int busyTimeoutMs)
{
    if (!m_openFailure) {
        return;
    }
    const std::optional<QString> before = m_openFailure;
    initialize(busyTimeoutMs, true);
    if (m_openFailure && m_openFailure != before) {
        Log::line(QStringLiteral("JournalStorage: ❌ Could not open the journal: ") + m_openError);
    }
}

bool JournalConnection::openFailureMayHeal() const
{
    if (!m_openFailure) {
        return false;
    }
    const int primary = m_openErrorCode & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_CANTOPEN;
}

void JournalConnection::giveUpWaitingAt(std::chrono::steady_clock::time_point deadline)
{
    m_giveUpAt = deadline.time_since_epoch().count();
}

int JournalConnection::waitWhileBusy(void* connection, int count)
{
    // SQLite's own steps: short at first, for the brief locks of a backup or
    // a sync tool, longer once the lock has lasted.
    static constexpr int stepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto* self = static_cast<JournalConnection*>(connection);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        self->m_busySince = now;
        if (self->m_waitStarts) {
            self->m_waitStarts();
        }
    }
    const Clock::time_point giveUpAt{Clock::duration(self->m_giveUpAt.load())};
    const Clock::time_point end =
        std::min(self->m_busySince + std::chrono::milliseconds(self->m_busyTimeoutMs), giveUpAt);
    if (now >= end) {
        return 0;
    }
    const auto step =
        std::chrono::milliseconds(stepsMs[std::min<size_t>(size_t(count), std::size(stepsMs) - 1)]);
    std::this_thread::sleep_for(std::min<Clock::duration>(step, end - now));
    return 1;
}

void JournalConnection::initialize(int busyTimeoutMs, bool retry)
{
    // A retry of a failed open says nothing new when it fails again the same way.
    const auto report = [retry](const QString& line) {
        if (!retry) {
            Log::line(line);
        }
    };
    m_openFailure.reset();
    sqlite3* db = nullptr;
    const int openResult = sqlite3_open(QFile::encodeName(m_dbPath).constData(), &db);
    if (openResult != SQLITE_OK) {
        m_openError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(openResult));
        m_openErrorCode = openResult;
        report(QStringLiteral("Error opening database: ") + m_openError);
        sqlite3_close(db);
        m_openFailure = failureLine(m_openError);
        return;
    }
    m_db = db;
    sqlite3_create_function_v2(m_db, "journal_lower_is", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &lowerIs, nullptr, nullptr, nullptr);
    // Another program's short transaction (a backup, a sync tool) makes a
    // write wait instead of failing at once; a quit cuts the wait short.
    m_busyTimeoutMs = busyTimeoutMs;
    sqlite3_busy_handler(m_db, &JournalConnection::waitWhileBusy, this);

    // Nothing is written before the file has shown itself to be a journal: a
    // file locked by another program, one that is no database, or one whose
    // word_entries is not ours is reported and left exactly as it is.
    Statement create(m_db, createTableSql);
    if (!create.prepared()) {
        report(QStringLiteral("CREATE TABLE statement could not be prepared: ") + errorMessage());
        failOpen(errorMessage(), create.prepareResult(), report);
        return;
    }
    // A damaged page would make the load stop short and show a journal
    // emptier than the file; such a file is reported, never written to.
    if (const std::optional<IntegrityProblem> problem = integrityProblem()) {
        report(QStringLiteral("JournalStorage: ❌ Integrity check: ") + problem->reason);
        // A check that could not run (another program took the file meanwhile)
        // says nothing of the file's pages.
        failOpen(problem->code == SQLITE_CORRUPT ? QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)) : problem->reason,
                 problem->code, report);
        return;
    }
    QString error;
    const std::optional<TableShape> shape = probeTableShape(error);
    if (!shape || *shape == TableShape::foreign) {
        failOpen(shape ? translated("its word_entries table is not a journal's") : error,
                 shape ? SQLITE_MISMATCH : sqlite3_errcode(m_db), report);
        return;
    }
    if (create.step() == SQLITE_DONE) {
        Log::line(QStringLiteral("Table created successfully"));
    } else {
        report(QStringLiteral("Table could not be created"));
        failOpen(errorMessage(), sqlite3_errcode(m_db), report);
        return;
    }
    if (*shape != TableShape::own) {
        migrateAddSourceColumn();
        if (probeTableShape(error) != TableShape::own) {
            failOpen(error.isEmpty() ? errorMessage() : error, sqlite3_errcode(m_db), report);
        }
    }
}

QString JournalConnection::failureLine(const QString& reason)
{
    return translated("The journal could not be opened (%1); the file was left untouched.").arg(reason);
}

void JournalConnection::failOpen(const QString& reason, int code, const std::function<void(const QString&)>& report)
{
    report(QStringLiteral("JournalStorage: ❌ Could not open the journal: ") + reason);
    m_openFailure = failureLine(reason);
    m_openError = reason;
    m_openErrorCode = code;
    // close_v2: the caller's statements are finalised after this, and the
    // connection goes with the last of them.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

std::optional<JournalConnection::IntegrityProblem> JournalConnection::integrityProblem()
{
    Statement check(m_db, quickCheckSql);
    if (!check.prepared()) {
        return IntegrityProblem{errorMessage(), check.prepareResult()};
    }
    QString first;
    int result = SQLITE_ROW;
    while ((result = check.step()) == SQLITE_ROW) {
        // The check heads its complaints with the database's name; the first
        // complaint itself is what the log needs.
        const QString line = check.text(0);
        if (first.isEmpty() && !line.startsWith(QLatin1String("*** in database"))) {
            first = line;
        }
    }
    if (result != SQLITE_DONE) {
        return IntegrityProblem{errorMessage(), result};
    }
    if (first == QLatin1String("ok")) {
        return std::nullopt;
    }
    return IntegrityProblem{first.isEmpty() ? QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)) : first,
                            SQLITE_CORRUPT};
}

std::optional<JournalConnection::TableShape> JournalConnection::probeTableShape(QString& error)
{
    static const QStringList ownColumns = {"id",    "word",           "definition", "part_of_speech",
                                           "example", "date_looked_up", "notes"};
    Statement probe(m_db, tableInfoSql);
    if (!probe.prepared()) {
        error = errorMessage();
        return std::nullopt;
    }
    QStringList columns;
    int result = SQLITE_ROW;
    while ((result = probe.step()) == SQLITE_ROW) {
        columns.append(probe.text(1));
    }
    if (result != SQLITE_DONE) {
        error = errorMessage();
        return std::nullopt;
    }
    if (columns.isEmpty()) {
        return TableShape::absent;
    }
    if (columns == ownColumns) {
        return TableShape::ownWithoutSource;
    }
    if (columns == ownColumns + QStringList{QStringLiteral("source")}) {
        return TableShape::own;
    }
    return TableShape::foreign;
}

// Files written before the source column existed gain it here; probing first
// makes this safe to run on every launch.
void JournalConnection::migrateAddSourceColumn()
{
    {
        Statement probe(m_db, tableInfoSql);
        if (probe.prepared()) {
            while (probe.step() == SQLITE_ROW) {
                if (!probe.isNull(1) && probe.text(1) == QLatin1String("source")) {
                    return;
                }
            }
        }
    }
    if (m_db && sqlite3_exec(m_db, addSourceColumnSql, nullptr, nullptr, nullptr) == SQLITE_OK) {
        Log::line(QStringLiteral("JournalStorage: ✅ Added source column"));
    }
}

std::optional<JournalList> JournalConnection::load()
{
    QList<WordEntry> loaded;
    m_idsAsStored.clear();
    {
        {
            // Sized once: growing a list of ten thousand entries row by row
            // costs more than the select itself.
            Statement count(m_db, countSql);
            if (count.prepared() && count.step() == SQLITE_ROW) {
                loaded.reserve(qsizetype(count.real(0)));
            }
        }
        Statement select(m_db, selectSql);
        // A file that did not open publishes the empty list it has.
        if (m_db && !select.prepared()) {
            failLoad(errorMessage());
            return std::nullopt;
        }
        int result = SQLITE_DONE;
        if (select.prepared()) {
            while ((result = select.step()) == SQLITE_ROW) {
                if (select.isNull(0) || select.isNull(1) || select.isNull(2) || select.isNull(3)) {
                    continue;
                }
                const QString idText = select.text(0);
                const std::optional<QUuid> id = WordEntry::idFromText(idText);
                if (!id) {
                    continue;
                }
                if (!spelledAsWritten(idText)) {
                    m_idsAsStored.insert(*id, idText);
                }
                WordEntry entry;
                entry.id = *id;
                entry.word = select.text(1);
                entry.definition = select.text(2);
                entry.partOfSpeech = select.text(3);
                entry.example = select.text(4);
                entry.dateLookedUp = dateFromSeconds(select.real(5));
                entry.notes = select.text(6);
                const QString source = select.text(7);
                if (!source.isEmpty()) {
                    entry.source = source;
                }
                loaded.append(std::move(entry));
            }
        }
        if (result != SQLITE_DONE) {
            // Part of the list would be missing, and the purge below would
            // judge copies on what was read: nothing is shown or written.
            failLoad(errorMessage());
            return std::nullopt;
        }
    }

    // The newest of a set of copies survives; the list is newest first.
    QMultiHash<size_t, qsizetype> seen;
    seen.reserve(loaded.size());
    QList<WordEntry> survivors;
    survivors.reserve(loaded.size());
    int removed = 0;
    for (WordEntry& entry : loaded) {
        if (canBeCopy(entry)) {
            const size_t hash = copyHash(entry);
            bool copy = false;
            for (auto it = seen.constFind(hash); it != seen.cend() && it.key() == hash && !copy; ++it) {
                copy = isCopyOf(survivors.at(it.value()), entry);
            }
            if (copy) {
                Statement purge(m_db, deleteSql);
                if (purge.prepared()) {
                    purge.bind(1, idAsStored(entry.id));
                    purge.step();
                }
                m_idsAsStored.remove(entry.id);
                ++removed;
                continue;
            }
            seen.insert(hash, survivors.size());
        }
        survivors.append(std::move(entry));
    }
    if (removed > 0) {
        Log::line(QStringLiteral("JournalStorage: Removed %1 duplicate entries").arg(removed));
    }

    return JournalList(std::move(survivors));
}

void JournalConnection::failLoad(const QString& reason)
{
    Log::line(QStringLiteral("JournalStorage: ❌ Could not read the journal: ") + reason);
    m_openError = reason;
    m_openErrorCode = m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_openFailure = failureLine(reason);
}

bool JournalConnection::noteWriteResult(int result, Judged judged)
{
    const bool done = result == SQLITE_DONE;
    // A statement that ran is judged by the rows it changed: an update or
    // delete that matched no row, or an add the duplicate rule kept out,
    // left the file as it was.
    m_lastWriteChangedNothing = judged == Judged::byRows && done && m_db && sqlite3_changes(m_db) == 0;
    const bool landed = done && !m_lastWriteChangedNothing;
    m_lastWriteProblem = landed || m_lastWriteChangedNothing ? QString() : errorMessage();
    // Only a rule of the table refuses a row for good. A lock, a full disk,
    // an I/O error or a file system mounted read-only says nothing about the
    // row: the same write may land once that has passed.
    const int primary = result & 0xFF;
    const bool refused = primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH ||
                         primary == SQLITE_TOOBIG || primary == SQLITE_RANGE;
    m_lastWriteMayLandLater = !done && (!m_db || !refused);
    return landed;
}

bool JournalConnection::deferredBehindKept(const char* what)
{
    if (!m_writesDeferredFor) {
        return false;
    }
    m_lastWriteMayLandLater = true;
    m_lastWriteProblem = *m_writesDeferredFor;
    m_lastWriteChangedNothing = false;
    Log::line(
        QStringLiteral("JournalStorage: ⚠️ Did not %1: the journal changes kept from the last quit go "
                       "first, and they could not be saved yet (%2)")
            .arg(QLatin1String(what), *m_writesDeferredFor));
    return true;
}

QString JournalConnection::idAsStored(const QUuid& id) const
{
    return m_idsAsStored.value(id, WordEntry::idText(id));
}

void JournalConnection::logWriteFailure(const char* what, int result)
{
    Log::line(QStringLiteral("JournalStorage: ❌ Failed to %1. Result: %2")
                  .arg(QLatin1String(what))
                  .arg(m_db ? result : m_openErrorCode));
    Log::line(QStringLiteral("JournalStorage: Error: ") + errorMessage());
}

void JournalConnection::logRowGone(const char* what, const QUuid& id)
{
    Log::line(QStringLiteral("JournalStorage: ⚠️ Did not %1: its row (%2) is no longer in the journal")
                  .arg(QLatin1String(what), idAsStored(id)));
}

bool JournalConnection::insert(const WordEntry& entry)
{
    if (deferredBehindKept("add an entry")) {
        return false;
    }
    Statement insert(m_db, insertUnlessCopySql);
    if (!insert.prepared()) {
        noteWriteResult(insert.prepareResult());
        Log::line(QStringLiteral("JournalStorage: ❌ Failed to prepare insert. Result: %1")
                      .arg(m_db ? insert.prepareResult() : m_openErrorCode));
        Log::line(QStringLiteral("JournalStorage: Error: ") + errorMessage());
        return false;
    }
    insert.bind(1, WordEntry::idText(entry.id));
    insert.bind(2, entry.word);
    insert.bind(3, entry.definition);
    insert.bind(4, entry.partOfSpeech);
    insert.bind(5, entry.example);
    insert.bind(6, secondsSince1970(entry.dateLookedUp));
    insert.bind(7, entry.notes);
    insert.bind(8, entry.source.value_or(QString()));
    insert.bind(9, entry.word.toLower());
    insert.bind(10, entry.definition.toLower());
    const int result = insert.step();
    if (!noteWriteResult(result)) {
        if (m_lastWriteChangedNothing) {
            Log::line(QStringLiteral("JournalStorage: ⚠️ '") + entry.word +
                      QStringLiteral("' with same definition already exists, skipping duplicate"));
            return false;
        }
        Log::line(QStringLiteral("JournalStorage: ❌ Failed to insert. Step result: %1").arg(result));
        Log::line(QStringLiteral("JournalStorage: Error: ") + errorMessage());
        return false;
    }
    Log::line(QStringLiteral("JournalStorage: ✅ Entry saved to database: '") + entry.word + '\'');
    return true;
}

bool JournalConnection::insertBlank(const WordEntry& entry)
{
    const bool empty = entry.word.isEmpty() && entry.definition.isEmpty() && entry.partOfSpeech.isEmpty() &&
                       entry.example.isEmpty() && entry.notes.isEmpty() && !entry.source;
    const char* const what = empty ? "add a blank entry" : "add an entry";
    if (deferredBehindKept(what)) {
        return false;
    }
    Statement insert(m_db, insertSql);
    if (!insert.prepared()) {
        noteWriteResult(insert.prepareResult());
        logWriteFailure(what, insert.prepareResult());
        return false;
    }
    insert.bind(1, WordEntry::idText(entry.id));
    insert.bind(2, entry.word);
    insert.bind(3, entry.definition);
    insert.bind(4, entry.partOfSpeech);
    insert.bind(5, entry.example);
    insert.bind(6, secondsSince1970(entry.dateLookedUp));
    insert.bind(7, entry.notes);
    insert.bind(8, entry.source.value_or(QString()));
    if (const int result = insert.step(); !noteWriteResult(result)) {
        logWriteFailure(what, result);
        return false;
    }
    Log::line(empty ? QStringLiteral("JournalStorage: ✅ Blank entry created")
                    : QStringLiteral("JournalStorage: ✅ Entry saved to database: '") + entry.word + '\'');
    return true;
}

bool JournalConnection::update(const WordEntry& entry)
{
    if (deferredBehindKept("update an entry")) {
        return false;
    }
    Statement update(m_db, updateSql);
    if (!update.prepared()) {
        noteWriteResult(update.prepareResult());
        logWriteFailure("update an entry", update.prepareResult());
        return false;
    }
    update.bind(1, entry.word);
    update.bind(2, entry.definition);
    update.bind(3, entry.partOfSpeech);
    update.bind(4, entry.example);
    update.bind(5, entry.notes);
    update.bind(6, entry.source.value_or(QString()));
    update.bind(7, idAsStored(entry.id));
    if (const int result = update.step(); !noteWriteResult(result)) {
        if (m_lastWriteChangedNothing) {
            logRowGone("update an entry", entry.id);
        } else {
            logWriteFailure("update an entry", result);
        }
        return false;
    }
    return true;
}

bool JournalConnection::remove(const QUuid& id)
{
    if (deferredBehindKept("delete an entry")) {
        return false;
    }
    Statement remove(m_db, deleteSql);
    if (!remove.prepared()) {
        noteWriteResult(remove.prepareResult());
        logWriteFailure("delete an entry", remove.prepareResult());
        return false;
    }
    remove.bind(1, idAsStored(id));
    if (const int result = remove.step(); !noteWriteResult(result)) {
        if (m_lastWriteChangedNothing) {
            logRowGone("delete an entry", id);
        } else {
            logWriteFailure("delete an entry", result);
        }
        return false;
    }
    m_idsAsStored.remove(id);
    return true;
}

bool JournalConnection::begin()
{
    if (deferredBehindKept("begin a transaction")) {
        return false;
    }
    const int result =
        m_db ? sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_CANTOPEN;
    return noteWriteResult(result == SQLITE_OK ? SQLITE_DONE : result, Judged::byResult);
}

bool JournalConnection::commit()
{
    const int result = m_db ? sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) : SQLITE_CANTOPEN;
    return noteWriteResult(result == SQLITE_OK ? SQLITE_DONE : result, Judged::byResult);
}

void JournalConnection::rollback()
{
    // A transaction that failed may have been rolled back by SQLite already.
    if (m_db && !sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}
