#include "app/SingleInstance.h"

#include "services/journal/JournalStorage.h"
#include "utilities/AppPaths.h"
#include "utilities/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 500;
constexpr int retryPauseMs = 50;
// How long a launch waits for the lock's holder to answer before it gives up
// (and ends: two copies on one journal are worse than a launch that did nothing).
constexpr int handOverLimitMs = 10000;
const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // The server goes first: a launch that takes the freed lock finds no
    // listener of ours left to talk to.
    delete m_server;
    m_server = nullptr;
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
    if (m_journalLockFd >= 0) {
        ::close(m_journalLockFd);
    }
}

QString SingleInstance::serverName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    const QByteArray key = QCryptographicHash::hash(AppPaths::applicationSupportDir().toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    return folder + QStringLiteral("/quillomarch-%1-%2").arg(::getuid()).arg(QString::fromLatin1(key));
}

QString SingleInstance::lockFilePath()
{
    return serverName() + QStringLiteral(".lock");
}

SingleInstance::Lock SingleInstance::takeLock()
{
    // flock belongs to this open file: the kernel lets go of it when the
    // process ends however it ends, so a crash leaves no stale claim behind.
    const QByteArray path = QFile::encodeName(lockFilePath());
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        m_lockError = QString::fromLocal8Bit(std::strerror(errno));
        Log::line(QStringLiteral("SingleInstance: ⚠️ Could not open the lock file: ") + m_lockError);
        return Lock::unavailable;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        return Lock::taken;
    }
    ::close(m_lockFd);
    m_lockFd = -1;
    return Lock::heldElsewhere;
}

QString SingleInstance::journalLockPath()
{
    return JournalStorage::defaultDatabasePath() + QStringLiteral(".lock");
}

SingleInstance::Lock SingleInstance::takeJournalLock()
{
    const QString path = journalLockPath();
    const QByteArray file = QFile::encodeName(path);
    int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        // A journal folder mounted read-only still takes a lock, on the
        // file when an earlier run made it, else on the folder itself: the
        // app runs there, and says what it cannot keep.
        fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    if (fd < 0) {
        Log::line(QStringLiteral("SingleInstance: ⚠️ Could not open the journal's lock file: ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
        return Lock::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_journalLockFd = fd;
        return Lock::taken;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
        Log::line(QStringLiteral("SingleInstance: ⚠️ Could not lock the journal's lock file: ") +
                  QString::fromLocal8Bit(std::strerror(error)));
        return Lock::unavailable;
    }
    return Lock::heldElsewhere;
}

SingleInstance::Reach SingleInstance::askToReopen(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        // No socket file, or one nobody listens on: a file left by a run that
        // ended. Anything else (a listener too busy to take the call, a file
        // we may not use) may still be a running copy.
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
                   ? Reach::nobody
                   : Reach::unsure;
    }
    socket.write(reopenMessage);
    socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    Log::line(QStringLiteral("SingleInstance: Quillomarch is already running - asked it to come forward"));
    return Reach::answered;
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString name = serverName();
    QElapsedTimer waited;
    waited.start();
    auto waitedTooLong = [&waited] {
        if (waited.elapsed() <= handOverLimitMs) {
            return false;
        }
        Log::line(QStringLiteral("SingleInstance: ⚠️ Another Quillomarch holds the journal but does not answer"));
        return true;
    };
    // The holder of the lock may not listen yet (it took the lock a moment
    // ago) or may be on its way out (the lock comes free): ask again until
    // either it answers or the lock is ours.
    for (Lock lock = takeLock(); lock != Lock::taken; lock = takeLock()) {
        if (askToReopen(name) == Reach::answered) {
            return Claim::handedOver;
        }
        if (lock == Lock::unavailable) {
            // Without the lock nothing tells a live socket from a stale one,
            // and whoever listens answered no request: running anyway could
            // make a second owner of the journal.
            return refuse("Quillomarch cannot start: its lock file " + QFile::encodeName(lockFilePath()) +
                          " cannot be opened (" + m_lockError.toLocal8Bit() +
                          ") and no running copy answers.");
        }
        if (waitedTooLong()) {
            return Claim::handedOver;
        }
        QThread::msleep(retryPauseMs);
    }
    // A copy holds the journal that does not answer at this session's name:
    // one of another session cannot be asked to come forward, and two copies
    // on one journal would each keep their own list of its changes. One on
    // its way out lets go within a quit's time.
    while (takeJournalLock() == Lock::heldElsewhere) {
        // One of this session whose lock file was removed still answers at its name.
        if (askToReopen(name) == Reach::answered) {
            return Claim::handedOver;
        }
        if (waited.elapsed() > handOverLimitMs) {
            Log::line(
                QStringLiteral("SingleInstance: ⚠️ Another Quillomarch, which this session cannot reach, "
                               "holds the journal; this one ends"));
            return refuse("Quillomarch is already running on the journal in " +
                          QFile::encodeName(QFileInfo(journalLockPath()).absolutePath()) +
                          ", started from another session (another XDG_RUNTIME_DIR) that this one cannot "
                          "reach. This copy ends and leaves the journal alone; use the running one, or quit "
                          "it first.");
        }
        QThread::msleep(retryPauseMs);
    }
    // The lock is ours, yet a copy may be running: one whose lock file was
    // removed keeps its lock on the file it opened, and a new file is free to
    // take. A copy that answers at the name is the one instance, whatever the
    // lock says.
    for (;;) {
        switch (listen(name)) {
        case Listening::yes:
        case Listening::failed:
            return Claim::owner;
        case Listening::nameInUse:
            break;
        }
        const Reach reach = askToReopen(name);
        if (reach == Reach::answered) {
            return Claim::handedOver;
        }
        if (reach == Reach::nobody) {
            // Left by a run that ended: only a socket nobody answers on goes.
            QLocalServer::removeServer(name);
        }
        if (waitedTooLong()) {
            return Claim::handedOver;
        }
        if (reach == Reach::unsure) {
            QThread::msleep(retryPauseMs);
        }
    }
}

SingleInstance::Claim SingleInstance::refuse(const QByteArray& words)
{
    // Standard error first, byte for byte: the path in it is the file system's own.
    std::fprintf(stderr, "%s\n", words.constData());
    std::fflush(stderr);
    m_refusal = QString::fromLocal8Bit(words);
    return Claim::refused;
}

SingleInstance::Listening SingleInstance::listen(const QString& name)
{
    delete m_server;
    m_server = new QLocalServer(this);
    // Without socket options Qt binds at the name itself, which fails when a
    // file is there; with them it would move its socket over whatever is
    // there, a running copy's included. So the access is narrowed after.
    if (!m_server->listen(name)) {
        if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
            delete m_server;
            m_server = nullptr;
            return Listening::nameInUse;
        }
        Log::line(QStringLiteral("SingleInstance: ⚠️ Could not listen for other launches: ") + m_server->errorString());
        return Listening::failed;
    }
    QFile::setPermissions(m_server->fullServerName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only whole, known requests count; anything else is ignored.
                while (socket->canReadLine()) {
                    if (socket->readLine(64) == reopenMessage) {
                        emit reopenRequested();
                    }
                }
                if (socket->bytesAvailable() > 64) {
                    socket->abort();
                }
            });
        }
    });
    return Listening::yes;
}
