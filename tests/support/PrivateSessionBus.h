#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// A D-Bus session bus of a test's own: what a process pointed at it asks of
// the session (the accessibility bus, a keyring, settings) is started on it
// when first asked, with the environment the bus was given, never the test
// run's nor a user's. What the bus started ends with it; no other process is
// ever stopped.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the bus in that environment (its HOME, runtime folder, display:
    // the services it starts inherit them); an empty text once it serves,
    // else what went wrong.
    QString start(const QProcessEnvironment& environment);
    // Ends every process still on the bus but this one, then the bus.
    void stop();

    // For DBUS_SESSION_BUS_ADDRESS.
    QByteArray address() const { return m_address; }
    // The environment the bus was started in, pointed at it.
    QProcessEnvironment environment() const { return m_environment; }

    // A call on the bus with dbus-send's arguments; its reply when asked for.
    bool call(const QStringList& arguments, QByteArray* reply = nullptr) const;

private:
    void endWhatTheBusStarted();

    QProcessEnvironment m_environment;
    QByteArray m_address;
    QProcess m_bus;
};
