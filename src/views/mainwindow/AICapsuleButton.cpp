/*
 * Draws and drives the AI on/off capsule. setState keeps the checked flag in step with the state
 * on every call, but resets the accessible name and tooltip and repaints only when the state
 * actually changes. paintEvent fills a rounded capsule, draws a dot in dotColor's per-state
 * colour, then the label in labelFont. sizeHint measures the same dot, gap, text and insets so the
 * drawn label fits.
 */
#include "views/mainwindow/AICapsuleButton.h"

#include "views/widgets/FocusRing.h"

#include "views/widgets/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
// Pixel layout shared by sizeHint and paintEvent: dot diameter, dot-to-text gap, and the insets
// around the content.
constexpr int dotSize = 6;
constexpr int gap = 6;
constexpr int horizontalInset = 10;
constexpr int verticalInset = 5;

// Fixed 11-pixel demibold with slight letter spacing, used by both sizeHint and paintEvent so the
// measured width matches the drawn text.
QFont labelFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return font;
}
} // namespace

AICapsuleButton::AICapsuleButton(QWidget* parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("AI"));
    setObjectName(QStringLiteral("aiCapsule"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Before a reader first asks about it: Qt tells a checkable button as a
    // check box, and its state changes as such.
    setCheckable(true);
    setAccessibleDescription(QStringLiteral("Toggles AI-powered insights, Explore recommendations, and Watch popups."));
    m_state = State::onConfigured; // forces the first setState to fill the texts
    setState(State::off);
}

AICapsuleButton::State AICapsuleButton::stateFor(bool enabled, bool configured)
{
    if (!enabled) {
        return State::off;
    }
    return configured ? State::onConfigured : State::onNotConfigured;
}

void AICapsuleButton::setState(State state)
{
    // Also when the state stays: a reader's toggle turns the check alone,
    // and a switch that did not turn puts it back.
    setChecked(state != State::off);
    if (m_state == state) {
        return;
    }
    m_state = state;
    switch (state) {
    case State::off:
        setAccessibleName(QStringLiteral("AI features off"));
        setToolTip(QStringLiteral("Click to turn AI on. Configure provider and API key in Preferences → AI."));
        break;
    case State::onConfigured:
        setAccessibleName(QStringLiteral("AI features on, API key configured"));
        setToolTip(QStringLiteral("Click to turn AI off. Provider and API key: Preferences → AI."));
        break;
    case State::onNotConfigured:
        setAccessibleName(QStringLiteral("AI features on, API key not set"));
        setToolTip(QStringLiteral("Click to turn AI off. Add an API key in Preferences → AI to use AI features."));
        break;
    }
    update();
}

QColor AICapsuleButton::dotColor() const
{
    switch (m_state) {
    case State::off: {
        QColor color = SystemColors::secondaryLabel(palette());
        // Off shows a dimmed dot: the secondary label colour at 45% of its own alpha.
        color.setAlphaF(color.alphaF() * 0.45f);
        return color;
    }
    case State::onConfigured:
        return QColor::fromRgbF(0.2f, 0.72f, 0.38f, 1.0f);
    case State::onNotConfigured: {
        QColor orange(255, 149, 0); // the desktop has no named orange; this is the usual system one
        orange.setAlphaF(0.92f);
        return orange;
    }
    }
    // Reached only for a value outside the three states; gives an invalid colour.
    return {};
}

QSize AICapsuleButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont(font()));
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal contentHeight = std::max<qreal>(dotSize, metrics.height());
    // Width is 10 + 6 + 6 + text + 10, so a text advance of 14.4 gives 46.4, which toSize rounds
    // to 46, and grownBy then adds one pixel for 47. Height is 5 + max(6, font height) + 5.
    return QSizeF(horizontalInset + dotSize + gap + textWidth + horizontalInset,
                  verticalInset + contentHeight + verticalInset)
        .toSize()
        .grownBy({0, 0, 1, 0});
}

void AICapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = m_state != State::off;
    // Inset by half a pixel so the 1-pixel outline lands on whole pixels instead of being split
    // across two.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, SystemColors::primary(palette(), on ? 0.055 : 0.035));
    painter.setPen(QPen(SystemColors::primary(palette(), 0.09), 1));
    painter.drawPath(capsule);

    // Centres the dot vertically; for example, a 24-pixel height puts its top at 9.
    const qreal dotTop = (height() - dotSize) / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    painter.drawEllipse(QRectF(horizontalInset, dotTop, dotSize, dotSize));

    painter.setFont(labelFont(font()));
    painter.setPen(SystemColors::secondaryLabel(palette()));
    // Text starts after the dot and gap and takes the remaining width, vertically centred.
    const QRectF textRect(horizontalInset + dotSize + gap, 0, width() - horizontalInset - dotSize - gap, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        FocusRing::paint(painter, QRectF(rect()), height() / 2.0, palette());
    }
}
