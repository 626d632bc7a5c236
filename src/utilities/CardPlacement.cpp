#include "utilities/CardPlacement.h"

#include <algorithm>

namespace {
// QRect's right() and bottom() are the last pixels inside; the edges here are
// the first outside, as in the placement rule.
int rightEdge(const QRect& r)
{
    return r.x() + r.width();
}

int bottomEdge(const QRect& r)
{
    return r.y() + r.height();
}
} // namespace

QPoint CardPlacement::keptInside(const QRect& card, const QRect& visibleArea)
{
    int dx = 0;
    int dy = 0;
    if (rightEdge(card) > rightEdge(visibleArea)) {
        dx -= rightEdge(card) - rightEdge(visibleArea) + gap;
    }
    if (card.x() < visibleArea.x()) {
        dx += visibleArea.x() - card.x() + gap;
    }
    if (bottomEdge(card) > bottomEdge(visibleArea)) {
        dy -= bottomEdge(card) - bottomEdge(visibleArea) + gap;
    }
    if (card.y() < visibleArea.y()) {
        dy += visibleArea.y() - card.y() + gap;
    }
    return {dx, dy};
}

QPoint CardPlacement::panelOrigin(QPoint pointer, const QRect& visibleArea, int cardHeight, int margin)
{
    const int mx = pointer.x();
    const int my = pointer.y();
    const int left = visibleArea.x();
    const int top = visibleArea.y();
    const int right = rightEdge(visibleArea);
    const int bottom = bottomEdge(visibleArea);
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

    return QPoint(x, y) + keptInside(QRect(x + margin, y + margin, cardWidth, c), visibleArea);
}

int CardPlacement::fittingCardHeight(int cardHeight, const QRect& visibleArea)
{
    // An area too small for any card still gets one of some height.
    return std::max(1, std::min(cardHeight, visibleArea.height() - 2 * gap));
}

QRect CardPlacement::resizedPanel(const QRect& panel, const QRect& visibleArea, int cardHeight, int margin,
                                  std::optional<QPoint> pointer)
{
    const int c = fittingCardHeight(cardHeight, visibleArea);
    const int oldBottom = panel.y() + panel.height() - margin;
    const bool abovePointer = pointer && oldBottom <= pointer->y();
    const int top = abovePointer ? oldBottom - c : panel.y() + margin;
    const QRect card(panel.x() + margin, top, panel.width() - 2 * margin, c);
    const QPoint shift = keptInside(card, visibleArea);
    return QRect(QPoint(panel.x(), top - margin) + shift, QSize(panel.width(), c + 2 * margin));
}
