#pragma once

#include <QWidget>

class QVariantAnimation;

// The welcome flow's row of numbered step dots joined by connectors. Steps
// before the current one are filled with the accent colour and checked, the
// current one has a bold accent ring, later ones a faint grey ring; the
// connector leading to a step turns accent once that step is reached.
class WelcomeProgressDots : public QWidget
{
    Q_OBJECT

public:
    explicit WelcomeProgressDots(int totalSteps, QWidget* parent = nullptr);

    enum class DotState { done, current, future };
    static DotState dotState(int step, int currentStep);
    // The connector drawn before a step (2 or more) is coloured once that step is reached.
    static bool isConnectorReached(int step, int currentStep) { return currentStep >= step; }

    void setCurrentStep(int step);
    int currentStep() const { return m_currentStep; }

    QSize sizeHint() const override;

    static constexpr int animationMs = 220;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_totalSteps;
    int m_currentStep = 1;
    qreal m_shownStep = 1; // runs towards m_currentStep while animating
    QVariantAnimation* m_animation;
};
