#include "views/widgets/ChoiceCard.h"

#include "utilities/AppColors.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
QFont sized(QFont font, int pixelSize, QFont::Weight weight)
{
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

ChoiceCard::ChoiceCard(const Look& look, const QString& rawValue, const QString& title, const QString& description,
                       QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_rawValue(rawValue), m_check(new QLabel(this)),
      m_title(new QLabel(title, this)), m_description(new QLabel(description, this)),
      m_animation(new QVariantAnimation(this))
{
    setAccessibleName(title);
    setAccessibleDescription(description);
    // Checkable so a screen reader hears which one is chosen; the check
    // itself follows setSelected alone (see nextCheckState).
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pointingHandCursor(this);
    m_animation->setDuration(m_look.animationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_tint = value.toReal();
        update();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(m_look.margins);
    row->setSpacing(m_look.spacing);
    if (m_look.checkAtTop) {
        // Level with the title's first line.
        m_check->setContentsMargins(0, 2, 0, 0);
        m_check->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        row->addWidget(m_check, 0, Qt::AlignTop);
    } else {
        row->addWidget(m_check, 0, Qt::AlignVCenter);
    }

    auto* column = new QVBoxLayout();
    column->setSpacing(m_look.lineSpacing);
    m_title->setTextFormat(Qt::PlainText);
    // Inside a button a label would draw in the button-text role.
    m_title->setForegroundRole(QPalette::WindowText);
    column->addWidget(m_title);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setFont(sized(font(), m_look.descriptionSize, QFont::Normal));
    m_description->setForegroundRole(QPalette::WindowText);
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText, SystemColors::secondary(this));
    m_description->setPalette(secondary);
    column->addWidget(m_description);
    row->addLayout(column, 1);

    for (QWidget* child : {static_cast<QWidget*>(m_check), static_cast<QWidget*>(m_title),
                           static_cast<QWidget*>(m_description)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    applySelection();
}

QColor ChoiceCard::accent() const
{
    return m_look.accent == Look::Accent::brand ? AppColors::accent().toQColor() : SystemColors::accent(this);
}

void ChoiceCard::setSelected(bool selected)
{
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    setChecked(selected);
    applySelection();
    // The one that gains the mark and the one that loses it change together.
    m_animation->stop();
    m_animation->setStartValue(m_tint);
    m_animation->setEndValue(selected ? 1.0 : 0.0);
    m_animation->start();
}

void ChoiceCard::nextCheckState()
{
    // A click chooses through the view, which then calls setSelected: the
    // chosen card clicked again stays chosen.
}

void ChoiceCard::applySelection()
{
    Symbols::apply(m_check, m_selected ? "checkmark.circle.fill"_sym : "circle"_sym, m_look.checkSize,
                   m_selected ? accent() : SystemColors::secondary(this));
    m_title->setFont(sized(font(), m_look.titleSize, m_selected ? QFont::DemiBold : QFont::Normal));
    update();
}

QSize ChoiceCard::sizeHint() const
{
    return layout()->sizeHint();
}

QSize ChoiceCard::minimumSizeHint() const
{
    return layout()->minimumSize();
}

int ChoiceCard::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void ChoiceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor chosen = accent();
    const QColor primary = SystemColors::primary(this);
    // No look at all when not chosen fades the accent in and out by itself.
    const auto other = [&](qreal opacity) {
        return SystemColors::withOpacity(opacity > 0 ? primary : chosen, opacity);
    };
    const qreal radius = m_look.cornerRadius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, SystemColors::mix(other(m_look.otherFill),
                                              SystemColors::withOpacity(chosen, m_look.chosenFill), m_tint));
    if (m_look.chosenBorder > 0 || m_look.otherBorder > 0) {
        const QColor border = SystemColors::mix(other(m_look.otherBorder),
                                                SystemColors::withOpacity(chosen, m_look.chosenBorder), m_tint);
        painter.setPen(QPen(border, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    if (hasFocus()) {
        FocusRing::paint(painter, QRectF(rect()), radius, palette());
    }
}
