/*
 * Draws the count centred on a pill filled with the brand gradient, sized to the count's text.
 */
#include "CountBadge.h"

#include "utilities/AppGradients.h"

#include <QPainter>
#include <QPainterPath>

CountBadge::CountBadge(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(int count)
{
    // An unchanged count neither lays the badge out again nor repaints it.
    if (count == m_count) {
        return;
    }
    m_count = count;
    // The width depends on the digits, so the layout must ask for the size again.
    updateGeometry();
    update();
}

QFont CountBadge::numberFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

QSize CountBadge::sizeHint() const
{
    const int textWidth = QFontMetrics(numberFont()).horizontalAdvance(QString::number(m_count));
    // Six pixels on each side of the text, never narrower than the 24-pixel height: text 10 wide
    // stays a 24×24 circle, while text 30 wide makes it 42×24.
    return {std::max(24, textWidth + 12), 24};
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(path, AppGradients::brand().toQGradient(area));
    painter.setPen(Qt::white);
    painter.setFont(numberFont());
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_count));
}
