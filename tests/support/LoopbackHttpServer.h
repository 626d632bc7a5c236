#pragma once

#include <QAtomicInteger>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>

// A real HTTP/1.1 server on 127.0.0.1 for tests: every outside service the app
// talks to is pointed here through its base-address setting. It runs on its
// own thread, so code that waits on the main thread still gets its answers.
class LoopbackHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;                    // raw path and query, exactly as sent
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;

        QByteArray path() const;  // target without the query
        QByteArray query() const; // after '?', raw
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    struct Reply
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;
        bool dropConnection = false; // close without answering
        // After the body, this many more bytes of filler, written as the
        // client takes them (a huge download that never sits in memory here).
        qint64 streamBytes = 0;
        // Whether Content-Length announces body plus stream; without it the
        // end of the connection ends the body.
        bool announceLength = true;
        // Sends the body and the stream with Transfer-Encoding: chunked
        // (announceLength is then ignored).
        bool chunked = false;
        // Sends the body one byte at a time, one every this many milliseconds.
        int trickleMs = 0;

        static Reply json(const QByteArray& body, int status = 200);
        static Reply text(const QByteArray& body, int status = 200);
        static Reply dropped();
        // A 200 whose body starts with `head` and goes on for `totalBytes`.
        static Reply streamed(const QByteArray& head, qint64 totalBytes, bool announceLength = true);
        // The same, in chunks of the stream's filler size.
        static Reply streamedChunked(const QByteArray& head, qint64 totalBytes);
        static Reply trickled(const QByteArray& body, int everyMs);
        // A JSON reply sent with Content-Encoding: gzip whose body expands to
        // `expandedBytes` of zeros, about a thousand times its size.
        static Reply gzipBomb(qint64 expandedBytes);
    };

    using Handler = std::function<Reply(const Request&)>;

    // address: any loopback address, so a test can stand up a second host (127.0.0.2).
    explicit LoopbackHttpServer(const QString& address = QStringLiteral("127.0.0.1"));
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // http://<address>:<port>

    // Replies for a path (the target before '?'); an exact path wins over a
    // prefix ending in '*'. Unmatched requests get the fallback (404 by default).
    void route(const QByteArray& path, const Reply& reply);
    void route(const QByteArray& path, Handler handler);
    void setFallback(const Reply& reply);
    void clearRoutes();

    QList<Request> requests() const;
    int requestCount() const;
    void clearRequests();

    // Body bytes of streamed replies handed to the socket so far (filler and
    // chunk framing included), over every connection: what a client that
    // stops reading early has made the server send.
    qint64 streamedBytes() const { return m_streamedBytes.loadRelaxed(); }
    // What may be on the way when a client stops reading: the kernel's send
    // and receive buffers of a loopback connection (which grow up to this
    // machine's TCP maxima while a busy client reads slowly), this server's
    // own write-ahead and the client's read-ahead.
    static qint64 inFlightBytes();

    // The port of a server that has just closed: connections there are refused.
    static quint16 closedPort();

private:
    QString m_address;
    friend class LoopbackHttpWorker;
    Reply replyFor(const Request& request);

    mutable QMutex m_mutex;
    QList<QPair<QByteArray, Handler>> m_routes;
    Reply m_fallback;
    QList<Request> m_requests;
    QThread m_thread;
    QObject* m_worker = nullptr;
    quint16 m_port = 0;
    QAtomicInteger<qint64> m_streamedBytes = 0;
};
