/*
 * Keeps the learner's known words, level ordinal and a generation count in step with the journal
 * and the level store. The owner polls them through journalChanged and levelChanged, and rules
 * packs the current state for caption tinting.
 */
#include "views/watch/WatchLearner.h"

#include "services/journal/JournalEntries.h"
#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WordDifficulty.h"

WatchLearner::WatchLearner(const JournalEntries* journal, const CEFRSettingsStore* level,
                           const WordDifficulty* difficulty)
    : m_journal(journal), m_level(level), m_difficulty(difficulty)
{
    if (m_journal)
        m_known.update(m_journal->entries());
    if (m_level)
        m_ordinal = CEFRLevels::ordinal(m_level->userLevel());
}

bool WatchLearner::journalChanged()
{
    // The generation rises only when the word set reports a change, so an unchanged journal never
    // makes drawn lines stale.
    if (!m_journal || !m_known.update(m_journal->entries()))
        return false;
    ++m_knownGeneration;
    return true;
}

bool WatchLearner::levelChanged()
{
    // Without a store the ordinal stays put and this returns false.
    const int now = m_level ? CEFRLevels::ordinal(m_level->userLevel()) : m_ordinal;
    if (now == m_ordinal)
        return false;
    m_ordinal = now;
    return true;
}

CaptionWords::Learner WatchLearner::rules() const
{
    CaptionWords::OrdinalFunction difficulty;
    if (m_difficulty) {
        const WordDifficulty* levels = m_difficulty;
        difficulty = [levels](const QString& token) { return levels->difficultyOrdinal(token); };
    }
    return {&m_known.words(), std::move(difficulty), m_ordinal};
}
