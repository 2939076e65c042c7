#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The rules of the post editors that need no widget: per-platform limits, media kinds, content
// types, the platform capabilities the backend lists and the bodies sent to it.
namespace post_composer {

struct PlatformComposerConfig {
    int characterLimit = 3000;
    QString mediaHint;
};

// Looked up by the id exactly as held: "x" is not "twitter".
PlatformComposerConfig configFor(const QString &platform);

enum class MediaKind { none, image, video };

// What a post holds: a file attached in the screen, or a link already stored.
struct PostMedia {
    std::optional<QByteArray> imageBytes;
    QString imageFileName;
    QString imageMimeType;
    std::optional<QString> imageUrl;
    std::optional<QByteArray> videoBytes;
    QString videoFileName;
    QString videoMimeType;
    std::optional<QString> videoUrl;

    // Video wins when both are present.
    MediaKind kind() const;
    bool hasImageFile() const { return imageBytes && !imageBytes->isEmpty(); }
    bool hasVideoFile() const { return videoBytes && !videoBytes->isEmpty(); }
    // Attaching one kind drops everything of the other.
    void attachImage(QByteArray bytes, const QString &fileName);
    void attachVideo(QByteArray bytes, const QString &fileName);
    void clear() { *this = PostMedia(); }
};

// Case-insensitive on the name; anything unknown is JPEG (images) or MP4 (videos).
QString imageMimeTypeFor(const QString &fileName);
QString videoMimeTypeFor(const QString &fileName);

// The capability map of a platform in the backend's list, or none.
std::optional<QJsonObject> capabilityFor(const QList<QJsonObject> &capabilities, const QString &platform);
// Only the JSON value true counts.
bool canPublishSchedule(const std::optional<QJsonObject> &capability);
std::optional<QString> comingSoonReason(const std::optional<QJsonObject> &capability);

// Two times that name the same minute, seconds aside.
bool sameMinute(const QDateTime &a, const QDateTime &b);
// A time a post may be scheduled for: strictly after now.
bool isInFuture(const QDateTime &time, const QDateTime &now);

// The length the editors count: UTF-16 code units of the untrimmed text.
int characterCount(const QString &text);

// "EEE, MMM d · h:mm a" in the default locale.
QString scheduleLabel(const QDateTime &time);

// The body of "Save Draft". A published post stays published; links are sent as held.
QJsonObject draftBody(const QString &workspaceId, const QString &platform, const QString &text,
                      const std::optional<QString> &imageUrl, const std::optional<QString> &videoUrl,
                      bool keepPublished);

// "Scheduled. Job ID: " and the schedule answer's "job_id", "-" when it has none.
QString scheduledText(const QJsonObject &answer);

// The subreddit as sent: trimmed, without a leading "r/" or "/r/".
QString subredditName(const QString &typed);
// Why a Reddit submission cannot go out yet; none when it can.
std::optional<QString> redditProblem(const QString &subreddit, const QString &title, bool isLink, const QString &url);
// Why a YouTube upload cannot start yet; none when it can.
std::optional<QString> youtubeProblem(bool hasVideo, const QString &title);
// The name of a fetched file: the link's path after its last "/", without the query.
QString fileNameFromLink(const QString &link);

} // namespace post_composer
