/*
 * Shrinks the window so that window plus frame fits the work area, then centres that framed
 * rectangle in it.
 */
#include "utilities/WindowFit.h"

#include <algorithm>

QRect WindowFit::placed(QSize wanted, const QMargins& frame, const QRect& workArea)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // An area too small for any window still gets one of some size.
    const QSize size(std::max(1, std::min(wanted.width(), workArea.width() - frameWidth)),
                     std::max(1, std::min(wanted.height(), workArea.height() - frameHeight)));
    // Work area 0,0 1000×800, frame 1/30/1/1 (left, top, right, bottom), wanted 600×400: the frame
    // starts at (199, 184) and the window at (200, 214).
    const QPoint frameOrigin(workArea.x() + (workArea.width() - size.width() - frameWidth) / 2,
                             workArea.y() + (workArea.height() - size.height() - frameHeight) / 2);
    return QRect(frameOrigin + QPoint(frame.left(), frame.top()), size);
}
