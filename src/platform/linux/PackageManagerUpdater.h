#pragma once

#include "platform/SoftwareUpdater.h"

#include <functional>

// Updates arrive through the system's package manager: a background check
// only says so in the log. The automatic-check flag is read afresh from
// whoever built the updater (the app passes its setting).
class PackageManagerUpdater : public SoftwareUpdater
{
public:
    explicit PackageManagerUpdater(std::function<bool()> automaticChecks) : m_automaticChecks(std::move(automaticChecks)) {}

    void start() override;
    bool automaticallyChecksForUpdates() const override;
    void checkForUpdatesInBackground() override;

private:
    std::function<bool()> m_automaticChecks;
};
