#pragma once

#include <QByteArray>
#include <QString>

#include <X11/Xlib.h>

#include <functional>
#include <optional>

class QObject;

// Small Xlib helpers shared by the desktop layers. Each thread that talks to
// the server uses its own connection, so a slow selection owner seen by the
// poll never stalls a read on the main thread.
namespace X11 {

// How long one selection request may wait for its owner's answer. An owner
// that does not answer in time counts as having no selection.
inline constexpr int selectionReadTimeoutMs = 300;

// Opens a connection to $DISPLAY with our error handler installed (a window
// that vanishes between two requests must not end the process). Null when
// there is no X display. A connection that breaks never ends the process
// from the thread that used it: see watchConnectionLoss().
Display* openDisplay();

// Whether an X server answers at `name` ($DISPLAY when empty): a connection
// is opened and closed again at once.
bool displayAnswers(const QByteArray& name = QByteArray());
// The same, keeping the connection open until releaseHeldDisplay(): on a
// server whose only client it is (a bare one, started for the app) its close
// starts the server afresh, and a client that connects meanwhile (the
// toolkit) can meet the server mid-reset and fail. Call on the main thread.
bool displayAnswersHeld(const QByteArray& name = QByteArray());
void releaseHeldDisplay();

// How the X server's going away was found, and what that leaves the app.
enum class DisplayLoss
{
    // By a connection of the app's own: the app goes on until it ends
    // itself, from its event loop, as it chooses.
    found,
    // By Qt, which is ending the process from inside a call of its own
    // (with exit(), or in Xlib, where nothing may return): what the app
    // still has to do it does before the report returns, and it ends the
    // process itself there. A report that returns ends it with a failure.
    toolkitEnding,
};

// Once the X server goes away, Xlib would call exit() on whichever thread
// noticed first (the recording thread, the selection reader, the main
// thread), several at once. Instead, every connection of our own
// (openDisplay()) reports the loss here, and `report` runs once, on the main
// thread, later (DisplayLoss::found); the Xlib calls on a broken connection
// of ours return failures from then on. Qt's own connection is the
// exception: Qt goes on using it after a break it has not yet seen, and ends
// the process itself once its event reader sees the break (with exit(),
// whatever it prints or the user's logging rules let through), so there
// `report` runs at once, on the main thread, inside whatever Qt was doing (a
// thread of Qt's that meets the break hands it to the main thread and
// waits), with DisplayLoss::toolkitEnding: it must touch nothing of the
// windows. Nothing runs once owner is gone. Call on the main thread, after
// the application object exists (Qt installs its own handler as it starts).
void watchConnectionLoss(QObject* owner, std::function<void(DisplayLoss)> report);

// The calling thread's own connection, opened on first use and closed when
// the thread ends. Null when there is no X display.
Display* threadDisplay();

// Whether the display's connection has broken. From then on no request may
// be made on it: Xlib hands the request functions no buffer to write into,
// and they crash. Check after each call that waits on the server (a round
// trip, a flush, XPending) before the next request; a broken display answers
// round trips with failures (and garbage atoms), never with an error event.
bool broken(Display* display);

// XCloseDisplay, unless the connection broke: closing sends requests of its
// own. A broken display is left open; the process is on its way out.
void closeDisplay(Display* display);

Atom atom(Display* display, const char* name);
// An atom's name; empty when the display is broken.
QByteArray atomName(Display* display, Atom atom);

// Whether a window manager runs that lists the hint (an atom's name, such as
// "_NET_ACTIVE_WINDOW") in its _NET_SUPPORTED.
bool managerSupports(Display* display, const char* hint);

// The window the user works in: _NET_ACTIVE_WINDOW, else the input focus.
Window activeWindow(Display* display);

// Process id of the client that made a window: XRes first, then the
// _NET_WM_PID of the window or its nearest ancestor. 0 when unknown.
qint64 windowPid(Display* display, Window window);

// WM_CLASS class name of the window or its nearest ancestor that has one.
QString windowClass(Display* display, Window window);

struct SelectionData
{
    Atom type = None;
    int format = 8;
    // Property data as Xlib hands it out (32-bit items are longs in memory),
    // so it can be handed back to XChangeProperty unchanged.
    QByteArray data;
    unsigned long itemCount = 0;
};

// Asks the owner of a selection for one target and waits at most timeoutMs
// for the whole answer (large answers arrive in INCR pieces).
std::optional<SelectionData> readSelection(Display* display, Atom selection, Atom target,
                                           int timeoutMs = selectionReadTimeoutMs);

// UTF-8 text of a selection (UTF8_STRING, else STRING as Latin-1).
std::optional<QString> readSelectionText(Display* display, Atom selection, int timeoutMs = selectionReadTimeoutMs);

} // namespace X11
