#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// The developer applications of users: each with the hash of its API key and the first
// characters shown of it, its settings and spending as JSON, and whether it is switched on.
class DeveloperAppStore {
public:
    explicit DeveloperAppStore(Database &database) : _db(database) {}

    struct App {
        QString id{};
        QString uid{};
        QString keyPrefix{};
        QJsonObject data{};
        bool active = true;
        QString createdAt{};
        std::optional<QString> lastUsedAt{};
    };
    void create(const QString &id, const QString &uid, const QString &keyHash, const QString &keyPrefix,
                const QJsonObject &data, const QDateTime &now);
    // The user's application; none for another's.
    std::optional<App> app(const QString &id, const QString &uid);
    // The user's applications, oldest first.
    QList<App> apps(const QString &uid);
    // The application whose key has the hash, switched on or not.
    std::optional<App> byKeyHash(const QString &keyHash);
    std::optional<QJsonObject> dataOf(const QString &id);
    void setData(const QString &id, const QJsonObject &data);
    void setActive(const QString &id, bool active);
    void remove(const QString &id);
    // Records the key's use; no list or kept answer shows it, so the kept answers stay.
    void noteUse(const QString &id, const QDateTime &now);

private:
    Database &_db;
};

} // namespace backend
