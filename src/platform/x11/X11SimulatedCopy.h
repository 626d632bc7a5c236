#pragma once

#include "platform/SimulatedCopy.h"

#include <QMutex>
#include <QObject>

class QSocketNotifier;
typedef struct _XDisplay Display; // keeps Xlib's macros out of moc'd headers
union _XEvent;

// XTEST Ctrl+C, and a CLIPBOARD that can be put back with every format: while
// we hold restored content, our own connection answers the other clients'
// requests for it from the main thread's event loop. The calls that wait on
// other clients use the calling thread's own connection; what we serve is
// shared with them under a lock.
class X11SimulatedCopy : public QObject, public SimulatedCopy
{
    Q_OBJECT

public:
    explicit X11SimulatedCopy(QObject* parent = nullptr);
    ~X11SimulatedCopy() override;

    ClipboardSnapshot saveClipboard() override;
    void clearClipboard() override;
    std::optional<QString> clipboardText() override;
    void restoreClipboard(const ClipboardSnapshot& snapshot) override;
    bool sendCopyCommand(const FrontmostApplication& target) override;

private:
    bool ensureOwnerConnection();
    void serveRequests();
    void answer(const union _XEvent& request);

    // What we serve, and the window that serves it (0 before the first
    // restore), as the calling thread sees them.
    QList<ClipboardSnapshot::Item> served(unsigned long* ownerWindow) const;

    Display* m_owner = nullptr; // main thread only
    QSocketNotifier* m_notifier = nullptr;
    mutable QMutex m_servedLock;
    unsigned long m_ownerWindow = 0; // Window
    QList<ClipboardSnapshot::Item> m_served;
};
