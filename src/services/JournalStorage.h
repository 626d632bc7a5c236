#pragma once

#include "models/JournalAddResult.h"
#include "models/WordEntry.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

struct sqlite3;
class QThread;

// The user's saved words: one SQLite file, published as a list newest first.
//
// All use of the connection is serialised by one lock. Writers run on the main
// thread and have finished their statements before they return; the first
// load runs on a worker thread. The list (entries()) is read and changed on the
// main thread only, and its changes happen in the order their statements
// completed: until the load has published, a writer's list change is queued
// behind it instead of being applied at once, so nothing stored during start-up
// drops out of the list.
class JournalStorage : public QObject
{
    Q_OBJECT

public:
    // journal.db in the application-support folder: the app's store (AppServices).
    static QString defaultDatabasePath();

    // A store on any file (tests and benchmarks). Opens the file at once and
    // starts the background load.
    explicit JournalStorage(const QString& databasePath, QObject* parent = nullptr);
    ~JournalStorage() override;

    // Newest first.
    const QList<WordEntry>& entries() const { return m_entries; }
    std::optional<WordEntry> entry(const QUuid& id) const;
    // True once the start-up load has published its list.
    bool hasLoaded() const { return m_published; }
    QString databasePath() const { return m_dbPath; }
    bool isOpen() const;

    // Why the file could not be opened as a journal (locked by another
    // program, not a database, a word_entries table of another shape), as one
    // line for the journal tab; none while the journal is open. Such a file is
    // never written to: every write fails until it opens.
    std::optional<QString> openFailure() const { return m_openFailure; }
    // After a failed open: tries the file again and, when it opens now, loads
    // the list afresh in the background. Does nothing while the journal is open.
    void reopen();

    // Stores a complete entry unless the list already holds the same word with
    // the same definition (letter case ignored). Tells the caller what became
    // of it, so a view marks a word as added only when it landed.
    JournalAddResult addEntry(const WordEntry& entry);
    // A new empty row, listed first at once; none when it could not be stored.
    std::optional<WordEntry> addBlankEntry();
    // Rewrites the six text fields of the row with this id; the date stays.
    // False (and a log line) when the file did not take it.
    bool updateEntry(const WordEntry& entry);
    bool deleteEntry(const QUuid& id);

    // How long a write waits for another program's lock on the file before it
    // fails. Applies to stores opened (or reopened) after the call; tests
    // shorten it to see a held lock fail a write without waiting.
    static constexpr int defaultBusyTimeoutMs = 5000;
    static void setBusyTimeoutMs(int milliseconds);
    // The time-out the open connection has (SQLite's own record of it); 0 when closed.
    int busyTimeoutMs() const;

    // The whole journal as CSV text, in list order.
    QString exportToCSV() const;
    static QString csvText(const QList<WordEntry>& entries);
    // One cell: quoted when it holds a comma, a double quote or a line break;
    // a cell that a spreadsheet would run as a formula gets a leading "'".
    static QString csvField(const QString& value);
    // Opens with "=", "+", "-", "@", a tab or a carriage return.
    static bool csvCellReadsAsFormula(const QString& value);
    static QString csvDate(const QDateTime& date);

    // Text form of ids in the file: upper-case, no braces.
    static QString idText(const QUuid& id);

signals:
    void entriesChanged();
    void loaded();
    void openFailureChanged();

private:
    // Opens the file and makes sure it holds the journal's table; on any
    // failure the connection is closed again and m_openFailure says why.
    // A retry logs nothing when it fails.
    void initializeDatabase(bool retry = false);
    void failOpen(const QString& reason, int code, const std::function<void(const QString&)>& report);
    // None when SQLite finds the file whole; else its first complaint.
    std::optional<QString> integrityProblem();
    // The load could not read every row: the file is treated as one that did
    // not open, on the main thread, and nothing more is written to it.
    void failLoad(const QString& reason);
    void logWriteFailure(const char* what, int result);
    static QString failureLine(const QString& reason);
    enum class TableShape { absent, ownWithoutSource, own, foreign };
    std::optional<TableShape> probeTableShape(QString& error);
    void migrateAddSourceColumn();
    void startLoad();
    void loadEntries();
    void publishLoaded(QList<WordEntry> entries, QHash<QString, int> duplicateKeys);

    // Runs a list change now when nothing is waiting ahead of it, else queued
    // behind what is. Called with the connection lock held, so queued changes
    // follow the order of their statements.
    template <typename Change>
    void applyListChange(Change change);
    void insertSorted(const WordEntry& entry);
    // Lower-cased word and definition: what the duplicate rule compares.
    static QString duplicateKey(const WordEntry& entry);
    void noteListed(const WordEntry& entry);
    void noteUnlisted(const WordEntry& entry);

    QString errorMessage() const;

    QList<WordEntry> m_entries;
    QHash<QString, int> m_duplicateKeys; // of m_entries, with their counts
    sqlite3* m_db = nullptr;
    QString m_dbPath;
    QString m_openError;
    int m_openErrorCode = 14; // SQLITE_CANTOPEN until an open says otherwise
    std::optional<QString> m_openFailure;
    mutable QMutex m_dbMutex;
    QThread* m_loadThread = nullptr;
    bool m_published = false;
    int m_pendingChanges = 0;
    static int s_busyTimeoutMs;
};
