#pragma once

#include "models/WordEntry.h"
#include "services/journal/JournalConnection.h"
#include "services/journal/JournalList.h"
#include "services/journal/JournalKeptFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The journal changes kept when the app last quit (JournalKeptFile), for
// the run that makes them. The first open that loads the journal makes them by
// the journal's own rules, in the order they were asked for; those the file
// cannot take yet (a lock, a full disk) stay kept and go first before every
// other write of the run, which the connection holds back meanwhile: an old
// change never lands over a newer one, and none is made twice. Used on the
// store's file thread only, and at the end of the run once that has stopped.
class JournalKeptChanges
{
public:
    explicit JournalKeptChanges(QString databasePath);

    // What a replay or a retry made, in order, for the published list to
    // follow; and one text for the user when there is anything to tell.
    struct Made
    {
        QList<JournalKeptFile::Write> writes;
        std::optional<QString> notice;
        // The kept changes that still wait once it ran, oldest first: the
        // store lays them over the journal, so the user sees and edits the
        // row as they left it. None when nothing was tried.
        std::optional<QList<JournalKeptFile::Write>> stillKept;
    };
    // At an open that loaded the journal: the first reads the kept file (one
    // that cannot be read is set aside, and the user told where) and makes
    // what it lists on the connection; loaded takes the changes made. Sets
    // room aside for what the end of the run may have to keep.
    Made replay(JournalConnection& connection, JournalList& loaded);
    // Before any other write of the run: makes the kept changes that still wait.
    Made retry(JournalConnection& connection);
    // At the end of the run, with the writes it could not make and what kept
    // them from the file: keeps them after those still waiting, as many as
    // the disk takes (the file names how many more could not be, for the
    // next start to tell), and logs what was kept and what could not be. A
    // later call adds to what this one kept.
    void keepAtQuit(const QList<JournalKeptFile::Write>& toKeep, const QStringList& causes = {});
    // Sets room aside for what the end of the run may have to keep, unless it
    // is there; a failure is logged once, and the next call tries again.
    void keepRoom();

private:
    // The kept file's list, into m_stillKept; what to tell when it cannot be read.
    std::optional<QString> readFile();
    Made makeWaiting(JournalConnection& connection, bool atOpen);
    // What the kept file lists now; none when it cannot be read and stays in the way.
    std::optional<QList<JournalKeptFile::Write>> listedInFile();
    // Saves all (the file's list, then toKeep) in the file, as much of it as
    // the disk takes, never less than the file holds; logs what became of toKeep.
    void keep(QList<JournalKeptFile::Write> all, const QList<JournalKeptFile::Write>& toKeep,
              const QStringList& causes);

    QString m_path;
    bool m_read = false;
    // Kept changes not made yet, oldest first.
    QList<JournalKeptFile::Write> m_stillKept;
    // The file still lists changes made already, and could not be rewritten.
    bool m_fileOutOfDate = false;
    // What the last quit could not keep, to tell once.
    std::optional<JournalKeptFile::Lost> m_lostAtLastQuit;
    // Why the room could not be set aside the last time it was tried.
    std::optional<QString> m_roomProblem;
    bool m_toldFileOutOfDate = false;
    // The journal as the file holds it while changes wait: nothing else of
    // this run writes it meanwhile.
    JournalList m_journal;
};
