/*
 * Turns reachability reports from the network module into one online flag and a change signal. The
 * first isOnline() call starts watch(), which loads the module, applies its current value and
 * passes later changes to applyReachability(). That first call can therefore emit onlineChanged
 * before it returns.
 */
#include "connectivity_plugin.h"

#include "host_module.h"

#include "engine/http_exchange.h"
#include "engine/log.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

ConnectivityPlugin::Reachability fromSystem(int reachability)
{
    using R = ConnectivityPlugin::Reachability;
    switch (reachability) {
    case int(R::Disconnected): return R::Disconnected;
    case int(R::Local): return R::Local;
    case int(R::Site): return R::Site;
    case int(R::Online): return R::Online;
    default: break;
    }
    return R::Unknown;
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
    // Set before the load, so a failed attempt is not repeated and a slot that calls isOnline()
    // during the first report does not start a second watch.
    if (std::exchange(_watching, true))
        return;
    using engine::network_module::WatchReachability;
    QString loadError;
    auto *watchSystem = host_module::function<WatchReachability>(
        engine::network_module::fileName, engine::network_module::watchReachabilitySymbol, loadError);
    if (!watchSystem)
        qCWarning(lcNetwork).noquote() << "Cannot load the network module:" << loadError;
    const std::optional<int> reachability =
        watchSystem ? watchSystem(this, [this](int changed) { applyReachability(fromSystem(changed)); }) : std::nullopt;
    if (!reachability) {
        qCInfo(lcNetwork, "No network information backend is available; the app is treated as online.");
        return;
    }
    applyReachability(fromSystem(*reachability));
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
    // Stored before the signal, so slots read the new value; going from Online to Local emits
    // nothing, since both count as online.
    _online = online;
    Q_EMIT onlineChanged(online);
}
