/*
 * Stores editor projects and gives them back as JSON objects. save() writes the part a user edits
 * and returns the row as find() reads it. Rendering runs beside that: startRender() notes the job
 * on the row, and finishRender() accepts an outcome only from that job while the row is still
 * rendering.
 */
#include "store/editor_project_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::textOrNull;

} // namespace

bool EditorProjectStore::exists(const QString &id)
{
    // Asks without the owner, unlike find(): true here with nothing from find() means the id is
    // taken by another user.
    return _db.scalar(u"SELECT 1 FROM editor_projects WHERE id = ?"_s, {id}).isValid();
}

std::optional<QJsonObject> EditorProjectStore::find(const QString &id, const QString &uid)
{
    auto query = _db.exec(u"SELECT id, workspace_id, title, clips, status, result_url, last_job_id, created_at, "
                          "updated_at FROM editor_projects WHERE id = ? AND uid = ?"_s,
                          {id, uid});
    if (!query.next())
        return std::nullopt;
    // The id is given under two keys, and clips that do not parse as a JSON array come out as an
    // empty array.
    return QJsonObject{
        {u"id"_s, query.value(0).toString()},
        {u"project_id"_s, query.value(0).toString()},
        {u"workspace_id"_s, textOrNull(query.value(1).toString())},
        {u"title"_s, query.value(2).toString()},
        {u"clips"_s, QJsonDocument::fromJson(query.value(3).toString().toUtf8()).array()},
        {u"status"_s, query.value(4).toString()},
        {u"result_url"_s, textOrNull(query.value(5).toString())},
        {u"last_job_id"_s, textOrNull(query.value(6).toString())},
        {u"created_at"_s, query.value(7).toString()},
        {u"updated_at"_s, query.value(8).toString()},
    };
}

// A new id is inserted as a draft with both times equal. For an existing one only workspace,
// title, clips and updated_at change, so its status, result and last job survive an edit.
QJsonObject EditorProjectStore::save(const QString &id, const QString &uid, const Fields &fields,
                                     const QDateTime &now)
{
    const auto clips = QString::fromUtf8(QJsonDocument(fields.clips).toJson(QJsonDocument::Compact));
    const auto at = stored::isoText(now);
    // An empty workspace is bound as NULL, which on an existing project also clears the earlier
    // one.
    const QVariant workspace = fields.workspaceId.isEmpty() ? QVariant() : QVariant(fields.workspaceId);
    // The uid condition keeps another user's project out of reach even on a conflict.
    _db.exec(u"INSERT INTO editor_projects (id, uid, workspace_id, title, clips, status, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, 'draft', ?, ?) ON CONFLICT(id) DO UPDATE SET workspace_id = excluded.workspace_id, "
             "title = excluded.title, clips = excluded.clips, updated_at = excluded.updated_at "
             "WHERE editor_projects.uid = excluded.uid"_s,
             {id, uid, workspace, fields.title, clips, at, at});
    // When the id belongs to another user, the upsert skips the row without an error and find()
    // gives nothing, so the caller gets an empty object.
    return find(id, uid).value_or(QJsonObject{});
}

void EditorProjectStore::startRender(const QString &id, const QString &jobId, const QDateTime &now)
{
    // The job id stored here decides whose outcome counts: after starts with J1 and then J2, a
    // late report from J1 matches no row. The earlier result_url stays in place during the render.
    _db.exec(u"UPDATE editor_projects SET status = 'rendering', last_job_id = ?, updated_at = ? WHERE id = ?"_s,
             {jobId, stored::isoText(now), id});
}

void EditorProjectStore::finishRender(const QString &id, const QString &jobId, const QString &status,
                                      const QString &resultUrl, const QDateTime &now)
{
    // An empty URL is bound as NULL, so COALESCE keeps the previous result. Once a status other
    // than 'rendering' is written, a repeated report of the same job changes nothing.
    _db.exec(u"UPDATE editor_projects SET status = ?, result_url = COALESCE(?, result_url), updated_at = ? "
             "WHERE id = ? AND last_job_id = ? AND status = 'rendering'"_s,
             {status, resultUrl.isEmpty() ? QVariant() : QVariant(resultUrl), stored::isoText(now), id, jobId});
}

} // namespace backend
