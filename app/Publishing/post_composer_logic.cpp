/*
 * Stateless helpers over strings, times and JSON, shared by the editor screens. Data passes
 * through in two directions: answers from the backend are read tolerantly, with missing or oddly
 * typed values turned into none or a placeholder, and typed input is normalised before it is
 * checked or sent. The check functions return either a sentence ready for the user or nothing.
 * Because redditProblem() judges the output of subredditName(), what is checked is the same text a
 * caller sends after using that function.
 */
#include "Publishing/post_composer_logic.h"


#include <QJsonValue>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace post_composer {

namespace {

const QString kDefaultHint = u"Add an image or video, or post text only."_s;

// An absent link and an empty one both become JSON null, so the key stays in the body either way.
QJsonValue linkOrNull(const std::optional<QString> &link)
{
    return link && !link->isEmpty() ? QJsonValue(*link) : QJsonValue(QJsonValue::Null);
}

// A number, a null, a missing key and an empty string all end as none.
std::optional<QString> nonEmptyText(const QJsonValue &value)
{
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

} // namespace

PlatformComposerConfig configFor(const QString &platform)
{
    if (platform == u"linkedin"_s)
        return {3000, kDefaultHint};
    if (platform == u"reddit"_s)
        return {40000, u"Reddit posts use a title + optional link, not an image/video attachment here."_s};
    if (platform == u"youtube"_s)
        return {5000, u"YouTube requires a video file — upload it below as the video attachment."_s};
    if (platform == u"instagram"_s)
        return {2200, u"Instagram posts need an image or video — carousels support multiple images (coming soon)."_s};
    if (platform == u"twitter"_s)
        return {280, u"Keep it short — X posts are capped at 280 characters."_s};
    if (platform == u"tiktok"_s)
        return {2200, u"TikTok is video-first — attach a short vertical video."_s};
    // An id without a branch, an empty one included, gets the same limit and neutral hint as
    // LinkedIn, so callers need no error path.
    return {3000, kDefaultHint};
}

MediaKind PostMedia::kind() const
{
    // An empty byte array or an empty link counts as absent. With an image file attached and a
    // stored video link still set, the answer is video.
    if (hasVideoFile() || (videoUrl && !videoUrl->isEmpty()))
        return MediaKind::video;
    if (hasImageFile() || (imageUrl && !imageUrl->isEmpty()))
        return MediaKind::image;
    return MediaKind::none;
}

void PostMedia::attachImage(QByteArray bytes, const QString &fileName)
{
    // Must come before the assignments: it resets every field, stored links of both kinds
    // included, so nothing of the earlier media survives.
    clear();
    imageBytes = std::move(bytes);
    imageFileName = fileName;
    imageMimeType = imageMimeTypeFor(fileName);
}

void PostMedia::attachVideo(QByteArray bytes, const QString &fileName)
{
    clear();
    videoBytes = std::move(bytes);
    videoFileName = fileName;
    videoMimeType = videoMimeTypeFor(fileName);
}

QString imageMimeTypeFor(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(u".png"_s))
        return u"image/png"_s;
    if (name.endsWith(u".webp"_s))
        return u"image/webp"_s;
    return u"image/jpeg"_s;
}

QString videoMimeTypeFor(const QString &fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(u".mov"_s))
        return u"video/quicktime"_s;
    if (name.endsWith(u".webm"_s))
        return u"video/webm"_s;
    return u"video/mp4"_s;
}

std::optional<QJsonObject> capabilityFor(const QList<QJsonObject> &capabilities, const QString &platform)
{
    // The first entry with a matching id wins if the list holds duplicates. The match is
    // case-sensitive.
    for (const QJsonObject &capability : capabilities) {
        if (capability.value(u"id"_s).toString() == platform)
            return capability;
    }
    return std::nullopt;
}

bool canPublishSchedule(const std::optional<QJsonObject> &capability)
{
    // The comparison includes the JSON type, so 1, "true" and a missing key all mean no.
    return capability && capability->value(u"publish_supported"_s) == QJsonValue(true);
}

std::optional<QString> comingSoonReason(const std::optional<QJsonObject> &capability)
{
    if (!capability)
        return std::nullopt;
    return nonEmptyText(capability->value(u"coming_soon_reason"_s));
}

bool sameMinute(const QDateTime &a, const QDateTime &b)
{
    // An invalid time matches nothing, not even another invalid one.
    if (!a.isValid() || !b.isValid())
        return false;
    // Both sides go to local time first, so 10:00:05 UTC and 12:00:40 at offset +02:00 name the
    // same minute.
    const QDateTime x = a.toLocalTime();
    const QDateTime y = b.toLocalTime();
    return x.date() == y.date() && x.time().hour() == y.time().hour() && x.time().minute() == y.time().minute();
}

bool isInFuture(const QDateTime &time, const QDateTime &now)
{
    // The caller supplies now, so the result depends on the arguments alone.
    return time.isValid() && time > now;
}

int characterCount(const QString &text)
{
    // A character outside the basic plane, such as most emoji, takes two units, so "a" plus one
    // such emoji counts as 3.
    return int(text.size());
}

QString scheduleLabel(const QDateTime &time)
{
    // AP makes the hour 12-hour: 15:05 reads as 3:05 PM in an English locale.
    return QLocale().toString(time.toLocalTime(), u"ddd, MMM d · h:mm AP"_s);
}

QJsonObject draftBody(const QString &workspaceId, const QString &platform, const QString &text,
                      const std::optional<QString> &imageUrl, const std::optional<QString> &videoUrl,
                      bool keepPublished)
{
    return {{u"workspace_id"_s, workspaceId},
            {u"platform"_s, platform},
            {u"text"_s, text},
            {u"image_url"_s, linkOrNull(imageUrl)},
            {u"video_url"_s, linkOrNull(videoUrl)},
            {u"status"_s, keepPublished ? u"published"_s : u"draft"_s}};
}

QString scheduledText(const QJsonObject &answer)
{
    const QJsonValue job = answer.value(u"job_id"_s);
    const QString id = job.isString() ? job.toString() : job.isDouble() ? QString::number(job.toDouble()) : QString();
    // An empty id string is shown as "-" too, just like a missing one.
    return u"Scheduled. Job ID: "_s + (id.isEmpty() ? u"-"_s : id);
}

QString subredditName(const QString &typed)
{
    // The order matters: " /r/SideProject " becomes "/r/SideProject", then "r/SideProject", then
    // "SideProject". A lone "r/" ends up empty, which redditProblem() reports.
    QString name = typed.trimmed();
    if (name.startsWith(u'/'))
        name = name.mid(1);
    if (name.startsWith(u"r/"_s, Qt::CaseInsensitive))
        name = name.mid(2);
    return name.trimmed();
}

std::optional<QString> redditProblem(const QString &subreddit, const QString &title, bool isLink, const QString &url)
{
    // The first failing check wins, so the user sees one problem at a time. The URL is looked at
    // for link posts only.
    if (subredditName(subreddit).isEmpty())
        return u"Enter a subreddit (without r/)."_s;
    if (title.trimmed().isEmpty())
        return u"Enter a post title."_s;
    if (isLink && url.trimmed().isEmpty())
        return u"Enter a URL for a link post."_s;
    return std::nullopt;
}

std::optional<QString> youtubeProblem(bool hasVideo, const QString &title)
{
    if (!hasVideo)
        return u"Choose a video to upload."_s;
    if (title.trimmed().isEmpty())
        return u"Enter a video title."_s;
    return std::nullopt;
}

QString fileNameFromLink(const QString &link)
{
    // Without a slash lastIndexOf() gives -1, so the cut starts at 0 and keeps the whole text.
    // "videos/clip.mp4?v=2#t=5" gives "clip.mp4?v=2#t=5" here and "clip.mp4" after the query is
    // cut. A link ending in a slash gives an empty name.
    QString last = link.mid(link.lastIndexOf(u'/') + 1);
    const qsizetype query = last.indexOf(u'?');
    if (query >= 0)
        last.truncate(query);
    // Matters for a link with a fragment but no query before it, since cutting at "?" already
    // drops what follows.
    const qsizetype fragment = last.indexOf(u'#');
    if (fragment >= 0)
        last.truncate(fragment);
    return last;
}

} // namespace post_composer
