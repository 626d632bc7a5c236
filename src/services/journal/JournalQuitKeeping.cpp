/*
 * Starts the lock-wait deadline when the store closes, then hands the changes still unwritten to
 * the kept-changes store.
 */
#include "services/journal/JournalQuitKeeping.h"

#include "services/journal/JournalConnection.h"
#include "services/journal/JournalKeptChanges.h"

#include <chrono>

JournalQuitKeeping::JournalQuitKeeping(JournalConnection& connection, JournalKeptChanges& kept)
    : m_connection(connection), m_kept(kept)
{
}

void JournalQuitKeeping::begin()
{
    // Only the first call sets the deadline, so later calls cannot push it back.
    if (m_begun) {
        return;
    }
    m_begun = true;
    m_connection.giveUpWaitingAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(quitWaitMs));
}

void JournalQuitKeeping::keep(const QList<JournalKeptFile::Write>& toKeep, const QStringList& causes)
{
    m_kept.keepAtQuit(toKeep, causes);
}
