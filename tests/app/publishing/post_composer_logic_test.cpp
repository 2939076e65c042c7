/*
 * Checks the rules behind the post composers as plain function calls, without a screen or a
 * backend: platform settings, media choice, capabilities, schedule times, draft bodies, form
 * checks and links. Several tests run a table of inputs through one or two functions and print the
 * input that failed. They share no state, so each can run alone and in any order.
 */
#include "Publishing/post_composer_logic.h"
#include "Utils/web_link.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace post_composer;

// A name that does not match exactly gets the general settings, with no trimming and no change of
// case: " twitter" is given 3000 characters instead of 280, and so is "x".
TEST(PostComposerLogic, PlatformSettingsAreLookedUpExactly)
{
    struct Case {
        QString platform;
        int limit;
        QString hintStart;
    };
    const Case cases[] = {
        {u"linkedin"_s, 3000, u"Add an image or video"_s},
        {u"reddit"_s, 40000, u"Reddit posts use a title"_s},
        {u"youtube"_s, 5000, u"YouTube requires a video file"_s},
        {u"instagram"_s, 2200, u"Instagram posts need"_s},
        {u"twitter"_s, 280, u"Keep it short"_s},
        {u"tiktok"_s, 2200, u"TikTok is video-first"_s},
        {u"x"_s, 3000, u"Add an image or video"_s},
        {u"LinkedIn"_s, 3000, u"Add an image or video"_s},
        {u" twitter"_s, 3000, u"Add an image or video"_s},
    };
    for (const auto &c : cases) {
        const auto config = configFor(c.platform);
        EXPECT_EQ(config.characterLimit, c.limit) << c.platform.toStdString();
        EXPECT_TRUE(config.mediaHint.startsWith(c.hintStart)) << c.platform.toStdString();
    }
}

// Both functions are asked about every name, so each row also shows the fallback: an image of
// unknown ending counts as JPEG, a video as MP4. The bare name "png" has no dot and therefore no
// ending.
TEST(PostComposerLogic, ContentTypesFollowTheNameWhateverItsCase)
{
    struct Case {
        QString name, image, video;
    };
    const Case cases[] = {
        {u"a.png"_s, u"image/png"_s, u"video/mp4"_s},
        {u"A.PNG"_s, u"image/png"_s, u"video/mp4"_s},
        {u"shot.webp"_s, u"image/webp"_s, u"video/mp4"_s},
        {u"clip.MOV"_s, u"image/jpeg"_s, u"video/quicktime"_s},
        {u"clip.webm"_s, u"image/jpeg"_s, u"video/webm"_s},
        {u"noextension"_s, u"image/jpeg"_s, u"video/mp4"_s},
        {u"png"_s, u"image/jpeg"_s, u"video/mp4"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(imageMimeTypeFor(c.name), c.image) << c.name.toStdString();
        EXPECT_EQ(videoMimeTypeFor(c.name), c.video) << c.name.toStdString();
    }
}

// kind() is worked out from the fields that are set. Links set directly can stand side by side,
// and then the video wins; the attach functions clear what was there before.
TEST(PostComposerLogic, OneKindOfMediaAtATimeAndVideoWins)
{
    PostMedia media;
    EXPECT_EQ(media.kind(), MediaKind::none);
    media.imageUrl = u"https://cdn.example/a.png"_s;
    EXPECT_EQ(media.kind(), MediaKind::image);
    media.videoUrl = u"https://cdn.example/v.mp4"_s;
    EXPECT_EQ(media.kind(), MediaKind::video);

    // The video link has to go here, or it would still win over the new image.
    media.attachImage("png-bytes", u"photo.PNG"_s);
    EXPECT_EQ(media.kind(), MediaKind::image);
    EXPECT_FALSE(media.videoUrl);
    EXPECT_FALSE(media.imageUrl);
    EXPECT_EQ(media.imageMimeType, u"image/png"_s);

    media.attachVideo("mp4-bytes", u"clip.mov"_s);
    EXPECT_EQ(media.kind(), MediaKind::video);
    EXPECT_FALSE(media.imageBytes);
    EXPECT_EQ(media.videoMimeType, u"video/quicktime"_s);

    // Sets the link to an empty string rather than removing it, so the optional has a value and
    // kind() must look at the text itself.
    media.imageUrl = QString();
    media.videoBytes.reset();
    EXPECT_EQ(media.kind(), MediaKind::none) << "empty links and no files attach nothing";
}

TEST(PostComposerLogic, CapabilitiesCountOnlyTheirOwnPlatformAndJsonTrue)
{
    // The reddit entry holds the text "true" instead of a JSON true, and the twitter entry lacks
    // the flag and has a number as its reason; both must count as not given.
    const QList<QJsonObject> list{
        {{u"id"_s, u"linkedin"_s}, {u"publish_supported"_s, true}},
        {{u"id"_s, u"reddit"_s}, {u"publish_supported"_s, u"true"_s}},
        {{u"id"_s, u"tiktok"_s}, {u"publish_supported"_s, false}, {u"coming_soon_reason"_s, u"Soon."_s}},
        {{u"id"_s, u"twitter"_s}, {u"coming_soon_reason"_s, 5}},
    };
    EXPECT_TRUE(canPublishSchedule(capabilityFor(list, u"linkedin"_s)));
    EXPECT_FALSE(canPublishSchedule(capabilityFor(list, u"reddit"_s))) << "the text true is not true";
    EXPECT_FALSE(canPublishSchedule(capabilityFor(list, u"LinkedIn"_s)));
    EXPECT_FALSE(canPublishSchedule(capabilityFor({}, u"linkedin"_s)));
    EXPECT_EQ(comingSoonReason(capabilityFor(list, u"tiktok"_s)), u"Soon."_s);
    EXPECT_FALSE(comingSoonReason(capabilityFor(list, u"twitter"_s))) << "a reason that is no text is none";
    EXPECT_FALSE(comingSoonReason(capabilityFor(list, u"youtube"_s)));
}

TEST(PostComposerLogic, TimesAgreeToTheMinuteAndMustLieAhead)
{
    const QDateTime base(QDate(2030, 5, 6), QTime(9, 30, 0));
    // The base lies on a full minute, so 59 seconds later it is still 9:30, and 60 seconds later
    // it is 9:31.
    EXPECT_TRUE(sameMinute(base, base.addSecs(59)));
    EXPECT_FALSE(sameMinute(base, base.addSecs(60)));
    EXPECT_TRUE(sameMinute(base, base.toUTC())) << "the same instant in another zone";
    EXPECT_FALSE(sameMinute(base, QDateTime()));

    // The comparison is strict: the present moment itself is not ahead, and neither is an invalid
    // time.
    EXPECT_TRUE(isInFuture(base.addSecs(1), base));
    EXPECT_FALSE(isInFuture(base, base));
    EXPECT_FALSE(isInFuture(base.addSecs(-60), base));
    EXPECT_FALSE(isInFuture(QDateTime(), base));
}

TEST(PostComposerLogic, CountsUtf16UnitsOfTheUntrimmedText)
{
    EXPECT_EQ(characterCount(u"   "_s), 3);
    // Three units for "hi " and two for the emoji's surrogate pair make 5.
    EXPECT_EQ(characterCount(u"hi \U0001F600"_s), 5) << "an emoji outside the basic plane counts 2";
}

TEST(PostComposerLogic, DraftBodyKeepsEveryKeyAndAPublishedStatus)
{
    const auto body = draftBody(u"w1"_s, u"twitter"_s, u"Hello"_s, std::nullopt, u"https://v/1.mp4"_s, false);
    EXPECT_EQ(body.value(u"workspace_id"_s), u"w1"_s);
    EXPECT_EQ(body.value(u"platform"_s), u"twitter"_s);
    // A QJsonObject answers Undefined, not Null, for a missing key, so this holds only if
    // image_url is in the body with a null value.
    EXPECT_TRUE(body.value(u"image_url"_s).isNull());
    EXPECT_EQ(body.value(u"video_url"_s), u"https://v/1.mp4"_s);
    EXPECT_EQ(body.value(u"status"_s), u"draft"_s);
    EXPECT_EQ(draftBody(u"w1"_s, u"linkedin"_s, u"x"_s, {}, {}, true).value(u"status"_s), u"published"_s);
}

TEST(PostComposerLogic, PublisherFieldsAreCheckedInOrder)
{
    struct Subreddit {
        QString typed, sent;
    };
    // The prefix goes only together with its slash, in either case and after trimming: "rust"
    // keeps its first letter, and "r/" leaves an empty name.
    const Subreddit names[] = {
        {u"pics"_s, u"pics"_s}, {u"  r/pics "_s, u"pics"_s}, {u"/r/pics"_s, u"pics"_s},
        {u"R/pics"_s, u"pics"_s}, {u"r/"_s, u""_s}, {u"rust"_s, u"rust"_s},
    };
    for (const auto &c : names)
        EXPECT_EQ(subredditName(c.typed), c.sent) << c.typed.toStdString();

    // Everything is wrong in this first call, and the subreddit is the one reported. Each
    // following call mends one field and so reaches the next message; the address matters only for
    // a link post.
    EXPECT_EQ(redditProblem(u""_s, u""_s, true, u""_s), u"Enter a subreddit (without r/)."_s);
    EXPECT_EQ(redditProblem(u"pics"_s, u" "_s, true, u""_s), u"Enter a post title."_s);
    EXPECT_EQ(redditProblem(u"pics"_s, u"T"_s, true, u"  "_s), u"Enter a URL for a link post."_s);
    EXPECT_EQ(redditProblem(u"pics"_s, u"T"_s, false, u""_s), std::nullopt);
    EXPECT_EQ(youtubeProblem(false, u""_s), u"Choose a video to upload."_s);
    EXPECT_EQ(youtubeProblem(true, u"  "_s), u"Enter a video title."_s);
    EXPECT_EQ(youtubeProblem(true, u"Clip"_s), std::nullopt);
}

TEST(PostComposerLogic, LinksAreWebLinksAndNameTheirFile)
{
    struct Case {
        QString link;
        bool web;
        QString fileName;
    };
    const Case cases[] = {
        {u"https://cdn.example.com/v/clip.mp4?sig=abc"_s, true, u"clip.mp4"_s},
        {u"http://127.0.0.1:8080/media/"_s, true, u""_s},
        {u"https://example.com/a.webm#t=3"_s, true, u"a.webm"_s},
        {u"file:///tmp/clip.mp4"_s, false, u"clip.mp4"_s},
        {u"javascript:alert(1)"_s, false, u"javascript:alert(1)"_s},
        {u"https:///nohost.mp4"_s, false, u"nohost.mp4"_s},
        {u""_s, false, u""_s},
    };
    // The two answers are independent: a link refused as a web link still yields a file name.
    for (const auto &c : cases) {
        EXPECT_EQ(web_link::isWebLink(c.link), c.web) << c.link.toStdString();
        EXPECT_EQ(fileNameFromLink(c.link), c.fileName) << c.link.toStdString();
    }
}
