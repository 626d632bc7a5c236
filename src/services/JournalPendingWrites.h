#pragma once

#include "models/WordEntry.h"
#include "services/JournalConnection.h"

#include <QList>
#include <QString>

#include <optional>

// Writes the journal accepted that could not reach the file before the app
// ended (another program held it): kept in a small file beside the journal
// and made at the next start, once the journal opens. The file is replaced
// whole or not at all, so a quit that ends half-way leaves the last full list.
namespace JournalPendingWrites {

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

// Beside the journal: "<journal file>.pending".
QString pathFor(const QString& databasePath);

struct Read
{
    QList<Write> writes;
    // Why the file could not be read; it is then left as it is.
    std::optional<QString> problem;
};
// No file (or an empty one) reads as no writes.
Read read(const QString& path);

// Replaces the file with these writes, owner-only; none removes it. False
// (and a log line) when the file could not be written.
bool save(const QString& path, const QList<Write>& writes);

// Moves a file that cannot be read out of the way under a name of its own,
// so nothing is ever written over it; the new name, or none when it could not move.
std::optional<QString> setAside(const QString& path);

// What the replay at an open did: one line for the user when there is
// anything to tell.
struct Replayed
{
    int written = 0;
    std::optional<QString> notice;
};
// Makes the kept writes on the journal just opened and loaded, in the order
// they were asked for, by the journal's own rules (an add the list already
// holds, by id or as a duplicate, is not made twice), and changes the loaded
// list with them. Writes the file still cannot take stay kept; a file that
// cannot be read is set aside and the user told where it went.
Replayed replay(const QString& databasePath, JournalConnection& connection,
                JournalConnection::Loaded& loaded);

} // namespace JournalPendingWrites
