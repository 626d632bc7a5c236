#pragma once

#include "platform/NetworkPath.h"
#include "services/network/NetworkStatus.h"

#include "utilities/Decoded.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class HttpGet;
struct HttpResponse;

// The judge of being online: the network path (is there a usable route at
// all) and a one-shot probe of the free dictionary service. The app has one
// (AppServices). Both flags start true and are written on the main thread
// only; any thread may read them.
class NetworkMonitor : public NetworkStatus
{
    Q_OBJECT

public:
    // Starts following the path (the desktop's, or a fake in tests) at once;
    // the probe goes through the client, which outlives the monitor.
    NetworkMonitor(std::unique_ptr<NetworkPath> path, const HttpGet& http, QObject* parent = nullptr);
    ~NetworkMonitor() override;

    bool isPathSatisfied() const override { return m_isPathSatisfied.load(); }
    bool isDictionaryReachable() const { return m_isDictionaryReachable.load(); }
    bool isEffectivelyOffline() const override { return !isPathSatisfied() || !isDictionaryReachable(); }

    // Runs the probe: a GET of the free dictionary service's entry for "test",
    // past every cache, 2.0 s limit. Any 2xx counts as reachable. The flag is
    // set on the main thread, then the completion (when given) runs there.
    void checkDictionaryReachability(std::function<void(bool)> completion);
    void checkDictionaryReachability() override { checkDictionaryReachability({}); }

    // The free dictionary service's entry address for "test".
    static QUrl probeURL();

    // Whether a transport error means the network cannot be reached: no
    // connection, lost connection, time-out, name resolution, unreachable or
    // refused host, TLS failure, proxy unreachable. A cancel, an HTTP error
    // status or a bad reply is not one.
    static bool isNetworkError(QNetworkReply::NetworkError error);
    // The same for a request's answer, which also says whether a server had
    // answered it before it failed: then the network works, and a failure
    // after a redirect (a refused TLS handshake at the new address, say) is
    // that server's fault, not a sign of being offline.
    static bool isNetworkError(const HttpResponse& response);
    // The same for a failure carrying a domain and a code: only transport
    // errors (domain transportErrorDomain) can be connectivity errors.
    static bool isNetworkError(const QString& errorDomain, int errorCode);
    static bool isNetworkError(const DecodeError& failure)
    {
        return isNetworkError(failure.domain, failure.code);
    }

    // The domain of failures that carry a QNetworkReply::NetworkError as code.
    static QString transportErrorDomain();

signals:
    void isPathSatisfiedChanged(bool satisfied);
    void isDictionaryReachableChanged(bool reachable);

private:
    void setPathSatisfied(bool satisfied);
    void setDictionaryReachable(bool reachable);

    std::atomic<bool> m_isPathSatisfied{true};
    std::atomic<bool> m_isDictionaryReachable{true};
    std::unique_ptr<NetworkPath> m_path;
    const HttpGet& m_http;
};
