#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// As Xlib declares it; Xlib itself after Qt, its macros break Qt headers.
typedef struct _XDisplay Display;

// A desktop program of the test run's X session (a window manager, a tray
// host), ended when the test is done with it.
class SessionProgram
{
public:
    ~SessionProgram() { stop(); }

    // Starts it and waits until it serves the session: it owns its selection
    // on the screen ("WM_S0", "_NET_SYSTEM_TRAY_S0"), and a window manager
    // also manages a window mapped now.
    bool start(Display* display, const QString& command, const QStringList& arguments, const char* selection);
    void stop();

private:
    QProcess m_process;
};

// The test run's X session as a user's: openbox and, when asked, trayer with
// its panel along the top, each serving before start() returns. stop() ends
// them and clears what the manager left on the root window; the display
// stays the caller's, to close after stop().
class UserDesktop
{
public:
    ~UserDesktop() { stop(); }

    // What did not start; empty when all did.
    QString start(Display* display, bool withTray);
    void stop();

private:
    Display* m_display = nullptr;
    SessionProgram m_windowManager;
    SessionProgram m_tray;
};

// The desktop around the real binary: its tray icon and the pointer.
namespace DesktopSession {
// The tray icon of the windows of that class once the tray host holds it (a
// small window inside the host's, on screen), or 0. A program docks its icon
// as it starts and shows it at once; until the host takes it in, it is a
// window of its own at the screen's corner.
unsigned long trayIcon(Display* display, const QString& windowClass);
// A left click once the pointer is over the window (the deepest window under
// it), or false. A tray host lays its icons out anew as icons come, so a
// place read before the click may be stale.
bool clickOn(Display* display, unsigned long window);
// The window manager's notion of the focused window (_NET_ACTIVE_WINDOW), or 0.
unsigned long activeWindow(Display* display);
// ICCCM WM_STATE of a client window: 1 normal, 3 iconic, -1 none (not managed).
long wmState(Display* display, unsigned long window);
// A manager that has gone leaves its notes on the root window; the window it
// names as active may be any later client's, which would mislead the next
// tests on this server about the application in front. Call once it has ended.
void forgetWindowManager(Display* display);
} // namespace DesktopSession
