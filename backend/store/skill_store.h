#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace backend {

class Database;

// The skills of a workspace: name, description, instructions, icon and category. Every read
// and change names the workspace, so a skill is never reached through another one.
class SkillStore {
public:
    explicit SkillStore(Database &database) : _db(database) {}

    // The fields a skill keeps; anything else a caller sends is ignored.
    static const QStringList &fieldKeys();

    QJsonObject create(const QString &workspaceId, const QJsonObject &fields, const QString &now);
    std::optional<QJsonObject> skill(const QString &workspaceId, const QString &id);
    // Oldest first.
    QList<QJsonObject> skills(const QString &workspaceId);
    bool update(const QString &workspaceId, const QString &id, const QJsonObject &fields, const QString &now);
    bool remove(const QString &workspaceId, const QString &id);

    // The records a skill may be learned from.
    enum class Source { Post, Project, Generation };
    struct SourceRecord {
        QJsonObject data;
        QString workspaceId;  // empty for none
        QString ownerUid;     // the post's author, the project's owner, the generation's user
    };
    std::optional<SourceRecord> source(Source table, const QString &id);

private:
    Database &_db;
};

} // namespace backend
