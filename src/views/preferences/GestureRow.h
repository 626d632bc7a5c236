#pragma once

#include "views/widgets/ChoiceCard.h"

// One lookup gesture in the General pane: the check circle, the gesture's
// title and its one-line description, on a faint brand-accent fill while it
// is the chosen gesture, sized like the pane's other texts.
class GestureRow : public ChoiceCard
{
    Q_OBJECT

public:
    GestureRow(const QString& rawValue, const QString& title, const QString& description,
               QWidget* parent = nullptr);

    static constexpr int animationMs = 150;
};
