#pragma once

#include "views/widgets/SymbolName.h"

#include <QWidget>

class QLabel;

// The heading row of a welcome step: a tinted tile with the step's symbol,
// the title and, when the step has one, a subtitle that wraps.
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

private:
    QLabel* m_hero;
    QLabel* m_title;
    QLabel* m_subtitle;
};
