#include "store/post_store.h"
#include "store/stored_values.h"

#include "store/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::isoText;
using stored::compact;

const QStringList engagementKeys = {u"impressions"_s, u"likes"_s, u"comments"_s, u"shares"_s};

QJsonObject writtenForm(const QSqlQuery &query)
{
    auto post = QJsonDocument::fromJson(query.value(3).toByteArray()).object();
    post.insert(u"id"_s, query.value(0).toString());
    post.insert(u"workspace_id"_s, query.value(1).toString());
    post.insert(u"status"_s, query.value(2).toString());
    post.insert(u"created_at"_s, query.value(4).toString());
    post.insert(u"updated_at"_s, query.value(5).toString());
    for (const auto &key : engagementKeys) {
        if (!post.value(key).isDouble())
            post.insert(key, 0);
    }
    for (const auto &key : {u"scheduled_at"_s, u"published_at"_s, u"image_url"_s, u"video_url"_s}) {
        if (!post.contains(key))
            post.insert(key, QJsonValue::Null);
    }
    return post;
}

// The stored JSON is read as bytes, which the parser takes without a round trip through UTF-16.
constexpr auto columns = "id, workspace_id, status, CAST(data AS BLOB), created_at, updated_at";

} // namespace

const QStringList &PostStore::statuses()
{
    static const QStringList list = {u"draft"_s, u"scheduled"_s, u"published"_s, u"failed"_s};
    return list;
}

bool PostStore::isServerKey(const QString &key)
{
    static const QStringList keys = {u"id"_s, u"workspace_id"_s, u"author_uid"_s, u"status"_s,
                                     u"created_at"_s, u"updated_at"_s};
    return keys.contains(key);
}

QString PostStore::create(const QString &workspaceId, const QString &authorUid,
                          const QJsonObject &fields, const QDateTime &now)
{
    const auto status = fields.value(u"status"_s).toString(u"draft"_s);
    if (!statuses().contains(status))
        throw std::invalid_argument("unknown post status");
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!isServerKey(it.key()))
            data.insert(it.key(), it.value());
    }
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _db.exec(u"INSERT INTO social_posts (id, workspace_id, author_uid, status, data, created_at, "
             "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
             {id, workspaceId, authorUid, status, compact(data), isoText(now), isoText(now)});
    return id;
}

QJsonObject PostStore::get(const QString &postId)
{
    auto query = _db.exec(u"SELECT %1 FROM social_posts WHERE id = ?"_s.arg(QLatin1String(columns)),
                          {postId});
    return query.next() ? writtenForm(query) : QJsonObject();
}

QJsonArray PostStore::list(const QString &workspaceId, const QString &status)
{
    QJsonArray list;
    forEach(workspaceId, status, [&list](const QJsonObject &post) { list.append(post); });
    return list;
}

void PostStore::forEach(const QString &workspaceId, const QString &status,
                        const std::function<void(const QJsonObject &post)> &use)
{
    // Two texts, so that each reads through its own index.
    auto query = status.isEmpty()
                     ? _db.exec(u"SELECT %1 FROM social_posts WHERE workspace_id = ? "
                                "ORDER BY created_at DESC, id"_s.arg(QLatin1String(columns)),
                                {workspaceId})
                     : _db.exec(u"SELECT %1 FROM social_posts WHERE workspace_id = ? AND status = ? "
                                "ORDER BY created_at DESC, id"_s.arg(QLatin1String(columns)),
                                {workspaceId, status});
    while (query.next())
        use(writtenForm(query));
}

QJsonArray PostStore::listInOrder(const QString &workspaceId)
{
    auto query = _db.exec(u"SELECT %1 FROM social_posts WHERE workspace_id = ? "
                          "ORDER BY created_at, rowid"_s.arg(QLatin1String(columns)),
                          {workspaceId});
    QJsonArray list;
    while (query.next())
        list.append(writtenForm(query));
    return list;
}

void PostStore::update(const QString &postId, const QJsonObject &fields, const QDateTime &now)
{
    auto query = _db.exec(u"SELECT status, data FROM social_posts WHERE id = ?"_s, {postId});
    if (!query.next())
        return;
    auto status = query.value(0).toString();
    auto data = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
    if (fields.contains(u"status"_s)) {
        status = fields.value(u"status"_s).toString();
        if (!statuses().contains(status))
            throw std::invalid_argument("unknown post status");
    }
    stored::mergeFields(data, fields, &PostStore::isServerKey);
    _db.exec(u"UPDATE social_posts SET status = ?, data = ?, updated_at = ? WHERE id = ?"_s,
             {status, compact(data), isoText(now), postId});
}

void PostStore::remove(const QString &postId)
{
    _db.exec(u"DELETE FROM social_posts WHERE id = ?"_s, {postId});
}

QJsonObject PostStore::countsByStatus(const QString &workspaceId)
{
    QJsonObject counts;
    for (const auto &status : statuses())
        counts.insert(status, 0);
    auto query = _db.exec(u"SELECT status, COUNT(*) FROM social_posts WHERE workspace_id = ? "
                          "GROUP BY status"_s,
                          {workspaceId});
    while (query.next())
        counts.insert(query.value(0).toString(), query.value(1).toInt());
    return counts;
}

} // namespace backend
