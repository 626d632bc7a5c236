#include "platform/linux/DesktopUrlOpener.h"

#include "utilities/WebAddress.h"

#include <QDesktopServices>

bool DesktopUrlOpener::open(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}
