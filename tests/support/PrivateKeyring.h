#pragma once

#include "PrivateSessionBus.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus session bus of a test's own with a real gnome-keyring on it, each
// in folders of its own: a process pointed at address() keeps its secrets
// there, never in the keyring of scripts/run-tests.sh (which other tests use
// meanwhile) nor in a user's. The bus and what it starts run without a
// display, so a locked collection's password prompt fails at once and the
// keyring refuses, as it does when the user cancels the prompt. What the
// bus starts when asked (the accessibility bus, say) ends with it; no other
// process is ever stopped.
class PrivateKeyring
{
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Starts the bus, then the keyring with its login collection unlocked;
    // an empty text once both are up, else what did not start.
    QString start();
    // For DBUS_SESSION_BUS_ADDRESS.
    QByteArray address() const { return m_bus.address(); }

    // Locks the login collection, as a session does.
    bool lock();
    void stopKeyring();
    // Starts the keyring unlocked, the way a session does it: the daemon
    // started with the password. True once it serves the bus.
    bool startKeyring();

    // A call on the bus with dbus-send's arguments; its reply when asked for.
    bool call(const QStringList& arguments, QByteArray* reply = nullptr) const
    {
        return m_bus.call(arguments, reply);
    }

private:
    QTemporaryDir m_dir;
    PrivateSessionBus m_bus;
    QProcess m_keyring;
};
