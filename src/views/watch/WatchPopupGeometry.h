#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

// Where the video tab's automatic word card and definition panel sit in the
// popup layer (the video area: origin top-left, y downwards). Pure functions.
namespace WatchPopupGeometry {
inline constexpr double margin = 10; // kept from every edge of the layer
inline constexpr double gap = 12;    // between the panel and the word or the card
inline constexpr double panelWidth = 520;
inline constexpr double panelMaxHeight = 520;
inline constexpr double unmeasuredPanelHeight = 360;
inline constexpr double measuredHeightThreshold = 12;
inline constexpr double cardDragStartDistance = 14;
inline constexpr double panelDragStartDistance = 4;

// 0.235 of the layer's width within [280, 420], at 16:9.
QSizeF autoCardSize(double layerWidth);

// The centre of an item of the given size kept `margin` inside the layer. The
// lower limit applies first, so in a layer too small for the item the upper
// limit wins.
QPointF clampCentre(QPointF centre, QSizeF item, QSizeF layer);

// Right edge 16 from the layer's right, bottom edge 80 from its bottom.
QPointF defaultAutoCardCentre(QSizeF layer, QSizeF card);
// The stored fractions of the layer when both are set (>= 0) and the layer
// has a size; otherwise the default place.
QPointF resolvedAutoCardBaseCentre(QSizeF layer, QSizeF card, double storedX, double storedY);
// The drag's translation added to the base (never accumulated), kept in the layer.
QPointF autoCardDragOffset(QPointF base, QPointF translation, QSizeF card, QSizeF layer);
// What a finished drag stores: the card's kept-in centre as fractions of the
// layer; nothing when the layer is 1 point or less in either direction.
std::optional<QPointF> storedFractionsAfterDrag(QPointF base, QPointF offset, QSizeF card, QSizeF layer);

// The height the panel is placed for: its reported height once it is more
// than the threshold, else the unmeasured height.
double panelHeight(double reportedHeight);
// Right, left, above, below the card, clear of the card by the gap; else
// "above" kept in the layer.
QPointF panelBesideCard(QPointF cardCentre, QSizeF card, QSizeF layer, double panelHeight);
// Right, left, below, above the word at the anchor (fractions of the layer);
// else "right" kept in the layer.
QPointF panelFromWord(QPointF anchor, QSizeF layer, double panelHeight);
// The drag of the panel: the offset that keeps base + translation in the layer.
QPointF panelDragOffset(QPointF place, QPointF dragBase, QPointF translation, QSizeF layer,
                        double panelHeight);
} // namespace WatchPopupGeometry
