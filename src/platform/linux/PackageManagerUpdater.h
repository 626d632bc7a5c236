#pragma once

#include "platform/SoftwareUpdater.h"

// Updates arrive through the system's package manager: a background check
// only says so in the log. The automatic-check flag is the setting
// "automaticallyChecksForUpdates".
class PackageManagerUpdater : public SoftwareUpdater
{
public:
    void start() override;
    bool automaticallyChecksForUpdates() const override;
    void checkForUpdatesInBackground() override;
};
