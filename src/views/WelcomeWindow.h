#pragma once

#include "WelcomeFlowView.h"

#include <QWidget>

// The titled, closable, fixed-size window that hosts the welcome flow,
// centred on the screen. Closing it with its close button ends the flow
// without completing it.
class WelcomeWindow : public QWidget
{
    Q_OBJECT

public:
    WelcomeWindow(std::function<void()> onComplete, std::function<void()> onOpenJournal,
                  WelcomeFlowView::Services services, QWidget* parent = nullptr);

    WelcomeFlowView* flow() const { return m_flow; }
    // Centres the window on the screen under the pointer.
    void centreOnScreen();

    static constexpr const char* title = "Set up Quillomarch";

private:
    WelcomeFlowView* m_flow;
};
