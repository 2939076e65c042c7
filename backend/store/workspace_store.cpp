/*
 * Stores workspaces as a JSON object of free fields beside columns the server controls, and
 * answers who may reach them. Access comes from being the owner or from a share row, and the reads
 * made for a user go through one query that joins owner, share and user data and lays the columns
 * over the JSON. Writes by id check no access themselves, so a caller has to ask for it first. The
 * summary is worked out afresh from the workspace, its posts and its project count, with the
 * caller's time deciding the week and what is upcoming.
 */
#include "store/workspace_store.h"
#include "store/stored_values.h"

#include "store/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMap>
#include <QTimeZone>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::isoText;

// A post time as the app writes it; a time without a zone is UTC.
std::optional<QDateTime> postTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Keeps the clock reading and only relabels it as UTC. Converting straight away would shift it
    // by the server machine's own offset. A time with a zone is converted instead: 10:00+02:00
    // becomes 08:00 UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), QTimeZone::utc());
    return time.toUTC();
}

// A missing key, a value that is not a string and text of blanks alone all count as no text.
bool hasText(const QJsonObject &data, const QString &key)
{
    return !data.value(key).toString().trimmed().isEmpty();
}

// A post row with its JSON and times parsed once, so that the counting, week and sorting steps of
// the summary can share it.
struct SummaryPost {
    QString id;
    QString status;
    QJsonObject data;
    QString updatedAt;
    std::optional<QDateTime> scheduledAt;
    std::optional<QDateTime> publishedAt;
};

QJsonObject postEntry(const SummaryPost &post)
{
    // "content" is used only when "text" is not a string; an empty "text" is kept as it is.
    QJsonObject entry{{u"id"_s, post.id},
                      {u"status"_s, post.status},
                      {u"platform"_s, post.data.value(u"platform"_s).toString()},
                      {u"title"_s, post.data.value(u"title"_s).toString()},
                      {u"text"_s, post.data.value(u"text"_s).isString() ? post.data.value(u"text"_s).toString()
                                                                          : post.data.value(u"content"_s).toString()}};
    // The key is present even without a usable time, as null.
    entry.insert(u"scheduled_at"_s, post.scheduledAt ? QJsonValue(isoText(*post.scheduledAt)) : QJsonValue());
    return entry;
}

} // namespace

// These names are filled from columns and joins when a workspace is read. Both create and update
// skip them, so a caller can send back a record it was given without storing stale copies or
// changing the owner.
bool WorkspaceStore::isServerKey(const QString &key)
{
    static const QStringList keys = {u"id"_s, u"owner_uid"_s, u"owner_name"_s, u"access"_s,
                                     u"collaborator_count"_s, u"created_at"_s, u"updated_at"_s};
    return keys.contains(key);
}

QString WorkspaceStore::create(const QString &ownerUid, const QJsonObject &fields,
                               const QDateTime &now)
{
    // Unlike in an update, a null value is stored here as null and does not drop its key.
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!isServerKey(it.key()))
            data.insert(it.key(), it.value());
    }
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _db.exec(u"INSERT INTO workspaces (id, owner_uid, data, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?)"_s,
             {id, ownerUid, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)),
              isoText(now), isoText(now)});
    return id;
}

void WorkspaceStore::share(const QString &workspaceId, const QString &uid, const QString &access,
                           const QDateTime &now)
{
    // Ownership is not a share level: it comes from the workspace row alone, so "owner" is refused
    // here like any other word.
    if (access != u"read"_s && access != u"write"_s)
        throw std::invalid_argument("a share gives read or write access");
    // Sharing again with the same user changes the access but keeps the first creation time.
    _db.exec(u"INSERT INTO workspace_shares (workspace_id, uid, access, created_at) "
             "VALUES (?, ?, ?, ?) "
             "ON CONFLICT (workspace_id, uid) DO UPDATE SET access = excluded.access"_s,
             {workspaceId, uid, access, isoText(now)});
}

QString WorkspaceStore::accessOf(const QString &workspaceId, const QString &uid)
{
    // The owner test comes first, so an owner who also has a share row is still "owner". With no
    // matching row the answer is empty text, the same for an unknown workspace as for one the user
    // may not reach.
    return _db.scalar(u"SELECT CASE WHEN w.owner_uid = ? THEN 'owner' ELSE s.access END "
                      "FROM workspaces w LEFT JOIN workspace_shares s "
                      "ON s.workspace_id = w.id AND s.uid = ? "
                      "WHERE w.id = ? AND (w.owner_uid = ? OR s.uid IS NOT NULL)"_s,
                      {uid, uid, workspaceId, uid})
        .toString();
}

QString WorkspaceStore::ownerOf(const QString &workspaceId)
{
    return _db.scalar(u"SELECT owner_uid FROM workspaces WHERE id = ?"_s, {workspaceId}).toString();
}

QString WorkspaceStore::nameOf(const QString &workspaceId)
{
    const auto data = _db.scalar(u"SELECT data FROM workspaces WHERE id = ?"_s, {workspaceId}).toString();
    // The name lives in the JSON, not in a column; an unknown workspace or one without a name
    // gives empty text.
    return QJsonDocument::fromJson(data.toUtf8()).object().value(u"name"_s).toString();
}

QJsonArray WorkspaceStore::listFor(const QString &uid)
{
    return select(uid, {});
}

QByteArray WorkspaceStore::listBytesFor(const QString &uid)
{
    // The studio asks for the list on every screen that shows it; it changes far less often.
    return _db.cachedRead(u"workspaces\n"_s + uid,
                          [&] { return QJsonDocument(select(uid, {})).toJson(QJsonDocument::Compact); });
}

QJsonObject WorkspaceStore::getFor(const QString &workspaceId, const QString &uid)
{
    // The query checks access itself, so an empty object means either no such workspace or none
    // this user may see.
    const auto list = select(uid, workspaceId);
    return list.isEmpty() ? QJsonObject() : list.first().toObject();
}

void WorkspaceStore::update(const QString &workspaceId, const QJsonObject &fields,
                            const QDateTime &now)
{
    const auto stored = _db.scalar(u"SELECT data FROM workspaces WHERE id = ?"_s, {workspaceId});
    // An unknown id is passed over silently, with no row created.
    if (!stored.isValid())
        return;
    auto data = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
    // The fields are merged into the stored ones, so keys the caller leaves out survive. The name
    // before :: is looked up among namespaces and types only, so the local variable called stored
    // does not hide the namespace.
    stored::mergeFields(data, fields, &WorkspaceStore::isServerKey);
    _db.exec(u"UPDATE workspaces SET data = ?, updated_at = ? WHERE id = ?"_s,
             {stored::compact(data), isoText(now), workspaceId});
}

void WorkspaceStore::remove(const QString &workspaceId)
{
    // The rows that refer to the workspace are handled before its own row, and the whole sequence
    // is committed together at the end.
    Database::Transaction transaction(_db);
    _db.exec(u"DELETE FROM social_posts WHERE workspace_id = ?"_s, {workspaceId});
    // Projects outlive the workspace: they are detached, not deleted.
    _db.exec(u"UPDATE projects SET workspace_id = NULL WHERE workspace_id = ?"_s, {workspaceId});
    _db.exec(u"DELETE FROM workspace_shares WHERE workspace_id = ?"_s, {workspaceId});
    // The connections hold the workspace's credentials of outside services, and no foreign key
    // takes them or what they synced along.
    _db.exec(u"DELETE FROM integration_connections WHERE scope = ?"_s, {workspaceId});
    _db.exec(u"DELETE FROM integration_items WHERE workspace_id = ?"_s, {workspaceId});
    _db.exec(u"DELETE FROM workspaces WHERE id = ?"_s, {workspaceId});
    transaction.commit();
}

// Deletes one bounded piece per call and tells whether it removed anything, so a caller can repeat
// it until it gives false. Posts go before documents: with 600 posts and 2 documents, three calls
// take 250, 250 and 100 posts, two more take a document each, and the sixth gives false.
bool WorkspaceStore::removeSomeContent(const QString &workspaceId)
{
    constexpr int postsPerPiece = 250;
    if (_db.exec(u"DELETE FROM social_posts WHERE rowid IN (SELECT rowid FROM social_posts WHERE workspace_id = ? LIMIT ?)"_s,
                 {workspaceId, postsPerPiece})
            .numRowsAffected()
        > 0)
        return true;
    // A document's text can be many MB: one at a time.
    return _db.exec(u"DELETE FROM kb_documents WHERE id IN (SELECT id FROM kb_documents WHERE workspace_id = ? LIMIT 1)"_s,
                    {workspaceId})
               .numRowsAffected()
           > 0;
}

// An empty onlyId lists all the user's workspaces, own ones first; otherwise the result holds one
// or none. The values are bound by position, so the repeated uid must follow the order of the
// question marks: the access case, the share join, then the filters and the sort. An id that is
// both owned and shared still gives one row, since IN ignores repeats.
QJsonArray WorkspaceStore::select(const QString &uid, const QString &onlyId)
{
    // The caller's workspaces are found through the owner and share indexes, not by reading
    // every workspace; one workspace by its key.
    static const QString columns =
        u"SELECT w.id, w.owner_uid, w.data, w.created_at, w.updated_at, "
        "CASE WHEN w.owner_uid = ? THEN 'owner' ELSE s.access END, "
        "COALESCE(NULLIF(u.display_name, ''), u.email), "
        "(SELECT COUNT(*) FROM workspace_shares c WHERE c.workspace_id = w.id) "
        "FROM workspaces w "
        "LEFT JOIN workspace_shares s ON s.workspace_id = w.id AND s.uid = ? "
        "LEFT JOIN users u ON u.uid = w.owner_uid "_s;
    // Workspaces made within one millisecond keep the order they were made in, not their ids'.
    auto query = onlyId.isEmpty()
                     ? _db.exec(columns
                                    + u"WHERE w.id IN (SELECT id FROM workspaces WHERE owner_uid = ? "
                                      "UNION ALL SELECT workspace_id FROM workspace_shares WHERE uid = ?) "
                                      "ORDER BY w.owner_uid = ? DESC, w.created_at, w.rowid"_s,
                                {uid, uid, uid, uid, uid})
                     : _db.exec(columns + u"WHERE w.id = ? AND (w.owner_uid = ? OR s.uid IS NOT NULL)"_s,
                                {uid, uid, onlyId, uid});
    QJsonArray list;
    while (query.next()) {
        // The stored JSON is the base and the columns are laid over it, so a server key left in
        // the JSON cannot show through. The positions follow the column list above.
        auto workspace = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object();
        workspace.insert(u"id"_s, query.value(0).toString());
        workspace.insert(u"owner_uid"_s, query.value(1).toString());
        workspace.insert(u"created_at"_s, query.value(3).toString());
        workspace.insert(u"updated_at"_s, query.value(4).toString());
        workspace.insert(u"access"_s, query.value(5).toString());
        // The name falls back to the email when the display name is empty, and is null when
        // neither exists.
        workspace.insert(u"owner_name"_s, query.value(6).isNull() ? QJsonValue()
                                                                   : query.value(6).toString());
        workspace.insert(u"collaborator_count"_s, query.value(7).toInt());
        list.append(workspace);
    }
    return list;
}

QJsonObject WorkspaceStore::summary(const QString &workspaceId, const QDateTime &now)
{
    // An unknown workspace is no error: it reads as an empty object here.
    const auto stored = _db.scalar(u"SELECT data FROM workspaces WHERE id = ?"_s, {workspaceId});
    const auto workspace = QJsonDocument::fromJson(stored.toString().toUtf8()).object();

    QList<SummaryPost> posts;
    auto query = _db.exec(u"SELECT id, status, data, updated_at FROM social_posts WHERE workspace_id = ?"_s,
                          {workspaceId});
    while (query.next()) {
        SummaryPost post{query.value(0).toString(), query.value(1).toString(),
                         QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object(),
                         query.value(3).toString(), std::nullopt, std::nullopt};
        post.scheduledAt = postTime(post.data.value(u"scheduled_at"_s));
        post.publishedAt = postTime(post.data.value(u"published_at"_s));
        posts.append(post);
    }
    const int projects = _db.scalar(u"SELECT COUNT(*) FROM projects WHERE workspace_id = ?"_s, {workspaceId}).toInt();

    // The four statuses start at zero. Another status would get its own entry, which the answer
    // does not report, though such a post still counts as content.
    QMap<QString, int> counts{{u"draft"_s, 0}, {u"scheduled"_s, 0}, {u"published"_s, 0}, {u"failed"_s, 0}};
    for (const auto &post : posts)
        counts[post.status] += 1;

    bool connected = false;
    const auto accounts = workspace.value(u"connected_accounts"_s).toObject();
    // Only a JSON true counts as connected; an object, a number or the text "true" does not.
    for (auto it = accounts.begin(); it != accounts.end(); ++it)
        connected = connected || it.value() == QJsonValue(true);
    // One filled field out of the four is enough.
    const bool brand = hasText(workspace, u"tone"_s) || hasText(workspace, u"niche"_s)
                       || hasText(workspace, u"target_audience"_s) || hasText(workspace, u"brand_description"_s);
    const bool content = !posts.isEmpty() || projects > 0;
    // Published posts count too, so the step stays done once the scheduled posts have gone out.
    const bool scheduled = counts.value(u"scheduled"_s) + counts.value(u"published"_s) > 0;
    const QJsonObject setup{{u"connect_account"_s, connected},
                            {u"brand_details"_s, brand},
                            {u"first_content"_s, content},
                            {u"scheduled_post"_s, scheduled}};

    // The week runs from Monday 00:00 UTC to the next Monday.
    const QDateTime utcNow = now.toUTC();
    // Qt numbers the days from Monday 1 to Sunday 7. A Wednesday (3) goes back two days, a Sunday
    // (7) six, and a Monday stays where it is.
    const QDate monday = utcNow.date().addDays(1 - utcNow.date().dayOfWeek());
    const QDateTime weekStart(monday, QTime(0, 0), QTimeZone::utc());
    const QDateTime weekEnd = weekStart.addDays(7);
    // The end is excluded, so a post at the next Monday 00:00 belongs to the following week alone.
    // A missing time is in no week.
    const auto inWeek = [&](const std::optional<QDateTime> &time) {
        return time && *time >= weekStart && *time < weekEnd;
    };
    int weekScheduled = 0;
    int weekPublished = 0;
    QMap<QDate, int> perDay;
    for (const auto &post : posts) {
        // A scheduled post counts for its week even when its time has already passed.
        if (post.status == u"scheduled"_s && inWeek(post.scheduledAt)) {
            ++weekScheduled;
            perDay[post.scheduledAt->date()] += 1;
        }
        // A published post without a usable publication time is placed by its scheduled time.
        const auto published = post.publishedAt ? post.publishedAt : post.scheduledAt;
        if (post.status == u"published"_s && inWeek(published)) {
            ++weekPublished;
            // Scheduled and published posts share the tally of a day: 3 of one and 2 of the other
            // make a load of 5.
            perDay[published->date()] += 1;
        }
    }
    QJsonArray overloaded;
    // The map is sorted by its keys, so the days come out in date order. A day that just reaches
    // the limit is already included.
    for (auto it = perDay.begin(); it != perDay.end(); ++it) {
        if (it.value() >= kOverloadedDayPosts)
            overloaded.append(QJsonObject{{u"date"_s, it.key().toString(Qt::ISODate)}, {u"posts"_s, it.value()}});
    }

    // A scheduled post whose time is missing or past enters neither list; one due exactly now is
    // still upcoming.
    QList<SummaryPost> failed;
    QList<SummaryPost> upcoming;
    for (const auto &post : posts) {
        if (post.status == u"failed"_s)
            failed.append(post);
        else if (post.status == u"scheduled"_s && post.scheduledAt && *post.scheduledAt >= utcNow)
            upcoming.append(post);
    }
    // Latest changed first, with the times compared as text. The id settles ties, so equal times
    // give the same order on every call.
    std::sort(failed.begin(), failed.end(), [](const SummaryPost &a, const SummaryPost &b) {
        return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.id < b.id;
    });
    // Soonest first. The times can be dereferenced because only posts that have one were put in
    // this list.
    std::sort(upcoming.begin(), upcoming.end(), [](const SummaryPost &a, const SummaryPost &b) {
        return *a.scheduledAt != *b.scheduledAt ? *a.scheduledAt < *b.scheduledAt : a.id < b.id;
    });
    QJsonArray attention;
    // Cutting after the sort keeps the latest failures, and below it the nearest upcoming posts. A
    // list shorter than its limit is taken whole.
    for (const auto &post : failed.mid(0, kAttentionLimit))
        attention.append(postEntry(post));
    QJsonArray next;
    for (const auto &post : upcoming.mid(0, kUpcomingLimit))
        next.append(postEntry(post));

    // The counts cover the workspace's posts of all times, while the "week" figures cover the
    // current week alone. The two lists may be shorter than the counts because of their limits.
    return QJsonObject{
        {u"setup"_s, setup},
        {u"setup_complete"_s, connected && brand && content && scheduled},
        {u"counts"_s, QJsonObject{{u"scheduled"_s, counts.value(u"scheduled"_s)},
                                  {u"published"_s, counts.value(u"published"_s)},
                                  {u"draft"_s, counts.value(u"draft"_s)},
                                  {u"failed"_s, counts.value(u"failed"_s)},
                                  {u"projects"_s, projects}}},
        {u"week"_s, QJsonObject{{u"start"_s, isoText(weekStart)},
                                {u"scheduled"_s, weekScheduled},
                                {u"published"_s, weekPublished},
                                {u"overloaded_days"_s, overloaded}}},
        {u"needs_attention"_s, attention},
        {u"upcoming"_s, next},
    };
}

} // namespace backend
