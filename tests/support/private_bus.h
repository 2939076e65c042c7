#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <memory>

// A session bus of the test's own: a dbus-daemon started for it and ended with it. Tests that
// need a bus skip when dbus-daemon is not installed.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    bool running() const { return !_address.isEmpty(); }
    QString address() const { return _address; }

    // A new connection to the bus; the name is made unique to this bus, and the connection
    // ends with it.
    QDBusConnection connect(const QString &name);

private:
    std::unique_ptr<QProcess> _daemon;
    QString _address;
    QStringList _connections;
};
