#pragma once

#include "models/JournalAddResult.h"
#include "models/WordEntry.h"
#include "services/journal/JournalChanges.h"
#include "services/journal/JournalEntries.h"
#include "services/journal/JournalKeptChanges.h"
#include "services/journal/JournalKeptFile.h"
#include "services/journal/JournalQuitKeeping.h"
#include "services/journal/JournalReopenPolicy.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class JournalConnection;
class QThread;

// The user's saved words: one SQLite file, published as a list newest first.
//
// Every change the user asks for (an add from any view, a blank row, an edit,
// a delete) is held here, in JournalChanges, from the moment it is asked for
// until the file has taken it or the user gives it up, and is shown at once:
// the list (entries()) is the journal with the changes not made yet laid over
// it. Views only show it, and ask to try the failed changes again or to give
// them up, so a view can come and go without taking a change with it.
//
// Another program may hold the file for up to the busy time-out, so nothing
// here waits for the file on the caller's thread: the open, the first load and
// every write run on a thread of the store's own, one at a time in the order
// they were asked for, and each answers through its completion on the store's
// thread. A completion runs only when the file has answered (a row reported
// stored is in the file) and never within the call that asked for it. The
// lists are read and changed on the store's thread only.
//
// A journal that could not be opened for a reason that may pass (another
// program's lock) is tried again by itself, at growing intervals
// (JournalReopenPolicy), and every view hears of it through the usual signals
// once it opens. A file that is no journal, or a damaged one, is told once and
// tried again only when asked. What the app's end cannot write is kept for
// the next start (JournalQuitKeeping).
class JournalStorage : public QObject, public JournalEntries
{
    Q_OBJECT

public:
    // journal.db in the application-support folder: the app's store (AppServices).
    static QString defaultDatabasePath();

    // A store on any file (tests and benchmarks). Starts the open and the
    // load at once; the list fills in when the load has published it.
    explicit JournalStorage(const QString& databasePath, QObject* parent = nullptr);
    // Closes the store (close()) and the file.
    ~JournalStorage() override;
    // The app's end (a quit, the X session gone): makes every change that
    // waits, and tries once more each one that failed and the user has not
    // given up, without calling completions. Another program's lock is
    // waited for at most quitWaitMs in all from the first call on, however
    // many writes wait; the changes the file could not take by then are kept
    // beside it and made at the next start (an end loses none of them). From
    // then on no completion is called, and a change asked for later is made
    // (or kept) by the next call or the destructor.
    void close();
    static constexpr int quitWaitMs = JournalQuitKeeping::quitWaitMs;

    // Newest first, with the changes not made yet laid over the file's rows:
    // what every view shows.
    const QList<WordEntry>& entries() const override { return m_changes.shown().entries(); }
    std::optional<WordEntry> entry(const QUuid& id) const;
    // The rows as the file holds them, as far as the store knows.
    const QList<WordEntry>& savedEntries() const { return m_changes.saved().entries(); }
    std::optional<WordEntry> savedEntry(const QUuid& id) const;

    // Where the row's change stands; none when the row has none (it is as
    // the file holds it).
    std::optional<JournalChanges::State> changeState(const QUuid& id) const { return m_changes.stateOf(id); }
    // Changes the file did not take, which the user may have tried again or give up.
    int failedChangeCount() const { return m_changes.failedCount(); }
    // Why the changes the file turned away could not be kept beside it (a
    // full disk, a folder mounted read-only): they would be lost if the app
    // ended now. None while they are kept there, or there are none.
    std::optional<QString> keepProblem() const { return m_keepProblem; }
    bool hasFailedChanges() const { return m_changes.anyFailed(); }
    // Every change the file did not take is a delete (and there is one).
    bool onlyDeletesFailed() const { return m_changes.onlyRemovalsFailed(); }
    // Whether the user was told of the failures as they stand: a journal tab
    // is built anew at each visit, and tells them once, and again only after
    // a change has failed since.
    bool failuresTold() const { return m_failuresTold == m_changes.failureGeneration(); }
    void markFailuresTold() { m_failuresTold = m_changes.failureGeneration(); }
    // Tries every failed change again, each row's newest text once (and the
    // file first, when it could not be opened).
    void retryFailedChanges();
    // Gives the failed changes up: their rows show what the file holds.
    void discardFailedChanges();
    // True once the start-up load has published its list.
    bool hasLoaded() const { return m_published; }
    // True once a load has read the file's rows: the list is the journal's
    // own. False while the first load runs and while the file could not be
    // opened or read (the list is then empty, not the journal).
    bool hasReadJournal() const { return m_published && !m_openFailure; }
    QString databasePath() const { return m_dbPath; }
    // As the last open or load left it; false until the first open has answered.
    bool isOpen() const { return m_open; }

    // Why the file could not be opened as a journal (locked by another
    // program, not a database, a word_entries table of another shape), as one
    // line for the journal tab; none while the journal is open (or still
    // opening). Such a file is never written to: every write fails until it opens.
    std::optional<QString> openFailure() const { return m_openFailure; }
    // After a failed open: tries the file again and, when it opens now, loads
    // the list afresh. Does nothing while the journal is open. done (optional)
    // is called once the try (and its load) has answered.
    void reopen(std::function<void()> done = {});
    // The tries an open that failed for a reason that may pass makes by
    // itself: the first this long after the failure, each next one twice as
    // long after the one before, up to the last.
    static constexpr int firstRetryMs = JournalReopenPolicy::firstRetryMs;
    static constexpr int longestRetryMs = JournalReopenPolicy::longestRetryMs;
    // How long until the store tries a file that did not open again by
    // itself; none when no try is coming.
    std::optional<int> nextReopenInMs() const { return m_reopenPolicy->nextTryInMs(); }

    // Stores a complete entry unless the journal already holds the same word
    // with the same definition (letter case ignored): the list when it holds
    // one, else the file as the row goes in. done hears where the add stands
    // each time that changes (notAdded, waiting again, then stored, duplicate
    // or gone), so a view marks a word as added only once it landed, however
    // it got there. The same add asked again while an earlier one has not
    // landed tries that one again, and done follows that one.
    void addEntry(const WordEntry& entry, JournalAddDone done = {});
    // A new empty row, listed first at once and returned; done hears it once
    // stored, or none when the file did not take it (it stays listed, failed).
    WordEntry addBlankEntry(std::function<void(std::optional<WordEntry>)> done = {});
    // Sets these fields of the row with this id, as the list shows it, and
    // leaves the others as they are; the date stays. done hears whether the
    // file took the row's text (false, and a log line, when it did not).
    void editEntry(const QUuid& id, WordEntry::Fields fields, const WordEntry& values,
                   std::function<void(bool)> done = {});
    // editEntry() of the six text fields.
    void updateEntry(const WordEntry& entry, std::function<void(bool)> done = {});
    // The row leaves the list at once; done hears whether the file let it go.
    void deleteEntry(const QUuid& id, std::function<void(bool)> done = {});

    // How long a write waits for another program's lock on the file before it
    // fails. Applies to stores opened (or reopened) after the call; tests
    // shorten it to see a held lock fail a write without waiting.
    static constexpr int defaultBusyTimeoutMs = 5000;
    static void setBusyTimeoutMs(int milliseconds);
    // The time-out the open connection has (as the connection read it when it
    // opened); 0 when closed.
    int busyTimeoutMs() const { return m_connectionBusyTimeoutMs; }

    // The whole journal as CSV text, in list order, each source by the name
    // the journal shows.
    QString exportToCSV() const;
    static QString csvText(const QList<WordEntry>& entries);
    // One cell: quoted when it holds a comma, a semicolon, a tab, a double
    // quote or a line break; a cell that a spreadsheet would run as a formula
    // gets a leading "'".
    static QString csvField(const QString& value);
    // Opens with "=", "+", "-", "@", a tab or a carriage return.
    static bool csvCellReadsAsFormula(const QString& value);
    static QString csvDate(const QDateTime& date);

    // Text form of ids in the file: upper-case, no braces.
    static QString idText(const QUuid& id);

signals:
    void entriesChanged();
    // A change was asked for, answered, tried again or given up, or could
    // not be kept: where the changes stand (failedChangeCount(),
    // changeState(), keepProblem()) may differ.
    void changesChanged();
    void loaded();
    void openFailureChanged();
    // One text the user must read that no view of the list shows: what
    // became of the changes kept at the last quit (made now, not applied,
    // refused, still kept, or not readable), each in a sentence naming its cause.
    void notice(const QString& message);

private:
    // What runs on the store's thread once the file has answered.
    using Finish = std::function<void()>;
    // A request's turn: either hands work to the file's thread (runOnFile) or
    // finishes at once.
    using Start = std::function<void()>;

    void request(Start start);
    void startNext();
    void runOnFile(std::function<Finish(JournalConnection&)> work);
    // Opens (or, after a failure, reopens) and loads, then publishes.
    void openAndLoad(bool retry, std::function<void()> done = {});
    void publishLoaded(JournalList list);
    // The list takes the kept changes made on the file, and the user hears of them.
    void followKept(const JournalKeptChanges::Made& made);
    // A write of the row's newest text is queued, unless one is already.
    void askWrite(const QUuid& id);
    void sendWrite(const QUuid& id);
    // A completion that hears of the row's change once a write carrying it
    // (its version or a newer one) has answered.
    void listen(const QUuid& id, quint64 version, std::function<void(bool landed)> told);
    void tellListeners(const QUuid& id, quint64 upToVersion, bool landed);
    // A write that ran and changed no row: the user hears what it means.
    void toldNoRow(const JournalChanges::Write& write);
    // The views that asked for an add follow it until it is stored,
    // a duplicate or gone.
    void follow(const QUuid& id, JournalAddDone done);
    void tellFollowers();
    // The add's end is known now: each of its followers hears it, and no more.
    void settleFollowers(const QUuid& id, JournalAddResult result);
    // Told later, from the event loop: never inside the call that asked.
    template <typename Done, typename Value>
    void tellLater(const Done& done, Value value);
    void noteOpenState(std::optional<QString> failure, bool mayHeal, int busyTimeoutMs, bool open, int triedForMs);
    // A completion is told only while the store lives on.
    template <typename Done, typename... Args>
    void tell(const Done& done, Args&&... args);

    // Tells the views what may have changed since `shownBefore`.
    void changed(quint64 shownBefore);
    // Hands the changes the file turned away, as they now stand, to the kept
    // file's thread once they differ from what it was last handed.
    void keepTurnedAway();
    void noteKeepProblem(std::optional<QString> problem);
    bool isClosing() const { return m_quitKeeping->hasBegun(); }

    JournalChanges m_changes;
    struct Listener
    {
        QUuid id;
        quint64 version = 0;
        std::function<void(bool)> told;
    };
    std::vector<Listener> m_listeners;
    struct Follower
    {
        QUuid id;
        // The last the view heard; it starts out waiting.
        JournalAddResult told = JournalAddResult::waiting;
        JournalAddDone done;
    };
    std::vector<Follower> m_followers;
    bool m_followersQueued = false;
    QString m_dbPath;
    std::optional<QString> m_openFailure;
    bool m_open = false;
    int m_connectionBusyTimeoutMs = 0;
    bool m_published = false;
    quint64 m_failuresTold = 0;

    // The connection lives on m_fileThread and is used there only, through
    // m_fileContext; requests are queued in m_queue until the one before them
    // has finished.
    std::unique_ptr<JournalConnection> m_connection;
    QThread* m_fileThread = nullptr;
    QObject* m_fileContext = nullptr;
    std::deque<Start> m_queue;
    // Used on m_fileThread, and by the destructor once that has stopped.
    std::unique_ptr<JournalKeptChanges> m_kept;
    // Over m_connection and m_kept: its keep() runs once the file's thread is idle.
    std::unique_ptr<JournalQuitKeeping> m_quitKeeping;
    // A child of the store's.
    JournalReopenPolicy* m_reopenPolicy = nullptr;
    // The kept file is written on a thread of its own: a write of the
    // journal may wait on a lock for seconds, and the window never waits
    // on a disk.
    QThread* m_keptThread = nullptr;
    QObject* m_keptContext = nullptr;
    QList<JournalKeptFile::Write> m_turnedAway;
    quint64 m_turnedAwaySerial = 0;
    // The newest list handed over: an older one still queued is passed over.
    std::shared_ptr<std::atomic<quint64>> m_latestTurnedAway = std::make_shared<std::atomic<quint64>>(0);
    std::optional<QString> m_keepProblem;
    bool m_running = false;
    bool m_startQueued = false;
    static int s_busyTimeoutMs;
};
