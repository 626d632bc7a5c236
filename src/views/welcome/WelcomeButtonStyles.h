#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>

class QWidget;

// How a welcome-flow footer button is drawn in one press state.
struct WelcomeButtonAppearance
{
    int pixelSize = 13;
    QFont::Weight weight = QFont::Normal;
    QMargins padding;
    QColor text;
    QColor background;
    qreal radius = 8;
};

// The filled button of the flow: white semibold text on the accent colour,
// slightly see-through while pressed.
struct WelcomePrimaryButtonStyle
{
    QColor accent;
    WelcomeButtonAppearance makeBody(bool pressed, const QWidget* widget) const;
};

// The quiet button of the flow: secondary text on a faint fill that deepens
// while pressed.
struct WelcomeSecondaryButtonStyle
{
    WelcomeButtonAppearance makeBody(bool pressed, const QWidget* widget) const;
};
