#include "views/widgets/GradientLabel.h"

#include "views/widgets/GradientPainter.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

GradientLabel::GradientLabel(const QString& text, const QFont& font, const BrandGradient& gradient, QWidget* parent)
    : QWidget(parent), m_text(text), m_gradient(gradient)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void GradientLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    updateGeometry();
    update();
}

QSize GradientLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2, int(std::ceil(metrics.height())));
}

QSize GradientLabel::minimumSizeHint() const
{
    return sizeHint();
}

void GradientLabel::paintEvent(QPaintEvent*)
{
    // Each stop only as much darker or lighter as it must be to read on the
    // window and the fields around (the orange end on a light window, the
    // purple end on a dark one); colours between two readable stops read too.
    const QColor window = palette().color(QPalette::Window);
    const QColor base = palette().color(QPalette::Base);
    if (m_readable.stops.empty() || window != m_readableWindow || base != m_readableBase) {
        m_readable = GradientPainter::readable(m_gradient, {window, base});
        m_readableWindow = window;
        m_readableBase = base;
    }
    QPainter painter(this);
    GradientPainter::drawText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_text, font(), m_readable);
}
