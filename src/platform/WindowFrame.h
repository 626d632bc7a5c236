#pragma once

#include <QMargins>

class QWindow;

// The frame a window manager puts around one of our top-level windows (title
// bar, borders), known before the window is shown, so that the window can be
// sized and placed to fit the screen with its frame.
class WindowFrame
{
public:
    virtual ~WindowFrame() = default;

    // The frame the manager will give the window (its platform window must
    // exist): asked of the manager for a window not shown yet, which answers
    // at once. What the toolkit knows when no manager answers in time, and
    // none without a manager.
    virtual QMargins extents(QWindow* window) = 0;
};
