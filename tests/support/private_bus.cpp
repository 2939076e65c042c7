/*
 * Starts a dbus-daemon, reads its address from its standard output and opens named connections to
 * it. The address stays empty when any step fails, so running() should be checked before
 * connect(), which needs the process.
 */
#include "private_bus.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStartTimeoutMs = 5000;

} // namespace

PrivateBus::PrivateBus()
{
    const QString program = QStandardPaths::findExecutable(u"dbus-daemon"_s);
    if (program.isEmpty())
        return;
    _daemon = std::make_unique<QProcess>();
    _daemon->start(program, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    if (!_daemon->waitForStarted(kStartTimeoutMs))
        return;
    // Waits for a whole line; each wait ends after 5 s without output.
    while (!_daemon->canReadLine() && _daemon->waitForReadyRead(kStartTimeoutMs)) {
    }
    _address = QString::fromUtf8(_daemon->readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Connections are closed before the daemon they lead to is stopped.
    for (const QString &name : std::as_const(_connections))
        QDBusConnection::disconnectFromBus(name);
    if (_daemon && _daemon->state() != QProcess::NotRunning) {
        _daemon->terminate();
        if (!_daemon->waitForFinished(kStartTimeoutMs))
            _daemon->kill();
    }
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    // The process id keeps equal names on two live buses apart.
    const QString unique = name + u'-' + QString::number(_daemon->processId());
    _connections.append(unique);
    return QDBusConnection::connectToBus(_address, unique);
}
