#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QDateTime;
class QSqlQuery;

namespace backend {

class Database;

// Social posts of a workspace. The status is a column (lists filter and count by it); the
// other fields the app sends are kept as JSON. Access is the routes' business.
class PostStore {
public:
    explicit PostStore(Database &database) : _db(database) {}

    static const QStringList &statuses();  // "draft", "scheduled", "published", "failed"
    static bool isServerKey(const QString &key);

    // A new post; gives its id. The status must be one of statuses().
    QString create(const QString &workspaceId, const QString &authorUid, const QJsonObject &fields,
                   const QDateTime &now);
    // A post's row made ready from its fields, on any thread; raises std::invalid_argument for
    // an unknown status.
    struct NewRow {
        QString id;
        QString status;
        QString data;
    };
    static NewRow prepare(const QJsonObject &fields);
    // Writes many rows with few statements: an import of thousands takes milliseconds.
    void insert(const QString &workspaceId, const QString &authorUid, const QList<NewRow> &rows,
                const QDateTime &now);
    // The post in its written form, or an empty object.
    QJsonObject get(const QString &postId);
    // The workspace's posts, newest first, optionally of one status.
    QJsonArray list(const QString &workspaceId, const QString &status = {});
    // The same list as the bytes of its compact JSON, the same bytes QJsonDocument gives,
    // kept until the data changes.
    QByteArray listBytes(const QString &workspaceId, const QString &status = {});
    // The same bytes built afresh, and what they are kept under (Database::keptRead).
    QByteArray buildListBytes(const QString &workspaceId, const QString &status = {});
    static QString listKey(const QString &workspaceId, const QString &status);
    // A post as a list lays it out, with what orders it there.
    struct ListEntry {
        qint64 rowid = 0;
        QByteArray createdAt;
        QByteArray id;
        QByteArray written;  // the post's compact JSON, as in list()
    };
    // The workspace's posts (of one status when given) in the list's order, newest first.
    std::vector<ListEntry> listEntries(const QString &workspaceId, const QString &status = {});
    // Whether an entry goes before another in a list.
    static bool listsBefore(const ListEntry &a, const ListEntry &b);
    // The bytes of the list of the entries.
    static QByteArray joinList(const std::vector<ListEntry> &entries);
    // The posts of the rows with their workspace and status; rows no longer there are left out.
    struct RowEntry {
        QString workspaceId;
        QString status;
        ListEntry entry;
    };
    std::vector<RowEntry> rowEntries(const QList<qint64> &rowids);
    // How many posts the workspace has.
    qint64 count(const QString &workspaceId);
    // The workspace's posts in the order they were made (exports keep it).
    QJsonArray listInOrder(const QString &workspaceId);
    // Merges the changed fields; a null value removes a field.
    void update(const QString &postId, const QJsonObject &fields, const QDateTime &now);
    void remove(const QString &postId);
    // Number of the workspace's posts per status, every status present.
    QJsonObject countsByStatus(const QString &workspaceId);

private:
    void forEach(const QString &workspaceId, const QString &status,
                 const std::function<void(const QSqlQuery &row)> &use);
    Database &_db;
};

} // namespace backend
