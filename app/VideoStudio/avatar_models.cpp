/*
 * Turns the backend's JSON objects into avatar and video values, and video states into text. Each
 * fromJson puts one Reader over its object, first reads the keys whose values are dropped so that
 * their kind is still checked, then fills the fields. Unknown type and status words don't fail the
 * read; they fall back to stock and queued.
 */
#include "VideoStudio/avatar_models.h"

#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

QString videoStatusName(VideoStatus status)
{
    switch (status) {
    case VideoStatus::queued: return u"queued"_s;
    case VideoStatus::processing: return u"processing"_s;
    case VideoStatus::completed: return u"completed"_s;
    case VideoStatus::failed: return u"failed"_s;
    }
    // Reached only for a value outside the four enumerators, such as a bad cast. The switch has no
    // default, so a compiler can warn when a new status is left out.
    return u"queued"_s;
}

bool isInProgress(VideoStatus status)
{
    return status == VideoStatus::queued || status == VideoStatus::processing;
}

AvatarModel AvatarModel::fromJson(const QJsonObject &json)
{
    const json_read::Reader read(json, "AvatarModel");
    // Accepted but not kept; a key of the wrong kind still fails the read.
    for (const auto key : {"user_id"_L1, "avatar_provider_id"_L1, "created_at"_L1})
        read.optionalText(key);
    AvatarModel avatar;
    avatar.id = read.text("id"_L1);
    avatar.avatar_name = read.text("avatar_name"_L1, u"Avatar"_s);
    avatar.avatar_thumbnail = read.optionalText("avatar_thumbnail"_L1);
    // An empty optional equals no text, so a missing type becomes stock, just like an unknown
    // word.
    avatar.avatar_type = read.optionalText("avatar_type"_L1) == u"custom"_s ? AvatarType::custom : AvatarType::stock;
    return avatar;
}

VideoGenerationModel VideoGenerationModel::fromJson(const QJsonObject &json)
{
    const json_read::Reader read(json, "VideoGenerationModel");
    for (const auto key : {"user_id"_L1, "avatar_id"_L1, "voice_id"_L1, "language"_L1, "provider_job_id"_L1})
        read.optionalText(key);
    VideoGenerationModel video;
    video.id = read.text("id"_L1);
    video.prompt = read.optionalText("prompt"_L1);
    video.script = read.optionalText("script"_L1);
    video.video_url = read.optionalText("video_url"_L1);
    video.thumbnail_url = read.optionalText("thumbnail_url"_L1);
    const auto status = read.optionalText("status"_L1);
    // The last branch takes a missing or unknown status too, so such a video counts as in progress
    // for isInProgress.
    video.status = status == u"completed"_s    ? VideoStatus::completed
                   : status == u"failed"_s     ? VideoStatus::failed
                   : status == u"processing"_s ? VideoStatus::processing
                                               : VideoStatus::queued;
    video.created_at = read.optionalText("created_at"_L1);
    video.saved = read.flag("saved"_L1, true);
    return video;
}
