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

// The copy command sent to the application the user works in, and the
// clipboard it writes to. Saving, clearing, reading and the copy command wait
// on other clients and may run on another thread than the main one (one call
// at a time); restoreClipboard runs on the main thread, whose event loop then
// answers for the restored content.
class SimulatedCopy
{
public:
    virtual ~SimulatedCopy() = default;

    virtual ClipboardSnapshot saveClipboard() = 0;
    virtual void clearClipboard() = 0;
    // The clipboard's plain text, or no value when it holds none.
    virtual std::optional<QString> clipboardText() = 0;
    virtual void restoreClipboard(const ClipboardSnapshot& snapshot) = 0;

    // Sends the copy chord to the given application's focused window, with
    // held modifiers lifted around it. False when it was not sent.
    virtual bool sendCopyCommand(const FrontmostApplication& target) = 0;
};
