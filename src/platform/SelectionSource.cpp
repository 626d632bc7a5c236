#include "platform/SelectionSource.h"

#include "platform/x11/X11SelectionSource.h"

namespace {
SelectionSource* installed = nullptr;
}

SelectionSource& SelectionSource::shared()
{
    if (installed) {
        return *installed;
    }
    static X11SelectionSource desktop;
    return desktop;
}

void SelectionSource::setShared(SelectionSource* source)
{
    installed = source;
}
