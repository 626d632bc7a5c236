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
    if (m_begun) {
        return;
    }
    m_begun = true;
    m_connection.giveUpWaitingAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(quitWaitMs));
}

void JournalQuitKeeping::noteUnmade(bool mayLandLater, JournalPendingWrites::Write::Kind kind,
                                    const WordEntry& entry)
{
    if (m_begun && mayLandLater) {
        m_unmade.append(JournalPendingWrites::Write{kind, entry});
    }
}

void JournalQuitKeeping::keep()
{
    m_kept.keepAtQuit(m_unmade);
    m_unmade.clear();
}
