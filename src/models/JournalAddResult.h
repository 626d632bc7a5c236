#pragma once

// What became of a save, so a view shows "added" only for a row that landed.
enum class JournalAddResult {
    stored,
    duplicate,
    failed,
};
