#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// Projects: an owner, an optional workspace, the fields the app sends (JSON).
class ProjectStore {
public:
    explicit ProjectStore(Database &database) : _db(database) {}

    static bool isServerKey(const QString &key);

    // A new project; gives its id. With an idempotency key, a second creation by the same
    // user with the same key creates nothing and gives the first id.
    QString create(const QString &ownerUid, const QString &workspaceId, const QJsonObject &fields,
                   const QDateTime &now, const QString &idempotencyKey = {});
    // The project's written form, or an empty object.
    QJsonObject get(const QString &projectId);
    // The written form a new project would have, stored nowhere.
    static QJsonObject unsaved(const QString &ownerUid, const QString &workspaceId, const QJsonObject &fields,
                               const QDateTime &now);
    // The user's own projects and those of the workspaces the user owns or shares, newest
    // first; only those of one workspace when onlyWorkspace is set.
    QJsonArray list(const QString &uid, const std::optional<QString> &onlyWorkspace);
    void update(const QString &projectId, const QJsonObject &fields, const QDateTime &now);
    void remove(const QString &projectId);
    int countIn(const QString &workspaceId);

private:
    Database &_db;
};

// A user's saved generations, by type.
class GenerationStore {
public:
    explicit GenerationStore(Database &database) : _db(database) {}

    QString save(const QString &uid, const QString &type, const QJsonObject &fields,
                 const QDateTime &now);
    QJsonArray list(const QString &uid, const QString &type);
    // Every generation of the user, type by type.
    QJsonArray listAll(const QString &uid);
    struct Made {
        QString type;
        QString createdAt;
    };
    // The type and time of each generation of the user, in no particular order.
    QList<Made> timeline(const QString &uid);
    // Whether a generation of the user was removed.
    bool remove(const QString &uid, const QString &generationId);
    void removeAll(const QString &uid);

private:
    Database &_db;
};

} // namespace backend
