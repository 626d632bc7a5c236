#include "platform/SimulatedCopy.h"

#include "platform/PlatformFactory.h"

namespace {
SimulatedCopy* installed = nullptr;
}

SimulatedCopy& SimulatedCopy::shared()
{
    if (installed) {
        return *installed;
    }
    // Lives as long as the process: it may be answering for the clipboard.
    static SimulatedCopy* desktop = PlatformFactory<SimulatedCopy>::make().release();
    return *desktop;
}

void SimulatedCopy::setShared(SimulatedCopy* copy)
{
    installed = copy;
}
