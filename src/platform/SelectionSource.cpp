#include "platform/SelectionSource.h"

#include "platform/PlatformFactory.h"

namespace {
SelectionSource* installed = nullptr;
}

SelectionSource& SelectionSource::shared()
{
    if (installed) {
        return *installed;
    }
    static const std::unique_ptr<SelectionSource> desktop = PlatformFactory<SelectionSource>::make();
    return *desktop;
}

void SelectionSource::setShared(SelectionSource* source)
{
    installed = source;
}
