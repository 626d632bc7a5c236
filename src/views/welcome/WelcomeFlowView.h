#pragma once

#include "views/welcome/WelcomeTriggersStep.h"
#include "shell/ShellHooks.h"

#include <QWidget>

#include <functional>

class QLabel;
class SelectionPermission;
class TriggerManager;
class QShortcut;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class WelcomeAccessibilityStep;
class WelcomeButton;
class WelcomeProgressDots;
class WelcomeStepHeading;

// The first-run guide: three steps (the accessibility permission, the lookup
// gesture, the video tab) in a 520 x 640 view with a header, progress
// dots, a card for the current step and a footer of buttons. Its host may
// make it shorter: all but the footer then scrolls. The step lives
// only here, so every new welcome window starts at step 1. Finishing stores
// "hasCompletedWelcome"; closing the window without finishing leaves it unset.
// Drawn with the desktop's colours only, never the brand palette.
//
// The window opens with the keyboard on the step's title, and each move to
// another step puts it on the new step's title, once, so a screen reader
// says which step has come and reads on from its heading.
class WelcomeFlowView : public QWidget
{
    Q_OBJECT

public:
    // The flow reads and asks the selection reader's permission and the
    // gesture manager (both the app's, outliving the view). The host calls
    // accessibilityPermissionChanged() and triggerMethodChanged() when those
    // publish. actions.onComplete runs after "Done", actions.onOpenJournal
    // after "Open Journal".
    WelcomeFlowView(WelcomeActions actions, SelectionPermission& permission, TriggerManager& triggers,
                    int totalSteps = 3, QWidget* parent = nullptr);

    int currentStep() const { return m_currentStep; }
    int totalSteps() const { return m_totalSteps; }

    // Forward one step; on step 1 without the permission, re-checks it first
    // (without the system prompt). Does nothing on the last step.
    void advance();
    void goBack();

    static constexpr int contentWidth = 520;
    static constexpr int contentHeight = 640;
    static constexpr int stepAnimationMs = 200;

public slots:
    void accessibilityPermissionChanged();
    void triggerMethodChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCard();
    QWidget* buildFooter();
    // The heading row of the step shown.
    WelcomeStepHeading* heading() const;
    // moved: the step changed (animated, the focus to its title), rather
    // than the flow being made.
    void showCurrentStep(bool moved);
    // The title of the step shown.
    void focusStepTitle();
    // Steps 2 and 3 fill the card; step 1's card ends under its content.
    void fitCard();
    void complete(const std::function<void()>& then);
    bool hasPermission() const;

    WelcomeActions m_actions;
    SelectionPermission& m_permission;
    TriggerManager& m_triggers;
    int m_currentStep = 1;
    int m_totalSteps;

    QLabel* m_stepPill = nullptr;
    WelcomeProgressDots* m_dots = nullptr;
    // One per step, only the current one shown.
    QList<WelcomeStepHeading*> m_headings;
    QWidget* m_headingGap = nullptr;
    QScrollArea* m_pageScroll = nullptr;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_cardFrameLayout = nullptr;
    QStackedWidget* m_bodies = nullptr;
    WelcomeAccessibilityStep* m_accessibilityStep = nullptr;
    WelcomeTriggersStep* m_triggersStep = nullptr;
    QWidget* m_triggersScroll = nullptr;
    QWidget* m_watchStep = nullptr;
    WelcomeButton* m_back = nullptr;
    WelcomeButton* m_skip = nullptr;
    WelcomeButton* m_continue = nullptr;
    QWidget* m_finishRow = nullptr;
    WelcomeButton* m_openJournal = nullptr;
    WelcomeButton* m_done = nullptr;
    QList<QShortcut*> m_returnKeys;
};
