#include "platform/linux/PackageManagerUpdater.h"

#include "utilities/Settings.h"
#include "utilities/Log.h"

void PackageManagerUpdater::start() {}

bool PackageManagerUpdater::automaticallyChecksForUpdates() const
{
    return Settings::shared().boolValue(SettingsKeys::automaticallyChecksForUpdates);
}

void PackageManagerUpdater::checkForUpdatesInBackground()
{
    Log::line(QStringLiteral("SoftwareUpdater: Background check - updates come through the system's package manager"));
}
