#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>
#include <QString>

class QPainter;

// The one look of the keyboard focus on our own controls: a ring in the
// system's highlight colour, strong enough to find at a glance on the light
// and the dark scheme. Controls that paint themselves draw it last, over
// their own fill, as the card's icon buttons do (BareIconButton); the other
// bare icon buttons get it from their style sheet.
namespace FocusRing {

inline constexpr qreal width = 2.0;

QColor color(const QPalette& palette);

// Draws the ring just inside bounds, with the control's own corner radius.
void paint(QPainter& painter, const QRectF& bounds, qreal radius, const QPalette& palette);

// Style sheet of a tool button that shows only its icon: no border or fill
// of its own, the ring while it has the focus.
QString bareToolButtonStyleSheet(const QPalette& palette, int radius = 6);

} // namespace FocusRing
