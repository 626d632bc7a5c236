#pragma once

// Whether windows with transparent parts look transparent. Without a
// compositing manager an X server fills the transparent parts with black, so
// views that paint their own soft shadow into a clear margin leave it out.
class WindowCompositing
{
public:
    virtual ~WindowCompositing() = default;

    virtual bool isAvailable() const = 0;
};
