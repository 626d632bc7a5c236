#include "views/widgets/BareIconButton.h"

#include "views/widgets/FocusRing.h"

#include <QPainter>
#include <QStyle>

BareIconButton::BareIconButton(QWidget* parent, int ringRadius) : QToolButton(parent), m_ringRadius(ringRadius)
{
    setAutoRaise(true);
}

void BareIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatioF(), mode);
    if (!pixmap.isNull()) {
        const QSize shown = pixmap.deviceIndependentSize().toSize();
        painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, shown, rect()), pixmap);
    }
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), m_ringRadius, palette());
}
