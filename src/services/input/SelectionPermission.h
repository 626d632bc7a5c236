#pragma once

#include <QString>

// What the welcome flow asks of the selection reader about the session's
// permission to read selections and global input. AccessibilityMonitor is
// the app's; tests hand a fake that answers what they set.
class SelectionPermission
{
public:
    virtual ~SelectionPermission() = default;

    virtual bool hasAccessibilityPermission() const = 0;
    // What the session lacks for the permission; empty when nothing does.
    virtual QString permissionProblem() const = 0;
    virtual void checkAccessibilityPermission(bool showPrompt) = 0;
    virtual void requestPermission() = 0;
    // Starts the selection poll once the permission is there.
    virtual void startMonitoring() = 0;
};
