/*
 * Writes each timeline as one row holding its whole JSON, with the id, workspace, user and
 * creation time copied into columns that the queries filter and sort on. Readers get back the
 * parsed JSON alone, except the lookup by id, which adds the workspace and user. That lookup
 * checks no access: it answers for whatever id it is given.
 */
#include "store/timeline_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

QJsonArray timelinesOf(QSqlQuery &query)
{
    QJsonArray timelines;
    while (query.next())
        timelines.append(stored::parsedObject(query.value(0).toString()));
    return timelines;
}

} // namespace

void TimelineStore::add(const QString &workspaceId, const QString &uid, const QJsonObject &timeline)
{
    // An empty workspace id is stored as NULL, because the personal list matches on IS NULL and
    // would miss an empty text.
    _db.exec(u"INSERT INTO b_roll_timelines (id, workspace_id, uid, data, created_at) VALUES (?, ?, ?, ?, ?)"_s,
             {timeline.value(u"id"_s), workspaceId.isEmpty() ? QVariant() : QVariant(workspaceId), uid,
              stored::compact(timeline), timeline.value(u"created_at"_s)});
}

std::optional<TimelineStore::Timeline> TimelineStore::timeline(const QString &id)
{
    auto query = _db.exec(u"SELECT workspace_id, uid, data FROM b_roll_timelines WHERE id = ?"_s, {id});
    if (!query.next())
        return std::nullopt;
    return Timeline{query.value(0).toString(), query.value(1).toString(), stored::parsedObject(query.value(2).toString())};
}

QJsonArray TimelineStore::ofWorkspace(const QString &workspaceId)
{
    // For equal creation times the later inserted row comes first.
    auto query = _db.exec(u"SELECT data FROM b_roll_timelines WHERE workspace_id = ? ORDER BY created_at DESC, rowid DESC"_s,
                          {workspaceId});
    return timelinesOf(query);
}

QJsonArray TimelineStore::personal(const QString &uid)
{
    auto query = _db.exec(u"SELECT data FROM b_roll_timelines WHERE workspace_id IS NULL "
                          "AND uid = ? ORDER BY created_at DESC, rowid DESC"_s,
                          {uid});
    return timelinesOf(query);
}

} // namespace backend
