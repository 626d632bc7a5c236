#pragma once

#include "platform/NetworkPath.h"

// A network path the test switches on and off. start() reports "up", as a
// machine with a network would.
class FakeNetworkPath : public NetworkPath
{
    Q_OBJECT

public:
    using NetworkPath::NetworkPath;
    void start() override;
    void setSatisfied(bool satisfied);
    bool started() const { return m_started; }

private:
    bool m_started = false;
};
