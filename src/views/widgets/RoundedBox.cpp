#include "views/widgets/RoundedBox.h"

#include <QPainter>
#include <QPainterPath>

RoundedBox::RoundedBox(QWidget* parent) : QWidget(parent) {}

void RoundedBox::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedBox::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

void RoundedBox::setBorder(const QColor& color, qreal width)
{
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    if (m_fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(area, m_radius, m_radius);
        painter.fillPath(path, m_fill);
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // Inside the edge: the stroke's centre line sits half a width in.
        const qreal half = m_borderWidth / 2;
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(half, half, -half, -half), m_radius - half, m_radius - half);
    }
}
