#pragma once

#include <QByteArray>

#include <sys/types.h>

// An X server of the test's own (Xvfb) with a screen of the given size,
// started before the application object so that every connection the
// process makes (the toolkit's, the input monitor's, the helpers') goes to
// it: a test that needs a screen of some size, a window manager and panels of
// its own leaves the shared server of the test run alone. It ends by itself
// once the process has closed its last connection to it.
class PrivateXServer
{
public:
    // screen as Xvfb takes it: "800x600x24". Sets DISPLAY once it accepts clients.
    explicit PrivateXServer(const char* screen);
    ~PrivateXServer();

    bool isRunning() const { return m_pid > 0 && !m_display.isEmpty(); }
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};
