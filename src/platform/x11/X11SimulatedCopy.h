#pragma once

#include "platform/SimulatedCopy.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <functional>

class QSocketNotifier;
typedef struct _XDisplay Display; // keeps Xlib's macros out of moc'd headers
union _XEvent;

// XTEST Ctrl+C (with the Shift, Alt or Super the user holds lifted around it
// and pressed again after it, unless the user let go meanwhile), and a
// CLIPBOARD that can be put back with every format: while we hold restored
// content, our own connection answers the other clients' requests for it from
// the main thread's event loop. It is put back only over what the copy left,
// told by the server's record of who took the clipboard when: a copy made
// since, even in the same window, stays. The calls that wait on other clients
// use the calling thread's own connection; what we serve is shared with them
// under a lock.
class X11SimulatedCopy : public QObject, public SimulatedCopy
{
    Q_OBJECT

public:
    // What fills the moment the chord is held down (empty: a pause of
    // chordHoldMs). Tests act there as a user would.
    using ChordHold = std::function<void()>;
    static constexpr int chordHoldMs = 30;

    // keeperCommand: the program and arguments that start the clipboard's
    // keeper (X11ClipboardKeeper) when this ends holding the user's content;
    // empty: that content goes with this object, as X takes it.
    explicit X11SimulatedCopy(QObject* parent = nullptr, ChordHold whileChordHeld = {},
                              QStringList keeperCommand = {});
    ~X11SimulatedCopy() override;

    // How long the end waits for the keeper to take the clipboard over.
    static constexpr int keeperTakeOverMs = 2000;

    ClipboardSnapshot saveClipboard() override;
    void clearClipboard() override;
    std::optional<QString> clipboardText() override;
    ClipboardMark clipboardMark() override;
    ClipboardTakers takersBetween(const ClipboardMark& from, const ClipboardMark& to,
                                  const FrontmostApplication& target) override;
    ClipboardRestore restoreClipboard(const ClipboardSnapshot& snapshot, const ClipboardMark& over) override;
    bool sendCopyCommand(const FrontmostApplication& target) override;

private:
    void openWatch();
    // Under m_watchLock.
    void takeWatchedChanges();
    ClipboardMark watchedNow();
    bool stillHolds(const ClipboardMark& now, const ClipboardMark& over) const;
    ClipboardRestore takeBack(const ClipboardSnapshot& snapshot, const ClipboardMark& over);

    bool ensureOwnerConnection();
    void handOverToKeeper();
    void serveRequests();
    void answer(const union _XEvent& request);

    // What we serve, and the window that serves it (0 before the first
    // restore), as the calling thread sees them.
    QList<ClipboardSnapshot::Item> served(unsigned long* ownerWindow) const;

    ChordHold m_whileChordHeld;
    QStringList m_keeperCommand;
    Display* m_owner = nullptr; // main thread only
    QSocketNotifier* m_notifier = nullptr;
    mutable QMutex m_servedLock;
    unsigned long m_ownerWindow = 0; // Window
    QList<ClipboardSnapshot::Item> m_served;

    // Who takes the clipboard, as the server tells each time (XFixes), on a
    // connection of its own that either thread uses under the lock. Lock
    // order: m_watchLock before m_servedLock.
    QMutex m_watchLock;
    Display* m_watch = nullptr;
    QSocketNotifier* m_watchNotifier = nullptr;
    int m_fixesEventBase = -1; // -1: the server tells nothing
    ClipboardMark m_watched;
};
