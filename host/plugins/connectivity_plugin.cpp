#include "connectivity_plugin.h"

#include "engine/log.h"

#include <QNetworkInformation>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

ConnectivityPlugin::Reachability fromSystem(QNetworkInformation::Reachability reachability)
{
    using R = QNetworkInformation::Reachability;
    switch (reachability) {
    case R::Disconnected: return ConnectivityPlugin::Reachability::Disconnected;
    case R::Local: return ConnectivityPlugin::Reachability::Local;
    case R::Site: return ConnectivityPlugin::Reachability::Site;
    case R::Online: return ConnectivityPlugin::Reachability::Online;
    case R::Unknown: break;
    }
    return ConnectivityPlugin::Reachability::Unknown;
}

} // namespace

ConnectivityPlugin::ConnectivityPlugin(QObject *parent)
    : engine::ConnectivityMonitor(parent)
{
}

bool ConnectivityPlugin::isOnline() const
{
    const_cast<ConnectivityPlugin *>(this)->watch();
    return _online;
}

void ConnectivityPlugin::watch()
{
    if (std::exchange(_watching, true))
        return;
    // Loading again is harmless: it answers whether the loaded backend reports reachability.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCInfo(lcNetwork, "No network information backend is available; the app is treated as online.");
        return;
    }
    auto *information = QNetworkInformation::instance();
    applyReachability(fromSystem(information->reachability()));
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { applyReachability(fromSystem(reachability)); });
}

bool ConnectivityPlugin::isOnlineFor(Reachability reachability)
{
    return reachability != Reachability::Disconnected;
}

void ConnectivityPlugin::applyReachability(Reachability reachability)
{
    const bool online = isOnlineFor(reachability);
    if (online == _online)
        return;
    _online = online;
    Q_EMIT onlineChanged(online);
}
