#include "views/welcome/WelcomeFocusLabel.h"

#include "views/widgets/FocusRing.h"

#include <QPainter>

WelcomeFocusLabel::WelcomeFocusLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setContentsMargins(ringRoom);
}

void WelcomeFocusLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 6, palette());
    }
}
