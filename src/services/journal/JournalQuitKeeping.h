#pragma once

#include "models/WordEntry.h"
#include "services/journal/JournalPendingWrites.h"

#include <QList>

class JournalConnection;
class JournalKeptChanges;

// What the store's end does with the writes the file does not take. From the
// close on, every wait for another program's lock, the one under way
// included, ends quitWaitMs after the close at the latest, however many
// writes wait; a write the file could not take then for a cause that may pass
// (a lock, a full disk) is collected, and once every write has run it is kept
// beside the journal (JournalKeptChanges) for the next start. One the file's
// rules refused is not kept: it would only be refused again. Used on the
// store's thread; the connection's deadline may be set from any thread.
class JournalQuitKeeping
{
public:
    JournalQuitKeeping(JournalConnection& connection, JournalKeptChanges& kept);

    static constexpr int quitWaitMs = 2000;

    // The store closes: the waits' budget starts. Later calls change nothing.
    void begin();
    bool hasBegun() const { return m_begun; }
    // A write the file did not take; collected only once the close has
    // begun, and only when it may land later.
    void noteUnmade(bool mayLandLater, JournalPendingWrites::Write::Kind kind, const WordEntry& entry);
    // Every write asked for has run: keeps what was collected, after the
    // changes kept at an earlier quit that no start has made yet. A second
    // call keeps only what has come since.
    void keep();

private:
    JournalConnection& m_connection;
    JournalKeptChanges& m_kept;
    QList<JournalPendingWrites::Write> m_unmade;
    bool m_begun = false;
};
