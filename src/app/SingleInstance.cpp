#include "app/SingleInstance.h"

#include "utilities/AppPaths.h"
#include "utilities/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
constexpr int connectTimeoutMs = 500;
const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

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

bool SingleInstance::claim()
{
    const QString name = serverName();
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(connectTimeoutMs)) {
            socket.write(reopenMessage);
            socket.waitForBytesWritten(connectTimeoutMs);
            socket.disconnectFromServer();
            Log::line(QStringLiteral("SingleInstance: Quillomarch is already running - asked it to come forward"));
            return false;
        }
    }
    // Nobody answered: a socket file left by a crashed run is stale.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        Log::line(QStringLiteral("SingleInstance: ⚠️ Could not listen for other launches: ") + m_server->errorString());
        return true;
    }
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
    return true;
}
