#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// The MCP servers a user added: the fields the app sent, the sealed token (the routes seal and
// open it), and what the last sync found.
class McpServerStore {
public:
    explicit McpServerStore(Database &database) : _db(database) {}

    struct Server {
        QJsonObject visible;   // as the app sees it: everything but the token
        QString sealedToken;
    };
    // The user's server; none for another's.
    std::optional<Server> server(const QString &id, const QString &uid);
    // The user's servers as the app sees them, oldest first.
    QJsonArray servers(const QString &uid);
    // Only the fields the app sent for each, with its id: no token, nothing a sync found.
    QJsonArray fieldsOf(const QString &uid);
    void add(const QString &id, const QString &uid, const QJsonObject &data, const QString &sealedToken, bool active,
             const QDateTime &now);
    void setActive(const QString &id, bool active);
    void remove(const QString &id);
    void markFailed(const QString &id);
    void saveTools(const QString &id, const QJsonArray &tools, const QDateTime &now);

private:
    Database &_db;
};

} // namespace backend
