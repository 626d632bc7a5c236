/*
 * Makes a button whose hover state drives a QVariantAnimation between 0 and 1. Each step stores
 * the value in m_progress, recolours the registered foreground labels and repaints. paintEvent
 * fades the brand band in at that opacity, and foregroundColor moves from the primary colour
 * toward white with the same value, so band and content change together. Labels added through
 * addForegroundSymbol and addForegroundText are remembered and coloured again on every step and on
 * every palette change. addOwnColoured only adds a widget to the layout. A click runs the stored
 * action.
 */
#include "views/menubar/HoverButton.h"

#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/SystemColors.h"
#include "views/widgets/Symbols.h"
#include "utilities/AppGradients.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

HoverButton::HoverButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_content(new QHBoxLayout(this)), m_animation(new QVariantAnimation(this))
{
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    // Reached with Tab and the arrow keys; a click leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    // Turns on hover events for the widget, on top of the enter and leave handling below.
    setAttribute(Qt::WA_Hover);
    pointingHandCursor(this);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation step updates the stored progress, recolours the content and schedules a
    // repaint, so every intermediate value is visible.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        applyForeground();
        update();
    });
    // The action is moved into the handler; an empty function makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

QLabel* HoverButton::addForegroundSymbol(SymbolName name, int size, int frameWidth)
{
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    // A fixed frame makes symbols of different widths take the same room, so the text after them
    // lines up from row to row.
    label->setFixedWidth(frameWidth);
    // Presses pass through the label to the button, so the button emits clicked wherever the row
    // is hit.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Name and size are kept so that applyForeground can render the pixmap again in each new
    // colour.
    m_symbols.append({label, name, size});
    m_content->addWidget(label);
    // Colours the new label at once with the current progress, so an item added while the row is
    // hovered already matches.
    applyForeground();
    return label;
}

QLabel* HoverButton::addForegroundText(const QString& text, int pixelSize)
{
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // Inside a button a label would draw in the button-text role.
    label->setForegroundRole(QPalette::WindowText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Registered so that later colour changes reach this label too.
    m_texts.append(label);
    m_content->addWidget(label);
    applyForeground();
    return label;
}

void HoverButton::addOwnColoured(QWidget* widget)
{
    // Not registered: applyForeground never touches this widget, so it keeps its colour while
    // hovered.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_content->addWidget(widget);
}

QColor HoverButton::foregroundColor() const
{
    // The colour follows m_progress: the primary colour at rest, moving toward white as the band
    // fades in.
    return SystemColors::mix(SystemColors::primary(this), Qt::white, m_progress);
}

QRectF HoverButton::bandRect() const
{
    // For a row 260 px wide the band spans 252 px, from x = 4 to x = 256.
    return QRectF(rect()).adjusted(4, 0, -4, 0);
}

void HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest nothing is painted; otherwise the whole gradient is scaled by the progress as
    // opacity.
    if (m_progress > 0) {
        painter.setOpacity(m_progress);
        GradientPainter::fillRoundedRect(painter, bandRect(), 6, AppGradients::brand());
        // Reset so the focus ring below is drawn fully opaque.
        painter.setOpacity(1);
    }
    // The ring shows whether or not the row is hovered.
    if (hasFocus()) {
        FocusRing::paint(painter, bandRect(), 6, palette());
    }
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void HoverButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A new palette can change the primary colour, so the content is coloured again from it.
    if (event->type() == QEvent::PaletteChange) {
        applyForeground();
    }
}

void HoverButton::setHovered(bool hovered)
{
    // A repeated enter or leave does not restart the animation.
    if (hovered == m_isHovered) {
        return;
    }
    m_isHovered = hovered;
    // A quick in-and-out reverses from where the band is, never jumping.
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    // The animation runs from the current progress toward 1 or 0, so the time it takes shrinks
    // when the band is already partly shown.
    m_animation->setEndValue(hovered ? 1.0 : 0.0);
    m_animation->start();
}

void HoverButton::applyForeground()
{
    const QColor color = foregroundColor();
    for (const ForegroundSymbol& symbol : std::as_const(m_symbols)) {
        // The symbol property is set again together with the new pixmap.
        symbol.label->setPixmap(Symbols::pixmap(symbol.name, symbol.size, color, devicePixelRatioF()));
        symbol.label->setProperty(Symbols::propertyName, symbol.name.toString());
    }
    for (QLabel* label : std::as_const(m_texts)) {
        // Only WindowText is changed; the rest of the label's palette stays as it was.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}
