/*
 * Checks how SocialPost reads JSON, writes it back and copies itself. A case usually parses a
 * literal with object(), hands it to SocialPost::fromJson, and then compares fields or the result
 * of toJson(). Reading accepts more than writing gives out: counters, planning data and the id are
 * read but do not appear in the written form. Kinds that do not fit throw AppError, except in the
 * three post dates, which simply stay empty.
 */
#include "Models/social_post.h"

#include "Utils/app_error.h"
#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using model_tests::object;

namespace {

TEST(SocialPostRead, EmptyObjectGivesTheDefaults)
{
    // Read before parsing, because a missing created_at becomes the current time and can only be
    // bounded, not compared exactly.
    const QDateTime before = QDateTime::currentDateTime();
    const SocialPost p = SocialPost::fromJson({});
    EXPECT_EQ(p.id, QString());
    EXPECT_EQ(p.workspaceId, QString());
    EXPECT_EQ(p.platform, u"linkedin"_s);
    EXPECT_EQ(p.text, QString());
    // Each optional is tested for presence, not content, so even an empty string in one of them
    // would fail this line.
    EXPECT_FALSE(p.imageUrl || p.videoUrl || p.contentPillar || p.platformData);
    EXPECT_EQ(p.status, PostStatus::draft);
    EXPECT_FALSE(p.scheduledAt || p.publishedAt || p.plannedDate);
    EXPECT_GE(p.createdAt, before);
    EXPECT_EQ(p.impressions + p.likes + p.comments + p.shares, 0);
}

TEST(SocialPostRead, FullObject)
{
    const SocialPost p = SocialPost::fromJson(object(R"({
        "id": "p1", "workspace_id": "w1", "platform": "x", "text": "Hello", "image_url": "https://i",
        "video_url": "https://v", "status": "PUBLISHED", "scheduled_at": "2025-03-04T09:30:00Z",
        "published_at": "2025-03-04T09:31:00.250Z", "created_at": "2025-03-01T08:00:00",
        "platform_data": {"thread": [1, 2]}, "impressions": 12.9, "likes": 4, "comments": 1e2,
        "shares": -0.5, "planned_date": "2025-03-04", "content_pillar": "Tips", "updated_at": "x"
    })"));
    EXPECT_EQ(p.status, PostStatus::published);
    EXPECT_EQ(*p.scheduledAt, QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC));
    EXPECT_EQ(p.publishedAt->time(), QTime(9, 31, 0, 250));
    // created_at carries no zone suffix in the input, so it is read as local time, while the dates
    // ending in Z are UTC.
    EXPECT_EQ(p.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(p.platformData->value("thread"_L1).toArray().size(), 2);
    // Counters drop their fraction towards zero: 12.9 gives 12, not 13, and -0.5 gives 0, not -1.
    // Exponent notation is an ordinary number, so 1e2 gives 100.
    EXPECT_EQ(p.impressions, 12);
    EXPECT_EQ(p.comments, 100);
    EXPECT_EQ(p.shares, 0);
    EXPECT_EQ(p.plannedDate->date(), QDate(2025, 3, 4));
    EXPECT_EQ(p.contentPillar, u"Tips"_s);
    EXPECT_TRUE(p.hasVideo());
}

TEST(SocialPostRead, StatusTable)
{
    // Matching ignores case but does not trim: the leading space in the last row makes it unknown
    // text, and unknown text falls back to draft just like a missing status.
    const struct {
        std::optional<QString> text;
        PostStatus expected;
    } cases[] = {
        {std::nullopt, PostStatus::draft},      {u"scheduled"_s, PostStatus::scheduled},
        {u"Published"_s, PostStatus::published}, {u"FAILED"_s, PostStatus::failed},
        {u"draft"_s, PostStatus::draft},        {u""_s, PostStatus::draft},
        {u"archived"_s, PostStatus::draft},     {u" scheduled"_s, PostStatus::draft},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SocialPost::_parseStatus(c.text), c.expected) << qPrintable(c.text.value_or(u"<none>"_s));
    // The fallback covers text only; a numeric status makes the whole read fail.
    EXPECT_THROW(SocialPost::fromJson(object(R"({"status": 2})")), AppError);
}

TEST(SocialPostRead, PostDatesAreLenient)
{
    // Empty or unreadable text, numbers, booleans, arrays and objects are all tolerated here.
    // Contrast created_at, where a number throws.
    const char *noTime[] = {
        R"({"scheduled_at": ""})",        R"({"scheduled_at": 0})",
        R"({"scheduled_at": "later"})",   R"({"scheduled_at": {"at": 1}})",
        R"({"published_at": ["2025-03-04"]})", R"({"planned_date": true})",
    };
    for (const char *json : noTime) {
        const SocialPost p = SocialPost::fromJson(object(json));
        EXPECT_FALSE(p.scheduledAt || p.publishedAt || p.plannedDate) << json;
    }
}

TEST(SocialPostRead, WrongKindsFail)
{
    // No conversion between kinds takes place: likes given as the text "4" is refused although a
    // fractional number is accepted, and platform_data has to be an object, so an empty array
    // fails too.
    const char *cases[] = {
        R"({"id": 1})",          R"({"text": null, "platform": 3})", R"({"image_url": false})",
        R"({"platform_data": []})", R"({"platform_data": "x"})",    R"({"likes": "4"})",
        R"({"created_at": 0})",  R"({"content_pillar": {}})",
    };
    for (const char *json : cases)
        EXPECT_THROW(SocialPost::fromJson(object(json)), AppError) << json;
}

TEST(SocialPostWrite, KeysAndUtcScheduledTime)
{
    // Must be in place before the zoneless time below is parsed and written, since both steps
    // depend on the local zone.
    model_tests::ScopedLocalZone zone; // UTC+05:30
    const SocialPost utc = SocialPost::fromJson(object(R"({
        "id": "p1", "workspace_id": "w1", "text": "Hi", "status": "scheduled",
        "scheduled_at": "2025-03-04T09:30:00Z", "published_at": "2025-03-04T09:30:00Z", "likes": 3,
        "platform_data": {}, "content_pillar": "Tips", "planned_date": "2025-03-04"
    })"));
    // The input's id, published_at, likes, platform_data, content_pillar and planned_date are gone
    // from the output. Missing image and video addresses are written as null, and the time gains
    // milliseconds. QJsonObject keeps its keys sorted, which makes the text comparison stable.
    EXPECT_EQ(model_tests::compact(utc.toJson()),
              uR"({"image_url":null,"platform":"linkedin","scheduled_at":"2025-03-04T09:30:00.000Z",)"
              uR"("status":"scheduled","text":"Hi","video_url":null,"workspace_id":"w1"})"_s);

    // A time read without a zone is local, and goes out converted to UTC.
    const SocialPost local = SocialPost::fromJson(object(R"({"scheduled_at": "2025-03-04T09:30:00"})"));
    EXPECT_EQ(local.scheduledAt->timeSpec(), Qt::LocalTime);
    // 09:30 at five and a half hours ahead of UTC is 04:00 UTC.
    EXPECT_EQ(local.toJson().value("scheduled_at"_L1).toString(), u"2025-03-04T04:00:00.000Z"_s);

    // Without a scheduled time the key is left out altogether, unlike the image and video keys,
    // which stay as null.
    EXPECT_FALSE(SocialPost::fromJson({}).toJson().contains("scheduled_at"_L1));
}

TEST(SocialPostWrite, WrittenFormRoundTrips)
{
    // Equality holds only for input already in written form: no key that toJson() omits, an
    // explicit null for the video, and a UTC time with three millisecond digits.
    const QJsonObject written = object(R"({
        "workspace_id": "w1", "platform": "reddit", "text": "Body", "image_url": "https://i",
        "video_url": null, "status": "failed", "scheduled_at": "2025-03-04T09:30:00.123Z"
    })");
    EXPECT_EQ(SocialPost::fromJson(written).toJson(), written);
}

TEST(SocialPostCopy, ReschedulingKeepsEverythingElse)
{
    // Starts as published, so the scheduled status of the copy can only come from copyWith.
    const SocialPost p = SocialPost::fromJson(object(R"({
        "id": "p1", "status": "published", "content_pillar": "Tips", "platform_data": {"k": 1},
        "planned_date": "2025-03-01", "published_at": "2025-03-02T10:00:00Z", "impressions": 5,
        "likes": 4, "comments": 3, "shares": 2, "image_url": "https://i"
    })"));
    const QDateTime when({2025, 4, 1}, {12, 0}, Qt::UTC);
    const SocialPost moved = p.copyWith(when);
    EXPECT_EQ(moved.status, PostStatus::scheduled);
    EXPECT_EQ(moved.scheduledAt, when);
    EXPECT_EQ(moved.id, p.id);
    EXPECT_EQ(moved.contentPillar, p.contentPillar);
    EXPECT_EQ(moved.platformData, p.platformData);
    EXPECT_EQ(moved.plannedDate, p.plannedDate);
    EXPECT_EQ(moved.publishedAt, p.publishedAt);
    // The input has no created_at, so this is the moment p was read; the copy has to carry it over
    // instead of reading the clock again.
    EXPECT_EQ(moved.createdAt, p.createdAt);
    EXPECT_EQ(moved.imageUrl, p.imageUrl);
    EXPECT_EQ((QList<int>{moved.impressions, moved.likes, moved.comments, moved.shares}),
              (QList<int>{5, 4, 3, 2}));
    EXPECT_EQ(p.status, PostStatus::published);
}

TEST(SocialPostHelpers, HasVideoAndStatusNames)
{
    // An address that is present but empty does not count as a video.
    EXPECT_FALSE(SocialPost::fromJson(object(R"({"video_url": ""})")).hasVideo());
    EXPECT_FALSE(SocialPost::fromJson({}).hasVideo());
    EXPECT_TRUE(SocialPost::fromJson(object(R"({"video_url": "v.mp4"})")).hasVideo());
    // These names are the same lower-case words _parseStatus accepts, which lets a written status
    // be read back.
    EXPECT_EQ(postStatusName(PostStatus::draft), u"draft"_s);
    EXPECT_EQ(postStatusName(PostStatus::scheduled), u"scheduled"_s);
    EXPECT_EQ(postStatusName(PostStatus::published), u"published"_s);
    EXPECT_EQ(postStatusName(PostStatus::failed), u"failed"_s);
}

} // namespace
