#pragma once

#include "models/JournalAddResult.h"
#include "models/JournalDraft.h"

class JournalStorage;

// Saves what an add button hands on (the card, the word tab, Explore) as one
// journal row: the draft whole, with a new id, the date of now and the source
// tag it carries, the one the button stands for. The store answers once the
// file has (done); the store is the app's and outlives the saver; without one
// every save fails.
class JournalDraftAdder
{
public:
    JournalDraftAdder() = default;
    explicit JournalDraftAdder(JournalStorage& journal) : m_journal(&journal) {}

    void addToJournal(const JournalDraft& draft, JournalAddDone done) const;

    // Tells done that nothing was saved, from the event loop as the store would.
    static void tellNotAdded(JournalAddDone done);

private:
    JournalStorage* m_journal = nullptr;
};
