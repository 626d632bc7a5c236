#pragma once

#include "platform/WindowCompositing.h"

// Asks the display each time: a compositing manager may start or stop while
// the app runs.
class X11WindowCompositing : public WindowCompositing
{
public:
    bool isAvailable() const override;
};
