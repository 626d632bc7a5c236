/*
 * Runs each GET on one shared network manager that lives on the application's main thread. send()
 * queues the start onto that thread. start() builds the request, arms a single-shot timer owned by
 * the reply, and turns the finished reply into an HttpResponse for the completion. A flag set by
 * the timer is what separates a timeout from any other abort.
 */
#include "services/HttpGet.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
QNetworkAccessManager& manager()
{
    static QNetworkAccessManager* instance = [] {
        auto* m = new QNetworkAccessManager();
        // Moved to the main thread so the calls queued on it by send() run there, whichever thread
        // first reached manager().
        m->moveToThread(QCoreApplication::instance()->thread());
        return m;
    }();
    return *instance;
}

void start(const QUrl& url, const HttpGet::Options& options,
           std::function<void(const HttpResponse&)> completion)
{
    QNetworkRequest request(url);
    // Same-origin only when asked; otherwise redirects are followed unless they lead from HTTPS to
    // HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         options.sameOriginRedirectsOnly ? QNetworkRequest::SameOriginRedirectPolicy
                                                         : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (options.bypassCaches) {
        // Both directions are switched off: the answer is neither taken from the cache nor put
        // into it.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    for (const auto& [name, value] : options.headers) {
        request.setRawHeader(name, value);
    }
    QNetworkReply* reply = manager().get(request);

    // Qt's own transfer timeout ends a reply as "operation canceled", which is
    // also what a deliberate cancel looks like; our own timer keeps them apart.
    auto timedOut = std::make_shared<bool>(false);
    // Parented to the reply, so the reply's deletion deletes the timer too.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early, dropping answers that came in time.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(options.timeoutMs);

    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, timer, timedOut, completion = std::move(completion)] {
                         // Stopped so the timer cannot fire while the reply waits for its deferred
                         // deletion.
                         timer->stop();
                         HttpResponse response;
                         const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                         // Checked first, so a reply aborted by the timer reports TimeoutError
                         // whatever else it holds.
                         if (*timedOut) {
                             response.transportError = QNetworkReply::TimeoutError;
                             response.transportErrorText = HttpGet::timeoutErrorText();
                         } else if (status.isValid()) {
                             response.status = status.toInt();
                             response.body = reply->readAll();
                         } else {
                             // No error and no status: an answer that is not HTTP.
                             response.transportError = reply->error();
                             if (reply->error() != QNetworkReply::NoError) {
                                 response.transportErrorText = reply->errorString();
                             }
                         }
                         // Deferred, because the reply is still inside its finished signal.
                         reply->deleteLater();
                         completion(response);
                     });
}
} // namespace

QString HttpGet::timeoutErrorText()
{
    return QStringLiteral("The request timed out.");
}

void HttpGet::send(const QUrl& url, const Options& options,
                   std::function<void(const HttpResponse&)> completion)
{
    // Always queued, so the completion can never run inside send().
    QMetaObject::invokeMethod(
        &manager(),
        [url, options, completion = std::move(completion)]() mutable {
            start(url, options, std::move(completion));
        },
        Qt::QueuedConnection);
}
