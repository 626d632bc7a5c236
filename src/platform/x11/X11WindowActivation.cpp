#include "platform/x11/X11WindowActivation.h"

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
constexpr int timestampTimeoutMs = 1000;

struct Connection
{
    Display* display = X11::openDisplay();
    ~Connection() { X11::closeDisplay(display); }
};

// The server's time of now: the timestamp of a property change on a window
// of our own, made for the purpose (the usual way to get one on X).
Time serverTimeNow(Display* display)
{
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom property = X11::atom(display, "_QUILLOMARCH_TIMESTAMP");
    if (X11::broken(display)) {
        return CurrentTime;
    }
    XChangeProperty(display, probe, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
    Time now = CurrentTime;
    QElapsedTimer clock;
    clock.start();
    XEvent event;
    while (now == CurrentTime && clock.elapsed() < timestampTimeoutMs && !X11::broken(display)) {
        if (XCheckTypedWindowEvent(display, probe, PropertyNotify, &event)) {
            now = event.xproperty.time;
            continue;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(timestampTimeoutMs - clock.elapsed()));
        XEventsQueued(display, QueuedAfterReading);
    }
    if (!X11::broken(display)) {
        XDestroyWindow(display, probe);
    }
    return now;
}
} // namespace

bool X11WindowActivation::activate(QWindow* window)
{
    if (!window || !qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        return false;
    }
    // What the toolkit changed on the window just before (whether it takes
    // the focus, its state) must reach the server before the request does,
    // and the two travel on different connections: a round trip on the
    // toolkit's connection settles it.
    xcb_connection_t* toolkit = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    if (toolkit) {
        free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    }
    Connection connection;
    Display* display = connection.display;
    if (!display || !X11::managerSupports(display, "_NET_ACTIVE_WINDOW")) {
        return false;
    }
    const Time now = serverTimeNow(display);
    const Atom activeAtom = X11::atom(display, "_NET_ACTIVE_WINDOW");
    if (X11::broken(display)) {
        return false;
    }
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = Window(window->winId());
    message.xclient.message_type = activeAtom;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1; // source: an application
    message.xclient.data.l[1] = long(now);
    message.xclient.data.l[2] = None; // our active window: none, the user is elsewhere
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XSync(display, False);
    return true;
}
