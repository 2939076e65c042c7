#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// The editors' projects. Every read and write is scoped to the owning user.
class EditorProjectStore {
public:
    explicit EditorProjectStore(Database &database) : _db(database) {}

    struct Fields {
        QString workspaceId{};  // empty: no workspace
        QString title{};
        QJsonArray clips{};
    };

    // Whether a project of that id exists at all, whoever owns it.
    bool exists(const QString &id);
    // The user's project as the API answers it, or none when it is not theirs.
    std::optional<QJsonObject> find(const QString &id, const QString &uid);
    // Creates the project, or replaces its title, workspace and clips when it is the user's.
    QJsonObject save(const QString &id, const QString &uid, const Fields &fields, const QDateTime &now);
    void startRender(const QString &id, const QString &jobId, const QDateTime &now);
    // Records how the project's latest render ended; an older job changes nothing.
    void finishRender(const QString &id, const QString &jobId, const QString &status, const QString &resultUrl,
                      const QDateTime &now);

private:
    Database &_db;
};

} // namespace backend
