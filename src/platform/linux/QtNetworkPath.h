#pragma once

#include "platform/NetworkPath.h"

// The network path from QNetworkInformation's reachability. Qt 6.4 tries its
// backends in turn (NetworkManager, then glib); with none at all the path
// counts as up, so a machine without a network daemon is never called offline.
class QtNetworkPath : public NetworkPath
{
    Q_OBJECT

public:
    using NetworkPath::NetworkPath;
    void start() override;
};
