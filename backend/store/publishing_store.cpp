/*
 * Records which platform accounts users have connected and which posts were handed to the
 * platforms. A post with a publish time starts as scheduled, is offered by due once that time is
 * reached, and leaves the waiting state through markPublished or markFailed. due changes nothing
 * itself, so a post is offered again at each call until it is marked, withdrawn or moved to a
 * later time. Nothing here contacts a platform; the code only keeps the state.
 */
#include "store/publishing_store.h"

#include "store/database.h"
#include "store/sharing_store.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

using stored::compact;
using stored::isoText;

const QStringList &PublishingStore::platforms()
{
    static const QStringList list = {u"linkedin"_s, u"reddit"_s, u"youtube"_s};
    return list;
}

QString PublishingStore::displayName(const QString &platform)
{
    if (platform == u"linkedin"_s)
        return u"LinkedIn"_s;
    if (platform == u"reddit"_s)
        return u"Reddit"_s;
    if (platform == u"youtube"_s)
        return u"YouTube"_s;
    // An unknown platform comes back as it was given, not as an empty name.
    return platform;
}

// Derives an account name from the profile and passes it to connect, so repeating it overwrites an
// earlier name. The fallback for an empty display name is applied before the YouTube suffix, which
// therefore follows it too.
void PublishingStore::connectAsUser(const QString &uid, const QString &platform, const QDateTime &now)
{
    const auto user = userSummary(_db, uid);
    auto name = user.value(u"display_name"_s).toString();
    if (name.isEmpty())
        name = u"Vantrel user"_s;
    // Reddit ignores the display name and takes the part of the email before the @. Characters
    // outside letters, digits, _ and - become _, and the result is cut to 20: a.b+c gives a_b_c.
    // With no email the fixed name is used.
    if (platform == u"reddit"_s) {
        static const QRegularExpression notAllowed(u"[^A-Za-z0-9_-]"_s);
        auto username = user.value(u"email"_s).toString().section(u'@', 0, 0);
        username.replace(notAllowed, u"_"_s);
        name = username.isEmpty() ? u"vantrel_user"_s : username.left(20);
    } else if (platform == u"youtube"_s) {
        name += u"'s channel"_s;
    }
    connect(uid, platform, name, now);
}

// A missing row means not connected; a row with an empty name still counts as connected, so test
// the optional and not the text.
std::optional<QString> PublishingStore::accountName(const QString &uid, const QString &platform)
{
    auto query = _db.exec(u"SELECT account_name FROM platform_connections WHERE uid = ? AND platform = ?"_s,
                          {uid, platform});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

void PublishingStore::connect(const QString &uid, const QString &platform, const QString &accountName,
                              const QDateTime &now)
{
    // Needs a unique constraint on (uid, platform) for the conflict clause. Connecting again
    // replaces the name and the time, keeping one account per user and platform.
    _db.exec(u"INSERT INTO platform_connections (uid, platform, account_name, connected_at) VALUES (?, ?, ?, ?) "
             "ON CONFLICT (uid, platform) DO UPDATE SET account_name = excluded.account_name, "
             "connected_at = excluded.connected_at"_s,
             {uid, platform, accountName, isoText(now)});
}

bool PublishingStore::disconnect(const QString &uid, const QString &platform)
{
    return _db.exec(u"DELETE FROM platform_connections WHERE uid = ? AND platform = ?"_s, {uid, platform})
               .numRowsAffected()
           > 0;
}

// The optional time decides three columns together. With 1000 the row is scheduled, publish_at is
// 1000 and published_at NULL; without it the row is published, publish_at is NULL and published_at
// is now. A time already past is still stored as scheduled and is picked up by the next call of
// due.
QString PublishingStore::addPost(const QString &uid, const QString &platform, const QJsonObject &data,
                                 std::optional<qint64> publishAtMs, const QString &socialPostId,
                                 const QDateTime &now)
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QVariant publishAt = publishAtMs ? QVariant(*publishAtMs) : QVariant(QMetaType(QMetaType::LongLong));
    const QVariant social = socialPostId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(socialPostId);
    const QVariant publishedAt = publishAtMs ? QVariant(QMetaType(QMetaType::QString)) : QVariant(isoText(now));
    _db.exec(u"INSERT INTO platform_posts (id, uid, platform, status, data, publish_at, social_post_id, "
             "created_at, published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {id, uid, platform, publishAtMs ? u"scheduled"_s : u"published"_s, compact(data), publishAt, social,
              isoText(now), publishedAt});
    return id;
}

QJsonObject PublishingStore::post(const QString &id)
{
    auto query = _db.exec(u"SELECT uid, platform, status, data, publish_at, social_post_id, error, created_at, "
                          "published_at FROM platform_posts WHERE id = ?"_s,
                          {id});
    if (!query.next())
        return {};
    // The stored fields come first and the columns are inserted over them, so a status or id
    // inside the JSON never hides the real one.
    auto post = QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object();
    post.insert(u"id"_s, id);
    post.insert(u"job_id"_s, id);
    post.insert(u"user_id"_s, query.value(0).toString());
    post.insert(u"platform"_s, query.value(1).toString());
    post.insert(u"status"_s, query.value(2).toString());
    // Stored as milliseconds for comparing in due, but written out as ISO text in UTC.
    post.insert(u"publish_at"_s, query.value(4).isNull()
                                     ? QJsonValue(QJsonValue::Null)
                                     : QJsonValue(isoText(QDateTime::fromMSecsSinceEpoch(
                                           query.value(4).toLongLong(), QTimeZone::utc()))));
    post.insert(u"social_post_id"_s, query.value(5).isNull() ? QJsonValue(QJsonValue::Null)
                                                             : QJsonValue(query.value(5).toString()));
    post.insert(u"error"_s, query.value(6).isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(query.value(6).toString()));
    post.insert(u"created_at"_s, query.value(7).toString());
    post.insert(u"published_at"_s, query.value(8).isNull() ? QJsonValue(QJsonValue::Null)
                                                           : QJsonValue(query.value(8).toString()));
    return post;
}

void PublishingStore::withdrawWaiting(const QString &socialPostId)
{
    // The status condition keeps posts that were already published or have failed as a record.
    _db.exec(u"DELETE FROM platform_posts WHERE social_post_id = ? AND status = 'scheduled'"_s, {socialPostId});
}

int PublishingStore::moveWaiting(const QString &socialPostId, qint64 publishAtMs)
{
    return _db.exec(u"UPDATE platform_posts SET publish_at = ? WHERE social_post_id = ? AND status = 'scheduled'"_s,
                    {publishAtMs, socialPostId})
        .numRowsAffected();
}

// A time equal to nowMs counts as due, and rowid gives posts of the same time a fixed order. A
// post without a social post gets an empty socialPostId.
QList<PublishingStore::Due> PublishingStore::due(qint64 nowMs)
{
    auto query = _db.exec(u"SELECT id, uid, platform, social_post_id FROM platform_posts "
                          "WHERE status = 'scheduled' AND publish_at <= ? ORDER BY publish_at, rowid"_s,
                          {nowMs});
    QList<Due> list;
    while (query.next()) {
        list.append(Due{.id = query.value(0).toString(),
                        .uid = query.value(1).toString(),
                        .platform = query.value(2).toString(),
                        .socialPostId = query.value(3).toString()});
    }
    return list;
}

// publish_at is left as it was, so the planned time stays readable beside the actual one. The
// current status isn't checked.
void PublishingStore::markPublished(const QString &id, const QDateTime &now)
{
    _db.exec(u"UPDATE platform_posts SET status = 'published', published_at = ? WHERE id = ?"_s, {isoText(now), id});
}

// A failed post no longer matches due, so it isn't offered again; post gives the error text.
void PublishingStore::markFailed(const QString &id, const QString &error)
{
    _db.exec(u"UPDATE platform_posts SET status = 'failed', error = ? WHERE id = ?"_s, {error, id});
}

} // namespace backend
