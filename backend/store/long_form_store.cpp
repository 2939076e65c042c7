/*
 * Keeps long-form plans in one table, with the plan's content as a JSON text and its id, owner,
 * workspace, status and times in columns. A read lays the columns over the parsed JSON to make one
 * object; a write takes them out again. So an object from find can be changed and handed back to
 * save without the columns leaking into the stored JSON.
 */
#include "store/long_form_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace backend {

using stored::compact;
using stored::isoText;
using stored::newId;

QString LongFormStore::create(const QString &ownerUid, const QString &workspaceId, const QJsonObject &data,
                              const QDateTime &now)
{
    const auto id = newId();
    // An empty workspace id is stored as NULL, which find gives back as a JSON null.
    _db.exec(u"INSERT INTO long_form_plans (id, owner_uid, workspace_id, status, data, created_at, updated_at) "
             "VALUES (?, ?, ?, 'draft', ?, ?, ?)"_s,
             {id, ownerUid, workspaceId.isEmpty() ? QVariant() : QVariant(workspaceId), compact(data), isoText(now),
              isoText(now)});
    return id;
}

std::optional<QJsonObject> LongFormStore::find(const QString &planId, const QString &ownerUid)
{
    auto query = _db.exec(u"SELECT id, workspace_id, status, data, created_at FROM long_form_plans "
                          "WHERE id = ? AND owner_uid = ?"_s,
                          {planId, ownerUid});
    if (!query.next())
        return std::nullopt;
    // Text that doesn't parse gives an empty object, so the plan still comes back with its four
    // column fields. These are inserted last and win over equal keys in the data.
    auto plan = QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object();
    plan.insert(u"plan_id"_s, query.value(0).toString());
    plan.insert(u"workspace_id"_s, query.value(1).isNull() ? QJsonValue() : QJsonValue(query.value(1).toString()));
    plan.insert(u"status"_s, query.value(2).toString());
    plan.insert(u"created_at"_s, query.value(4).toString());
    return plan;
}

// Matches on the id alone, so ownership has to be settled beforehand, as find does; an unknown id
// changes no row and is not reported.
void LongFormStore::save(const QString &planId, const QString &status, const QJsonObject &data, const QDateTime &now)
{
    auto clean = data;
    for (const auto &key : {u"plan_id"_s, u"workspace_id"_s, u"status"_s, u"created_at"_s})
        clean.remove(key);
    _db.exec(u"UPDATE long_form_plans SET status = ?, data = ?, updated_at = ? WHERE id = ?"_s,
             {status, compact(clean), isoText(now), planId});
}

} // namespace backend
