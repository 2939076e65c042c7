/*
 * Gives each platform its label and character limit, finds the platform from a free-form name, and
 * counts words. A new platform needs an entry in both switches and in all(), and a test in
 * fromString() if names are to reach it.
 */
#include "Utils/social_platform_limit.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString SocialPlatformLimit::label() const
{
    switch (_value) {
    case twitter: return u"Twitter / X"_s;
    case linkedIn: return u"LinkedIn"_s;
    case instagram: return u"Instagram"_s;
    case youtubeTitle: return u"YouTube Title"_s;
    case youtubeDescription: return u"YouTube Description"_s;
    case tiktok: return u"TikTok"_s;
    }
    return {};
}

int SocialPlatformLimit::limit() const
{
    switch (_value) {
    case twitter: return 280;
    case linkedIn: return 3000;
    case instagram: return 2200;
    case youtubeTitle: return 100;
    case youtubeDescription: return 5000;
    case tiktok: return 2200;
    }
    return 280;
}

QList<SocialPlatformLimit> SocialPlatformLimit::all()
{
    return {twitter, linkedIn, instagram, youtubeTitle, youtubeDescription, tiktok};
}

// The first match wins, so a name holding both "twitter" and "linkedin" gives twitter.
SocialPlatformLimit SocialPlatformLimit::fromString(const std::optional<QString> &name)
{
    if (!name)
        return twitter;
    const QString lower = name->toLower();
    if (lower.contains(u"twitter"_s))
        return twitter;
    // "x" counts only as a word of its own ("X", "X / Twitter", "x_thread"), so names that
    // merely hold the letter ("linkedin text", "tiktok caption box") keep their platform.
    static const QRegularExpression xWord(u"(^|[^a-z0-9])x($|[^a-z0-9])"_s);
    // The pattern knows lower-case letters only, so it must run on the lowered name. The
    // underscore is outside its set and ends a word, which \b would not do.
    if (xWord.match(lower).hasMatch())
        return twitter;
    if (lower.contains(u"linkedin"_s))
        return linkedIn;
    if (lower.contains(u"instagram"_s))
        return instagram;
    // "YouTube Title" gives the limit of 100; "youtube" alone is taken as the description with
    // 5000.
    if (lower.contains(u"youtube"_s))
        return lower.contains(u"title"_s) ? youtubeTitle : youtubeDescription;
    if (lower.contains(u"tiktok"_s))
        return tiktok;
    return twitter;
}

int platformWordCount(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Splitting an empty string yields one empty piece, which would count as a word.
    if (trimmed.isEmpty())
        return 0;
    static const QRegularExpression blanks(u"\\s+"_s);
    return int(trimmed.split(blanks).size());
}
