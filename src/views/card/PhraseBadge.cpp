/*
 * Draws the translated word "phrase" in white, centred on a rounded rectangle filled with the
 * brand gradient, at a fixed size that fits the text.
 */
#include "views/card/PhraseBadge.h"

#include "utilities/AppGradients.h"
#include "views/card/DefinitionStyle.h"
#include "views/widgets/GradientPainter.h"

#include <QFontMetrics>
#include <QPainter>

PhraseBadge::PhraseBadge(QWidget* parent) : QWidget(parent), m_text(tr("phrase"))
{
    setFont(DefinitionStyle::font(10, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PhraseBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text plus 7 pixels each side and 3 above and below: a 40-pixel word gives a
    // 54-pixel-wide badge.
    return QSize(metrics.horizontalAdvance(m_text) + 14, metrics.height() + 6);
}

void PhraseBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GradientPainter::fillRoundedRect(painter, QRectF(rect()), 4, AppGradients::brand());
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}
