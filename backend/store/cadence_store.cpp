/*
 * Stores cadences as JSON of the app's fields beside columns for what the server tracks, with
 * further tables for claimed slots and past runs. Reading lays the columns over the JSON, and
 * writing keeps those keys out of it, so run state changes only through its own methods. claimSlot
 * marks a slot as taken, nextOpenRun finds the next one that is not, and setNextRun stores the
 * time by which scheduled() lists a cadence. list and get check the workspace, but the changes go
 * by cadence id alone, so callers settle the workspace first.
 */
#include "store/cadence_store.h"
#include "store/stored_values.h"

#include "store/cadence_schedule.h"
#include "store/database.h"
#include "store/post_store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::compact;
using stored::isoText;

// writtenForm reads these by position, 0 to 8, so both lists must keep the same order.
constexpr auto columns = "id, workspace_id, data, created_at, updated_at, last_run_at, "
                         "last_run_status, last_run_error, next_run_at";
// The join with workspaces needs the prefix, as both tables have an id column. scheduled() appends
// the owner after these nine, at position 9.
constexpr auto prefixedColumns = "c.id, c.workspace_id, c.data, c.created_at, c.updated_at, c.last_run_at, "
                                 "c.last_run_status, c.last_run_error, c.next_run_at";

using stored::textOrNull;

// The data is parsed first and the columns are inserted over it, so a stored key of the same name
// never wins.
QJsonObject writtenForm(const QSqlQuery &query)
{
    auto cadence = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object();
    cadence.insert(u"id"_s, query.value(0).toString());
    cadence.insert(u"workspace_id"_s, query.value(1).toString());
    cadence.insert(u"created_at"_s, query.value(3).toString());
    cadence.insert(u"updated_at"_s, query.value(4).toString());
    cadence.insert(u"last_run_at"_s, textOrNull(query.value(5).toString()));
    cadence.insert(u"last_run_status"_s, textOrNull(query.value(6).toString()));
    cadence.insert(u"last_run_error"_s, textOrNull(query.value(7).toString()));
    cadence.insert(u"next_run_at"_s, textOrNull(query.value(8).toString()));
    // appFields drops null values, so a cleared pause is missing from the stored data. Adding it
    // as null gives readers the key in either case.
    if (!cadence.contains(u"paused_until"_s))
        cadence.insert(u"paused_until"_s, QJsonValue::Null);
    return cadence;
}

// Builds the data of a new or fully replaced cadence. A null counts as "not set" and is dropped,
// so that field reads as missing and takes its default in the schedule.
QJsonObject appFields(const QJsonObject &fields)
{
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!CadenceStore::isServerKey(it.key()) && !it.value().isNull())
            data.insert(it.key(), it.value());
    }
    return data;
}

using stored::newId;

} // namespace

// These are the keys that writtenForm fills from columns. A new server column belongs in this list
// too, or a caller's value for it would be stored in the data.
bool CadenceStore::isServerKey(const QString &key)
{
    static const QStringList keys = {u"id"_s, u"workspace_id"_s, u"created_at"_s, u"updated_at"_s,
                                     u"last_run_at"_s, u"last_run_status"_s, u"last_run_error"_s,
                                     u"next_run_at"_s};
    return keys.contains(key);
}

QJsonArray CadenceStore::list(const QString &workspaceId)
{
    auto query = _db.exec(u"SELECT %1 FROM cadences WHERE workspace_id = ? ORDER BY created_at, rowid"_s
                              .arg(QLatin1String(columns)),
                          {workspaceId});
    QJsonArray list;
    while (query.next())
        list.append(writtenForm(query));
    return list;
}

// An unknown id and a cadence of another workspace both give an empty object.
QJsonObject CadenceStore::get(const QString &workspaceId, const QString &cadenceId)
{
    auto query = _db.exec(u"SELECT %1 FROM cadences WHERE id = ? AND workspace_id = ?"_s
                              .arg(QLatin1String(columns)),
                          {cadenceId, workspaceId});
    return query.next() ? writtenForm(query) : QJsonObject();
}

// Gives the cadences that have a next run, soonest first, each with its workspace's owner. Those
// whose next run was set to NULL are left out, as are cadences without a workspace row, through
// the inner join. Whether a run is due is for the caller to judge.
QList<CadenceStore::Scheduled> CadenceStore::scheduled()
{
    auto query = _db.exec(u"SELECT %1, w.owner_uid FROM cadences c JOIN workspaces w ON w.id = c.workspace_id "
                          "WHERE c.next_run_at IS NOT NULL ORDER BY c.next_run_at, c.rowid"_s
                              .arg(QLatin1String(prefixedColumns)));
    QList<Scheduled> list;
    while (query.next())
        list.append({query.value(0).toString(), query.value(9).toString(), writtenForm(query)});
    return list;
}

// Does not set a next run; the caller works it out and stores it with setNextRun, without which
// scheduled() has no time to list.
QString CadenceStore::create(const QString &workspaceId, const QJsonObject &fields, const QDateTime &now)
{
    const auto id = newId();
    _db.exec(u"INSERT INTO cadences (id, workspace_id, data, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
             {id, workspaceId, compact(appFields(fields)), isoText(now), isoText(now)});
    return id;
}

// Fields missing from the new set are lost, unlike in change(), which merges. The columns for the
// last and next run stay as they were, so a changed schedule needs a setNextRun call afterwards.
void CadenceStore::replace(const QString &cadenceId, const QJsonObject &fields, const QDateTime &now)
{
    _db.exec(u"UPDATE cadences SET data = ?, updated_at = ? WHERE id = ?"_s,
             {compact(appFields(fields)), isoText(now), cadenceId});
}

// Merges the given fields into the stored data and skips server keys. An unknown id is passed over
// silently, and as in replace() the next run is not worked out again.
void CadenceStore::change(const QString &cadenceId, const QJsonObject &fields, const QDateTime &now)
{
    auto query = _db.exec(u"SELECT data FROM cadences WHERE id = ?"_s, {cadenceId});
    if (!query.next())
        return;
    auto data = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    stored::mergeFields(data, fields, &CadenceStore::isServerKey);
    _db.exec(u"UPDATE cadences SET data = ?, updated_at = ? WHERE id = ?"_s,
             {compact(data), isoText(now), cadenceId});
}

void CadenceStore::setNextRun(const QString &cadenceId, const std::optional<QDateTime> &nextRun)
{
    // No next run is bound as a typed null, which becomes SQL NULL. An empty string would pass the
    // IS NOT NULL test in scheduled().
    _db.exec(u"UPDATE cadences SET next_run_at = ? WHERE id = ?"_s,
             {nextRun ? QVariant(isoText(*nextRun)) : QVariant(QMetaType(QMetaType::QString)), cadenceId});
}

// True for the one caller whose insert added the row; a repeated claim is ignored, affects 0 rows
// and gives false. The slot is stored as isoText writes it, and nextOpenRun compares that same
// text, so the two must use one format.
bool CadenceStore::claimSlot(const QString &cadenceId, const QDateTime &slot)
{
    // The primary key makes the check and the claim one statement.
    return _db.exec(u"INSERT OR IGNORE INTO cadence_slots (cadence_id, slot_at) VALUES (?, ?)"_s,
                    {cadenceId, isoText(slot)})
               .numRowsAffected()
        > 0;
}

// The cadence has to carry its "id", as the written form does, since the claimed slots are looked
// up by it.
std::optional<QDateTime> CadenceStore::nextOpenRun(const QJsonObject &cadence, const QDateTime &from)
{
    QSet<QString> taken;
    // Times are compared as text here, which works as long as isoText gives texts that sort in
    // time order.
    auto query = _db.exec(u"SELECT slot_at FROM cadence_slots WHERE cadence_id = ? AND slot_at > ?"_s,
                          {cadence.value(u"id"_s).toString(), isoText(from)});
    while (query.next())
        taken.insert(query.value(0).toString());
    auto next = cadence_schedule::nextRun(cadence, from);
    // Each step starts from the slot just rejected, and nextRun looks strictly later, so the loop
    // moves forward. With slots on Monday, Wednesday and Friday and the first two claimed, it
    // removes Monday, then Wednesday, and returns Friday. Every pass takes one entry out of the
    // set, so it ends after at most as many steps as there are claims.
    while (next && taken.remove(isoText(*next)))
        next = cadence_schedule::nextRun(cadence, *next);
    return next;
}

// Overwrites the previous outcome, so an empty error after a good run clears the old message to
// NULL. The history is kept apart, by addRun.
void CadenceStore::recordRunState(const QString &cadenceId, const QDateTime &ranAt, const QString &status,
                                  const QString &error)
{
    _db.exec(u"UPDATE cadences SET last_run_at = ?, last_run_status = ?, last_run_error = ? WHERE id = ?"_s,
             {isoText(ranAt), status, error.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(error),
              cadenceId});
}

void CadenceStore::remove(const QString &cadenceId)
{
    // The dependent rows go first, so a stop halfway leaves a cadence without its history rather
    // than slots and runs that belong to nothing.
    _db.exec(u"DELETE FROM cadence_slots WHERE cadence_id = ?"_s, {cadenceId});
    _db.exec(u"DELETE FROM cadence_runs WHERE cadence_id = ?"_s, {cadenceId});
    _db.exec(u"DELETE FROM cadences WHERE id = ?"_s, {cadenceId});
}

QString CadenceStore::addRun(const QString &cadenceId, const QString &workspaceId, const QJsonObject &run,
                             const QDateTime &ranAt)
{
    const auto id = newId();
    _db.exec(u"INSERT INTO cadence_runs (id, cadence_id, workspace_id, data, ran_at) VALUES (?, ?, ?, ?, ?)"_s,
             {id, cadenceId, workspaceId, compact(run), isoText(ranAt)});
    return id;
}

QJsonArray CadenceStore::runs(const QString &cadenceId)
{
    // Runs of the same time are ordered by rowid, the later insert first.
    auto query = _db.exec(u"SELECT id, cadence_id, data, ran_at FROM cadence_runs WHERE cadence_id = ? "
                          "ORDER BY ran_at DESC, rowid DESC"_s,
                          {cadenceId});
    QJsonArray list;
    while (query.next()) {
        auto run = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object();
        run.insert(u"id"_s, query.value(0).toString());
        run.insert(u"cadence_id"_s, query.value(1).toString());
        run.insert(u"ran_at"_s, query.value(3).toString());
        // The same time is given under two names, so readers of either key find it.
        run.insert(u"run_at"_s, query.value(3).toString());
        const auto postId = run.value(u"post_id"_s).toString();
        if (!postId.isEmpty()) {
            auto shown = run.value(u"social_posts"_s).toObject();
            // The post is looked up anew for each run that names one, so the list shows its
            // present state and not the one at the time of the run. The cost is one more lookup
            // per such run.
            const auto post = PostStore(_db).get(postId);
            for (const auto &key : {u"platform"_s, u"text"_s, u"image_url"_s, u"status"_s})
                if (post.contains(key))
                    shown.insert(key, post.value(key));
            shown.insert(u"id"_s, postId);
            run.insert(u"social_posts"_s, shown);
        }
        list.append(run);
    }
    return list;
}

} // namespace backend
