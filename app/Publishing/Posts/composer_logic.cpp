/*
 * Holds the pure functions behind the draft composers: names and handles for the mock-ups, the
 * platform data stored with a post, the thread rules and the reading of backend answers. The
 * functions that build platform data and those that read it back meet in the JSON key names, so a
 * key has to change on both sides at once.
 */
#include "Publishing/Posts/composer_logic.h"

#include "Models/social_post.h"
#include "Models/workspace.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace post_drafts {

QString displayName(const Workspace &workspace)
{
    return workspace.brandName ? *workspace.brandName : workspace.name;
}

QString handleOf(const QString &displayName, const QString &separator)
{
    // Static, so the pattern is compiled once. Blanks at the ends count too: with "_" as
    // separator, "Acme  Co" gives "acme_co" and " Acme" gives "_acme".
    static const QRegularExpression blanks(u"\\s+"_s);
    return displayName.toLower().replace(blanks, separator);
}

QString avatarLetter(const QString &displayName, const QString &fallback)
{
    return displayName.isEmpty() ? fallback : displayName.left(1).toUpper();
}

QJsonObject instagramPlatformData(InstagramMode mode, int imageCount, bool hasVideo, const QString &hashtags)
{
    // instagramModeOf() and instagramHashtagsOf() read "mode" and "first_comment_hashtags" back
    // when the post is edited.
    return QJsonObject{
        {u"mode"_s, mode == InstagramMode::video ? u"video"_s : u"carousel"_s},
        {u"carousel_image_count"_s, imageCount},
        {u"has_video"_s, hasVideo},
        {u"first_comment_hashtags"_s, hashtags.trimmed()},
    };
}

InstagramMode instagramModeOf(const SocialPost &post)
{
    // Missing platform data, a missing mode or an unknown one all reopen as a carousel.
    const bool video = post.platformData && post.platformData->value(u"mode"_s).toString() == u"video"_s;
    return video ? InstagramMode::video : InstagramMode::carousel;
}

QString instagramHashtagsOf(const SocialPost &post)
{
    return post.platformData ? post.platformData->value(u"first_comment_hashtags"_s).toString() : QString();
}

QJsonObject tiktokPlatformData(const std::optional<QString> &videoFileName, bool hasCoverFrame)
{
    // Without a file name the key is still written, with JSON null as its value.
    return QJsonObject{
        {u"has_video"_s, true},
        {u"video_file_name"_s, videoFileName ? QJsonValue(*videoFileName) : QJsonValue(QJsonValue::Null)},
        {u"has_cover_frame"_s, hasCoverFrame},
    };
}

bool isThreadValid(const QStringList &parts, bool threadMode)
{
    if (parts.isEmpty())
        return false;
    const auto tooLong = [](const QString &part) { return part.size() > kTweetLimit; };
    // Single mode looks at the first part alone: "Hi" followed by a part of 281 units passes here
    // but fails as a thread.
    if (!threadMode)
        return !parts.first().trimmed().isEmpty() && !tooLong(parts.first());
    bool anyFilled = false;
    for (const QString &part : parts) {
        if (tooLong(part))
            return false;
        // Finding a filled part does not end the loop, because a later part may still be too long.
        anyFilled = anyFilled || !part.trimmed().isEmpty();
    }
    return anyFilled;
}

std::optional<QStringList> threadOf(const SocialPost &post)
{
    if (!post.platformData)
        return std::nullopt;
    // A missing key or a value that is not a list turns into an empty array, so both count as no
    // thread.
    const QJsonArray thread = post.platformData->value(u"thread"_s).toArray();
    if (thread.isEmpty())
        return std::nullopt;
    // Objects and lists become empty parts instead of being dropped, so the count and order match
    // the stored list.
    QStringList parts;
    for (const QJsonValue &item : thread) {
        // Each element's text form: numbers and flags as JSON writes them.
        if (item.isString())
            parts << item.toString();
        else if (item.isDouble())
            parts << QString::number(item.toDouble());
        else if (item.isBool())
            parts << (item.toBool() ? u"true"_s : u"false"_s);
        else if (item.isNull())
            parts << u"null"_s;
        else
            parts << QString();
    }
    return parts;
}

int filledParts(const QStringList &parts)
{
    return int(std::count_if(parts.cbegin(), parts.cend(), [](const QString &p) { return !p.trimmed().isEmpty(); }));
}

QString platformLabel(const QJsonObject &entry)
{
    // A display name that is missing, empty or not text falls back to the id, and a missing id
    // gives an empty label.
    const QJsonValue name = entry.value(u"display_name"_s);
    if (name.isString() && !name.toString().isEmpty())
        return name.toString();
    return entry.value(u"id"_s).toString();
}

bool publishSupported(const QJsonObject &entry)
{
    // A missing key, the number 1 and the text "true" all compare unequal and count as
    // unsupported.
    return entry.value(u"publish_supported"_s) == QJsonValue(true);
}

AppIcon platformIcon(const QString &id)
{
    // The ids match case-sensitively, and an unknown one gets the globe.
    if (id == u"linkedin"_s)
        return AppIcon::briefcase;
    if (id == u"reddit"_s)
        return AppIcon::forum;
    if (id == u"youtube"_s)
        return AppIcon::playScreen;
    if (id == u"instagram"_s)
        return AppIcon::camera;
    if (id == u"twitter"_s)
        return AppIcon::hashTag;
    if (id == u"tiktok"_s)
        return AppIcon::musicNote;
    return AppIcon::globe;
}

QString importedText(const QJsonObject &answer)
{
    const QJsonValue message = answer.value(u"message"_s);
    if (message.isString() && !message.toString().isEmpty())
        return message.toString();
    return u"Imported successfully!"_s;
}

} // namespace post_drafts
