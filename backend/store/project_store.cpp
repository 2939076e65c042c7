/*
 * Stores projects and generations as rows in which identity, owner and times are columns and the
 * other fields the app sends form one JSON text. On the way in, keys that belong to columns are
 * stripped from the fields; on the way out, the columns are laid over the parsed JSON, so a client
 * can't change an owner or a time by sending one. Projects are read through projectForm, which
 * keeps saved and unsaved ones in the same shape. Lists are ordered by the text of created_at,
 * with the id settling ties.
 */
#include "store/project_store.h"
#include "store/content_moderation.h"
#include "store/stored_values.h"

#include "store/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::isoText;
using stored::compact;
using stored::newId;

// Starts from the stored fields and inserts the server values over them; insert replaces an
// existing key, so the arguments win over whatever the JSON held.
QJsonObject projectForm(QJsonObject project, const QString &id, const QString &ownerUid, const QJsonValue &workspaceId,
                        const QString &createdAt, const QString &updatedAt)
{
    project.insert(u"id"_s, id);
    project.insert(u"owner_uid"_s, ownerUid);
    project.insert(u"workspace_id"_s, workspaceId);
    project.insert(u"created_at"_s, createdAt);
    project.insert(u"updated_at"_s, updatedAt);
    // The defaults differ in strictness. is_favorite and video_url are filled in only when the key
    // is missing, so a stored null stays, while image_urls is replaced unless it is an array: a
    // stored null or string comes out as [].
    if (!project.contains(u"is_favorite"_s))
        project.insert(u"is_favorite"_s, false);
    if (!project.value(u"image_urls"_s).isArray())
        project.insert(u"image_urls"_s, QJsonArray());
    if (!project.contains(u"video_url"_s))
        project.insert(u"video_url"_s, QJsonValue::Null);
    return project;
}

// Reads the row by position, in the order of projectColumns: 0 is the id, 3 the data, 5 the update
// time. A column added or moved there must be followed here.
QJsonObject projectForm(const QSqlQuery &query)
{
    // Data that doesn't parse as an object becomes an empty one, so the project still appears with
    // its columns and defaults. A NULL workspace is given as JSON null rather than an empty
    // string.
    return projectForm(QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object(), query.value(0).toString(),
                       query.value(1).toString(), query.value(2).isNull() ? QJsonValue() : query.value(2).toString(),
                       query.value(4).toString(), query.value(5).toString());
}

// Copies the fields except those held in columns. Null values are kept here, so a field created as
// null is stored as null.
QJsonObject projectData(const QJsonObject &fields)
{
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!ProjectStore::isServerKey(it.key()))
            data.insert(it.key(), it.value());
    }
    return data;
}

constexpr auto projectColumns = "id, owner_uid, workspace_id, data, created_at, updated_at";

} // namespace

bool ProjectStore::isServerKey(const QString &key)
{
    static const QStringList keys = {u"id"_s, u"owner_uid"_s, u"workspace_id"_s, u"created_at"_s,
                                     u"updated_at"_s};
    return keys.contains(key);
}

QString ProjectStore::create(const QString &ownerUid, const QString &workspaceId,
                             const QJsonObject &fields, const QDateTime &now,
                             const QString &idempotencyKey)
{
    // A plain creation is one statement, and may then run inside the caller's transaction.
    std::optional<Database::Transaction> transaction;
    // With a key, the lookup and both inserts share one transaction, so a project and the record
    // of its key are committed together. The early return below leaves without a commit, having
    // written nothing.
    if (!idempotencyKey.isEmpty()) {
        transaction.emplace(_db);
        const auto earlier = _db.scalar(u"SELECT project_id FROM project_idempotency "
                                        "WHERE uid = ? AND idem_key = ?"_s,
                                        {ownerUid, idempotencyKey});
        // The fields aren't compared: a repeat of the key with different fields still gives the
        // first project's id.
        if (earlier.isValid())
            return earlier.toString();
    }
    const auto id = newId();
    // An empty workspace id is stored as NULL, which projectForm tells apart from a workspace.
    // Both times start equal.
    _db.exec(u"INSERT INTO projects (id, owner_uid, workspace_id, data, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, ownerUid, workspaceId.isEmpty() ? QVariant() : QVariant(workspaceId),
              compact(projectData(fields)), isoText(now), isoText(now)});
    if (!idempotencyKey.isEmpty()) {
        _db.exec(u"INSERT INTO project_idempotency (uid, idem_key, project_id, created_at) "
                 "VALUES (?, ?, ?, ?)"_s,
                 {ownerUid, idempotencyKey, id, isoText(now)});
        transaction->commit();
    }
    return id;
}

// Uses the same filter and layout as create followed by get, but the id is new at each call and
// belongs to no row, so get can't find it.
QJsonObject ProjectStore::unsaved(const QString &ownerUid, const QString &workspaceId, const QJsonObject &fields,
                                  const QDateTime &now)
{
    return projectForm(projectData(fields), newId(), ownerUid, workspaceId.isEmpty() ? QJsonValue() : QJsonValue(workspaceId),
                       isoText(now), isoText(now));
}

QJsonObject ProjectStore::get(const QString &projectId)
{
    auto query = _db.exec(u"SELECT %1 FROM projects WHERE id = ?"_s.arg(QLatin1String(projectColumns)),
                          {projectId});
    return query.next() ? projectForm(query) : QJsonObject();
}

// The two queries differ in reach. With onlyWorkspace, a project shows when the user owns it or
// owns or shares that workspace; membership by link isn't consulted. Without it, UNION joins the
// three sources and drops equal rows, so a user's own project inside the user's own workspace
// matches twice but is listed once.
QJsonArray ProjectStore::list(const QString &uid, const std::optional<QString> &onlyWorkspace)
{
    // Visible: the caller's own projects, those of workspaces the caller owns or shares, and
    // those the caller joined by link.
    static const QString visibleWorkspaces =
        u"(SELECT id FROM workspaces WHERE owner_uid = ? "
        "UNION ALL SELECT workspace_id FROM workspace_shares WHERE uid = ?)"_s;
    const QString columns = QLatin1String(projectColumns);
    // The bound values follow the order of the question marks, and visibleWorkspaces brings two of
    // its own. The first query takes the workspace, the owner and those two; the second takes the
    // owner, those two and the member, four values either way.
    auto query = onlyWorkspace
                     ? _db.exec(u"SELECT "_s + columns + u" FROM projects WHERE workspace_id = ? "
                                    "AND (owner_uid = ? OR workspace_id IN "_s + visibleWorkspaces
                                    + u") ORDER BY created_at DESC, id"_s,
                                {*onlyWorkspace, uid, uid, uid})
                     : _db.exec(u"SELECT "_s + columns + u" FROM projects WHERE owner_uid = ? UNION "
                                    "SELECT "_s + columns + u" FROM projects WHERE workspace_id IN "_s
                                    + visibleWorkspaces + u" UNION SELECT "_s + columns
                                    + u" FROM projects WHERE id IN (SELECT project_id FROM project_members "
                                      "WHERE uid = ?) ORDER BY created_at DESC, id"_s,
                                {uid, uid, uid, uid});
    QJsonArray list;
    while (query.next())
        list.append(projectForm(query));
    return list;
}

// Reads the whole JSON, merges and writes it back. An id with no row returns before any write; for
// an existing row updated_at moves even when the fields change nothing.
void ProjectStore::update(const QString &projectId, const QJsonObject &fields, const QDateTime &now)
{
    const auto stored = _db.scalar(u"SELECT data FROM projects WHERE id = ?"_s, {projectId});
    if (!stored.isValid())
        return;
    auto data = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
    stored::mergeFields(data, fields, &ProjectStore::isServerKey);
    _db.exec(u"UPDATE projects SET data = ?, updated_at = ? WHERE id = ?"_s,
             {compact(data), isoText(now), projectId});
}

void ProjectStore::remove(const QString &projectId)
{
    _db.exec(u"DELETE FROM projects WHERE id = ?"_s, {projectId});
}

// Counts each project in the workspace, whoever owns it, without the visibility conditions of
// list.
int ProjectStore::countIn(const QString &workspaceId)
{
    return _db.scalar(u"SELECT COUNT(*) FROM projects WHERE workspace_id = ?"_s, {workspaceId})
        .toInt();
}

QString GenerationStore::save(const QString &uid, const QString &type, const QJsonObject &fields,
                              const QDateTime &now)
{
    QJsonObject data = fields;
    // These four live in columns. list puts id, type and created_at back but not uid, so the owner
    // isn't part of a generation's written form.
    for (const auto &key : {u"id"_s, u"uid"_s, u"type"_s, u"created_at"_s})
        data.remove(key);
    const auto id = newId();
    _db.exec(u"INSERT INTO generations (id, uid, type, data, created_at) VALUES (?, ?, ?, ?, ?)"_s,
             {id, uid, type, compact(data), isoText(now)});
    // Runs after the insert, so the id it is given already names a stored row, and it sees the
    // stripped fields, not the raw ones.
    content_moderation::flagIfMatched(_db, uid, id, type, data, now);
    return id;
}

// Collects the types first, then asks list for each. The result is alphabetical by type and newest
// first only within a type: images made at 3 and 5 and a text made at 4 come out as image 5, image
// 3, text 4.
QJsonArray GenerationStore::listAll(const QString &uid)
{
    auto query = _db.exec(u"SELECT DISTINCT type FROM generations WHERE uid = ? ORDER BY type"_s, {uid});
    QStringList types;
    while (query.next())
        types.append(query.value(0).toString());
    QJsonArray generations;
    for (const QString &type : types) {
        for (const auto &generation : list(uid, type))
            generations.append(generation);
    }
    return generations;
}

// Leaves the data column out, so no JSON is read or parsed.
QList<GenerationStore::Made> GenerationStore::timeline(const QString &uid)
{
    auto query = _db.exec(u"SELECT type, created_at FROM generations WHERE uid = ?"_s, {uid});
    QList<Made> made;
    while (query.next())
        made.append({query.value(0).toString(), query.value(1).toString()});
    return made;
}

QJsonArray GenerationStore::list(const QString &uid, const QString &type)
{
    auto query = _db.exec(u"SELECT id, type, data, created_at FROM generations "
                          "WHERE uid = ? AND type = ? ORDER BY created_at DESC, id"_s,
                          {uid, type});
    QJsonArray list;
    while (query.next()) {
        auto generation = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object();
        generation.insert(u"id"_s, query.value(0).toString());
        generation.insert(u"type"_s, query.value(1).toString());
        generation.insert(u"created_at"_s, query.value(3).toString());
        list.append(generation);
    }
    return list;
}

// The uid is part of the condition, so another user's generation is left alone and gives false,
// just like an id that doesn't exist.
bool GenerationStore::remove(const QString &uid, const QString &generationId)
{
    auto query = _db.exec(u"DELETE FROM generations WHERE uid = ? AND id = ?"_s, {uid, generationId});
    return query.numRowsAffected() > 0;
}

void GenerationStore::removeAll(const QString &uid)
{
    _db.exec(u"DELETE FROM generations WHERE uid = ?"_s, {uid});
}

} // namespace backend
