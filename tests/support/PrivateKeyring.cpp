/*
 * Sets up a test's own keyring. start() makes a home and a runtime folder inside a temporary
 * folder, then starts the private session bus with an environment pointed at those folders and
 * stripped of any display. startKeyring() then runs gnome-keyring-daemon on that bus, feeds it the
 * password on standard input, and polls the bus until the Secret Service name has an owner.
 * stopKeyring() ends only the daemon, so a test can stop it and start it again while the bus stays
 * up.
 */
#include "PrivateKeyring.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {
// The password the daemon reads on standard input under --unlock to open the login collection;
// lock() closes that collection again.
const QByteArray password = "quillomarch-test";
} // namespace

PrivateKeyring::~PrivateKeyring()
{
    // The keyring is ended through its own QProcess before the bus goes, so the bus's stop only
    // has to end what it started itself.
    stopKeyring();
    m_bus.stop();
}

QString PrivateKeyring::start()
{
    if (!m_dir.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    for (const char* folder : {"home", "runtime"}) {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    }
    // Owner-only access on the runtime folder, as XDG_RUNTIME_DIR requires.
    QFile::setPermissions(m_dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_dir.filePath("home"));
    environment.insert("XDG_DATA_HOME", m_dir.filePath("home/.local/share"));
    environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
    // No display for what the bus starts: an unlock prompt fails at once
    // instead of opening a window over the tests.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // The bus keeps its own copy of this environment with its address added; startKeyring takes
    // the environment back from it.
    const QString fault = m_bus.start(environment);
    if (!fault.isEmpty()) {
        return fault;
    }
    return startKeyring() ? QString() : QStringLiteral("gnome-keyring-daemon did not come up on the bus");
}

bool PrivateKeyring::startKeyring()
{
    m_keyring.setProcessEnvironment(m_bus.environment());
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The daemon gets SIGTERM when its parent dies, so a crashed test leaves no keyring running.
    m_keyring.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring.waitForStarted(10000)) {
        return false;
    }
    // With --unlock the daemon reads the password from standard input; closing the channel marks
    // the end of it.
    m_keyring.write(password);
    m_keyring.closeWriteChannel();
    // Up once it owns the Secret Service's name on the bus.
    const QStringList hasOwner{"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"};
    QByteArray reply;
    // Up to 200 polls 100 ms apart: about 20 s, plus the time each dbus-send takes, before giving
    // up.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (call(hasOwner, &reply) && reply.contains("boolean true")) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

void PrivateKeyring::stopKeyring()
{
    // Nothing to do when the daemon never started or has already ended; otherwise terminate, wait
    // up to 10 s, then kill.
    if (m_keyring.state() == QProcess::NotRunning) {
        return;
    }
    m_keyring.terminate();
    if (!m_keyring.waitForFinished(10000)) {
        m_keyring.kill();
        m_keyring.waitForFinished(10000);
    }
}

bool PrivateKeyring::lock()
{
    // Lock takes a list of object paths; true means only that dbus-send exited normally with 0.
    return call({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service.Lock",
                 "array:objpath:/org/freedesktop/secrets/collection/login"});
}
