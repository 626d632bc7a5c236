/*
 * Finds the decoration margins a window manager puts around a window. A visible window already has
 * them from Qt. For one not yet shown, a round trip first flushes the toolkit's pending hints. A
 * private Xlib connection then sends _NET_REQUEST_FRAME_EXTENTS to the root window and waits up to
 * a second for the manager to set _NET_FRAME_EXTENTS, which is then read. Missing support or an
 * unreadable property falls back to Qt's margins; a broken private connection gives empty margins.
 */
#include "platform/x11/X11WindowFrame.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

// Xlib after Qt: its macros break Qt headers.
#include "platform/x11/X11Support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <xcb/xcb.h>

namespace {
constexpr int answerTimeoutMs = 1000;

// Closes the private connection on each return path of extents(); closeDisplay leaves a broken one
// open.
struct Connection
{
    Display* display = X11::openDisplay();
    ~Connection() { X11::closeDisplay(display); }
};

// _NET_FRAME_EXTENTS: left, right, top, bottom.
std::optional<QMargins> readExtents(Display* display, Window window, Atom extents)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<QMargins> found;
    // Reads at most four 32-bit items; any other type, format or count leaves the result empty.
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 4) {
        const auto* values = reinterpret_cast<const long*>(data);
        // The property lists left, right, top, bottom, while QMargins takes left, top, right,
        // bottom: values {4, 4, 24, 4} give QMargins(4, 24, 4, 4).
        found = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    if (data) {
        XFree(data);
    }
    return found;
}
} // namespace

QMargins X11WindowFrame::extents(QWindow* window)
{
    if (!window || !qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        return {};
    }
    if (window->isVisible()) {
        return window->frameMargins();
    }
    // The window's decoration hints, set by the toolkit on its own
    // connection, must have reached the server before the manager is asked.
    xcb_connection_t* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    if (toolkit) {
        free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    }
    Connection connection;
    Display* display = connection.display;
    if (!display || !X11::managerSupports(display, "_NET_REQUEST_FRAME_EXTENTS")) {
        return window->frameMargins();
    }
    const Window id = Window(window->winId());
    const Atom extentsAtom = X11::atom(display, "_NET_FRAME_EXTENTS");
    const Atom requestAtom = X11::atom(display, "_NET_REQUEST_FRAME_EXTENTS");
    if (X11::broken(display)) {
        return {};
    }
    // Our own connection's interest in the window; the toolkit's stays as it is.
    XSelectInput(display, id, PropertyChangeMask);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = id;
    message.xclient.message_type = requestAtom;
    message.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XFlush(display);
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    XEvent event;
    // Each PropertyNotify on the window is consumed, but only one for _NET_FRAME_EXTENTS ends the
    // wait; a manager that never answers ends it after answerTimeoutMs.
    while (!answered && clock.elapsed() < answerTimeoutMs && !X11::broken(display)) {
        if (XCheckTypedWindowEvent(display, id, PropertyNotify, &event)) {
            answered = event.xproperty.atom == extentsAtom;
            continue;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(answerTimeoutMs - clock.elapsed()));
        // poll only reports that bytes arrived; this moves them into Xlib's queue so the next
        // XCheckTypedWindowEvent can find the event.
        XEventsQueued(display, QueuedAfterReading);
    }
    if (X11::broken(display)) {
        return {};
    }
    // The property is read even when no notification came, so a value the manager had already set
    // is still used.
    return readExtents(display, id, extentsAtom).value_or(window->frameMargins());
}
