/*
 * Paints a strip two pixels high that stretches across its layout, filled edge to edge with the
 * horizontal brand gradient.
 */
#include "views/card/BrandBar.h"

#include "utilities/AppGradients.h"

#include <QPainter>

BrandBar::BrandBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BrandBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppGradients::brandHorizontal().toQGradient(QRectF(rect())));
}
