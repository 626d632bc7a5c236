#pragma once

#include <QPoint>
#include <QRect>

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
} // namespace CardPlacement
