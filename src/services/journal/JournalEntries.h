#pragma once

#include "models/WordEntry.h"

#include <QList>

// The journal's entries as they stand, for what only reads them (the Watch
// tab's known words). JournalStorage is the app's; tests hand a list.
class JournalEntries
{
public:
    virtual ~JournalEntries() = default;

    // Newest first.
    virtual const QList<WordEntry>& entries() const = 0;
};
