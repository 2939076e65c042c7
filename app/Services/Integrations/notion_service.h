#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The workspace's Notion connection: the backend holds the grant and does the syncing.
class NotionService {
public:
    NotionService() = delete;

    // {"configured": false} on a 404; any other refusal raises with its reason.
    static QCoro::Task<QJsonObject> getStatus(QString workspaceId);
    // The consent address to open in the browser; empty when the answer names none.
    static QCoro::Task<QString> getOAuthUrl(QString workspaceId);
    // Raises with the reason on a refusal: a list that could not be read is not an empty one.
    static QCoro::Task<QList<QJsonObject>> getDatabases(QString workspaceId);
    static QCoro::Task<QJsonObject> selectDatabase(QString databaseId, std::optional<QString> databaseTitle,
                                                   QString workspaceId);
    static QCoro::Task<QJsonObject> triggerSync(QString workspaceId);
    // The answer is not looked at.
    static QCoro::Task<> disconnect(QString workspaceId);
    static QCoro::Task<QJsonObject> exportRecord(QJsonValue content, QString recordId, QString table,
                                                 QString workspaceId);
};
