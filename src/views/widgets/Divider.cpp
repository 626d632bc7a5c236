#include "views/widgets/Divider.h"

#include "views/widgets/SystemColors.h"

#include <QPainter>

Divider::Divider(qreal opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SystemColors::withOpacity(SystemColors::primary(this), 0.12 * m_opacity));
}
