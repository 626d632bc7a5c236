#pragma once

#include "models/WordEntry.h"
#include "services/journal/JournalList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

struct sqlite3;

// The journal file's SQLite connection and every statement run on it. Any
// call may wait up to the busy time-out for another program's lock, so the
// store (JournalStorage) makes them on a thread of its own, one at a time;
// nothing here is shared between threads.
class JournalConnection
{
public:
    explicit JournalConnection(QString databasePath);
    ~JournalConnection();
    JournalConnection(const JournalConnection&) = delete;
    JournalConnection& operator=(const JournalConnection&) = delete;

    // Opens the file and makes sure it holds the journal's table; on any
    // failure the connection is closed again and openFailure() says why.
    void open(int busyTimeoutMs);
    // After a failed open: tries the file again. A failure like the last one
    // is not logged again. Does nothing while the journal is open.
    void reopen(int busyTimeoutMs);
    bool isOpen() const { return m_db != nullptr; }
    // One line for the journal tab; none while the journal is open.
    std::optional<QString> openFailure() const { return m_openFailure; }
    // The last open failed for a reason that may pass by itself: another
    // program's lock, or a file that could not be opened at all (a folder
    // not there yet). A file that is not a journal, or a damaged one, stays
    // so until someone changes it.
    bool openFailureMayHeal() const;
    // How long the open connection waits for another program's lock; 0 when closed.
    int busyTimeoutMs() const { return m_db ? m_busyTimeoutMs : 0; }
    // From then on no wait for another program's lock outlasts the deadline,
    // the one under way included: the app is ending. Any thread may call it.
    void giveUpWaitingAt(std::chrono::steady_clock::time_point deadline);

    // Every row, newest first, the older of copies deleted from the file. A
    // file that did not open gives the empty list it has; one whose rows
    // cannot all be read gives none and is closed as a failed open, so that
    // nothing more is written to it.
    std::optional<JournalList> load();

    // Each writes one row and logs what became of it; true only when the
    // row changed in the file. A row is matched by its id as the file spells
    // it (other tools write ids in lower case, or in braces).
    //
    // An add, unless the file holds the same word with the same definition
    // (letter case ignored) as it goes in.
    bool insert(const WordEntry& entry);
    // A row Add Word made, as it stands (empty, or what the user typed before
    // it landed): the duplicate rule is not for a row still being filled in.
    bool insertBlank(const WordEntry& entry);
    bool update(const WordEntry& entry);
    bool remove(const QUuid& id);
    // The last write failed for a cause that may pass (another program's
    // lock, a full disk, an I/O error, a read-only file system, a journal
    // that is not open), not because a rule of the table refused the row: it
    // may land later.
    bool lastWriteMayLandLater() const { return m_lastWriteMayLandLater; }
    // Why the last write failed, as SQLite words it; empty after one that ran.
    QString lastWriteProblem() const { return m_lastWriteProblem; }
    // The last write ran but changed no row: an add whose copy the file
    // holds, or an update or delete of a row no longer in the file.
    bool lastWriteChangedNothing() const { return m_lastWriteChangedNothing; }
    // While a cause is set, every write is deferred: it fails at once, as one
    // that may land later, for that cause: changes kept from an earlier run
    // must reach the file before any new one does.
    void deferWrites(std::optional<QString> cause) { m_writesDeferredFor = std::move(cause); }
    // Called on this connection's thread each time a statement starts to wait
    // for another program's lock.
    void onWaitStarts(std::function<void()> started) { m_waitStarts = std::move(started); }

    // The writes up to commit() land together or not at all, the write lock
    // taken at once: a failure to begin or commit is noted as a write's
    // (lastWriteMayLandLater(), lastWriteProblem()). rollback() undoes them.
    bool begin();
    bool commit();
    void rollback();

private:
    void failOpen(const QString& reason, int code, const std::function<void(const QString&)>& report);
    void initialize(int busyTimeoutMs, bool retry);
    struct IntegrityProblem {
        QString reason;
        // SQLITE_CORRUPT when the check found damage; else why it could not run.
        int code = 0;
    };
    // None when SQLite finds the file whole.
    std::optional<IntegrityProblem> integrityProblem();
    void failLoad(const QString& reason);
    void logWriteFailure(const char* what, int result);
    void logRowGone(const char* what, const QUuid& id);
    // The id's text as the file holds it.
    QString idAsStored(const QUuid& id) const;
    static QString failureLine(const QString& reason);
    enum class TableShape { absent, ownWithoutSource, own, foreign };
    std::optional<TableShape> probeTableShape(QString& error);
    void migrateAddSourceColumn();
    QString errorMessage() const;
    // Notes what a write's result means for it; true when it landed. A row's
    // write is judged by the rows it changed; a transaction's begin or commit
    // changes none of its own.
    enum class Judged { byRows, byResult };
    bool noteWriteResult(int result, Judged judged = Judged::byRows);
    // A write deferred behind changes kept from an earlier run: logged, and
    // noted as one that may land later.
    bool deferredBehindKept(const char* what);
    // SQLite's busy handler: waits in short sleeps until the lock goes, the
    // busy time-out has passed or the quit deadline has come.
    static int waitWhileBusy(void* connection, int count);

    sqlite3* m_db = nullptr;
    QString m_dbPath;
    QString m_openError;
    int m_openErrorCode = 14; // SQLITE_CANTOPEN until an open says otherwise
    std::optional<QString> m_openFailure;
    int m_busyTimeoutMs = 0;
    std::chrono::steady_clock::time_point m_busySince;
    std::atomic<std::chrono::steady_clock::rep> m_giveUpAt{
        std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
    bool m_lastWriteMayLandLater = false;
    QString m_lastWriteProblem;
    bool m_lastWriteChangedNothing = false;
    // Ids the last load read in another spelling than this app writes
    // (upper case, no braces); the others are written as the app spells them.
    QHash<QUuid, QString> m_idsAsStored;
    std::optional<QString> m_writesDeferredFor;
    std::function<void()> m_waitStarts;
};
