/*
 * Holds the fixed list of social channels and looks them up by id. all() builds the list on first
 * use, passing each entry through withLinks, which completes it with addresses made from the build
 * settings. find searches that list, and twinOf translates between the two ids in use for X, only
 * one of which is in the list.
 */
#include "Models/social_channel.h"

#include "build_settings.h"

using namespace Qt::StringLiterals;

namespace social_channels {

namespace {

QString withoutTrailingSlash(QString address)
{
    // A whole run of slashes is removed, so the paths appended below are joined by exactly one. An
    // empty address ends the loop at once.
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

SocialChannelConfig withLinks(SocialChannelConfig config)
{
    // The id becomes the last part of the path, so it must be filled in before this call:
    // "x_twitter" gives an address ending in "/connect/x_twitter". The guide address does not use
    // the id and is the same for each channel.
    config.connectUrl = withoutTrailingSlash(QString::fromUtf8(build_settings::webAppUrl)) + u"/connect/"_s + config.id;
    config.guideUrl = withoutTrailingSlash(QString::fromUtf8(build_settings::productSiteUrl)) + u"/product#scheduler"_s;
    return config;
}

} // namespace

const QList<SocialChannelConfig> &all()
{
    // A function-local static is initialised once, even with several threads calling, and lives
    // until the program ends, so the returned reference stays valid. The values of an entry are
    // positional: a channel without a second colour still needs std::nullopt in that place, or the
    // texts after it would shift.
    static const QList<SocialChannelConfig> list = {
        withLinks({u"youtube"_s, u"YouTube & Shorts"_s,
                   u"Publish long-form videos, Shorts, and custom thumbnails directly to your channel."_s,
                   QColor(0xEF, 0x44, 0x44), std::nullopt, u"Official OAuth"_s,
                   {u"Upload videos, Shorts & thumbnails"_s, u"Read channel analytics (views, watch-time)"_s,
                    u"Manage video metadata (title, description, tags)"_s}}),
        withLinks({u"instagram"_s, u"Instagram Reels & Feed"_s,
                   u"Schedule Reels, carousel posts, and stories via the official Meta Graph API."_s,
                   QColor(0xE1, 0x30, 0x6C), QColor(0xF5, 0x85, 0x29), u"Meta Graph API"_s,
                   {u"Publish Reels, carousels & stories"_s, u"Read post engagement (likes, reach, saves)"_s,
                    u"Auto-post first comment for hashtags"_s}}),
        withLinks({u"tiktok"_s, u"TikTok for Business"_s,
                   u"Push 9:16 vertical videos with trending sounds, captions and sound copyright checks."_s,
                   QColor(0x01, 0x01, 0x01), QColor(0x69, 0xC9, 0xD0), u"Creator API"_s,
                   {u"Publish videos to your Creator profile"_s, u"Run automated sound copyright pre-checks"_s,
                    u"Target audience location tags"_s}}),
        withLinks({u"x_twitter"_s, u"X (Twitter)"_s,
                   u"Post native video tweets, auto-threads, and launch teasers with hashtag clusters."_s,
                   QColor(0x1A, 0x1A, 0x1A), QColor(0x1D, 0x9B, 0xF0), u"X API v2"_s,
                   {u"Post native video tweets up to 1080p"_s, u"Auto-split long scripts into threads"_s,
                    u"Read engagement metrics in real-time"_s}}),
        withLinks({u"facebook"_s, u"Facebook Pages & Reels"_s,
                   u"Publish videos, Reels and text posts to your Facebook Page or Group."_s, QColor(0x18, 0x77, 0xF2),
                   std::nullopt, u"Meta Graph API"_s,
                   {u"Publish videos & Reels to your Page"_s, u"Post to Groups you manage"_s,
                    u"Read Page insights & engagement"_s}}),
        withLinks({u"reddit"_s, u"Reddit Communities"_s,
                   u"Publish discussions, media links, and cross-promotions to your subreddits."_s,
                   QColor(0xFF, 0x45, 0x00), std::nullopt, u"Reddit OAuth"_s,
                   {u"Submit links and posts to authorized subreddits"_s, u"Read discussion engagement and replies"_s,
                    u"Manage scheduled submissions"_s}}),
    };
    return list;
}

// Gives back a copy, not a reference into the list. The comparison is exact and case-sensitive, so
// "twitter" finds nothing although "x_twitter" does; twinOf supplies the other id for a second
// try.
std::optional<SocialChannelConfig> find(const QString &id)
{
    for (const SocialChannelConfig &config : all())
        if (config.id == id)
            return config;
    return std::nullopt;
}

// Applying it twice returns the id it started from. Ids other than these two have no twin and give
// a null string, which callers can test with isEmpty.
QString twinOf(const QString &id)
{
    if (id == u"x_twitter"_s)
        return u"twitter"_s;
    if (id == u"twitter"_s)
        return u"x_twitter"_s;
    return {};
}

} // namespace social_channels
