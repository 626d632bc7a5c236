#include "views/welcome/WelcomeStepHeading.h"

#include "views/welcome/WelcomeFocusLabel.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

WelcomeStepHeading::WelcomeStepHeading(QWidget* parent) : QWidget(parent)
{
    // The title keeps room for its focus ring around it; the subtitle keeps
    // the same at its sides, level with it, and the gap to the tile gives it back.
    const QMargins ring = WelcomeFocusLabel::ringRoom;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14 - ring.left());

    auto* tile = new RoundedBox(this);
    tile->setFixedSize(48, 48);
    tile->setRadius(12);
    tile->setFill(SystemColors::withOpacity(SystemColors::accent(this), 0.12));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    m_hero = new QLabel(tile);
    m_hero->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(m_hero);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(4 - ring.bottom());
    m_title = new WelcomeFocusLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    AccessibleRoles::markHeading(m_title);
    QFont titleFont = font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // As wide as its text, so the ring rings the title rather than the row.
    column->addWidget(m_title, 0, Qt::AlignLeft);

    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("stepSubtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setContentsMargins(ring.left(), 0, ring.right(), 0);
    QFont subtitleFont = font();
    subtitleFont.setPixelSize(13);
    m_subtitle->setFont(subtitleFont);
    QPalette palette = m_subtitle->palette();
    palette.setColor(QPalette::WindowText, SystemColors::secondary(this));
    m_subtitle->setPalette(palette);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
}

QString WelcomeStepHeading::stepTitle(int step, int totalSteps)
{
    static const QStringList titles{QStringLiteral("Accessibility"), QStringLiteral("Lookup shortcut"),
                                    QStringLiteral("Watch")};
    const int index = std::clamp(std::min(step, totalSteps), 1, int(titles.size())) - 1;
    return titles.at(index);
}

QString WelcomeStepHeading::stepSubtitle(int step)
{
    switch (step) {
    case 1:
        return QStringLiteral("Allow popups and shortcuts to work while you use other apps.");
    case 2:
        return QStringLiteral("How you trigger a definition from text you’ve selected.");
    case 3:
        return QStringLiteral("Immersive vocabulary learning while watching YouTube.");
    default:
        return QString();
    }
}

SymbolName WelcomeStepHeading::stepHeroSymbol(int step)
{
    switch (step) {
    case 1:
        return "hand.point.up.left.and.text"_sym;
    case 2:
        return "keyboard"_sym;
    default:
        return "play.rectangle.fill"_sym;
    }
}

void WelcomeStepHeading::showStep(int step, int totalSteps)
{
    Symbols::apply(m_hero, stepHeroSymbol(step), 22, SystemColors::accent(this));
    m_title->setText(stepTitle(step, totalSteps));
    const QString subtitle = stepSubtitle(step);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // The title takes the keyboard as its step comes: a reader hears with it
    // what a sighted user reads around it, the step's place in the flow and
    // the line under the title.
    const QString place = QStringLiteral("Step %1 of %2").arg(step).arg(totalSteps);
    m_title->setAccessibleDescription(subtitle.isEmpty() ? place : place + QStringLiteral(". ") + subtitle);
}

QString WelcomeStepHeading::title() const
{
    return m_title->text();
}

QString WelcomeStepHeading::subtitle() const
{
    return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString();
}

QString WelcomeStepHeading::heroSymbol() const
{
    return m_hero->property(Symbols::propertyName).toString();
}
