#pragma once

#include "services/journal/JournalKeptFile.h"

#include <QList>
#include <QStringList>

class JournalConnection;
class JournalKeptChanges;

// What the store's end does with the changes the file does not take. From the
// close on, every wait for another program's lock, the one under way
// included, ends quitWaitMs after the close at the latest, however many
// writes wait; once every write has run, the changes the file could not take
// (JournalChanges::keepAll(): not those a rule of the table refused, which
// would only be refused again) are kept beside the journal
// (JournalKeptChanges) for the next start. Used on the store's thread; the
// connection's deadline may be set from any thread.
class JournalQuitKeeping
{
public:
    JournalQuitKeeping(JournalConnection& connection, JournalKeptChanges& kept);

    static constexpr int quitWaitMs = 2000;

    // The store closes: the waits' budget starts. Later calls change nothing.
    void begin();
    bool hasBegun() const { return m_begun; }
    // Every write asked for has run: keeps these changes, after the changes
    // kept at an earlier quit that no start has made yet.
    void keep(const QList<JournalKeptFile::Write>& toKeep, const QStringList& causes);

private:
    JournalConnection& m_connection;
    JournalKeptChanges& m_kept;
    bool m_begun = false;
};
