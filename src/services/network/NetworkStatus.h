#pragma once

#include <QObject>

// Whether the app can reach the network: a usable route at all, and a probe
// of the free dictionary service. NetworkMonitor is the app's; tests hand a
// fake. A QObject, so that a probe timed for later is dropped with it rather
// than reaching a status that is gone. Probes start on the main thread; the
// answers may be read from any thread (playback asks from its own).
class NetworkStatus : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isPathSatisfied() const = 0;
    // No path, or the last probe found the dictionary service unreachable.
    virtual bool isEffectivelyOffline() const = 0;
    // Probes the dictionary service once; the answer lands in the status.
    virtual void checkDictionaryReachability() = 0;

signals:
    // The network came back: a usable route after none, or the dictionary
    // service answering after a failed probe. What failed meanwhile is worth
    // asking again. On the main thread.
    void backOnline();
};
