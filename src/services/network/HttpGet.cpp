#include "services/network/HttpGet.h"

#include "utilities/ContextGuard.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <zlib.h>

#include <cstring>
#include <memory>

namespace {
// Qt buffers what the socket delivers until the reply is read; with a busy
// receiving thread that buffer would grow without bound, so the socket is
// read no further ahead than this.
constexpr qint64 readAheadBytes = 256 * 1024;

// What one read or one decompression step asks for.
constexpr qint64 readChunkBytes = 64 * 1024;

// A body a server sent compressed although the request asked for it plain.
// Qt would decompress it on the main thread as fast as it arrives, a
// megabyte of gzip making a gigabyte there; this makes only what the size
// limit lets through, so a bomb costs no more than a plain reply at the limit.
class BodyInflater
{
public:
    BodyInflater()
    {
        // 15 + 32: the largest window, with a gzip or a zlib header as the
        // first bytes say ("deflate" in HTTP is zlib-wrapped).
        m_damaged = inflateInit2(&m_stream, 15 + 32) != Z_OK;
    }
    ~BodyInflater() { inflateEnd(&m_stream); }
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // Only the encodings Qt itself asks for by default; any other reaches the
    // caller as it came, and its reader finds it unreadable.
    static bool handles(const QByteArray& contentEncoding)
    {
        const QByteArray encoding = contentEncoding.trimmed().toLower();
        return encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate";
    }

    // Appends what `input` makes to `out` until `out` holds `limit` bytes;
    // the rest of the input is dropped then. False once the data is damaged.
    bool feed(const QByteArray& input, QByteArray& out, qint64 limit)
    {
        m_fed = m_fed || !input.isEmpty();
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
        m_stream.avail_in = uInt(input.size());
        while (!m_damaged && !m_ended && m_stream.avail_in > 0 && out.size() < limit) {
            const qsizetype start = out.size();
            const qsizetype room = qsizetype(qMin(readChunkBytes, limit - start));
            out.resize(start + room);
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
            m_stream.avail_out = uInt(room);
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            out.resize(start + room - qsizetype(m_stream.avail_out));
            m_ended = status == Z_STREAM_END;
            m_damaged = status != Z_OK && status != Z_STREAM_END;
        }
        return !m_damaged;
    }

    // Whether compressed data began and did not come to its end. (An empty
    // body, a 204's say, is no compressed data at all.)
    bool cut() const { return m_fed && !m_ended; }

private:
    z_stream m_stream{};
    bool m_fed = false;
    bool m_damaged = false;
    bool m_ended = false;
};

// abandoned: the request's context went away; nobody is left to tell.
enum class Ending { none, timedOut, tooLarge, damaged, abandoned };

struct Transfer
{
    QByteArray body;
    Ending ending = Ending::none;
    // Set at the body's first bytes when the server compressed it anyway.
    std::unique_ptr<BodyInflater> inflater;
    bool encodingKnown = false;
    // A server already answered this request, with a redirect.
    bool redirected = false;
};

// Takes what has arrived, never more than one byte past the limit: that is
// enough to know the body is too large. A compressed body is decompressed
// here, to the same limit; damaged, it ends the transfer.
void takeAvailable(QNetworkReply* reply, Transfer& transfer, qint64 maxBytes)
{
    if (!transfer.encodingKnown) {
        transfer.encodingKnown = true;
        if (BodyInflater::handles(reply->rawHeader("Content-Encoding"))) {
            transfer.inflater = std::make_unique<BodyInflater>();
        }
    }
    while (transfer.body.size() <= maxBytes) {
        const qint64 room = maxBytes - transfer.body.size() + 1;
        // Compressed bytes too are taken a chunk at a time, each made into
        // what it holds before the next is read.
        const QByteArray chunk = reply->read(qMin(readChunkBytes, room));
        if (chunk.isEmpty()) {
            return;
        }
        if (!transfer.inflater) {
            transfer.body.append(chunk);
        } else if (!transfer.inflater->feed(chunk, transfer.body, maxBytes + 1)) {
            transfer.ending = Ending::damaged;
            return;
        }
    }
}

// Applies the limits of `options` (not its headers or cache flags) to a reply
// just made, and completes once when it has ended; the reply is deleted
// afterwards. An abort() of the reply from outside completes as
// OperationCanceledError; the end of the context completes nothing.
void collect(QNetworkReply* reply, const HttpGet::Options& options, HttpGet::Completion completion,
             QObject* context)
{
    auto transfer = std::make_shared<Transfer>();
    const OptionalContextGuard guard(context);
    if (context) {
        // destroyed() is emitted at the start of the context's destruction (a
        // widget's, before its members and children go), and abort() finishes
        // the reply inside this call: the mark must come first.
        QObject::connect(context, &QObject::destroyed, reply, [reply, transfer] {
            transfer->ending = Ending::abandoned;
            reply->abort();
        });
    }
    const qint64 maxBytes = options.maxBodyBytes;
    reply->setReadBufferSize(readAheadBytes);
    // Qt hands the limit to its network thread only once the request is under
    // way there. A GET starts inside get(); a request with a body (the AI
    // providers' POST) starts a turn later, and a limit set before that is
    // lost: the whole body, chunked or not, would pile up in memory before the
    // first readyRead. So it is set again once that turn has come.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(readAheadBytes); }, Qt::QueuedConnection);

    // Qt's own transfer timeout restarts with every byte and ends a reply as
    // "operation canceled", which is also what a deliberate cancel looks like;
    // this timer runs once from the start and keeps the two apart.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early, dropping answers that came in time.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, transfer] {
        transfer->ending = Ending::timedOut;
        reply->abort();
    });
    timer->start(options.timeoutMs);

    auto endTooLarge = [reply, transfer] {
        if (transfer->ending == Ending::none) {
            transfer->ending = Ending::tooLarge;
            transfer->body.clear();
            transfer->body.squeeze();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, endTooLarge] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes) {
            endTooLarge();
        }
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [transfer] { transfer->redirected = true; });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, maxBytes, endTooLarge] {
        if (transfer->ending != Ending::none) {
            return;
        }
        takeAvailable(reply, *transfer, maxBytes);
        if (transfer->ending == Ending::damaged) {
            reply->abort();
        } else if (transfer->body.size() > maxBytes) {
            endTooLarge();
        }
    });

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, timer, transfer, maxBytes, endTooLarge, guard,
                      completion = std::move(completion)] {
                         timer->stop();
                         if (transfer->ending == Ending::abandoned || !guard.alive()) {
                             reply->deleteLater();
                             return;
                         }
                         if (transfer->ending == Ending::none) {
                             takeAvailable(reply, *transfer, maxBytes);
                             if (transfer->body.size() > maxBytes) {
                                 endTooLarge();
                             } else if (transfer->inflater && transfer->inflater->cut() &&
                                        reply->error() == QNetworkReply::NoError) {
                                 // The connection ended where the compressed data did not.
                                 transfer->ending = Ending::damaged;
                             }
                         }
                         HttpResponse response;
                         response.redirected = transfer->redirected;
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         if (transfer->ending == Ending::timedOut) {
                             response.transportError = QNetworkReply::TimeoutError;
                             response.transportErrorText = HttpGet::timeoutErrorText();
                         } else if (transfer->ending == Ending::tooLarge) {
                             response.transportError = HttpResponse::tooLargeError;
                             response.transportErrorText = HttpGet::tooLargeErrorText();
                         } else if (transfer->ending == Ending::damaged) {
                             response.transportError = QNetworkReply::ProtocolFailure;
                             response.transportErrorText = HttpGet::damagedErrorText();
                         } else if (status.isValid() && reply->error() != QNetworkReply::NoError &&
                                    reply->error() < QNetworkReply::ContentAccessDenied) {
                             // A status arrived, then the connection failed: the body is cut short.
                             response.transportError = reply->error();
                             response.transportErrorText = reply->errorString();
                         } else if (status.isValid()) {
                             response.status = status.toInt();
                             response.body = std::move(transfer->body);
                         } else {
                             // No error and no status: an answer that is not HTTP.
                             response.transportError = reply->error();
                             if (reply->error() != QNetworkReply::NoError) {
                                 response.transportErrorText = reply->errorString();
                             }
                         }
                         reply->deleteLater();
                         completion(response);
                     });
}

// A request body that can be read through once and never rewound: Qt rewinds
// the body to send a request again after the connection closed before any
// answer came, and a body that refuses makes that a failure instead. (Not a
// QBuffer: Qt reads those straight from their bytes and rewinds at will.)
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return pos() == 0 && QIODevice::reset(); }
    bool seek(qint64 position) override { return position >= pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_data.size()) - pos());
        if (count <= 0) {
            return 0;
        }
        std::memcpy(data, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
};

void begin(QNetworkAccessManager& manager, const QUrl& url, const std::optional<QByteArray>& body,
           const HttpGet::Options& options, HttpGet::Completion completion, QObject* context)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         options.sameOriginRedirectsOnly ? QNetworkRequest::SameOriginRedirectPolicy
                                                         : QNetworkRequest::NoLessSafeRedirectPolicy);
    // Asked for by name, so Qt leaves the body as it comes: a server that
    // compresses it all the same meets collect()'s own bounded decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    if (options.bypassCaches) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    for (const auto& [name, value] : options.headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply* reply = nullptr;
    if (body) {
        auto* device = new OneShotBody(*body);
        reply = manager.post(request, device);
        device->setParent(reply);
    } else {
        reply = manager.get(request);
    }
    collect(reply, options, std::move(completion), context);
}
} // namespace

HttpGet::HttpGet() : m_manager(std::make_unique<QNetworkAccessManager>())
{
    if (QCoreApplication::instance()) {
        m_manager->moveToThread(QCoreApplication::instance()->thread());
    }
}

HttpGet::~HttpGet() = default;

QString HttpGet::timeoutErrorText()
{
    return QStringLiteral("The request timed out.");
}

QString HttpGet::tooLargeErrorText()
{
    return QStringLiteral("The reply is too large.");
}

QString HttpGet::damagedErrorText()
{
    return QStringLiteral("The reply's compressed data is damaged.");
}

void HttpGet::send(const QUrl& url, const Options& options, Completion completion, QObject* context) const
{
    start(url, std::nullopt, options, std::move(completion), context);
}

void HttpGet::post(const QUrl& url, const QByteArray& body, const Options& options, Completion completion,
                   QObject* context) const
{
    start(url, body, options, std::move(completion), context);
}

void HttpGet::start(const QUrl& url, std::optional<QByteArray> body, const Options& options,
                    Completion completion, QObject* context) const
{
    // Always queued, so the completion can never run inside send() or post().
    const OptionalContextGuard guard(context);
    QNetworkAccessManager* manager = m_manager.get();
    QMetaObject::invokeMethod(
        manager,
        [manager, url, body = std::move(body), options, guard,
         completion = std::move(completion)]() mutable {
            if (!guard.alive()) {
                return;
            }
            begin(*manager, url, body, options, std::move(completion), guard.context());
        },
        Qt::QueuedConnection);
}
