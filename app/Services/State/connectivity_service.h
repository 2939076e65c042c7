#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>

// Whether the machine has a network connection, read from the platform's monitor. Online
// until told otherwise; onlineChanged carries every change.
class ConnectivityService final : public QObject {
    Q_OBJECT
public:
    static ConnectivityService &instance();

    bool isOnline() const { return _online; }
    bool isInitialized() const { return _initialized; }

    // Starts watching, once; a failure logs and leaves the service online.
    QCoro::Task<> initialize();
    // Applies one report: a list of connection kinds is online when any kind is not "none".
    void _updateStatus(const QVariant &report);

    void resetForTesting();

signals:
    void onlineChanged(bool online);

private:
    ConnectivityService() = default;
    bool _online = true;
    bool _initialized = false;
    QMetaObject::Connection _subscription;
};
