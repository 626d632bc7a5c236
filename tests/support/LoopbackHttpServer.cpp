#include "LoopbackHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
} // namespace

class LoopbackHttpWorker : public QObject
{
public:
    // The server is a child so that moveToThread takes it along; otherwise its
    // sockets would be made on the wrong thread.
    LoopbackHttpWorker(LoopbackHttpServer* owner) : m_owner(owner), m_server(this)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }

    quint16 listen(const QHostAddress& address)
    {
        m_server.listen(address, 0);
        return m_server.serverPort();
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            while (true) {
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0) {
                    return;
                }
                LoopbackHttpServer::Request request;
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                qsizetype contentLength = 0;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    const qsizetype colon = line.indexOf(':');
                    if (colon <= 0) {
                        continue;
                    }
                    const QByteArray name = line.left(colon).trimmed().toLower();
                    const QByteArray value = line.mid(colon + 1).trimmed();
                    request.headers.insert(name, value);
                    if (name == "content-length") {
                        contentLength = value.toLongLong();
                    }
                }
                if (buffer->size() < headerEnd + 4 + contentLength) {
                    return;
                }
                request.body = buffer->mid(headerEnd + 4, contentLength);
                buffer->remove(0, headerEnd + 4 + contentLength);
                answer(socket, m_owner->replyFor(request));
            }
        });
    }

    void answer(QTcpSocket* socket, const LoopbackHttpServer::Reply& reply)
    {
        QPointer<QTcpSocket> guarded(socket);
        QAtomicInteger<qint64>* counter = &m_owner->m_streamedBytes;
        auto send = [guarded, reply, counter] {
            if (!guarded) {
                return;
            }
            if (reply.dropConnection) {
                guarded->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
            bool hasType = false;
            for (const auto& [name, value] : reply.headers) {
                hasType = hasType || name.toLower() == "content-type";
                out += name + ": " + value + "\r\n";
            }
            if (!hasType) {
                out += "Content-Type: application/octet-stream\r\n";
            }
            if (reply.chunked) {
                out += "Transfer-Encoding: chunked\r\n";
            } else if (reply.announceLength) {
                out += "Content-Length: " + QByteArray::number(reply.body.size() + reply.streamBytes) + "\r\n";
            }
            out += "Connection: close\r\n\r\n";
            if (reply.trickleMs > 0) {
                guarded->write(out);
                trickle(guarded, reply.body, reply.trickleMs);
                return;
            }
            if (reply.chunked) {
                if (!reply.body.isEmpty()) {
                    out += chunk(reply.body.constData(), reply.body.size());
                }
                guarded->write(out);
                stream(guarded, reply.streamBytes, true, counter);
                return;
            }
            out += reply.body;
            guarded->write(out);
            if (reply.streamBytes > 0) {
                stream(guarded, reply.streamBytes, false, counter);
                return;
            }
            guarded->disconnectFromHost();
        };
        if (reply.delayMs > 0) {
            // To the millisecond: tests put answers just inside a client's time limit.
            QTimer::singleShot(reply.delayMs, Qt::PreciseTimer, this, send);
        } else {
            send();
        }
    }

    static QByteArray chunk(const char* data, qint64 size)
    {
        return QByteArray::number(size, 16) + "\r\n" + QByteArray(data, size) + "\r\n";
    }

    static void stream(const QPointer<QTcpSocket>& socket, qint64 total, bool chunked,
                       QAtomicInteger<qint64>* counter)
    {
        auto left = std::make_shared<qint64>(total);
        auto topUp = [socket, left, chunked, counter] {
            static const QByteArray filler(64 * 1024, 'a');
            while (socket && *left > 0 && socket->bytesToWrite() < 4 * filler.size()) {
                const qint64 n = qMin<qint64>(*left, filler.size());
                const qint64 written = chunked ? socket->write(chunk(filler.constData(), n))
                                               : socket->write(filler.constData(), n);
                counter->fetchAndAddRelaxed(qMax<qint64>(0, written));
                *left -= n;
            }
            if (socket && *left == 0) {
                *left = -1;
                if (chunked) {
                    socket->write("0\r\n\r\n");
                }
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket.data(), &QTcpSocket::bytesWritten, socket.data(), topUp);
        topUp();
    }

    static void trickle(const QPointer<QTcpSocket>& socket, const QByteArray& body, int everyMs)
    {
        auto* timer = new QTimer(socket.data());
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket.data(), [socket, body, sent, timer] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, 1));
            ++*sent;
        });
        timer->start(everyMs);
    }

    LoopbackHttpServer* m_owner;
    QTcpServer m_server;
};

QByteArray LoopbackHttpServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray LoopbackHttpServer::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::json(const QByteArray& body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::text(const QByteArray& body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::dropped()
{
    Reply r;
    r.dropConnection = true;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::streamed(const QByteArray& head, qint64 totalBytes,
                                                               bool announceLength)
{
    Reply r = json(head);
    r.streamBytes = qMax<qint64>(0, totalBytes - head.size());
    r.announceLength = announceLength;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::streamedChunked(const QByteArray& head,
                                                                     qint64 totalBytes)
{
    Reply r = streamed(head, totalBytes, false);
    r.chunked = true;
    return r;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::trickled(const QByteArray& body, int everyMs)
{
    Reply r = json(body);
    r.trickleMs = everyMs;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer(const QString& address) : m_address(address)
{
    m_fallback = Reply::text("not found", 404);
    auto* worker = new LoopbackHttpWorker(this);
    worker->moveToThread(&m_thread);
    m_worker = worker;
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    QSemaphore ready;
    QMetaObject::invokeMethod(worker, [this, worker, &ready] {
        m_port = worker->listen(QHostAddress(m_address));
        ready.release();
    });
    ready.acquire();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(m_address).arg(m_port));
}

void LoopbackHttpServer::route(const QByteArray& path, const Reply& reply)
{
    route(path, [reply](const Request&) { return reply; });
}

void LoopbackHttpServer::route(const QByteArray& path, Handler handler)
{
    QMutexLocker locker(&m_mutex);
    m_routes.prepend({path, std::move(handler)});
}

void LoopbackHttpServer::setFallback(const Reply& reply)
{
    QMutexLocker locker(&m_mutex);
    m_fallback = reply;
}

void LoopbackHttpServer::clearRoutes()
{
    QMutexLocker locker(&m_mutex);
    m_routes.clear();
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

int LoopbackHttpServer::requestCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_requests.size());
}

void LoopbackHttpServer::clearRequests()
{
    QMutexLocker locker(&m_mutex);
    m_requests.clear();
}

LoopbackHttpServer::Reply LoopbackHttpServer::replyFor(const Request& request)
{
    Handler handler;
    Reply fallback;
    {
        QMutexLocker locker(&m_mutex);
        m_requests.append(request);
        const QByteArray path = request.path();
        for (const auto& [pattern, h] : m_routes) {
            if (pattern == path) {
                handler = h;
                break;
            }
        }
        if (!handler) {
            for (const auto& [pattern, h] : m_routes) {
                if (pattern.endsWith('*') && path.startsWith(pattern.chopped(1))) {
                    handler = h;
                    break;
                }
            }
        }
        fallback = m_fallback;
    }
    return handler ? handler(request) : fallback;
}

quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
