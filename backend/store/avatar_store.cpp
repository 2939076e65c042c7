/*
 * Maps avatar and avatar video rows to structs and back, with lookups by owner so that one user's
 * id finds nothing for another. A video is written in two steps: addVideo stores the request, and
 * finishVideo later fills in the status and file names under the same id. Optional texts are
 * stored as SQL NULL, and the row readers turn that back into an unset optional or an empty
 * string.
 */
#include "store/avatar_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

using stored::isoText;

namespace {

// avatarFrom reads these columns by position, so a change of order here must be made there too.
// The trailing space lets each caller append its own WHERE clause.
const QString avatarColumns = u"SELECT id, avatar_name, avatar_type, photos, avatar_thumbnail FROM avatars "_s;
// The order is tied to the positions in videoFrom in the same way.
const QString videoColumns = u"SELECT id, avatar_id, voice_id, language, prompt, script, status, video_file, "
                             "thumbnail_file, created_at FROM avatar_videos "_s;

// A default QVariant binds as SQL NULL, which keeps "no file" apart from a stored empty name.
QVariant nullWhenEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

template<typename Query>
StoredAvatar avatarFrom(const Query &query)
{
    StoredAvatar avatar{.id = query.value(0).toString(), .name = query.value(1).toString(),
                        .type = query.value(2).toString()};
    // The photos column holds a JSON array of names, and its order is kept. NULL or text that is
    // no array parses to an empty array, so the list stays empty.
    for (const auto &name : QJsonDocument::fromJson(query.value(3).toString().toUtf8()).array())
        avatar.photos.append(name.toString());
    if (!query.value(4).isNull())
        avatar.thumbnail = query.value(4).toString();
    return avatar;
}

template<typename Query>
StoredAvatarVideo videoFrom(const Query &query)
{
    StoredAvatarVideo video{.id = query.value(0).toString(), .avatarId = query.value(1).toString(),
                            .voiceId = query.value(2).toString(), .language = query.value(3).toString()};
    // The prompt alone is optional here, so a NULL prompt stays apart from an empty one. The file
    // columns of an unfinished video are simply read as empty strings.
    if (!query.value(4).isNull())
        video.prompt = query.value(4).toString();
    video.script = query.value(5).toString();
    video.status = query.value(6).toString();
    video.videoFile = query.value(7).toString();
    video.thumbnailFile = query.value(8).toString();
    video.createdAt = query.value(9).toString();
    return video;
}

} // namespace

QList<StoredAvatar> AvatarStore::avatars(const QString &ownerUid)
{
    auto query = _db.exec(avatarColumns + u"WHERE owner_uid = ? ORDER BY created_at, id"_s, {ownerUid});
    QList<StoredAvatar> list;
    while (query.next())
        list.append(avatarFrom(query));
    return list;
}

std::optional<StoredAvatar> AvatarStore::avatar(const QString &avatarId, const QString &ownerUid)
{
    auto query = _db.exec(avatarColumns + u"WHERE id = ? AND owner_uid = ?"_s, {avatarId, ownerUid});
    if (!query.next())
        return std::nullopt;
    return avatarFrom(query);
}

QString AvatarStore::addAvatar(const QString &ownerUid, const QString &name, const QString &thumbnail,
                               const QDateTime &now, const QStringList &photos, const QString &sampleVideo)
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // With no photos this stores "[]", which avatarFrom reads back as an empty list.
    const auto photoList = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(photos)).toJson(QJsonDocument::Compact));
    _db.exec(u"INSERT INTO avatars (id, owner_uid, avatar_name, avatar_thumbnail, created_at, avatar_type, photos, "
             "sample_video) VALUES (?, ?, ?, ?, ?, 'custom', ?, ?)"_s,
             {id, ownerUid, name, nullWhenEmpty(thumbnail), isoText(now), photoList, nullWhenEmpty(sampleVideo)});
    return id;
}

// The id comes from the caller, since it is shared with the render job. The creation time is taken
// from now, not from video.createdAt, and the file names in the struct are not written;
// finishVideo sets them.
void AvatarStore::addVideo(const QString &ownerUid, const StoredAvatarVideo &video, const QDateTime &now)
{
    _db.exec(u"INSERT INTO avatar_videos (id, owner_uid, avatar_id, voice_id, language, prompt, script, status, "
             "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {video.id, ownerUid, video.avatarId, video.voiceId, video.language,
              video.prompt ? QVariant(*video.prompt) : QVariant(), video.script, video.status, isoText(now)});
}

std::optional<StoredAvatarVideo> AvatarStore::video(const QString &videoId, const QString &ownerUid)
{
    auto query = _db.exec(videoColumns + u"WHERE id = ? AND owner_uid = ?"_s, {videoId, ownerUid});
    if (!query.next())
        return std::nullopt;
    return videoFrom(query);
}

QList<StoredAvatarVideo> AvatarStore::videos(const QString &ownerUid, int page, int limit)
{
    // Pages count from 1: page 3 with a limit of 20 skips 40 rows. The product is taken in 64 bits
    // so that a large page number cannot overflow an int. Ordering by id as well gives videos of
    // the same time a fixed order, so they do not move between pages.
    auto query = _db.exec(videoColumns + u"WHERE owner_uid = ? ORDER BY created_at DESC, id LIMIT ? OFFSET ?"_s,
                          {ownerUid, limit, qint64(page - 1) * limit});
    QList<StoredAvatarVideo> list;
    while (query.next())
        list.append(videoFrom(query));
    return list;
}

int AvatarStore::videoCount(const QString &ownerUid)
{
    auto query = _db.exec(u"SELECT COUNT(*) FROM avatar_videos WHERE owner_uid = ?"_s, {ownerUid});
    return query.next() ? query.value(0).toInt() : 0;
}

// Goes by the id alone, with no owner, so the caller must already know that the id belongs to the
// video it rendered.
void AvatarStore::finishVideo(const QString &videoId, const QString &status, const QString &videoFile,
                              const QString &thumbnailFile)
{
    _db.exec(u"UPDATE avatar_videos SET status = ?, video_file = ?, thumbnail_file = ? WHERE id = ?"_s,
             {status, nullWhenEmpty(videoFile), nullWhenEmpty(thumbnailFile), videoId});
}

// The lookup decides the result: a missing video and another user's video both give false. The
// file names go with the row, so a caller that also deletes the files must read video() first.
bool AvatarStore::removeVideo(const QString &videoId, const QString &ownerUid)
{
    if (!video(videoId, ownerUid))
        return false;
    _db.exec(u"DELETE FROM avatar_videos WHERE id = ? AND owner_uid = ?"_s, {videoId, ownerUid});
    return true;
}

} // namespace backend
