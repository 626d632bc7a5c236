/*
 * Runs a dbus-daemon session bus as a child process and talks to it only through dbus-send child
 * processes. start() launches the daemon with --print-address=1 and reads the address from its
 * first output line. It adds that address to the environment that call() and the bus's services
 * then use. stop() first asks the bus for the process id behind each connection and ends those
 * processes, then ends the daemon; the order matters because the listing itself goes through the
 * daemon.
 */
#include "PrivateSessionBus.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {
// Ended, or ended and waiting for its parent to collect it.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which sits in parentheses and may itself hold
    // ')': for "12 (a) b) Z 1" the last ')' is at 7, so the letter is read at 9, giving 'Z'.
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) == 'Z';
}
} // namespace

QString PrivateSessionBus::start(const QProcessEnvironment& environment)
{
    m_environment = environment;
    m_bus.setProcessEnvironment(m_environment);
    // It ends with the test, also one that crashes.
    m_bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_bus.waitForStarted(10000)) {
        return QStringLiteral("dbus-daemon is missing");
    }
    // The daemon prints its address as one line once it accepts connections; waiting on the event
    // loop lets that output arrive.
    if (!QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 10000)) {
        return QStringLiteral("dbus-daemon gave no address");
    }
    m_address = m_bus.readLine().trimmed();
    // From here on the environment points at this bus, so every call() and every process started
    // with environment() reaches it.
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(m_address));
    return {};
}

void PrivateSessionBus::stop()
{
    endWhatTheBusStarted();
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        if (!m_bus.waitForFinished(10000)) {
            m_bus.kill();
            m_bus.waitForFinished(10000);
        }
    }
}

bool PrivateSessionBus::call(const QStringList& arguments, QByteArray* reply) const
{
    QProcess send;
    send.setProcessEnvironment(m_environment);
    send.start("dbus-send", QStringList{"--session", "--print-reply"} + arguments);
    // A dbus-send still running after 20 s is killed and counts as a failure; its output is then
    // not read.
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

void PrivateSessionBus::endWhatTheBusStarted()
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
    // Only names that begin with ':' are unique connection names; the well-known names in the same
    // reply are skipped, so each connection is counted once.
    static const QRegularExpression unique(QStringLiteral("string \"(:[^\"]+)\""));
    static const QRegularExpression number(QStringLiteral("uint32 (\\d+)"));
    for (const QRegularExpressionMatch& name : unique.globalMatch(QString::fromUtf8(names))) {
        QByteArray reply;
        if (!call({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name.captured(1)},
                  &reply)) {
            continue; // gone meanwhile, as the call that listed the names is
        }
        // A reply without a uint32 gives an empty capture and a pid of 0, which the test below
        // drops; the test process itself is never signalled.
        const qint64 pid = number.match(QString::fromUtf8(reply)).captured(1).toLongLong();
        if (pid > 0 && pid != QCoreApplication::applicationPid()) {
            started << pid;
        }
    }
    // SIGTERM goes to all of them first, so they end side by side, and each then gets up to 10 s
    // before SIGKILL.
    for (qint64 pid : std::as_const(started)) {
        ::kill(pid_t(pid), SIGTERM);
    }
    for (qint64 pid : std::as_const(started)) {
        // A process that has ended but is not yet collected by its parent still has a /proc entry;
        // ended() counts it as gone because its state is 'Z'.
        if (!QTest::qWaitFor([pid] { return ended(pid); }, 10000)) {
            ::kill(pid_t(pid), SIGKILL);
        }
    }
}
