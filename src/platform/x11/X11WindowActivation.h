#pragma once

#include "platform/WindowActivation.h"

// _NET_ACTIVE_WINDOW, sent on a connection of its own with the server's time of now.
class X11WindowActivation : public WindowActivation
{
public:
    bool activate(QWindow* window) override;
};
