#pragma once

#include <QPoint>
#include <QRect>

// Where the definition card's window goes: beside the pointer, on the side
// with room, kept 8 pixels inside the visible area. Screen coordinates grow
// downwards; the window is the card plus a 32-pixel transparent margin.
namespace CardPlacement {
inline constexpr int cardWidth = 420;
inline constexpr int margin = 32;
inline constexpr int gap = 8;
inline constexpr int panelWidth = cardWidth + 2 * margin;

// Card heights: loading, or a result without usable AI; and a result with AI
// before its insight has loaded.
inline constexpr int fullCardHeight = 580;
inline constexpr int compactCardHeight = 380;

// Top-left corner of the window for a card of the given height.
QPoint panelOrigin(QPoint pointer, const QRect& visibleArea, int cardHeight);
} // namespace CardPlacement
