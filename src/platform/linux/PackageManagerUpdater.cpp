#include "platform/linux/PackageManagerUpdater.h"

#include "utilities/Log.h"

void PackageManagerUpdater::start() {}

bool PackageManagerUpdater::automaticallyChecksForUpdates() const
{
    return m_automaticChecks && m_automaticChecks();
}

void PackageManagerUpdater::checkForUpdatesInBackground()
{
    Log::line(QStringLiteral("SoftwareUpdater: Background check - updates come through the system's package manager"));
}
