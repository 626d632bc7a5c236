#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// What came back from one request: an HTTP status with its body, or a transport
// error when no HTTP reply arrived (neither: an answer that is not HTTP). Qt also flags 404 and 500 as reply errors;
// those are HTTP replies here, told apart by their status. A reply that ran
// past its size limit or its time limit is a transport error, whatever status
// it began with: what arrived of it is not kept.
struct HttpResponse
{
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError transportError = QNetworkReply::NoError;
    QString transportErrorText;
    // A server answered the request with a redirect before it ended: the
    // network itself carried that answer, whatever failed after it.
    bool redirected = false;

    bool isHttp() const { return status.has_value(); }
    bool isTransportError() const { return transportError != QNetworkReply::NoError; }

    // Not a connectivity failure: the offline checks pass it by.
    static constexpr QNetworkReply::NetworkError tooLargeError = QNetworkReply::UnknownContentError;
};

// The app's one network client (AppServices has one and hands it to every
// service that goes online; tests share testHttp()): one GET, or the AI
// providers' POST, with a time limit and a size limit. It owns the app's only
// QNetworkAccessManager, so every request meets the same limits and proxy.
// Made on the main thread, where that manager lives: the request is started
// there (also when send() or post() is called from another thread) and the
// completion runs there, always after the call has returned. It outlives
// every service that sends through it; requests still under way when it goes
// end with it and complete nothing.
//
// The limits are the one mechanism every download of outside data goes
// through: the time limit is a total
// time, so a server that trickles a byte now and then still ends at it, as
// QNetworkReply::TimeoutError; the body is read as it arrives and the transfer
// is aborted as soon as it passes maxBodyBytes (or announces more), so a huge
// answer is never held in memory. The body is asked for uncompressed; one
// compressed all the same is decompressed only as far as that limit, so no
// reply, however it is encoded, costs the main thread more than one of
// maxBodyBytes.
class HttpGet
{
public:
    static constexpr int defaultTimeoutMs = 2000;
    // Far above any dictionary entry, far below what would strain the app.
    static constexpr qint64 defaultMaxBodyBytes = 2 * 1024 * 1024;

    struct Options
    {
        int timeoutMs = defaultTimeoutMs;
        qint64 maxBodyBytes = defaultMaxBodyBytes;
        bool bypassCaches = false;
        // Extra request headers (Authorization, User-Agent, ...), set as given.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Follow redirects only within the address's own scheme, host and
        // port: for requests whose headers carry a key.
        bool sameOriginRedirectsOnly = false;
    };

    using Completion = std::function<void(const HttpResponse&)>;

    HttpGet();
    ~HttpGet();
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    // With a context, the request belongs to it: once the context starts
    // being destroyed the transfer is aborted and nothing is delivered, not
    // even from inside the context's destructor (where a QPointer to a widget
    // still reads as alive).
    // Any thread may call it.
    void send(const QUrl& url, const Options& options, Completion completion, QObject* context = nullptr) const;
    // The same for a POST of `body`, which is sent once only: a connection
    // that closes before any answer fails the request instead of Qt sending
    // it (and a provider billing it) again.
    void post(const QUrl& url, const QByteArray& body, const Options& options, Completion completion,
              QObject* context = nullptr) const;

    static QString timeoutErrorText();
    static QString tooLargeErrorText();
    // A compressed body that does not decompress (or is cut short).
    static QString damagedErrorText();

private:
    void start(const QUrl& url, std::optional<QByteArray> body, const Options& options, Completion completion,
               QObject* context) const;

    std::unique_ptr<QNetworkAccessManager> m_manager;
};
