#pragma once

#include "platform/SimulatedCopy.h"

#include <QStringList>

#include <functional>

// A clipboard in memory and a copy command that, when the test says what the
// application would copy, puts that text on it.
class FakeSimulatedCopy : public SimulatedCopy
{
public:
    ClipboardSnapshot saveClipboard() override;
    void clearClipboard() override;
    std::optional<QString> clipboardText() override;
    ClipboardMark clipboardMark() override;
    ClipboardTakers takersBetween(const ClipboardMark& from, const ClipboardMark& to,
                                  const FrontmostApplication& target) override;
    ClipboardRestore restoreClipboard(const ClipboardSnapshot& snapshot, const ClipboardMark& over) override;
    bool sendCopyCommand(const FrontmostApplication& target) override;

    // What the next copy command puts on the clipboard; no value: nothing.
    std::optional<QString> textToCopy;
    // How many clipboard reads see nothing before the copied text shows up.
    int readsBeforeTextAppears = 0;
    // Runs inside saveClipboard, on the reading thread: a slow clipboard owner.
    std::function<void()> whileSaving;
    // Runs inside the copy command, after the application's copy if any, on
    // the reading thread: the user acts while the chord is held.
    std::function<void()> whileChordHeld;

    ClipboardSnapshot clipboard; // the current content
    // A copy of the user's own (as every change of content, it makes a new mark).
    void setClipboardText(const QString& text);
    void setClipboardItems(const QList<ClipboardSnapshot::Item>& items);
    // A copy by an application that owns the clipboard already and only
    // changes what it serves: the mark stays.
    void replaceClipboardTextInPlace(const QString& text);

    QStringList sentTo; // window classes the chord went to
    int restores = 0;

private:
    int m_readsLeft = 0;
    quint64 m_changes = 0; // every content the clipboard has had
    quint64 m_chordCopy = 0; // the change the last copy command made; 0: none
};
