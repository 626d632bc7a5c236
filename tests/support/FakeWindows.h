#pragma once

#include "platform/WindowActivation.h"
#include "platform/WindowCompositing.h"
#include "platform/WindowFrame.h"

#include <QWindow>

// The window manager's side of our windows where no manager runs, as on the
// offscreen platform: the toolkit activates the windows itself and knows their
// frames. Whether a compositor blends the card's shadow is the test's to say.
class FakeWindowActivation : public WindowActivation
{
public:
    bool activate(QWindow*) override { return false; }
};

class FakeWindowFrame : public WindowFrame
{
public:
    QMargins extents(QWindow* window) override { return window ? window->frameMargins() : QMargins(); }
};

class FakeWindowCompositing : public WindowCompositing
{
public:
    explicit FakeWindowCompositing(bool answer = true) : available(answer) {}
    bool isAvailable() const override { return available; }

    bool available;
};

// The three together, for a test that has no AppServices to hand them over.
struct FakeWindows
{
    FakeWindowActivation activation;
    FakeWindowFrame frame;
    FakeWindowCompositing compositing;
};
