/*
 * Runs a small HTTP/1.1 server for tests on a thread of its own. A worker moved to that thread
 * accepts connections, buffers and parses each request, and asks the owner for a reply. The owner
 * picks the reply under a mutex from routes the test thread sets: first an exact path, then a
 * pattern ending in a star, then a fallback that starts as a 404. A reply can be delayed, dropped,
 * trickled a byte at a time, padded with streamed filler, chunked, or be a gzip body that expands
 * hugely. The streamed bytes go into an atomic counter the test can read.
 */
#include "LoopbackHttpServer.h"

#include <array>

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Gives a reason phrase for the codes listed; any other code still gets a valid status line, with
// the word Status.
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

// Lives on the server thread, so it does all the accepting, parsing and writing there. It reaches
// back into the owner only through replyFor and the streamed-bytes counter.
class LoopbackHttpWorker : public QObject
{
public:
    // The server is a child so that moveToThread takes it along; otherwise its
    // sockets would be made on the wrong thread.
    LoopbackHttpWorker(LoopbackHttpServer* owner) : m_owner(owner), m_server(this)
    {
        // Takes every pending connection each time the signal fires, since one signal may stand
        // for several.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                serve(socket);
            }
        });
    }

    quint16 listen(const QHostAddress& address)
    {
        // Port 0 lets the system pick a free port, which is then read back; it stays 0 if
        // listening failed.
        m_server.listen(address, 0);
        return m_server.serverPort();
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Holds this connection's bytes that are not yet parsed. It is shared with the read
        // handler, so a request split over several reads still parses, and so do several requests
        // that arrive in one read.
        auto buffer = std::make_shared<QByteArray>();
        // The socket deletes itself once either side has closed the connection.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Handles every complete request in the buffer, such as two pipelined requests, and
            // returns to wait for more when a header block or body is still short.
            while (true) {
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0) {
                    return;
                }
                LoopbackHttpServer::Request request;
                // Splits on LF and trims each line, which also drops the CR of CRLF line endings.
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                // A request line of "GET /a?b=1 HTTP/1.1" gives method GET and target /a?b=1.
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                qsizetype contentLength = 0;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const QByteArray line = lines[i].trimmed();
                    const qsizetype colon = line.indexOf(':');
                    // Skips lines with no colon, or with a colon at the very start.
                    if (colon <= 0) {
                        continue;
                    }
                    // Lower-cases header names so that lookups need not match their case.
                    const QByteArray name = line.left(colon).trimmed().toLower();
                    const QByteArray value = line.mid(colon + 1).trimmed();
                    request.headers.insert(name, value);
                    if (name == "content-length") {
                        contentLength = value.toLongLong();
                    }
                }
                // Waits for the whole body. With headerEnd at 100 and a Content-Length of 20, 124
                // bytes must be buffered.
                if (buffer->size() < headerEnd + 4 + contentLength) {
                    return;
                }
                request.body = buffer->mid(headerEnd + 4, contentLength);
                // Removes the request just parsed, so the next pass looks at whatever follows it.
                buffer->remove(0, headerEnd + 4 + contentLength);
                // replyFor runs here on the worker thread and takes the owner's mutex.
                answer(socket, m_owner->replyFor(request));
            }
        });
    }

    void answer(QTcpSocket* socket, const LoopbackHttpServer::Reply& reply)
    {
        // The socket may close before a delayed send runs; the guard makes that send do nothing.
        QPointer<QTcpSocket> guarded(socket);
        // Filler bytes are counted from this thread into the owner's atomic counter, which the
        // test thread reads.
        QAtomicInteger<qint64>* counter = &m_owner->m_streamedBytes;
        auto send = [guarded, reply, counter] {
            if (!guarded) {
                return;
            }
            // A dropped reply aborts at once and writes no bytes.
            if (reply.dropConnection) {
                guarded->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
            bool hasType = false;
            for (const auto& [name, value] : reply.headers) {
                // Notes a Content-Type given in any case, so the default below is added only when
                // the caller gave none.
                hasType = hasType || name.toLower() == "content-type";
                out += name + ": " + value + "\r\n";
            }
            if (!hasType) {
                out += "Content-Type: application/octet-stream\r\n";
            }
            // A chunked reply announces no length. Otherwise the length covers both the body and
            // the filler still to stream, unless the reply asked for no length.
            if (reply.chunked) {
                out += "Transfer-Encoding: chunked\r\n";
            } else if (reply.announceLength) {
                out += "Content-Length: " + QByteArray::number(reply.body.size() + reply.streamBytes) + "\r\n";
            }
            // Every reply closes its connection, so a client has to connect again for the next
            // request.
            out += "Connection: close\r\n\r\n";
            // This check comes before the chunked and streamed cases: a trickled reply writes its
            // headers now and its body one byte per tick.
            if (reply.trickleMs > 0) {
                guarded->write(out);
                trickle(guarded, reply.body, reply.trickleMs);
                return;
            }
            // Sends the body as the first chunk. stream then adds the filler as more chunks and
            // writes the terminating zero chunk.
            if (reply.chunked) {
                if (!reply.body.isEmpty()) {
                    out += chunk(reply.body.constData(), reply.body.size());
                }
                guarded->write(out);
                stream(guarded, reply.streamBytes, true, counter);
                return;
            }
            // Sends the headers and body in one write, then either streams filler or closes.
            out += reply.body;
            guarded->write(out);
            if (reply.streamBytes > 0) {
                stream(guarded, reply.streamBytes, false, counter);
                return;
            }
            // Closes only after the pending bytes have been written.
            guarded->disconnectFromHost();
        };
        // With a delay, send runs later from a timer on this thread, and the read handler
        // meanwhile moves on to the next request.
        if (reply.delayMs > 0) {
            // To the millisecond: tests put answers just inside a client's time limit.
            QTimer::singleShot(reply.delayMs, Qt::PreciseTimer, this, send);
        } else {
            send();
        }
    }

    static QByteArray chunk(const char* data, qint64 size)
    {
        // Writes the size in hex, then the data, each followed by CRLF; 300 bytes start with
        // "12c".
        return QByteArray::number(size, 16) + "\r\n" + QByteArray(data, size) + "\r\n";
    }

    static void stream(const QPointer<QTcpSocket>& socket, qint64 total, bool chunked,
                       QAtomicInteger<qint64>* counter)
    {
        // Counts the bytes still to send across the handler's calls. It is set to -1 once the end
        // is written, so any later call does nothing.
        auto left = std::make_shared<qint64>(total);
        auto topUp = [socket, left, chunked, counter] {
            static const QByteArray filler(64 * 1024, 'a');
            // Keeps at most four 64 KiB blocks queued in the socket and tops up as bytesWritten
            // reports progress, so a large total is never held in memory at once.
            while (socket && *left > 0 && socket->bytesToWrite() < 4 * filler.size()) {
                const qint64 n = qMin<qint64>(*left, filler.size());
                const qint64 written = chunked ? socket->write(chunk(filler.constData(), n))
                                               : socket->write(filler.constData(), n);
                // A failed write returns -1, which is counted as zero.
                counter->fetchAndAddRelaxed(qMax<qint64>(0, written));
                *left -= n;
            }
            // Once everything is queued, marks the stream done, ends a chunked body, and closes
            // after the queue drains.
            if (socket && *left == 0) {
                *left = -1;
                if (chunked) {
                    socket->write("0\r\n\r\n");
                }
                socket->disconnectFromHost();
            }
        };
        // Uses the socket as the context object, so the handler goes away with the socket.
        QObject::connect(socket.data(), &QTcpSocket::bytesWritten, socket.data(), topUp);
        // The first call fills the queue; later calls come from bytesWritten.
        topUp();
    }

    static void trickle(const QPointer<QTcpSocket>& socket, const QByteArray& body, int everyMs)
    {
        // A child of the socket, so the timer is deleted along with it.
        auto* timer = new QTimer(socket.data());
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket.data(), [socket, body, sent, timer] {
            // Stops once the client has gone or the socket is no longer connected.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            // The tick after the last byte closes the connection.
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            // A 5-byte body every 100 ms has all its bytes out by about 500 ms and is closed at
            // about 600 ms.
            socket->write(body.mid(*sent, 1));
            ++*sent;
        });
        timer->start(everyMs);
    }

    LoopbackHttpServer* m_owner;
    QTcpServer m_server;
};

// Returns the target up to the first '?', or all of it if there is none; "/v1/x?a=1" gives
// "/v1/x".
QByteArray LoopbackHttpServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Returns everything after the first '?', or an empty array when there is no '?'.
QByteArray LoopbackHttpServer::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

// Sets the status, the body and a JSON Content-Type; text below does the same with plain text.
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

// Only the drop flag matters, since answer aborts before it uses the status or headers.
LoopbackHttpServer::Reply LoopbackHttpServer::Reply::dropped()
{
    Reply r;
    r.dropConnection = true;
    return r;
}

// Sends the head as the body and streams filler for the rest. A total of 1000 with a 10-byte head
// streams 990 bytes; a head longer than the total streams none.
LoopbackHttpServer::Reply LoopbackHttpServer::Reply::streamed(const QByteArray& head, qint64 totalBytes,
                                                               bool announceLength)
{
    Reply r = json(head);
    r.streamBytes = qMax<qint64>(0, totalBytes - head.size());
    r.announceLength = announceLength;
    return r;
}

// Chunked framing carries no Content-Length, so no length is announced.
LoopbackHttpServer::Reply LoopbackHttpServer::Reply::streamedChunked(const QByteArray& head,
                                                                     qint64 totalBytes)
{
    Reply r = streamed(head, totalBytes, false);
    r.chunked = true;
    return r;
}

// Sends a JSON body one byte every everyMs milliseconds.
LoopbackHttpServer::Reply LoopbackHttpServer::Reply::trickled(const QByteArray& body, int everyMs)
{
    Reply r = json(body);
    r.trickleMs = everyMs;
    return r;
}

namespace {
// Deflate's bits, least significant first; Huffman codes go most significant first.
class BitWriter
{
public:
    // Writes the low count bits of value, lowest first, the way Deflate reads its header fields
    // and extra bits.
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1);
        }
    }
    // Writes a Huffman code of the given length, highest bit first.
    void code(quint32 code, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            bit((code >> i) & 1);
        }
    }
    // Fills the byte in progress one bit at a time, appends whole zero bytes in one go, then adds
    // the bits left over. For example, 20 bits with 3 already used become 5 bits, one zero byte
    // and 7 bits, so even very long runs cost little.
    void zeroBits(qint64 count)
    {
        while (count > 0 && m_used != 0) {
            bit(0);
            --count;
        }
        m_bytes.append(QByteArray(count / 8, '\0'));
        for (qint64 i = 0; i < count % 8; ++i) {
            bit(0);
        }
    }
    // Pads a partly filled last byte with zero bits.
    QByteArray finish()
    {
        if (m_used != 0) {
            m_bytes.append(char(m_current));
            m_used = 0;
            m_current = 0;
        }
        return m_bytes;
    }

private:
    // Sets bit b at position m_used of the byte in progress, and appends that byte once it holds
    // eight bits.
    void bit(quint32 b)
    {
        m_current |= quint8(b << m_used);
        if (++m_used == 8) {
            m_bytes.append(char(m_current));
            m_used = 0;
            m_current = 0;
        }
    }
    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_used = 0;
};

// The CRC-32 of `count` zero bytes: each zero byte moves the register by one
// fixed linear map, so the whole run is that map raised to `count`.
quint32 crc32OfZeros(qint64 count)
{
    using Matrix = std::array<quint32, 32>;
    // Applies a matrix to a vector over GF(2) by XORing the rows picked out by v's set bits.
    const auto times = [](const Matrix& m, quint32 v) {
        quint32 out = 0;
        for (int i = 0; v; ++i, v >>= 1) {
            if (v & 1) {
                out ^= m[size_t(i)];
            }
        }
        return out;
    };
    // Each squaring doubles the number of zero bits the matrix stands for.
    const auto square = [&](const Matrix& m) {
        Matrix out;
        for (size_t i = 0; i < 32; ++i) {
            out[i] = times(m, m[i]);
        }
        return out;
    };
    // One zero bit.
    Matrix step;
    // Row 0 says where the register's low bit goes: it is XORed back in with this constant. Each
    // other bit i moves to bit i-1.
    step[0] = 0xEDB88320u;
    for (size_t i = 1; i < 32; ++i) {
        step[i] = 1u << (i - 1);
    }
    // Starts from all ones and inverts the result at the end, as CRC-32 does.
    quint32 crc = 0xFFFFFFFFu;
    // Three squarings cover eight bits, which is one byte.
    Matrix power = square(square(square(step))); // one zero byte
    // Uses square-and-multiply over the bits of count. For a count of 5 (binary 101), the one-byte
    // and four-byte maps are applied, so the cost grows with the bit length of count rather than
    // with count itself.
    for (qint64 n = count; n > 0; n >>= 1) {
        if (n & 1) {
            crc = times(power, crc);
        }
        power = square(power);
    }
    return crc ^ 0xFFFFFFFFu;
}

// Writes value as four bytes, lowest first, as the trailer's fields are laid out.
void appendLittleEndian(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.append(char((value >> (8 * i)) & 0xFF));
    }
}
} // namespace

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::gzipBomb(qint64 expandedBytes)
{
    // One dynamic block whose codes make a zero byte, then copies of 258
    // bytes at distance 1, two bits each: the copies are zero bytes.
    BitWriter w;
    w.bits(1, 1);      // the last block
    w.bits(2, 2);      // dynamic codes
    // These fields give the number of codes: 286 literal/length codes, 2 distance codes and 18
    // code-length codes.
    w.bits(286 - 257, 5);
    w.bits(2 - 1, 5);
    w.bits(18 - 4, 4);
    // Code lengths of the code-length alphabet, in its fixed order
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18 -> "0", 1 -> "10", 2 -> "11".
    for (int length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2}) {
        w.bits(quint32(length), 3);
    }
    // Code-length symbol 18 repeats a zero length; the count, less 11, goes in seven extra bits.
    const auto zeros = [&w](int count) { // 11 to 138
        w.code(0, 1);
        w.bits(quint32(count - 11), 7);
    };
    // Literal/length lengths: 0 -> 2, 1..255 none, 256 -> 2, 257..284 none, 285 -> 1.
    w.code(3, 2);
    // 138 and 117 zero lengths cover symbols 1 to 255.
    zeros(138);
    zeros(117);
    // Length 2 for symbol 256, the end of block.
    w.code(3, 2);
    // 28 zero lengths cover 257 to 284, then "10" gives 285 a length of 1.
    zeros(28);
    w.code(2, 2);
    // Two distance codes of one bit.
    w.code(2, 2);
    w.code(2, 2);
    // So 285 is "0", 0 is "10", 256 is "11", distance 1 is "0".
    const qint64 copies = std::max<qint64>(0, (expandedBytes - 1) / 258);
    // The literal zero byte, coded "10".
    w.code(2, 2);
    // Each copy is "0" for length 258 and "0" for distance 1, and neither code has extra bits.
    // That makes two zero bits per copy, about 1032 expanded bytes per byte sent.
    w.zeroBits(2 * copies);
    // The end of the block, coded "11".
    w.code(3, 2);
    const qint64 total = 1 + 258 * copies;
    // Puts the fixed header bytes in front of the deflate data; the trailer then gives the CRC and
    // the size of the expanded bytes.
    QByteArray body = QByteArray::fromHex("1f8b0800000000000003") + w.finish();
    appendLittleEndian(body, crc32OfZeros(total));
    // The size field holds only 32 bits, so the total is kept modulo 2^32.
    appendLittleEndian(body, quint32(total & 0xFFFFFFFF));
    Reply r = json(body);
    // The encoding header makes a client that decodes gzip expand the body to the full total.
    r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return r;
}

// Builds the worker here, moves it to the server thread and makes it listen there. The constructor
// waits on the semaphore until the port is known, so baseUrl is valid as soon as it returns.
LoopbackHttpServer::LoopbackHttpServer(const QString& address) : m_address(address)
{
    m_fallback = Reply::text("not found", 404);
    auto* worker = new LoopbackHttpWorker(this);
    worker->moveToThread(&m_thread);
    m_worker = worker;
    // The worker is deleted when the thread finishes.
    QObject::connect(&m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread.start();
    QSemaphore ready;
    QMetaObject::invokeMethod(worker, [this, worker, &ready] {
        m_port = worker->listen(QHostAddress(m_address));
        ready.release();
    });
    ready.acquire();
}

// Waiting makes sure the worker thread has finished before the routes and mutex it uses are
// destroyed.
LoopbackHttpServer::~LoopbackHttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2").arg(m_address).arg(m_port));
}

// Wraps a fixed reply in a handler that returns a copy of it each time.
void LoopbackHttpServer::route(const QByteArray& path, const Reply& reply)
{
    route(path, [reply](const Request&) { return reply; });
}

// Routes are prepended, so when two routes match the same path, the one added last wins.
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

// Listens on a free loopback port and closes it straight away, giving a port that has nothing
// listening on it once this returns.
quint16 LoopbackHttpServer::closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Adds the largest TCP receive and send buffer sizes the kernel allows to a further 4 MiB. For
// example, a tcp_rmem of "4096 131072 6291456" contributes 6291456.
qint64 LoopbackHttpServer::inFlightBytes()
{
    // The third number of each is the most a connection's buffer may grow to.
    const auto largest = [](const char* path, qint64 otherwise) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly)) {
            return otherwise;
        }
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        bool ok = false;
        // A file whose contents are not exactly three fields, or whose third field is not a
        // number, falls back to the default: 32 MiB for receive, 4 MiB for send.
        const qint64 bytes = fields.size() == 3 ? fields[2].toLongLong(&ok) : 0;
        return ok ? bytes : otherwise;
    };
    const qint64 kernel =
        largest("/proc/sys/net/ipv4/tcp_rmem", 32 << 20) + largest("/proc/sys/net/ipv4/tcp_wmem", 4 << 20);
    return kernel + (4 << 20);
}
