#include "views/journal/BrandButton.h"

#include "views/widgets/FocusRing.h"

#include "utilities/Contrast.h"

#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int symbolLabelGap = 5;
// Laid over the fill while the button is held down.
const QColor pressShade(0, 0, 0, 25);

// The colours a fill shows over the window behind the button.
QList<QColor> shownColors(const FillStyle& fill, const QColor& window, bool down)
{
    QList<QColor> colors;
    const auto add = [&](const QColor& color) {
        const QColor shown = Contrast::composite(color, window);
        colors << (down ? Contrast::composite(pressShade, shown) : shown);
    };
    if (const auto* color = std::get_if<QColor>(&fill)) {
        add(*color);
    } else {
        for (const BrandGradient::Stop& stop : std::get<BrandGradient>(fill).stops) {
            add(stop.color.toQColor());
        }
    }
    return colors;
}

// A colour or each stop of a gradient made readable against backgrounds.
FillStyle readableStyle(const FillStyle& style, const QList<QColor>& backgrounds)
{
    if (const auto* color = std::get_if<QColor>(&style)) {
        return Contrast::readable(*color, backgrounds, Contrast::textMinimum + 0.1);
    }
    return GradientPainter::readable(std::get<BrandGradient>(style), backgrounds);
}

// The fill seen over the window, opaque, so a colour made readable on it is
// painted as it was measured.
FillStyle opaqueFill(const FillStyle& fill, const QColor& window)
{
    if (const auto* color = std::get_if<QColor>(&fill)) {
        return Contrast::composite(*color, window);
    }
    BrandGradient gradient = std::get<BrandGradient>(fill);
    for (BrandGradient::Stop& stop : gradient.stops) {
        const QColor shown = Contrast::composite(stop.color.toQColor(), window);
        stop.color = BrandColor{shown.redF(), shown.greenF(), shown.blueF(), 1};
    }
    return gradient;
}
} // namespace

void fillWithStyle(QPainter& painter, const QPainterPath& path, const QRectF& rect, const FillStyle& style)
{
    if (const auto* color = std::get_if<QColor>(&style)) {
        painter.fillPath(path, *color);
    } else {
        painter.fillPath(path, std::get<BrandGradient>(style).toQGradient(rect));
    }
}

BrandButton::BrandButton(const QString& label, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_look(look)
{
    setText(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setProperty(Symbols::propertyName, look.symbol.toString());
    pointingHandCursor(this);
}

void BrandButton::setLook(const Look& look)
{
    m_look = look;
    setProperty(Symbols::propertyName, look.symbol.toString());
    updateGeometry();
    update();
}

QFont BrandButton::labelFont() const
{
    QFont f = font();
    f.setPixelSize(m_look.labelPixelSize);
    f.setWeight(QFont::Medium);
    return f;
}

QSize BrandButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int content = m_look.symbolSize + symbolLabelGap + metrics.horizontalAdvance(text());
    const int height = std::max(m_look.symbolSize, metrics.height());
    return {content + 2 * m_look.horizontalInset, height + 2 * m_look.verticalInset};
}

void BrandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    const bool hovered = m_hovered && isEnabled();
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath background;
    background.addRoundedRect(area, m_look.cornerRadius, m_look.cornerRadius);
    const QColor window = palette().color(QPalette::Window);
    FillStyle fill = hovered ? m_look.hoverFill : m_look.idleFill;
    FillStyle foreground = m_look.foreground;
    if (hovered && m_look.hoverForeground) {
        // The design's own text colour (white on a full fill) stays; the fill
        // under it darkens just as far as it must to read, as the count
        // badge's does.
        foreground = *m_look.hoverForeground;
        fill = readableStyle(opaqueFill(fill, window), {*m_look.hoverForeground});
    } else {
        // A coloured text on a faint wash: the text gives way, each stop only
        // as far as the wash over this palette's window needs.
        foreground = readableStyle(foreground, shownColors(fill, window, isDown()));
    }
    fillWithStyle(painter, background, area, fill);
    if (isDown()) {
        painter.fillPath(background, pressShade);
    }

    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const int contentWidth = m_look.symbolSize + symbolLabelGap + metrics.horizontalAdvance(text());
    const qreal left = (width() - contentWidth) / 2.0;
    const QRectF symbolRect(left, (height() - m_look.symbolSize) / 2.0, m_look.symbolSize, m_look.symbolSize);
    const QRectF labelRect(symbolRect.right() + symbolLabelGap, 0, metrics.horizontalAdvance(text()) + 2, height());

    const qreal dpr = devicePixelRatioF();
    const bool symbol = *m_look.symbol.name != '\0';
    if (const auto* color = std::get_if<QColor>(&foreground)) {
        if (symbol) {
            painter.drawPixmap(symbolRect.topLeft(), Symbols::pixmap(m_look.symbol, m_look.symbolSize, *color, dpr));
        }
        painter.setPen(*color);
        painter.setFont(font);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
        // One gradient over the whole content, as if the row were filled once.
        const BrandGradient& gradient = std::get<BrandGradient>(foreground);
        if (symbol) {
            painter.drawPixmap(symbolRect.topLeft(), Symbols::pixmap(m_look.symbol, m_look.symbolSize, gradient, dpr));
        }
        GradientPainter::drawText(painter, labelRect, Qt::AlignLeft | Qt::AlignVCenter, text(), font, gradient);
    }
    if (hasFocus()) {
        FocusRing::paint(painter, area, m_look.cornerRadius, palette());
    }
}

void BrandButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BrandButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BrandButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}
