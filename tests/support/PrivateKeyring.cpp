#include "PrivateKeyring.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {
const QByteArray password = "quillomarch-test";

// Ended, or ended and waiting for its parent to collect it.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) == 'Z';
}
} // namespace

PrivateKeyring::~PrivateKeyring()
{
    stopKeyring();
    endWhatTheBusStarted();
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(10000)) {
            m_bus.kill();
            m_bus.waitForFinished(10000);
        }
    }
}

QString PrivateKeyring::start()
{
    if (!m_dir.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    for (const char* folder : {"home", "runtime"}) {
        QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
    }
    QFile::setPermissions(m_dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert("HOME", m_dir.filePath("home"));
    m_environment.insert("XDG_DATA_HOME", m_dir.filePath("home/.local/share"));
    m_environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
    // No display for what the bus starts: an unlock prompt fails at once
    // instead of opening a window over the tests.
    m_environment.remove("DISPLAY");
    m_environment.remove("WAYLAND_DISPLAY");

    m_bus.setProcessEnvironment(m_environment);
    // Both end with the test, also one that crashes.
    m_bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_bus.waitForStarted(10000)) {
        return QStringLiteral("dbus-daemon is missing");
    }
    if (!QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 10000)) {
        return QStringLiteral("dbus-daemon gave no address");
    }
    m_address = m_bus.readLine().trimmed();
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(m_address));
    return startKeyring() ? QString() : QStringLiteral("gnome-keyring-daemon did not come up on the bus");
}

bool PrivateKeyring::call(const QStringList& arguments, QByteArray* reply) const
{
    QProcess send;
    send.setProcessEnvironment(m_environment);
    send.start("dbus-send", QStringList{"--session", "--print-reply"} + arguments);
    if (!send.waitForFinished(20000)) {
        send.kill();
        send.waitForFinished();
        return false;
    }
    if (reply) {
        *reply = send.readAllStandardOutput();
    }
    return send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
}

bool PrivateKeyring::startKeyring()
{
    m_keyring.setProcessEnvironment(m_environment);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    if (!m_keyring.waitForStarted(10000)) {
        return false;
    }
    m_keyring.write(password);
    m_keyring.closeWriteChannel();
    // Up once it owns the Secret Service's name on the bus.
    const QStringList hasOwner{"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"};
    QByteArray reply;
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
    if (m_keyring.state() == QProcess::NotRunning) {
        return;
    }
    m_keyring.terminate();
    if (!m_keyring.waitForFinished(10000)) {
        m_keyring.kill();
        m_keyring.waitForFinished(10000);
    }
}

void PrivateKeyring::endWhatTheBusStarted()
{
    if (m_bus.state() == QProcess::NotRunning) {
        return;
    }
    QByteArray names;
    if (!call({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"},
              &names)) {
        return;
    }
    QList<qint64> started;
    static const QRegularExpression unique(QStringLiteral("string \"(:[^\"]+)\""));
    static const QRegularExpression number(QStringLiteral("uint32 (\\d+)"));
    for (const QRegularExpressionMatch& name : unique.globalMatch(QString::fromUtf8(names))) {
        QByteArray reply;
        if (!call({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name.captured(1)},
                  &reply)) {
            continue; // gone meanwhile, as the call that listed the names is
        }
        const qint64 pid = number.match(QString::fromUtf8(reply)).captured(1).toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid()) {
            started << pid;
        }
    }
    for (qint64 pid : std::as_const(started)) {
        ::kill(pid_t(pid), SIGTERM);
    }
    for (qint64 pid : std::as_const(started)) {
        if (!QTest::qWaitFor([pid] { return ended(pid); }, 10000)) {
            ::kill(pid_t(pid), SIGKILL);
        }
    }
}

bool PrivateKeyring::lock()
{
    return call({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                 "org.freedesktop.Secret.Service.Lock",
                 "array:objpath:/org/freedesktop/secrets/collection/login"});
}
