#include "utilities/CardPlacement.h"

QPoint CardPlacement::panelOrigin(QPoint pointer, const QRect& visibleArea, int cardHeight, int margin)
{
    const int mx = pointer.x();
    const int my = pointer.y();
    const int left = visibleArea.x();
    const int top = visibleArea.y();
    const int right = visibleArea.x() + visibleArea.width();
    const int bottom = visibleArea.y() + visibleArea.height();
    const int c = cardHeight;

    int x = 0;
    if (right - mx >= cardWidth + gap) {
        x = mx + gap - margin; // card starts 8 right of the pointer
    } else if (mx - left >= cardWidth + gap) {
        x = mx - gap - cardWidth - margin; // card ends 8 left of it
    } else {
        x = mx - (cardWidth + 2 * margin) / 2;
    }

    int y = 0;
    if (bottom - my >= gap + c) {
        y = my + gap - margin; // card top 8 below the pointer
    } else if (my - top >= gap + c) {
        y = my - gap - c - margin; // card bottom 8 above it
    } else {
        y = my - (c + 2 * margin) / 2;
    }

    // Every test uses the rectangle as placed above, so when the card is
    // larger than the area the corrections add up.
    const int cardLeft = x + margin;
    const int cardRight = cardLeft + cardWidth;
    const int cardTop = y + margin;
    const int cardBottom = cardTop + c;
    int dx = 0;
    int dy = 0;
    if (cardRight > right) {
        dx -= cardRight - right + gap;
    }
    if (cardLeft < left) {
        dx += left - cardLeft + gap;
    }
    if (cardBottom > bottom) {
        dy -= cardBottom - bottom + gap;
    }
    if (cardTop < top) {
        dy += top - cardTop + gap;
    }
    return {x + dx, y + dy};
}
