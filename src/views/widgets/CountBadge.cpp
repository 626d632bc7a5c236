#include "views/widgets/CountBadge.h"

#include "utilities/AppGradients.h"
#include "views/widgets/GradientPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The brand gradient with each stop darkened just as far as white digits
// need to read on it (the orange end most, the purple end not at all). Colours
// between two stops are no lighter than the lighter of the two, so the digits
// read wherever they sit.
const BrandGradient& fill()
{
    static const BrandGradient gradient = GradientPainter::readable(AppGradients::brand(), {QColor(Qt::white)});
    return gradient;
}
} // namespace

CountBadge::CountBadge(QWidget* parent) : QWidget(parent)
{
    QFont badgeFont = font();
    badgeFont.setPixelSize(11);
    badgeFont.setBold(true);
    setFont(badgeFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The digits' colour, set here so a desktop palette's own bright text
    // (red in some) never reaches them.
    QPalette digits = palette();
    digits.setColor(QPalette::BrightText, Qt::white);
    setPalette(digits);
    setCount(0);
}

void CountBadge::setCount(qlonglong count)
{
    m_text = QString::number(count);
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
    const int height = std::max(m_minimumSide, metrics.height());
    // Past what a circle holds, the badge grows into a capsule with room for
    // the digits and its round ends.
    const int inset = height / 5;
    return QSize(std::max(height, metrics.horizontalAdvance(m_text) + 2 * inset), height);
}

void CountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // A circle while the number fits in one, a capsule the width of the frame past that.
    const qreal radius = frame.height() / 2;
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    painter.fillPath(path, fill().toQGradient(frame));
    painter.setPen(palette().color(QPalette::BrightText));
    painter.drawText(frame, Qt::AlignCenter, m_text);
}
