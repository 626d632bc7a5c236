/*
 * Decides whether the app is online from two sources: a NetworkPath whose statusChanged signal is
 * queued into setPathSatisfied, and an on-demand GET of the dictionary probe address whose result
 * is queued into setDictionaryReachable before the caller's completion runs. Both setters swap the
 * atomic flag, emit the matching change signal and emit backOnline only on a false-to-true step.
 * The isNetworkError overloads sort failures by transport error code, by a whole response (a
 * redirected one never counts), or by a domain and code pair.
 */
#include "services/network/NetworkMonitor.h"

#include "services/network/HttpGet.h"
#include "utilities/Settings.h"
#include "utilities/Log.h"

#include <QCoreApplication>
#include <QPointer>

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkPath> path, const HttpGet& http, QObject* parent)
    : NetworkStatus(parent), m_path(std::move(path)), m_http(http)
{
    // A monitor without a parent is moved to the application's thread, so its queued slots, and
    // with them every flag write, run there whichever thread built it.
    if (!parent && QCoreApplication::instance()) {
        moveToThread(QCoreApplication::instance()->thread());
    }
    if (m_path) {
        // The path joins the monitor's thread so statusChanged is queued into setPathSatisfied
        // there, and start is queued so it runs from that thread's event loop after this
        // constructor has returned.
        m_path->moveToThread(thread());
        connect(m_path.get(), &NetworkPath::statusChanged, this, &NetworkMonitor::setPathSatisfied,
                Qt::QueuedConnection);
        QMetaObject::invokeMethod(m_path.get(), &NetworkPath::start, Qt::QueuedConnection);
    }
}

NetworkMonitor::~NetworkMonitor() = default;

QString NetworkMonitor::transportErrorDomain()
{
    return QStringLiteral("QNetworkReply");
}

QUrl NetworkMonitor::probeURL()
{
    // The base comes from settings, and the entry path is appended to any path the base already
    // has: a base with path /x gives /x/api/v2/entries/en/test.
    QUrl url = Settings::shared().baseUrl(SettingsKeys::freeDictionaryBaseURL);
    url.setPath(url.path() + QStringLiteral("/api/v2/entries/en/test"));
    return url;
}

void NetworkMonitor::checkDictionaryReachability(std::function<void(bool)> completion)
{
    HttpGet::Options options;
    options.bypassCaches = true;
    QPointer<NetworkMonitor> self(this);
    // The QPointer lets the answer arrive after the monitor is gone: the flag is then skipped, but
    // the completion still runs.
    m_http.send(probeURL(), options, [self, completion = std::move(completion)](const HttpResponse& response) {
        // Transport errors and statuses outside 200 to 299 leave reachable false; so does a
        // response with neither a status nor an error, through the last branch.
        bool reachable = false;
        if (response.isTransportError()) {
            Log::line(QStringLiteral("NetworkMonitor: Dictionary API probe failed - ") + response.transportErrorText);
        } else if (response.status && *response.status >= 200 && *response.status <= 299) {
            reachable = true;
        } else {
            Log::line(QStringLiteral("NetworkMonitor: Dictionary API probe returned non-OK status"));
        }
        // The HTTP client already answers on the main thread; queue anyway so
        // the flag and the completion keep the documented order for every caller.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, completion, reachable] {
                if (self) {
                    self->setDictionaryReachable(reachable);
                }
                if (completion) {
                    completion(reachable);
                }
            },
            Qt::QueuedConnection);
    });
}

bool NetworkMonitor::isNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TemporaryNetworkFailureError: // no connection
    case QNetworkReply::NetworkSessionFailedError:    // no connection / data not allowed
    case QNetworkReply::RemoteHostClosedError:        // connection lost
    case QNetworkReply::TimeoutError:                 // timed out
    case QNetworkReply::HostNotFoundError:            // name resolution, host not found
    case QNetworkReply::ConnectionRefusedError:       // cannot connect to host
    case QNetworkReply::UnknownNetworkError:          // host or network unreachable
    case QNetworkReply::SslHandshakeFailedError:      // secure connection failed
    case QNetworkReply::ProxyConnectionRefusedError:  // resource unavailable
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

bool NetworkMonitor::isNetworkError(const HttpResponse& response)
{
    return !response.redirected && isNetworkError(response.transportError);
}

bool NetworkMonitor::isNetworkError(const QString& errorDomain, int errorCode)
{
    // The domain is compared first, so a code from another domain that equals some QNetworkReply
    // value is never taken as a connectivity error.
    return errorDomain == transportErrorDomain() && isNetworkError(QNetworkReply::NetworkError(errorCode));
}

void NetworkMonitor::setPathSatisfied(bool satisfied)
{
    // exchange reads the old value and stores the new one in one step. The change signal goes out
    // on every call, even when the value is unchanged, while backOnline fires only on false to
    // true.
    const bool was = m_isPathSatisfied.exchange(satisfied);
    const bool cameBack = satisfied && !was;
    emit isPathSatisfiedChanged(satisfied);
    if (cameBack) {
        emit backOnline();
    }
}

void NetworkMonitor::setDictionaryReachable(bool reachable)
{
    // Same rule as for the path: probe results false then true emit backOnline once; true then
    // true emit only the change signal, twice.
    const bool was = m_isDictionaryReachable.exchange(reachable);
    const bool cameBack = reachable && !was;
    emit isDictionaryReachableChanged(reachable);
    if (cameBack) {
        emit backOnline();
    }
}
