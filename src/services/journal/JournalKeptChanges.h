#pragma once

#include "models/WordEntry.h"
#include "services/journal/JournalConnection.h"
#include "services/journal/JournalKeptFile.h"
#include "services/journal/JournalList.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The journal changes kept beside the journal (JournalKeptFile): those the
// last run could not make, for the run that makes them, and those of this run
// the file turned away, kept there from the moment it did, so that a crash
// loses none of them. The first open that loads the journal makes the last
// run's by the journal's own rules, in the order they were made; those the
// file cannot take yet (a lock, a full disk) stay kept and go first before
// every other write of the run, which the connection defers meanwhile: an
// old change never lands over a newer one, and none is made twice. The
// replays and retries run on the store's file thread; what this run turned
// away is handed over from another thread, and the end of the run keeps what
// is left once the file thread has stopped: one lock keeps the file's list whole.
class JournalKeptChanges
{
public:
    // recordFolders: where the end of a run names the changes it lost when
    // the kept file itself cannot say so (a full disk, a folder mounted
    // read-only), for the next start to tell.
    explicit JournalKeptChanges(QString databasePath, QStringList recordFolders = defaultRecordFolders());

    // The state folder, then the runtime folder: the places a user's
    // session can nearly always still write to.
    static QStringList defaultRecordFolders();

    // What a replay or a retry made, in order, for the published list to
    // follow; and one text for the user when there is anything to tell.
    struct Made
    {
        QList<JournalKeptFile::Write> writes;
        std::optional<QString> notice;
        // The last run's changes still kept once it ran, oldest first: the
        // store lays them over the journal, so the user sees and edits the
        // row as they left it. None when nothing was tried.
        std::optional<QList<JournalKeptFile::Write>> stillKept;
    };
    // At an open that loaded the journal: the first reads the kept file (one
    // that cannot be read is set aside, and the user told where) and makes
    // what it lists on the connection; loaded takes the changes made. Sets
    // room aside for what the end of the run may have to keep.
    Made replay(JournalConnection& connection, JournalList& loaded);
    // Before any other write of the run: makes the last run's changes still kept.
    Made retry(JournalConnection& connection);
    // This run's changes the file turned away, as they stand now, oldest
    // first: the kept file lists them after those still kept from the last
    // run, at once. None when the file holds them, else why it could not.
    // Changes nothing once the end of the run has kept its changes.
    std::optional<QString> keepTurnedAway(const QList<JournalKeptFile::Write>& writes);
    // A write of this run landed: the change turned away that it carries,
    // to the letter, leaves the kept file before anyone hears it landed. On
    // the file thread, right after the write.
    void landed(const JournalKeptFile::Write& write);
    // At the end of the run, with the writes it could not make and what kept
    // them from the file: keeps them after those still kept, as many as
    // the disk takes (never fewer than the file holds already), and names
    // those it could not keep in the file, or else in a record of the
    // folders given, for the next start to tell; the log says what was kept
    // and what could not be. A later call adds to what this one kept.
    void keepAtQuit(const QList<JournalKeptFile::Write>& toKeep, const QStringList& causes = {});
    // Sets room aside for what the end of the run may have to keep, unless it
    // is there; a failure is logged once, and the next call tries again.
    void keepRoom();

    // Where the end of a run names what it lost in a folder of recordFolders.
    QString lossRecordIn(const QString& folder) const;

private:
    // With m_mutex held, as are all the private calls below but makeStillKept().
    // The kept file's list, into m_stillKept, and what the last run lost;
    // what to tell when it cannot be read goes into m_unreadNotice.
    void readFile();
    // Without m_mutex held: it makes the changes on the file, where a lock
    // may keep it waiting.
    Made makeStillKept(JournalConnection& connection, bool atOpen);
    // What the kept file lists now; none when it cannot be read and stays in the way.
    std::optional<QList<JournalKeptFile::Write>> listedInFile();
    // Saves all (the file's list, then toKeep) in the file, as much of it as
    // the disk takes, never less than the file holds; logs what became of toKeep.
    void keep(QList<JournalKeptFile::Write> all, const QList<JournalKeptFile::Write>& toKeep,
              const QStringList& causes);
    // Writes the file as it now stands: the last run's changes still kept,
    // then this run's turned away. None when written, else why not.
    std::optional<QString> writeFile();
    // Names the changes lost in the first record folder that takes it.
    void recordLoss(const JournalKeptFile::Lost& lost);
    void keepRoomLocked();

    QString m_path;
    QStringList m_recordFolders;
    QMutex m_mutex;
    bool m_read = false;
    std::optional<QString> m_unreadNotice;
    // Kept changes of the last run not made yet, oldest first.
    QList<JournalKeptFile::Write> m_stillKept;
    // This run's changes the file turned away, and whether the file lists them.
    QList<JournalKeptFile::Write> m_turnedAway;
    bool m_turnedAwayWritten = false;
    // The end of the run has kept its changes: the list is its from now on.
    bool m_ended = false;
    // The file still lists changes made already, and could not be rewritten.
    bool m_fileOutOfDate = false;
    // What the last quit could not keep, to tell once: named in the kept
    // file, and in records elsewhere (their paths beside them).
    std::optional<JournalKeptFile::Lost> m_lostAtLastQuit;
    QList<std::pair<QString, JournalKeptFile::Lost>> m_lostElsewhere;
    // Why the room could not be set aside the last time it was tried.
    std::optional<QString> m_roomProblem;
    bool m_toldFileOutOfDate = false;
    // The journal as the file holds it while changes stay kept: nothing else of
    // this run writes it meanwhile. The file thread's alone.
    JournalList m_journal;
};
