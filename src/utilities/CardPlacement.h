#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// Where the definition card's window goes: beside the pointer, on the side
// with room, kept 8 pixels inside the visible area. Screen coordinates grow
// downwards; the window is the card plus a transparent margin (32 pixels where
// a compositor draws the card's shadow, none where there is none).
namespace CardPlacement {
inline constexpr int cardWidth = 420;
inline constexpr int shadowMargin = 32;
inline constexpr int gap = 8;

// Card heights: loading, or a result without usable AI; and a result with AI
// before its insight has loaded.
inline constexpr int fullCardHeight = 580;
inline constexpr int compactCardHeight = 380;

// Top-left corner of the window for a card of the given height.
QPoint panelOrigin(QPoint pointer, const QRect& visibleArea, int cardHeight, int margin = shadowMargin);

// The tallest card the visible area holds with the gap above and below it;
// a taller card is cut to this and its content scrolls.
int fittingCardHeight(int cardHeight, const QRect& visibleArea);

// The window, placed where it is now, changed to hold a card of the given
// height. The edge facing the pointer stays where the card still fits: a card
// above the pointer grows upwards and any other card downwards, so the
// selected word stays in sight. Where it no longer fits so, it moves to 8
// inside the area, and a card taller than the area allows is cut to
// fittingCardHeight. Without a pointer the top edge is the one that stays.
QRect resizedPanel(const QRect& panel, const QRect& visibleArea, int cardHeight, int margin = shadowMargin,
                   std::optional<QPoint> pointer = std::nullopt);

// How far the card's rectangle moves to lie inside the visible area: on each
// side it reaches past, it comes back to 8 pixels inside. Each side is tested
// on the rectangle as given, so a card larger than the area is pushed both ways.
QPoint keptInside(const QRect& card, const QRect& visibleArea);
} // namespace CardPlacement
