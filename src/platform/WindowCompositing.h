#pragma once

#include <optional>

// Whether windows with transparent parts look transparent. Without a
// compositing manager an X server fills the transparent parts with black, so
// views that paint their own soft shadow into a clear margin leave it out.
class WindowCompositing
{
public:
    static bool isAvailable();
    // Tests (and odd set-ups) decide instead of asking the display.
    static void setOverride(std::optional<bool> available);
};
