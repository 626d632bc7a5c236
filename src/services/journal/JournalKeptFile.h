#pragma once

#include "models/WordEntry.h"
#include "services/journal/JournalList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Writes the journal accepted that could not reach the file before the app
// ended (another program held it, the disk was full): kept in a small file
// beside the journal and made at the next start, once the journal opens
// (JournalKeptChanges). The file is replaced whole or not at all, so a quit
// that ends half-way, or a disk that fills, leaves the last full list.
namespace JournalKeptFile {

struct Write
{
    enum class Kind
    {
        add,
        blank,
        update,
        remove
    };
    Kind kind = Kind::add;
    // A remove uses only the id.
    WordEntry entry;
};

// The change made on the file, on the list of it.
void apply(const Write& write, JournalList& list);

// Beside the journal: "<journal file>.pending".
QString pathFor(const QString& databasePath);
// Beside the kept file: "<kept file>.room", the room its next copy may need.
QString roomPathFor(const QString& path);
// What reserveRoom() sets aside: some hundred kept changes.
constexpr qint64 roomBytes = 64 * 1024;

// Changes the app's end could not keep (the disk had room for only part of
// them): the file says how many, which and why, so the next start tells the
// user. Files of earlier versions name none of them.
struct Lost
{
    int count = 0;
    QString cause;
    // Each as the user names it (nameForUser()).
    QStringList changes;
};

// A kept file is a few hundred changes at most; a larger one is not the
// app's, and is set aside unread rather than read into memory.
constexpr qint64 largestFileBytes = 8 * 1024 * 1024;

struct Read
{
    QList<Write> writes;
    std::optional<Lost> lost;
    // Why the file could not be read; it is then left as it is.
    std::optional<QString> problem;
};
// No file (or an empty one) reads as no writes. Only a plain file of at most
// largestFileBytes is read, never through a link, and its opening never
// waits (a FIFO there would hold the journal's thread forever): anything
// else is a problem.
Read read(const QString& path);

// Replaces the file with these writes, owner-only; none removes it. Every
// step is checked: a save that fails leaves the file it
// would have replaced as it was (or none, where there was none). When the
// disk has no room for the new copy, the room set aside beside the file is
// given up for it. None when saved, else why not.
// A file whose folder could not be synced afterwards is in place, and a log
// line says a crash could still lose it.
std::optional<QString> replace(const QString& path, const QList<Write>& writes,
                               const std::optional<Lost>& lost = std::nullopt);
// As replace(), with a log line when the file could not be written.
bool save(const QString& path, const QList<Write>& writes);

// Sets room aside beside the file (roomBytes, unless it is there already),
// so that a disk that fills later still takes the kept changes. None when
// the room is there, else why it could not be set aside.
std::optional<QString> reserveRoom(const QString& path);
bool hasRoom(const QString& path);
// Gives the room back unless a kept file is there (its next copy may need it).
void releaseRoom(const QString& path);

// Removes the copies a write of the file left beside it when the app was
// killed half-way ("<kept file>.new-*"); only the app writes them, one at a time.
void removeLeftovers(const QString& path);

// Moves a file that cannot be read out of the way under a name of its own,
// so nothing is ever written over it; the new name, or none when it could not move.
std::optional<QString> setAside(const QString& path);

// One change as the log names it: the word it was for, or what it was.
QString describe(const Write& write);
// One change as the user's notices name it: the word it was for, or what it was.
QString nameForUser(const Write& write);
// The same change of the same row, to the letter (the date of a delete,
// which names its row alone, aside).
bool sameChange(const Write& a, const Write& b);
bool sameChanges(const QList<Write>& a, const QList<Write>& b);
// The same row with the same text: the date, which no edit changes, aside.
bool sameRow(const WordEntry& a, const WordEntry& b);

} // namespace JournalKeptFile
