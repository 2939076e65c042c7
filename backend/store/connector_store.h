#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace backend {

class Database;
class SecretBox;

// The local stand-ins of a workspace's outside services: connected accounts, automation
// webhooks, recorded test deliveries, Drive backups and imported design assets.
class ConnectorStore {
public:
    explicit ConnectorStore(Database &database) : _db(database) {}

    struct Link {
        QJsonObject data{};
        QString connectedBy{};
        QString connectedAt{};
        QString lastUsedAt{};
    };
    std::optional<Link> link(const QString &workspaceId, const QString &service);
    void connect(const QString &workspaceId, const QString &service, const QString &uid, const QJsonObject &data,
                 const QString &now);
    bool disconnect(const QString &workspaceId, const QString &service);
    void touch(const QString &workspaceId, const QString &service, const QString &now);

    // Webhook maps carry id, workspace_id, event_type, hook_url, created_at, last_triggered_at;
    // the hook address holds its secret, so hook_url is kept sealed (secret_label::automationHook).
    QJsonObject addWebhook(const QString &workspaceId, const QString &eventType, const QString &hookUrl,
                           const QString &uid, const QString &now, const SecretBox &secrets);
    QList<QJsonObject> webhooks(const QString &workspaceId);
    std::optional<QJsonObject> webhook(const QString &id);
    bool deleteWebhook(const QString &id);
    void markTriggered(const QString &id, const QString &now);

    void recordDelivery(const QString &workspaceId, const QString &target, const QString &targetId,
                        const QString &eventType, const QJsonObject &payload, const QString &now);
    int deliveryCount(const QString &workspaceId, const QString &target, const QString &targetId = {});

    void addBackup(const QString &workspaceId, const QString &kind, const QString &fileName,
                   const QString &storedName, qint64 size, int itemCount, const QString &now);
    struct BackupItems {
        QJsonArray posts;
        QJsonArray projects;
    };
    // What a server backup of the workspace holds: its posts and projects as written, oldest first.
    BackupItems backupItems(const QString &workspaceId);
    // Backups by kind ("upload", "server") and the time of the newest, if any.
    QJsonObject backupCounts(const QString &workspaceId);
    std::optional<QString> lastBackupAt(const QString &workspaceId);
    QStringList backupFiles(const QString &workspaceId);
    // The workspace's backups, newest first: "id", "kind", "file_name", "size", "created_at".
    QJsonArray backups(const QString &workspaceId);
    // The shown and the stored file name of one of the workspace's backups.
    struct BackupFile {
        QString fileName{};
        QString storedName{};
    };
    std::optional<BackupFile> backupFile(const QString &workspaceId, const QString &backupId);

    QJsonObject addAsset(const QString &workspaceId, const QString &provider, QJsonObject asset, const QString &now);
    QList<QJsonObject> assets(const QString &workspaceId);
    std::optional<QString> assetWorkspace(const QString &id);
    bool deleteAsset(const QString &id);

private:
    Database &_db;
};

} // namespace backend
