#pragma once

#include <QString>

#include <functional>

// Where a save stands, as the journal's owner of changes has it, so a view
// shows "added" only for a row that landed.
enum class JournalAddResult
{
    stored,
    duplicate,
    // Not in the journal: the file did not take it, and it stays asked for
    // (tried again with the next write of the journal, or at the app's end)
    // until it lands or the user gives it up; or there was no journal to ask.
    notAdded,
    // A write carrying it is queued or under way: asked again after notAdded.
    waiting,
    // It never landed and never will: the user deleted its row or gave the
    // change up.
    gone,
};

// What the journal tells the view that asked for a save.
struct JournalAddNews
{
    JournalAddResult result = JournalAddResult::waiting;
    // What kept it out of the file, in the file's own words (notAdded only).
    QString problem;

    bool operator==(const JournalAddNews&) const = default;
};

// Told each time where a save stands changes, always after the call that
// asked has returned (at once only when there was no journal to ask):
// notAdded may be followed by waiting and notAdded again, until stored,
// duplicate or gone, the last it hears.
using JournalAddDone = std::function<void(const JournalAddNews& news)>;
