#pragma once

#include <functional>

// What became of a save, so a view shows "added" only for a row that landed.
enum class JournalAddResult {
    stored,
    duplicate,
    failed,
};

// Told what became of a save once the journal has answered, after the call
// that asked has returned (at once only when there was no journal to ask).
using JournalAddDone = std::function<void(JournalAddResult)>;
