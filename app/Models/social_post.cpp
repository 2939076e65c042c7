/*
 * Turns a social post into JSON and back, and makes rescheduled copies of it. fromJson reads
 * fields through a checking reader, but sends status and most dates through two lenient helpers,
 * so an unknown status or unusable date does not reject the post. toJson writes a smaller set of
 * fields than fromJson reads: id, creation and publish times, counters and planning fields are
 * left out, so a round trip does not keep them.
 */
#include "Models/social_post.h"

#include "Utils/iso_time.h"
#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

QString postStatusName(PostStatus status)
{
    // There is no default label, so a compiler can warn when a new state lacks a case. Draft
    // leaves the switch and shares the final return with any value outside the enum.
    switch (status) {
    case PostStatus::scheduled:
        return u"scheduled"_s;
    case PostStatus::published:
        return u"published"_s;
    case PostStatus::failed:
        return u"failed"_s;
    case PostStatus::draft:
        break;
    }
    return u"draft"_s;
}

SocialPost SocialPost::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "SocialPost");
    SocialPost p;
    p.id = r.text("id"_L1);
    p.workspaceId = r.text("workspace_id"_L1);
    p.platform = r.text("platform"_L1, p.platform);
    p.text = r.text("text"_L1);
    p.imageUrl = r.optionalText("image_url"_L1);
    p.videoUrl = r.optionalText("video_url"_L1);
    p.status = _parseStatus(r.optionalText("status"_L1));
    // The raw value is passed on, so a number or null here gives no date instead of an error.
    p.scheduledAt = _tryParseDate(r.value("scheduled_at"_L1));
    p.publishedAt = _tryParseDate(r.value("published_at"_L1));
    p.createdAt = r.optionalTime("created_at"_L1).value_or(QDateTime::currentDateTime());
    p.platformData = r.optionalObject("platform_data"_L1);
    p.impressions = r.integer("impressions"_L1);
    p.likes = r.integer("likes"_L1);
    p.comments = r.integer("comments"_L1);
    p.shares = r.integer("shares"_L1);
    p.plannedDate = _tryParseDate(r.value("planned_date"_L1));
    p.contentPillar = r.optionalText("content_pillar"_L1);
    return p;
}

PostStatus SocialPost::_parseStatus(const std::optional<QString> &text)
{
    if (!text)
        return PostStatus::draft;
    const QString lower = text->toLower();
    if (lower == u"scheduled")
        return PostStatus::scheduled;
    if (lower == u"published")
        return PostStatus::published;
    if (lower == u"failed")
        return PostStatus::failed;
    return PostStatus::draft;
}

std::optional<QDateTime> SocialPost::_tryParseDate(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return iso_time::parse(value.toString());
}

QJsonObject SocialPost::toJson() const
{
    QJsonObject json{
        {u"workspace_id"_s, workspaceId},
        {u"platform"_s, platform},
        {u"text"_s, text},
        {u"image_url"_s, json_read::textOrNull(imageUrl)},
        {u"video_url"_s, json_read::textOrNull(videoUrl)},
        {u"status"_s, postStatusName(status)},
    };
    // An unset or invalid time leaves the key out entirely, whereas a missing image or video URL
    // is still written.
    if (scheduledAt && scheduledAt->isValid())
        json.insert(u"scheduled_at"_s, iso_time::formatUtc(*scheduledAt));
    return json;
}

SocialPost SocialPost::copyWith(const QDateTime &newScheduledAt) const
{
    // Id, counters and any publish time carry over; even a failed or published post becomes
    // scheduled.
    SocialPost copy = *this;
    copy.scheduledAt = newScheduledAt;
    copy.status = PostStatus::scheduled;
    return copy;
}

bool SocialPost::hasVideo() const
{
    return videoUrl && !videoUrl->isEmpty();
}
