#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// The user's decision about one connector in one workspace.
enum class ConnectorPermissionStatus { prompt, allowedOnce, alwaysAllowed, denied };

// "ConnectorPermissionStatus." followed by the value's name.
QString connectorPermissionStatusText(ConnectorPermissionStatus status);

// Whether the assistant may use a workspace's connector. Held in memory only: every start of
// the app asks afresh.
class ConnectorPermissionService final : public QObject {
    Q_OBJECT
public:
    static ConnectorPermissionService &instance();

    // The recorded decision (the connector id matched exactly), prompt when there is none.
    ConnectorPermissionStatus getPermission(const QString &workspaceId, const QString &connectorId) const;
    bool isAllowed(const QString &workspaceId, const QString &connectorId) const;
    void setPermission(const QString &workspaceId, const QString &connectorId, ConnectorPermissionStatus status);
    void grantAllowOnce(const QString &workspaceId, const QString &connectorId);
    void grantAlwaysAllow(const QString &workspaceId, const QString &connectorId);
    void deny(const QString &workspaceId, const QString &connectorId);

    // Called by a screen right before it runs the connector: whether the run may go ahead. An
    // allow-once grant is spent by that run and the next use asks again.
    bool useForRun(const QString &workspaceId, const QString &connectorId);

    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    ConnectorPermissionService() = default;

    QHash<QString, QHash<QString, ConnectorPermissionStatus>> _permissions;
};
