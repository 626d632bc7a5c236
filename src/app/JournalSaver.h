#pragma once

#include "models/JournalAddResult.h"
#include "models/JournalDraft.h"

class JournalStorage;

// Saves what an add button hands on (the card, the word tab, Explore) as one
// journal row: the draft whole, with a new id, the date of now and the source
// tag the button stands for. The store answers once the file has (done); the
// store is the app's and outlives the saver; without one every save fails.
class JournalSaver
{
public:
    JournalSaver() = default;
    explicit JournalSaver(JournalStorage& journal) : m_journal(&journal) {}

    // A definition of the main result: under the system dictionary's tag,
    // whatever source the draft names.
    void addToJournal(const JournalDraft& draft, JournalAddDone done) const;
    // A definition of an extra dictionary's section: under the draft's own source.
    void addToJournalWithSource(const JournalDraft& draft, JournalAddDone done) const;
    // An AI insight (its explanation as the definition): under the AI tag.
    void addAIToJournal(const JournalDraft& draft, JournalAddDone done) const;

    // Tells done that nothing was saved, from the event loop as the store would.
    static void tellFailed(JournalAddDone done);

private:
    void store(const JournalDraft& draft, JournalAddDone done) const;

    JournalStorage* m_journal = nullptr;
};
