#pragma once

#include <QWidget>

#include <functional>

// The About pane: name, version and a line on what the app is, and the way
// back into the welcome flow.
class AboutPane : public QWidget
{
    Q_OBJECT

public:
    // showWelcomeAgain runs after "hasCompletedWelcome" has been set false; it
    // closes the main window (this pane with it) and opens the welcome flow.
    explicit AboutPane(std::function<void()> showWelcomeAgain, QWidget* parent = nullptr);

    // "Version " and the application's version, or the fallback when it has none.
    static QString versionLine();
    static constexpr const char* fallbackVersion = "2.2";

private:
    std::function<void()> m_showWelcomeAgain;
};
