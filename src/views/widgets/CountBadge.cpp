#include "views/widgets/CountBadge.h"

#include "utilities/AppGradients.h"

#include <QPainter>
#include <QPainterPath>

CountBadge::CountBadge(QWidget* parent) : QWidget(parent)
{
    QFont badgeFont = font();
    badgeFont.setPixelSize(11);
    badgeFont.setBold(true);
    setFont(badgeFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCount(0);
}

void CountBadge::setCount(qlonglong count)
{
    m_text = QString::number(count);
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void CountBadge::setMinimumSide(int side)
{
    m_minimumSide = side;
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(std::max(m_minimumSide, metrics.horizontalAdvance(m_text)),
                 std::max(m_minimumSide, metrics.height()));
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const qreal side = std::min(frame.width(), frame.height());
    QRectF circle(0, 0, side, side);
    circle.moveCenter(frame.center());
    QPainterPath path;
    path.addEllipse(circle);
    painter.fillPath(path, AppGradients::brand().toQGradient(circle));
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter, m_text);
}
