#pragma once

#include "platform/SelectionSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Everything the clipboard offered at one moment, every format, so it can be
// put back exactly.
struct ClipboardSnapshot
{
    struct Item
    {
        QByteArray target; // the format's name, e.g. "UTF8_STRING", "image/png"
        QByteArray type;   // the type the owner answered with
        int format = 8;
        QByteArray data;
        unsigned long itemCount = 0;
    };
    // False when nobody owned the clipboard: there is nothing to put back.
    bool hadOwner = false;
    QList<Item> items;

    bool isEmpty() const { return !hadOwner; }
};

// Which content the clipboard holds, as the desktop tells it apart: who took
// the clipboard, when, and how many times anyone has taken it so far. A copy
// made later, even by the same application, makes another mark. What the
// values mean is the implementation's; a caller only hands a mark back.
struct ClipboardMark
{
    unsigned long owner = 0; // 0: nobody holds it
    unsigned long time = 0;  // when it was taken; 0 when unknown
    quint64 takes = 0;       // how often it was taken since watching began
    bool operator==(const ClipboardMark&) const = default;
};

// Who took the clipboard between two of its marks.
enum class ClipboardTakers
{
    nobody,
    // Once, by the application the copy command went to (as far as the
    // desktop tells which application holds it).
    theTargetAlone,
    // Another application, or more than once: a copy of someone's own came
    // in between.
    someoneElse,
};

enum class ClipboardRestore
{
    restored,
    // Something was copied after the mark: that copy stays.
    newerCopyKept,
    failed,
};

// The copy command sent to the application the user works in, and the
// clipboard it writes to. Saving, clearing, reading, marking and the copy
// command wait on other clients and may run on another thread than the main
// one (one call at a time); restoreClipboard runs on the main thread, whose
// event loop then answers for the restored content.
class SimulatedCopy
{
public:
    virtual ~SimulatedCopy() = default;

    virtual ClipboardSnapshot saveClipboard() = 0;
    virtual void clearClipboard() = 0;
    // The clipboard's plain text, or no value when it holds none.
    virtual std::optional<QString> clipboardText() = 0;
    // What the clipboard holds now.
    virtual ClipboardMark clipboardMark() = 0;
    // Who took the clipboard from the mark `from` to the later mark `to`,
    // told apart from the application `target` the copy command went to.
    virtual ClipboardTakers takersBetween(const ClipboardMark& from, const ClipboardMark& to,
                                          const FrontmostApplication& target) = 0;
    // Puts the snapshot back (a snapshot without formats leaves the clipboard
    // empty) only while the clipboard still holds what `over` marked: whoever
    // copied since keeps what they copied. Deciding and putting back go
    // together, so a copy made in between is not overwritten either.
    virtual ClipboardRestore restoreClipboard(const ClipboardSnapshot& snapshot, const ClipboardMark& over) = 0;

    // Sends the copy chord to the given application's focused window, with
    // held modifiers lifted around it. False when it was not sent.
    virtual bool sendCopyCommand(const FrontmostApplication& target) = 0;
};
