#include "platform/linux/QtNetworkPath.h"

#include <QNetworkInformation>
#include <QTimer>

namespace {
// Only a definite "no network" is unsatisfied: an unknown state or a network
// without a confirmed internet route still lets requests be tried.
bool isSatisfied(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}
} // namespace

void QtNetworkPath::start()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QTimer::singleShot(0, this, [this] { emit statusChanged(true); });
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability r) { emit statusChanged(isSatisfied(r)); });
    QTimer::singleShot(0, this, [this, info] { emit statusChanged(isSatisfied(info->reachability())); });
}
