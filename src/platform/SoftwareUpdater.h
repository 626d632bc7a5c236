#pragma once

// The app's updater. On Linux the package manager delivers updates, so the
// implementation only reports; the interface keeps the start-up sequence the
// same wherever an updater that acts is plugged in.
class SoftwareUpdater
{
public:
    virtual ~SoftwareUpdater() = default;

    // Called once, when the app delegate is created.
    virtual void start() = 0;
    // Whether background checks are wanted at all.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void checkForUpdatesInBackground() = 0;
};
