#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class QStackedWidget;

// The welcome flow's first step: why the permission is needed and, until it
// is granted, the two ways to grant it; once granted, a green confirmation.
class WelcomeAccessibilityStep : public QWidget
{
    Q_OBJECT

public:
    WelcomeAccessibilityStep(std::function<bool()> hasPermission, std::function<void()> openSettings,
                             std::function<void()> requestPermission, QWidget* parent = nullptr);

    // Shows the confirmation or the buttons, whichever the permission calls for.
    void refresh();
    bool showsConfirmation() const;

private:
    std::function<bool()> m_hasPermission;
    QStackedWidget* m_state;
};
