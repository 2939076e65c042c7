/*
 * Turns the platform monitor's online flag into a stored state and a change signal. initialize()
 * applies the monitor's present state, then subscribes; both go through _updateStatus(), which
 * drops reports that change nothing. Since the state starts as online, a machine that is offline
 * at start does emit onlineChanged.
 */
#include "Services/State/connectivity_service.h"

#include "engine/facilities.h"
#include "engine/log.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// The monitor says online or not; as connection kinds that is one usable kind or "none".
QStringList kindsOf(bool online)
{
    return online ? QStringList{u"other"_s} : QStringList{u"none"_s};
}

} // namespace

ConnectivityService &ConnectivityService::instance()
{
    static ConnectivityService service;
    return service;
}

QCoro::Task<> ConnectivityService::initialize()
{
    if (_initialized)
        co_return;
    try {
        auto &monitor = engine::facility<engine::ConnectivityMonitor>();
        _updateStatus(kindsOf(monitor.isOnline()));
        _subscription = connect(&monitor, &engine::ConnectivityMonitor::onlineChanged, this,
                                [this](bool online) { _updateStatus(kindsOf(online)); });
        // Set last, so after a failure a later call tries again.
        _initialized = true;
    } catch (const std::exception &e) {
        qCWarning(lcNetwork).noquote() << u"Connectivity monitor unavailable, treated as online: "_s + QString::fromUtf8(e.what());
        _online = true;
    }
}

void ConnectivityService::_updateStatus(const QVariant &report)
{
    bool online = true;
    if (report.typeId() == QMetaType::QStringList || report.typeId() == QMetaType::QVariantList) {
        // An empty list therefore means offline, while a report that is no list counts as online.
        online = false;
        for (const QString &kind : report.toStringList()) {
            if (kind != u"none"_s)
                online = true;
        }
    }
    if (online == _online)
        return;
    // Stored before the signal, so slots that call isOnline() read the new value.
    _online = online;
    emit onlineChanged(online);
    qCInfo(lcNetwork).noquote() << u"Network status changed: isOnline="_s + (online ? u"true"_s : u"false"_s);
}

void ConnectivityService::resetForTesting()
{
    // Without this, the next initialize() would add a second subscription.
    disconnect(_subscription);
    _online = true;
    _initialized = false;
}
