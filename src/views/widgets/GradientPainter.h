#pragma once

#include "utilities/AppGradients.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

// Text and shapes filled with a brand gradient, the way the views use the
// gradients as a foreground style.
class GradientPainter
{
public:
    // Draws text clipped to its glyphs and filled with the gradient over rect.
    static void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QFont& font,
                         const BrandGradient& gradient);
    static void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const BrandGradient& gradient);
    // The gradient with each stop only as much darker or lighter as it must
    // be to read against every background (text on a fill, or a fill under a
    // fixed text colour); colours between two readable stops read too.
    static BrandGradient readable(const BrandGradient& gradient, const QList<QColor>& backgrounds);
};

// Shows the pointing-hand cursor over a clickable part of a view.
void pointingHandCursor(QWidget* widget);
