#include "platform/x11/X11Support.h"

// Xlib's private header, for the flag it raises once a connection fails. Kept
// to this file: its macros clash with ordinary names.
#include <X11/Xlibint.h>

namespace X11 {

bool broken(Display* display)
{
    return !display || (display->flags & XlibDisplayIOError) != 0;
}

void closeDisplay(Display* display)
{
    if (display && !broken(display)) {
        XCloseDisplay(display);
    }
}

} // namespace X11
