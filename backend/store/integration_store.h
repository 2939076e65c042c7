#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// Connections of workspaces (or, for account-wide credentials, of users) to outside services
// as the local backend stands in for them: the connection's visible state as JSON, a
// credential kept apart and never answered, and the items a connected service holds (synced
// records, calendar events, bookings).
class IntegrationStore {
public:
    explicit IntegrationStore(Database &database) : _db(database) {}

    // A scope is a workspace id, or userScope(uid) for a credential of the account.
    static QString userScope(const QString &uid);

    std::optional<QJsonObject> connection(const QString &scope, const QString &service);
    // Replaces the visible state; the credential stays as it is unless one is given, sealed
    // under secret_label::integration(scope, service).
    void save(const QString &scope, const QString &service, const QJsonObject &data, const QDateTime &now,
              const std::optional<QString> &sealedSecret = std::nullopt);
    // Forgets the connection, its credential and its items.
    void remove(const QString &scope, const QString &service);
    // The credential as stored (sealed); empty when there is none.
    QString secretOf(const QString &scope, const QString &service);

    // Gives the new item's id.
    QString addItem(const QString &workspaceId, const QString &service, const QString &kind,
                    const QJsonObject &data, const QDateTime &now);
    QJsonArray items(const QString &workspaceId, const QString &service, const QString &kind);
    int itemCount(const QString &workspaceId, const QString &service, const QString &kind);

    // The workspace whose bio page has the handle, or empty.
    QString bioPageOwner(const QString &handle);

private:
    Database &_db;
};

} // namespace backend
