#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What came back from one GET: an HTTP status with its body, or a transport
// error when no HTTP reply arrived (neither: an answer that is not HTTP). Qt also flags 404 and 500 as reply
// errors; those are HTTP replies here, told apart by their status.
struct HttpResponse
{
    std::optional<int> status;
    QByteArray body;
    QNetworkReply::NetworkError transportError = QNetworkReply::NoError;
    QString transportErrorText;

    bool isHttp() const { return status.has_value(); }
    bool isTransportError() const { return transportError != QNetworkReply::NoError; }
};

// One GET with a time limit through the app's network client. The client lives
// on the main thread: the request is started there (also when send() is called
// from another thread) and the completion runs there, always after send() has
// returned. A request that outlives its limit ends as QNetworkReply::TimeoutError.
class HttpGet
{
public:
    static constexpr int defaultTimeoutMs = 2000;

    struct Options
    {
        int timeoutMs = defaultTimeoutMs;
        bool bypassCaches = false;
        // Extra request headers (Authorization, User-Agent, ...), set as given.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Follow redirects only within the address's own scheme, host and
        // port: for requests whose headers carry a key.
        bool sameOriginRedirectsOnly = false;
    };

    static void send(const QUrl& url, const Options& options,
                     std::function<void(const HttpResponse&)> completion);
    static QString timeoutErrorText();
};
