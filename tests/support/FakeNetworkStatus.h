#pragma once

#include "services/network/NetworkStatus.h"

#include <atomic>
#include <functional>

// A network status that counts its probes and answers what the test sets;
// offline may be read from any thread, as playback does.
class FakeNetworkStatus : public NetworkStatus
{
public:
    bool isPathSatisfied() const override { return pathUp; }
    bool isEffectivelyOffline() const override { return offline.load(); }
    void checkDictionaryReachability() override
    {
        ++probes;
        if (onProbe) {
            onProbe();
        }
    }

    // Online again, told as the app's monitor tells it.
    void comeBack()
    {
        pathUp = true;
        offline = false;
        emit backOnline();
    }

    bool pathUp = true;
    std::atomic<bool> offline{false};
    int probes = 0;
    std::function<void()> onProbe;
};
