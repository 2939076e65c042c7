/*
 * Stores one made result as a project, and also as a draft when it belongs to a workspace. The
 * project is written first because its id becomes the draft's id, and that shared id lets a later
 * read or update reach both rows. An empty workspace id means there is no draft.
 */
#include "routes/result_record.h"

#include "store/database.h"
#include "store/post_store.h"
#include "store/project_store.h"

#include <QDateTime>

namespace backend::result_record {

namespace {

QJsonObject resultProjectFields(QJsonObject fields, const QJsonObject &projectOnly)
{
    // Inserting replaces an existing key, so on a clash the value from projectOnly wins.
    for (auto it = projectOnly.begin(); it != projectOnly.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

} // namespace

QString tableFor(const QString &workspaceId)
{
    return workspaceId.isEmpty() ? projectsTable : postsTable;
}

QString create(Database &database, const QString &uid, const QString &workspaceId, const QJsonObject &fields,
               const QJsonObject &projectOnly, const QDateTime &now)
{
    Database::Transaction transaction(database);
    const QString id = ProjectStore(database).create(uid, workspaceId, resultProjectFields(fields, projectOnly), now);
    // The draft gets the plain fields, without projectOnly, and the commit follows both writes.
    if (tableFor(workspaceId) == postsTable) {
        auto draft = PostStore::prepare(fields);
        draft.id = id;
        PostStore(database).insert(workspaceId, uid, {draft}, now);
    }
    transaction.commit();
    return id;
}

QJsonObject read(Database &database, const QString &table, const QString &id)
{
    return table == postsTable ? PostStore(database).get(id) : ProjectStore(database).get(id);
}

void update(Database &database, const QString &table, const QString &id, const QJsonObject &made,
            const QJsonObject &projectOnly, const QDateTime &now)
{
    if (table == postsTable)
        PostStore(database).update(id, made, now);
    ProjectStore(database).update(id, resultProjectFields(made, projectOnly), now);
}

} // namespace backend::result_record
