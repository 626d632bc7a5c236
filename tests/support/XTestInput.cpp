#include "XTestInput.h"

#include <QtTest>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace XTestInput {

void settle(Display* display, int ms)
{
    XSync(display, False);
    QTest::qWait(ms);
}

void key(Display* display, KeySym sym, bool press)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), press ? True : False, CurrentTime);
    settle(display);
}

void click(Display* display, QPoint at)
{
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    settle(display, 10);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    settle(display);
}

} // namespace XTestInput
