#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where one of our top-level windows opens: at the size it asks for, or
// smaller where the work area (the screen less the panels' strips) is
// smaller, so that with the frame the window manager puts around it, title
// bar included, it lies inside the area, centred in it.
namespace WindowFit {
// The window's own rectangle, its frame left out, in screen coordinates
// (y grows downwards).
QRect placed(QSize wanted, const QMargins& frame, const QRect& workArea);
} // namespace WindowFit
