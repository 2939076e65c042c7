#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

// The user's decision about one connector in one workspace.
enum class ConnectorPermissionStatus { prompt, allowedOnce, alwaysAllowed, denied };

// "ConnectorPermissionStatus." followed by the value's name.
QString connectorPermissionStatusText(ConnectorPermissionStatus status);

// Which connectors a workspace has connected, which of them the user switched on for the
// assistant, and whether the assistant may use one. Held in memory only: every start of the app
// asks afresh.
class ConnectorPermissionService final : public QObject {
    Q_OBJECT
public:
    static ConnectorPermissionService &instance();

    // The time limit of the connector list and, separately, of the individual status reads.
    static constexpr std::chrono::milliseconds defaultFetchLimit{4000};

    // The last fetched set; without a fetch, the workspace record's connected accounts (the one
    // given, else the active workspace when its id matches) and the running desktop editors.
    QSet<QString> getConnectedIds(const QString &workspaceId, const std::optional<Workspace> &workspace = std::nullopt) const;
    // A connected connector is on until the user first switches one of the workspace's.
    bool isToggledOn(const QString &workspaceId, const QString &connectorId) const;
    void setToggled(const QString &workspaceId, const QString &connectorId, bool on);
    // {"account_name", "last_synced", "is_connected"} from the backend's connector list.
    std::optional<QJsonObject> getConnectorMetadata(const QString &workspaceId, const QString &connectorId) const;
    // Asks the backend which connectors are connected (falling back to each connector's own
    // status), stores the set and the details, and answers the set. Never raises.
    QCoro::Task<QSet<QString>> fetchConnectedConnectors(QString workspaceId, std::optional<Workspace> workspace = std::nullopt);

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

    void setFetchLimitForTesting(std::chrono::milliseconds limit);
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    ConnectorPermissionService() = default;

    QSet<QString> _baseConnectedIds(const QString &workspaceId, const std::optional<Workspace> &workspace) const;
    QCoro::Task<QSet<QString>> _checkIndividualServices(QString workspaceId);

    QHash<QString, QHash<QString, ConnectorPermissionStatus>> _permissions;
    QHash<QString, QSet<QString>> _switches;
    QHash<QString, QSet<QString>> _connected;
    QHash<QString, QJsonObject> _details;
    std::chrono::milliseconds _fetchLimit = defaultFetchLimit;
};
