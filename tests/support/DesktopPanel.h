#pragma once

#include <QRect>

// As Xlib declares them; Xlib itself after Qt, its macros break Qt headers.
typedef struct _XDisplay Display;

// A panel of the desktop: a dock window along the bottom of the screen that
// reserves its strip (_NET_WM_STRUT_PARTIAL), which the window manager leaves
// out of the work area it publishes (_NET_WORKAREA). Gone with the object.
class DesktopPanel
{
public:
    DesktopPanel(Display* display, int height);
    ~DesktopPanel();

    // The strip it covers, in screen coordinates.
    QRect strip() const { return m_strip; }

private:
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    QRect m_strip;
};
