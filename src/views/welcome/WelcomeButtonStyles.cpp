#include "views/welcome/WelcomeButtonStyles.h"

#include "views/widgets/SystemColors.h"

WelcomeButtonAppearance WelcomePrimaryButtonStyle::makeBody(bool pressed, const QWidget*) const
{
    WelcomeButtonAppearance body;
    body.weight = QFont::DemiBold;
    body.padding = QMargins(18, 9, 18, 9);
    body.text = Qt::white;
    body.background = SystemColors::withOpacity(accent, pressed ? 0.85 : 1.0);
    return body;
}

WelcomeButtonAppearance WelcomeSecondaryButtonStyle::makeBody(bool pressed, const QWidget* widget) const
{
    WelcomeButtonAppearance body;
    body.weight = QFont::Medium;
    body.padding = QMargins(14, 9, 14, 9);
    body.text = SystemColors::secondary(widget);
    body.background = SystemColors::withOpacity(SystemColors::primary(widget), pressed ? 0.08 : 0.05);
    return body;
}
