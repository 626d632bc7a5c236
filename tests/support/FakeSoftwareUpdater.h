#pragma once

#include "platform/SoftwareUpdater.h"

// Counts what the app asks of its updater.
class FakeSoftwareUpdater : public SoftwareUpdater
{
public:
    void start() override { ++starts; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }

    bool automaticChecks = true;
    int starts = 0;
    int backgroundChecks = 0;
};
