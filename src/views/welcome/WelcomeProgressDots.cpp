#include "views/welcome/WelcomeProgressDots.h"

#include "views/widgets/SystemColors.h"
#include "views/widgets/Symbols.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {
constexpr int dotWidth = 28;
constexpr int circle = 22;

qreal clamp01(qreal value)
{
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

WelcomeProgressDots::WelcomeProgressDots(int totalSteps, QWidget* parent)
    : QWidget(parent), m_totalSteps(std::max(1, totalSteps)), m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownStep = value.toReal();
        update();
    });
}

WelcomeProgressDots::DotState WelcomeProgressDots::dotState(int step, int currentStep)
{
    if (step < currentStep) {
        return DotState::done;
    }
    return step == currentStep ? DotState::current : DotState::future;
}

void WelcomeProgressDots::setCurrentStep(int step)
{
    if (step == m_currentStep) {
        return;
    }
    m_currentStep = step;
    m_animation->stop();
    m_animation->setStartValue(m_shownStep);
    m_animation->setEndValue(qreal(step));
    m_animation->start();
    setAccessibleName(QStringLiteral("Step %1 of %2").arg(step).arg(m_totalSteps));
}

QSize WelcomeProgressDots::sizeHint() const
{
    return QSize(m_totalSteps * dotWidth + (m_totalSteps - 1) * 40, circle + 6);
}

void WelcomeProgressDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = SystemColors::accent(this);
    const QColor secondary = SystemColors::secondary(this);
    const qreal midY = height() / 2.0;
    const qreal connector = m_totalSteps > 1 ? (width() - m_totalSteps * dotWidth) / qreal(m_totalSteps - 1) : 0;

    for (int n = 1; n <= m_totalSteps; ++n) {
        const qreal left = (n - 1) * (dotWidth + connector);
        if (n >= 2) {
            // How far the animation has reached this connector: 0 grey, 1 accent.
            const qreal reached = clamp01(m_shownStep - (n - 1));
            const QColor colour = SystemColors::mix(SystemColors::withOpacity(secondary, 0.2), accent,
                                                    reached);
            painter.fillRect(QRectF(left - connector, midY - 1, connector, 2), colour);
        }
        const QRectF dot(left + (dotWidth - circle) / 2.0, midY - circle / 2.0, circle, circle);
        // 1 when the step is done, 0 when current or later, in between while animating.
        const qreal done = clamp01(m_shownStep - n);
        // 1 when the step is current.
        const qreal current = clamp01(1 - std::abs(m_shownStep - n));

        if (done > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SystemColors::withOpacity(accent, done));
            painter.drawEllipse(dot);
        }
        const QColor futureRing = SystemColors::withOpacity(secondary, 0.35);
        const QColor ring = SystemColors::mix(futureRing, accent, std::max(done, current));
        const qreal ringWidth = 1.5 + 0.5 * current;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, ringWidth));
        painter.drawEllipse(dot.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));

        if (dotState(n, m_currentStep) == DotState::done) {
            const QPixmap check = Symbols::pixmap("checkmark"_sym, 10, QColor(Qt::white), devicePixelRatioF());
            painter.drawPixmap(QPointF(dot.center().x() - 5, dot.center().y() - 5), check);
        } else {
            QFont number = font();
            number.setPixelSize(11);
            const bool isCurrent = n == m_currentStep;
            number.setWeight(isCurrent ? QFont::Bold : QFont::Medium);
            painter.setFont(number);
            painter.setPen(isCurrent ? accent : secondary);
            painter.drawText(dot, Qt::AlignCenter, QString::number(n));
        }
    }
}
