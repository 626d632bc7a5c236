#pragma once

#include "views/watch/CaptionWords.h"

#include <QSet>
#include <QString>

class CEFRSettingsStore;
class JournalEntries;
class WordDifficulty;

// What the Watch tab knows of the learner, for the caption tints and the
// automatic card: the journal's words, the learner's level and how hard each
// word is. Read once when made, then again when the owner says the journal
// or the level changed. Main thread only.
class WatchLearner
{
public:
    // Each may be missing: no known words, the level B1, no word with a level.
    WatchLearner(const JournalEntries* journal, const CEFRSettingsStore* level, const WordDifficulty* difficulty);

    // Each returns whether anything changed.
    bool journalChanged();
    bool levelChanged();

    const QSet<QString>& knownWords() const { return m_known.words(); }
    int ordinal() const { return m_ordinal; }
    // Bumped whenever the known words change, so a drawn line knows it is stale.
    quint64 knownGeneration() const { return m_knownGeneration; }
    // Valid while this learner lives.
    CaptionWords::Learner rules() const;

private:
    const JournalEntries* m_journal;
    const CEFRSettingsStore* m_level;
    const WordDifficulty* m_difficulty;
    CaptionWords::KnownWordSet m_known;
    int m_ordinal = 3;
    quint64 m_knownGeneration = 0;
};
