#include "platform/SimulatedCopy.h"

#include "platform/x11/X11SimulatedCopy.h"

namespace {
SimulatedCopy* installed = nullptr;
}

SimulatedCopy& SimulatedCopy::shared()
{
    if (installed) {
        return *installed;
    }
    // Lives as long as the process: it may be answering for the clipboard.
    static X11SimulatedCopy* desktop = new X11SimulatedCopy();
    return *desktop;
}

void SimulatedCopy::setShared(SimulatedCopy* copy)
{
    installed = copy;
}
