#include "views/widgets/GradientLabel.h"

#include "views/widgets/GradientPainter.h"

#include <QAccessible>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {
// Far wider than any heading of the app. A text from outside (a part of
// speech in a dictionary's or an AI's reply) can be any length; past this it
// is elided, so neither the card nor the picture its drawing is cached as
// grows with it.
constexpr int maxWidthInEms = 24;

qreal maxWidth(const QFont& font)
{
    return qreal(QFontInfo(font).pixelSize()) * maxWidthInEms;
}
} // namespace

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
    m_shownWidth = -1;
    updateGeometry();
    update();
}

QSize GradientLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal advance = std::min(metrics.horizontalAdvance(m_text), maxWidth(font()));
    return QSize(int(std::ceil(advance)) + 2, int(std::ceil(metrics.height())));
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
    if (m_shownWidth != width()) {
        m_shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight,
                                                   std::min(qreal(width()), maxWidth(font())));
        m_shownWidth = width();
    }
    QPainter painter(this);
    GradientPainter::drawText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m_shown, font(),
                              m_readable);
}

void GradientLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_shownWidth = -1;
    }
    QWidget::changeEvent(event);
}
