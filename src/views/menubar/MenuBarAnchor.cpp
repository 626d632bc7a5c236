/*
 * Computes the top-left corner of the menu-bar window from the tray icon, the pointer or the
 * screen corner. Both functions are pure and keep no state.
 */
#include "views/menubar/MenuBarAnchor.h"

#include <algorithm>

MenuBarAnchor::Source MenuBarAnchor::sourceFor(bool trayAvailable, const QRect& trayGeometry)
{
    if (!trayAvailable) {
        return Source::screenCorner;
    }
    // Only a valid, non-empty tray rectangle is used; an empty one falls back to the pointer.
    return trayGeometry.isValid() && !trayGeometry.isEmpty() ? Source::trayIcon : Source::pointer;
}

QPoint MenuBarAnchor::windowPosition(bool trayAvailable, const QRect& trayGeometry, const QPoint& pointer,
                                     const QRect& screen, const QSize& window)
{
    QRect anchor;
    switch (sourceFor(trayAvailable, trayGeometry)) {
    case Source::screenCorner:
        // On a screen whose right edge is 1919, a 300 px window gets x = 1920 - 300 - 4 = 1616, 4
        // px below the top.
        return QPoint(screen.right() + 1 - window.width() - gap, screen.top() + gap);
    case Source::trayIcon:
        anchor = trayGeometry;
        break;
    case Source::pointer:
        // A 1×1 rectangle lets the pointer go through the same centring as an icon.
        anchor = QRect(pointer, QSize(1, 1));
        break;
    }

    int x = anchor.center().x() - window.width() / 2;
    const bool anchorInLowerHalf = anchor.center().y() > screen.center().y();
    int y = anchorInLowerHalf ? anchor.top() - gap - window.height() : anchor.bottom() + 1 + gap;

    // Keep the whole window on the screen; a window larger than the screen
    // keeps its top-left corner visible.
    x = std::max(screen.left(), std::min(x, screen.right() + 1 - window.width()));
    // The min comes first and the max second, so when the window is taller than the screen the top
    // edge wins.
    y = std::max(screen.top(), std::min(y, screen.bottom() + 1 - window.height()));
    return QPoint(x, y);
}
