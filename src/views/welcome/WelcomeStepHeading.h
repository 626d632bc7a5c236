#pragma once

#include "views/widgets/SymbolName.h"

#include <QWidget>

class QLabel;

// The heading row of a welcome step: a tinted tile with the step's symbol,
// the title and, when the step has one, a subtitle that wraps. Each step has
// a row of its own, so the focus moving to the title of a new step is a move
// a screen reader hears.
class WelcomeStepHeading : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeStepHeading(QWidget* parent = nullptr);

    // Title of entry min(step, totalSteps) of the step list.
    static QString stepTitle(int step, int totalSteps);
    static QString stepSubtitle(int step);
    static SymbolName stepHeroSymbol(int step);

    void showStep(int step, int totalSteps);

    QString title() const;
    QString subtitle() const;
    QString heroSymbol() const;
    // Where the focus goes as the step comes: the title, a heading for a
    // reader. Not a keyboard stop of its own.
    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_hero;
    QLabel* m_title;
    QLabel* m_subtitle;
};
