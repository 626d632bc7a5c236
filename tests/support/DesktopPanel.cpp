/*
 * Puts a dock window along the bottom of the default screen, marks it as a dock, and sets both
 * strut properties so a window manager keeps its strip out of the work area. The constructor maps
 * the window and syncs, so the window exists on the server before the caller goes on. The
 * destructor destroys the window and syncs again.
 */
#include "DesktopPanel.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

DesktopPanel::DesktopPanel(Display* display, int height) : m_display(display)
{
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // The strip is the screen's full width at its bottom edge; for a 1920x1080 screen and height
    // 30 it is (0, 1050, 1920, 30).
    m_strip = QRect(0, screenHeight - height, screenWidth, height);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), m_strip.x(), m_strip.y(),
                                              unsigned(m_strip.width()), unsigned(height), 0, 0, 0x404040);
    m_window = window;
    XClassHint hint{const_cast<char*>("panel"), const_cast<char*>("Panel")};
    XSetClassHint(display, window, &hint);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // left, right, top, bottom, then each side's start and end.
    long partial[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screenWidth - 1};
    // The strip is reserved only on the bottom edge, spanning x from 0 to screenWidth - 1 (1919 on
    // a 1920-wide screen).
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial), 12);
    // The older four-value _NET_WM_STRUT is set as well, for managers that read only that
    // property.
    long strut[4] = {0, 0, 0, height};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, window);
    // The sync makes the server hold the window, its properties and the map request before the
    // constructor returns.
    XSync(display, False);
}

DesktopPanel::~DesktopPanel()
{
    // A zero window means nothing was created, so there is nothing to destroy.
    if (m_window) {
        XDestroyWindow(m_display, Window(m_window));
        XSync(m_display, False);
    }
}
