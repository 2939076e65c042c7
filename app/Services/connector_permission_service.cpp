/*
 * Records decisions in a nested hash, workspace id to connector id to status. The grant and deny
 * methods go through setPermission, which emits changed, and the queries go through getPermission,
 * which answers prompt for anything unrecorded. A caller about to run a connector uses useForRun,
 * the one query that can alter the record.
 */
#include "Services/connector_permission_service.h"

using namespace Qt::StringLiterals;

QString connectorPermissionStatusText(ConnectorPermissionStatus status)
{
    // There is no default case, so a compiler can warn when a new status lacks its text; the empty
    // string below covers a value outside the enum.
    switch (status) {
    case ConnectorPermissionStatus::prompt:
        return u"ConnectorPermissionStatus.prompt"_s;
    case ConnectorPermissionStatus::allowedOnce:
        return u"ConnectorPermissionStatus.allowedOnce"_s;
    case ConnectorPermissionStatus::alwaysAllowed:
        return u"ConnectorPermissionStatus.alwaysAllowed"_s;
    case ConnectorPermissionStatus::denied:
        return u"ConnectorPermissionStatus.denied"_s;
    }
    return {};
}

ConnectorPermissionService &ConnectorPermissionService::instance()
{
    static ConnectorPermissionService service;
    return service;
}

ConnectorPermissionStatus ConnectorPermissionService::getPermission(const QString &workspaceId,
                                                                    const QString &connectorId) const
{
    const auto workspace = _permissions.constFind(workspaceId);
    if (workspace == _permissions.cend())
        return ConnectorPermissionStatus::prompt;
    // An unknown connector gives the same answer as an unknown workspace, so "never asked" and a
    // stored prompt cannot be told apart.
    return workspace->value(connectorId, ConnectorPermissionStatus::prompt);
}

// Only looks: an allow-once grant stays unspent however often this is called, so it does not
// replace useForRun before a run.
bool ConnectorPermissionService::isAllowed(const QString &workspaceId, const QString &connectorId) const
{
    const auto status = getPermission(workspaceId, connectorId);
    return status == ConnectorPermissionStatus::alwaysAllowed || status == ConnectorPermissionStatus::allowedOnce;
}

void ConnectorPermissionService::setPermission(const QString &workspaceId, const QString &connectorId,
                                               ConnectorPermissionStatus status)
{
    // The index operator creates the workspace's inner hash on first use, and insert replaces an
    // earlier decision. The signal below fires even if the status is unchanged.
    _permissions[workspaceId].insert(connectorId, status);
    emit changed();
}

void ConnectorPermissionService::grantAllowOnce(const QString &workspaceId, const QString &connectorId)
{
    setPermission(workspaceId, connectorId, ConnectorPermissionStatus::allowedOnce);
}

void ConnectorPermissionService::grantAlwaysAllow(const QString &workspaceId, const QString &connectorId)
{
    setPermission(workspaceId, connectorId, ConnectorPermissionStatus::alwaysAllowed);
}

void ConnectorPermissionService::deny(const QString &workspaceId, const QString &connectorId)
{
    setPermission(workspaceId, connectorId, ConnectorPermissionStatus::denied);
}

bool ConnectorPermissionService::useForRun(const QString &workspaceId, const QString &connectorId)
{
    const auto status = getPermission(workspaceId, connectorId);
    if (status == ConnectorPermissionStatus::allowedOnce) {
        // Spent before the caller starts, so the grant is used up even if the run then fails.
        // After grantAllowOnce, the first call gives true and the second false.
        setPermission(workspaceId, connectorId, ConnectorPermissionStatus::prompt);
        return true;
    }
    // Both prompt and denied give false; a caller that must tell them apart asks getPermission.
    return status == ConnectorPermissionStatus::alwaysAllowed;
}

void ConnectorPermissionService::resetForTesting()
{
    // Listeners are not told, as this bypasses setPermission.
    _permissions.clear();
}
