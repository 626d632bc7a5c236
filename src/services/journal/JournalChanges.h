#pragma once

#include "models/WordEntry.h"
#include "services/journal/JournalKeptFile.h"
#include "services/journal/JournalList.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// Every change the user made to the journal (an add from any view, a blank
// row, an edit, a delete) from the moment it is asked for until the file has
// taken it or the user gives it up, and the list every view reads: the
// journal as the file holds it with the changes kept at the last quit and
// these changes laid over it, so that what the user sees is what they asked
// for and a new edit is made on top of it.
//
// A change is in one of three states:
//   waiting  a write that carries it is queued or under way;
//   failed   the file did not take the last write of its row; the user may
//            have it tried again or give it up;
//   kept     kept beside the journal for the next start (the app ended).
// A change the file turned away for a cause that may pass (another
// program's lock, a full disk) is kept beside the journal from then on as
// well, with its newest text, until it lands or is given up (turnedAway()):
// a crash loses at most the writes under way.
// A row has one change at a time: a newer one joins it, and the next write of
// the row carries the row's newest text, once. Views hold none of this: a tab
// may come and go and the changes stay here. A plain value, used on the
// store's thread only.
class JournalChanges
{
public:
    enum class State { waiting, failed, kept };
    enum class Kind { add, edit, remove };

    // One write of a row, as its turn comes: the row's newest text.
    struct Write
    {
        QUuid id;
        Kind kind = Kind::edit;
        // A row Add Word made: no duplicate rule, and made as a blank row
        // while it is still empty.
        bool blank = false;
        WordEntry row;
        // What the answer is matched with: a change asked after the write was
        // taken is not carried by it.
        quint64 version = 0;
    };

    // The journal as the file holds it, as a load read it; the shown list is
    // laid anew over it.
    void setSaved(JournalList saved);
    const JournalList& saved() const { return m_saved; }
    // The changes kept at the last quit that the file has not taken yet, in
    // the order they are made.
    void setKeptFromLastRun(QList<JournalKeptFile::Write> kept);
    const QList<JournalKeptFile::Write>& keptFromLastRun() const { return m_keptFromLastRun; }
    // A kept change was made on the file: the saved list takes it.
    void keptChangeMade(const JournalKeptFile::Write& write);
    // What the views show, and a number that grows with each change of it.
    const JournalList& shown() const { return m_shown; }
    quint64 shownGeneration() const { return m_shownGeneration; }

    // The user's changes, shown at once; each gives the version its answer
    // is matched with. An edit or delete of a row that is not shown changes
    // nothing (none).
    quint64 add(const WordEntry& entry, bool blank);
    std::optional<quint64> edit(const QUuid& id, WordEntry::Fields fields, const WordEntry& values);
    std::optional<quint64> remove(const QUuid& id);
    // An add asked again (a button clicked after it failed): the add of the
    // same word and definition that has not landed, so that it is tried again
    // rather than added twice.
    std::optional<QUuid> addNotLandedLike(const WordEntry& entry) const;
    // Asks for a write of a row whose change failed or is kept; its version.
    std::optional<quint64> askAgain(const QUuid& id);

    // True when a write of the row must be queued now: none is queued yet.
    bool queue(const QUuid& id);
    // The row's write when its turn comes: none when nothing is left to write.
    std::optional<Write> take(const QUuid& id);
    // The file's answer to a taken write. mayLandLater: it failed for a cause
    // that may pass (a lock, a full disk); else a rule of the table refused
    // it. problem: why, as SQLite words it.
    void answered(const Write& write, bool landed, bool mayLandLater, const QString& problem = {});
    // The file's answer to a taken write that ran but had no row to change:
    // an add whose word and definition the file holds already, an edit or a
    // delete of a row the file no longer holds. The row's change is over, and
    // the row leaves the lists: the file has no row of that id.
    void answeredWithNoRow(const Write& write);

    // Where an add stands for the view that asked for it: its change's state
    // while it has not landed; landed once the file holds its row (whatever
    // edits follow); gone once the user deleted its row or gave it up.
    enum class AddStanding
    {
        waiting,
        failed,
        kept,
        landed,
        gone
    };
    AddStanding addStanding(const QUuid& id) const;
    // Why the last write of the row's change failed; empty when none did.
    QString problemOf(const QUuid& id) const;

    std::optional<State> stateOf(const QUuid& id) const;
    bool anyFailed() const;
    int failedCount() const;
    // Some change failed and every one that did is a delete.
    bool onlyRemovalsFailed() const;
    // A number that grows each time a change fails (again).
    quint64 failureGeneration() const { return m_failureGeneration; }
    // The failed changes, for a retry: each is waiting from now on, and the
    // caller queues its write. refusedToo: those a rule of the table refused
    // as well (the user asks; the app's end does not).
    QList<QUuid> failedToTryAgain(bool refusedToo);
    // The user gives the failed changes up: the list shows the file again.
    void discardFailed();
    // The app ends: every change not made and not refused, in the order the
    // rows were last changed, as the kept file lists them; kept from now on.
    // causes (optional) takes what kept them from the file, each once.
    QList<JournalKeptFile::Write> keepAll(QStringList* causes = nullptr);
    // The changes the file turned away for a cause that may pass and that
    // have not landed since, as keepAll() lists them, without changing
    // their state: what stays kept beside the journal while the app runs.
    QList<JournalKeptFile::Write> turnedAway() const;
    bool isEmpty() const { return m_changes.isEmpty() && m_keptFromLastRun.isEmpty(); }

private:
    struct Change
    {
        Kind kind = Kind::edit;
        bool blank = false;
        // An add's whole row; an edit's values of `fields`.
        WordEntry row;
        WordEntry::Fields fields;
        State state = State::waiting;
        // A rule of the table refused it: never kept, since it would only be
        // refused again.
        bool refused = false;
        // Why the last write of it failed.
        QString problem;
        quint64 version = 0;
        quint64 sentVersion = 0;
        bool queued = false;
        bool underWay = false;
        // The add has landed once; what follows it is an edit of its row.
        bool landed = false;
        // The file turned a write of it away, for a cause that may pass, and
        // none has landed since.
        bool turnedAway = false;
        // When it was first asked for: where the shown list lays it.
        quint64 order = 0;
    };

    quint64 touch(Change& change);
    // The ids of the changes `which` picks, in the order they were first
    // asked for, or (byLastChange) in the order the rows were last changed:
    // the newest text of each row is what a write or a replay makes, so it
    // takes the place in line of the change that set it.
    QList<QUuid> idsInOrder(const std::function<bool(const Change&)>& which, bool byLastChange = true) const;
    // The change as the kept file lists it; none for an edit whose row is in no list.
    std::optional<JournalKeptFile::Write> keptWrite(const QUuid& id, const Change& change) const;
    void layOver(JournalList& list, const QUuid& id, const Change& change) const;
    void reshow();
    static JournalList laidOver(JournalList list, const QList<JournalKeptFile::Write>& kept);

    JournalList m_saved;
    JournalList m_shown;
    QList<JournalKeptFile::Write> m_keptFromLastRun;
    QHash<QUuid, Change> m_changes;
    quint64 m_shownGeneration = 0;
    quint64 m_failureGeneration = 0;
    quint64 m_nextVersion = 0;
    quint64 m_nextOrder = 0;
};
