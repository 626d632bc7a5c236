#include "views/preferences/GestureRow.h"

namespace {
ChoiceCard::Look rowLook()
{
    ChoiceCard::Look look;
    look.checkSize = 18;
    look.titleSize = 13;
    look.descriptionSize = 11;
    look.margins = QMargins(10, 6, 10, 6);
    look.spacing = 10;
    look.lineSpacing = 2;
    look.cornerRadius = 8;
    look.animationMs = GestureRow::animationMs;
    look.accent = ChoiceCard::Look::Accent::brand;
    look.chosenFill = 0.08; // and clear when not chosen, without a border
    return look;
}
} // namespace

GestureRow::GestureRow(const QString& rawValue, const QString& title, const QString& description, QWidget* parent)
    : ChoiceCard(rowLook(), rawValue, title, description, parent)
{
    setObjectName(QStringLiteral("gestureRow_") + rawValue);
}
