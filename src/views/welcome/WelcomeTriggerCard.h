#pragma once

#include "views/widgets/ChoiceCard.h"

// One lookup gesture on the welcome flow's second step: the check circle, the
// gesture's title and its one-line description on a bordered rounded card,
// drawn in the desktop's own colours (the flow does not wear the brand) and
// tinted with the user's accent while the gesture is the chosen one.
class WelcomeTriggerCard : public ChoiceCard
{
    Q_OBJECT

public:
    WelcomeTriggerCard(const QString& rawValue, const QString& title, const QString& description,
                       QWidget* parent = nullptr);

    // The tint runs between its two looks in this time when the choice moves.
    static constexpr int animationMs = 180;
};
