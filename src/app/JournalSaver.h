#pragma once

#include "models/JournalAddResult.h"
#include "models/JournalDraft.h"

class JournalStorage;

// Saves what an add button hands on (the card, the word tab, Explore) as one
// journal row, synchronously: the draft whole, with a new id, the date of now
// and the source tag the button stands for. The store is the app's and
// outlives the saver; without one every save fails.
class JournalSaver
{
public:
    JournalSaver() = default;
    explicit JournalSaver(JournalStorage& journal) : m_journal(&journal) {}

    // A definition of the main result: under the system dictionary's tag,
    // whatever source the draft names.
    JournalAddResult addToJournal(const JournalDraft& draft) const;
    // A definition of an extra dictionary's section: under the draft's own source.
    JournalAddResult addToJournalWithSource(const JournalDraft& draft) const;
    // An AI insight (its explanation as the definition): under the AI tag.
    JournalAddResult addAIToJournal(const JournalDraft& draft) const;

private:
    JournalAddResult store(const JournalDraft& draft) const;

    JournalStorage* m_journal = nullptr;
};
