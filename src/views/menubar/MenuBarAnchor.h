#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the menu-bar window opens. Trays differ: most report the icon's
// rectangle when it is clicked, some report an empty one, and a desktop may
// have no tray at all (the window then opens through its flag alone).
struct MenuBarAnchor
{
    enum class Source { trayIcon, pointer, screenCorner };

    // trayAvailable: a tray host shows our icon. trayGeometry: the icon's
    // rectangle as the tray reported it when activated (empty when unknown).
    // screen: the available geometry of the screen the anchor is on.
    static Source sourceFor(bool trayAvailable, const QRect& trayGeometry);

    // The window's top-left corner: centred under the anchor (over it when the
    // anchor sits in the lower half of the screen, as on a bottom panel), a
    // few pixels away, and kept whole on the screen.
    static QPoint windowPosition(bool trayAvailable, const QRect& trayGeometry, const QPoint& pointer,
                                 const QRect& screen, const QSize& window);

    static constexpr int gap = 4;
};
