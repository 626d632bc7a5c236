#pragma once

class QWindow;

// Hands the keyboard focus to one of our top-level windows through the window
// manager, the way a user's click on it would.
class WindowActivation
{
public:
    virtual ~WindowActivation() = default;

    // Asks the window manager to un-minimise, raise and focus the window.
    // A manager that guards against focus stealing weighs the request's
    // timestamp against the user's last input elsewhere, so the request
    // carries the server's time of now, not the time of the last event this
    // process happened to see (which may be minutes old). false when there is
    // no such manager (or no X display): the caller then falls back to the
    // toolkit's own activation.
    virtual bool activate(QWindow* window) = 0;
};
