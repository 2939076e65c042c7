#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend {

class Database;

// Brand deals of a workspace with their attachment and contract files. Every read and change
// names the workspace, so a deal is never reached through another workspace.
class BrandDealStore {
public:
    explicit BrandDealStore(Database &database) : _db(database) {}

    // Keys the server owns; callers' values for them are ignored.
    static bool isServerKey(const QString &key);

    QJsonObject create(const QString &workspaceId, const QString &uid, const QJsonObject &fields, const QString &now);
    // The deal with its attachments and contract fields.
    std::optional<QJsonObject> deal(const QString &workspaceId, const QString &id);
    QList<QJsonObject> deals(const QString &workspaceId);
    bool update(const QString &workspaceId, const QString &id, const QJsonObject &fields, const QString &now);
    // Removes the deal; gives the stored names of its files so they can be removed too.
    QStringList remove(const QString &workspaceId, const QString &id);

    struct File {
        QString id{};
        QString dealId{};
        QString workspaceId{};
        QString kind{};  // "attachment" or "contract"
        QString filename{};
        QString storedName{};
        QString contentType{};
        qint64 size = 0;
    };
    QString addFile(const File &file, const QString &now);
    std::optional<File> file(const QString &workspaceId, const QString &dealId, const QString &id);
    std::optional<File> contract(const QString &workspaceId, const QString &dealId);
    void removeFile(const QString &id);

    // A download link token for a file, scoped to its workspace; only its hash is kept.
    QString createLink(const QString &fileId, const QString &workspaceId, qint64 expiresAtMs);
    // The file a live link names, if it still belongs to the link's workspace.
    std::optional<File> fileOfLink(const QString &token, qint64 nowMs);

private:
    QList<File> files(const QString &dealId);
    Database &_db;
};

} // namespace backend
