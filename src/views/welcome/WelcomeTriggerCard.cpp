#include "views/welcome/WelcomeTriggerCard.h"

namespace {
ChoiceCard::Look cardLook()
{
    ChoiceCard::Look look;
    look.checkSize = 20;
    look.checkAtTop = true;
    look.titleSize = 15;
    look.descriptionSize = 12;
    look.margins = QMargins(14, 14, 14, 14);
    look.spacing = 14;
    look.lineSpacing = 4;
    look.cornerRadius = 12;
    look.animationMs = WelcomeTriggerCard::animationMs;
    look.accent = ChoiceCard::Look::Accent::system;
    look.chosenFill = 0.08;
    look.otherFill = 0.03;
    look.chosenBorder = 0.45;
    look.otherBorder = 0.06;
    return look;
}
} // namespace

WelcomeTriggerCard::WelcomeTriggerCard(const QString& rawValue, const QString& title, const QString& description,
                                       QWidget* parent)
    : ChoiceCard(cardLook(), rawValue, title, description, parent)
{
    setObjectName(QStringLiteral("triggerCard_") + rawValue);
}
