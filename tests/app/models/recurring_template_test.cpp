/*
 * Checks the recurring template model: its defaults, its reading and writing as JSON, the labels
 * built from it and its copy and state helpers. Reading fills gaps, partly from other keys, and
 * throws AppError for most values of the wrong kind, while the pause and run times fall back to
 * none. Writing emits a full set of keys, so a template survives a trip through toJson and
 * fromJson. Label and state tests skip JSON and set fields on a default-built template; the copy
 * tests start from a parsed one.
 */
#include "Models/recurring_template.h"

#include "Utils/app_error.h"
#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using model_tests::object;

namespace {

// Compared as a whole list, so the order and the exact wording of the default pillars both count.
const QStringList kDefaultPillars{
    u"Actionable Framework & Tactical How-To"_s,
    u"Real-World Teardown or Honest Failure Lesson"_s,
    u"Contrarian Hot Take & Industry Myth-Busting"_s,
    u"Curated Stack of High-Value Tools & Resources"_s,
};
const QStringList kDefaultBanned{u"game-changer"_s, u"delve"_s, u"in today's fast-paced world"_s,
                                 u"testament"_s};

TEST(RecurringTemplateRead, EmptyObjectGivesTheDefaults)
{
    // Taken before the read, because a missing creation time defaults to the current time. The
    // check further down can therefore only demand a value not earlier than this one.
    const QDateTime before = QDateTime::currentDateTime();
    const RecurringTemplate t = RecurringTemplate::fromJson({});
    EXPECT_EQ(t.id, QString());
    EXPECT_EQ(t.workspaceId, QString());
    EXPECT_EQ(t.title, u"Untitled Cadence"_s);
    EXPECT_EQ(t.platform, u"linkedin"_s);
    EXPECT_EQ(t.topicPrompt, QString());
    EXPECT_EQ(t.contentType, u"tips"_s);
    EXPECT_EQ(t.format, u"post"_s);
    EXPECT_EQ(t.cadenceType, CadenceType::weekly);
    // Day 1 is Monday, as the label tests show, so the default cadence is Monday at 9:00.
    EXPECT_EQ(t.daysOfWeek, QList<int>{1});
    EXPECT_EQ(t.dayOfMonth, 1);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.targetMode, u"auto_draft"_s);
    EXPECT_EQ(t.automationLevel, u"draft_for_review"_s);
    EXPECT_FALSE(t.wantsImage);
    EXPECT_EQ(t.visualType, u"none"_s);
    EXPECT_EQ(t.visualStyle, u"photorealistic"_s);
    EXPECT_TRUE(t.isActive);
    EXPECT_EQ(t.timezone, u"UTC"_s);
    EXPECT_EQ(t.leadTimeHours, 0);
    EXPECT_FALSE(t.useOptimalTiming);
    EXPECT_EQ(t.contentSource.mode, u"autonomous_ideation"_s);
    EXPECT_EQ(t.contentSource.pillars, kDefaultPillars);
    EXPECT_TRUE(t.contentSource.ideas.isEmpty());
    EXPECT_FALSE(t.contentSource.knowledgeBaseFocus);
    EXPECT_EQ(t.guardrails.targetAudience, QString());
    EXPECT_EQ(t.guardrails.tone, u"authoritative"_s);
    EXPECT_EQ(t.guardrails.hookStyle, u"curiosity_gap"_s);
    EXPECT_EQ(t.guardrails.ctaRule, u"ask_question"_s);
    EXPECT_EQ(t.guardrails.bannedWords, kDefaultBanned);
    EXPECT_GE(t.createdAt, before);
    // Fails if even one of these optionals holds a value; none of them has a default.
    EXPECT_FALSE(t.pausedUntil || t.recipeId || t.lastRunStatus || t.lastRunError || t.lastRunAt || t.nextRunAt);
}

TEST(RecurringTemplateRead, DerivedDefaults)
{
    // A missing or null automation level follows the target mode: "auto_schedule" carries over and
    // "auto_draft" gives "draft_for_review". A missing visual type follows the image flag: true
    // gives "ai_image" and false gives "none". An explicit level or visual type wins over the
    // derived one, as with "auto_publish" and "stock".
    const struct {
        const char *json;
        const char *automation;
        const char *visual;
    } cases[] = {
        {R"({"target_mode": "auto_schedule"})", "auto_schedule", "none"},
        {R"({"target_mode": "auto_schedule", "automation_level": "auto_publish"})", "auto_publish", "none"},
        {R"({"target_mode": "auto_draft"})", "draft_for_review", "none"},
        {R"({"automation_level": null, "target_mode": "auto_schedule"})", "auto_schedule", "none"},
        {R"({"wants_image": true})", "draft_for_review", "ai_image"},
        {R"({"wants_image": true, "visual_type": "stock"})", "draft_for_review", "stock"},
        {R"({"wants_image": false})", "draft_for_review", "none"},
    };
    for (const auto &c : cases) {
        const RecurringTemplate t = RecurringTemplate::fromJson(object(c.json));
        EXPECT_EQ(t.automationLevel, QString::fromLatin1(c.automation)) << c.json;
        EXPECT_EQ(t.visualType, QString::fromLatin1(c.visual)) << c.json;
    }
}

TEST(RecurringTemplateRead, CadenceTypeAndDays)
{
    // Names are matched by exact case, so "Daily" is as unknown as "yearly", and both fall back to
    // weekly. This leniency covers texts only; a number here throws.
    const struct {
        const char *json;
        CadenceType type;
    } types[] = {
        {R"({"cadence_type": "daily"})", CadenceType::daily},
        {R"({"cadence_type": "Daily"})", CadenceType::weekly},
        {R"({"cadence_type": "biweekly"})", CadenceType::biweekly},
        {R"({"cadence_type": "monthly"})", CadenceType::monthly},
        {R"({"cadence_type": "yearly"})", CadenceType::weekly},
    };
    for (const auto &c : types)
        EXPECT_EQ(RecurringTemplate::fromJson(object(c.json)).cadenceType, c.type) << c.json;

    EXPECT_EQ(RecurringTemplate::fromJson(object(R"({"days_of_week": [1.9, 3]})")).daysOfWeek, (QList<int>{1, 3}));
    // An empty list is a value of its own and is kept; the default of Monday applies only when the
    // key has no value.
    EXPECT_TRUE(RecurringTemplate::fromJson(object(R"({"days_of_week": []})")).daysOfWeek.isEmpty());
}

TEST(RecurringTemplateRead, RunTimesNeverFail)
{
    // A number or an object in these keys reads as no time instead of throwing. The creation time
    // is stricter: a number there fails the read.
    const RecurringTemplate t = RecurringTemplate::fromJson(
        object(R"({"paused_until": 5, "last_run_at": {"a": 1}, "next_run_at": "2025-06-01T09:00:00Z"})"));
    EXPECT_FALSE(t.pausedUntil);
    EXPECT_FALSE(t.lastRunAt);
    EXPECT_EQ(*t.nextRunAt, QDateTime({2025, 6, 1}, {9, 0}, Qt::UTC));
}

TEST(RecurringTemplateRead, WrongKindsFail)
{
    // The failures reach into nested parts too: a wrong kind inside the content source or the
    // guardrails fails the whole template. Day lists are also strict, so a text or null element is
    // an error and is not skipped.
    const char *cases[] = {
        R"({"cadence_type": 1})",
        R"({"days_of_week": ["1"]})",
        R"({"days_of_week": [1, null]})",
        R"({"days_of_week": 1})",
        R"({"wants_image": "true"})",
        R"({"is_active": 1})",
        R"({"use_optimal_timing": "no"})",
        R"({"content_source": []})",
        R"({"guardrails": "strict"})",
        R"({"content_source": {"pillars": "one"}})",
        R"({"guardrails": {"tone": 3}})",
        R"({"hour": "9"})",
        R"({"created_at": 17})",
        R"({"title": 1})",
    };
    for (const char *json : cases)
        EXPECT_THROW(RecurringTemplate::fromJson(object(json)), AppError) << json;
}

TEST(RecurringTemplateWrite, EveryKeyAlwaysWritten)
{
    const QJsonObject json = RecurringTemplate::fromJson({}).toJson();
    // The count includes keys whose value is null, so adding or removing a written key means
    // changing this number.
    EXPECT_EQ(json.keys().size(), 30);
    for (const auto key : {"paused_until"_L1, "recipe_id"_L1, "last_run_status"_L1, "last_run_error"_L1,
                           "last_run_at"_L1, "next_run_at"_L1})
        EXPECT_TRUE(json.value(key).isNull()) << key.data();
    EXPECT_EQ(json.value("cadence_type"_L1), u"weekly"_s);
    EXPECT_EQ(json.value("days_of_week"_L1), QJsonArray{1});
    // An exception to writing nulls: inside the content source, an unset focus leaves its key out.
    EXPECT_FALSE(json.value("content_source"_L1).toObject().contains("knowledge_base_focus"_L1));
    EXPECT_TRUE(json.value("created_at"_L1).isString());
}

TEST(RecurringTemplateWrite, AiImageVisualSetsTheImageFlag)
{
    // The image flag and the visual type disagree here on purpose. The field keeps the false it
    // was read with, but the written flag is true because of the visual type. With the visual type
    // back at "none", the written flag is false again.
    RecurringTemplate t = RecurringTemplate::fromJson(object(R"({"wants_image": false, "visual_type": "ai_image"})"));
    EXPECT_FALSE(t.wantsImage);
    EXPECT_TRUE(t.toJson().value("wants_image"_L1).toBool());
    t.visualType = u"none"_s;
    EXPECT_FALSE(t.toJson().value("wants_image"_L1).toBool());
}

TEST(RecurringTemplateWrite, FullObjectRoundTrips)
{
    // The pause time below has no zone and is read as local, so the zone is fixed to make it
    // differ from UTC on any machine.
    model_tests::ScopedLocalZone zone;
    // The output is compared with this object exactly, so the times are in the written form with
    // three fraction digits, and the image flag agrees with the visual type. It holds all 30 keys
    // plus the optional focus.
    const QJsonObject full = object(R"({
        "id": "c1", "workspace_id": "w1", "title": "Tips", "platform": "x", "topic_prompt": "AI",
        "content_type": "story", "format": "thread", "cadence_type": "biweekly", "days_of_week": [2, 4],
        "day_of_month": 15, "hour": 14, "minute": 30, "timezone": "Europe/Berlin", "lead_time_hours": 6,
        "use_optimal_timing": true, "target_mode": "auto_schedule", "automation_level": "auto_publish",
        "wants_image": true, "visual_type": "ai_image", "visual_style": "flat",
        "content_source": {"mode": "idea_bank", "pillars": ["A"], "current_pillar_index": 1,
                           "ideas": ["i1", "i2"], "current_idea_index": 1, "knowledge_base_focus": "pricing"},
        "guardrails": {"target_audience": "devs", "tone": "warm", "hook_style": "question",
                       "cta_rule": "none", "banned_words": []},
        "paused_until": "2025-07-01T00:00:00.000", "recipe_id": "r1", "is_active": false,
        "last_run_status": "ok", "last_run_error": null, "created_at": "2025-01-01T08:00:00.000Z",
        "last_run_at": "2025-06-01T09:00:00.500Z", "next_run_at": null
    })");
    const RecurringTemplate t = RecurringTemplate::fromJson(full);
    EXPECT_EQ(t.toJson(), full);
    // Local times stay local on the way out; UTC ones keep their "Z".
    EXPECT_EQ(t.pausedUntil->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(RecurringTemplate::fromJson(t.toJson()).toJson(), full);
}

TEST(RecurringTemplateLabels, TimeLabel)
{
    // Hours turn into a 12-hour clock: 0 shows as 12 AM, 12 as 12 PM, and 14 as 2 PM. Minutes are
    // padded to two digits, so 0:05 reads "12:05 AM", but the hour is not.
    const struct {
        int hour, minute;
        const char *expected;
    } cases[] = {
        {9, 0, "9:00 AM"}, {0, 5, "12:05 AM"}, {12, 0, "12:00 PM"}, {14, 30, "2:30 PM"}, {23, 59, "11:59 PM"},
    };
    for (const auto &c : cases) {
        RecurringTemplate t;
        t.hour = c.hour;
        t.minute = c.minute;
        EXPECT_EQ(t.timeLabel(), QString::fromLatin1(c.expected));
    }
}

TEST(RecurringTemplateLabels, CadenceDisplayLabel)
{
    // Days run from 1 for Monday to 7 for Sunday. Daily cadences treat Monday to Friday as a set,
    // so reversed order still reads "Every Weekday", while five days with Saturday in place of
    // Friday are listed by short name in the given order. A number outside the range is shown as
    // it is, with "Day" before it in the weekly label. An empty list drops the day part for weekly
    // and biweekly, but leaves empty brackets for daily.
    const struct {
        CadenceType type;
        QList<int> days;
        int dayOfMonth;
        const char *expected;
    } cases[] = {
        {CadenceType::weekly, {1, 3}, 1, "Every Monday, Wednesday at 2:30 PM"},
        {CadenceType::weekly, {}, 1, "Weekly at 2:30 PM"},
        {CadenceType::weekly, {9}, 1, "Every Day 9 at 2:30 PM"},
        {CadenceType::biweekly, {}, 1, "Every 2 Weeks at 2:30 PM"},
        {CadenceType::biweekly, {5, 7}, 1, "Every 2 Weeks on Friday, Sunday at 2:30 PM"},
        {CadenceType::daily, {1, 2, 3, 4, 5}, 1, "Every Weekday at 2:30 PM"},
        {CadenceType::daily, {5, 4, 3, 2, 1}, 1, "Every Weekday at 2:30 PM"},
        {CadenceType::daily, {1, 2, 3, 4, 6}, 1, "Daily (Mon, Tue, Wed, Thu, Sat) at 2:30 PM"},
        {CadenceType::daily, {1, 2, 3, 4, 5, 6, 7}, 1, "Every Day at 2:30 PM"},
        {CadenceType::daily, {9, 1}, 1, "Daily (9, Mon) at 2:30 PM"},
        {CadenceType::daily, {}, 1, "Daily () at 2:30 PM"},
    };
    for (const auto &c : cases) {
        RecurringTemplate t;
        t.cadenceType = c.type;
        t.daysOfWeek = c.days;
        t.dayOfMonth = c.dayOfMonth;
        t.hour = 14;
        t.minute = 30;
        EXPECT_EQ(t.cadenceDisplayLabel(), QString::fromLatin1(c.expected));
    }

    // The suffix follows the last digit, except that numbers ending in 11, 12 or 13 take "th": 21
    // gives "21st" and 111 gives "111th". The values above 31 are no real days and only test this
    // rule.
    const struct {
        int day;
        const char *suffix;
    } monthly[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
                   {21, "st"}, {22, "nd"}, {23, "rd"}, {31, "st"}, {111, "th"}, {101, "st"}};
    for (const auto &c : monthly) {
        // The hour and minute are left alone, so the expected 9:00 AM also checks the defaults of
        // a template built without JSON.
        RecurringTemplate t;
        t.cadenceType = CadenceType::monthly;
        t.dayOfMonth = c.day;
        EXPECT_EQ(t.cadenceDisplayLabel(),
                  u"Every %1%2 of the month at 9:00 AM"_s.arg(c.day).arg(QString::fromLatin1(c.suffix)));
    }
}

TEST(RecurringTemplateLabels, SourceDisplayLabel)
{
    // The queued count is the length of the ideas list and appears only for the idea bank. An
    // unknown mode gets the same label as autonomous ideation.
    const struct {
        const char *mode;
        QStringList ideas;
        const char *expected;
    } cases[] = {
        {"pillar_rotation", {}, "Content Pillar Rotation"},
        {"idea_bank", {}, "Idea Bank Backlog Queue (0 queued)"},
        {"idea_bank", {u"a"_s, u"b"_s}, "Idea Bank Backlog Queue (2 queued)"},
        {"knowledge_base", {}, "Brand Knowledge Base (RAG)"},
        {"autonomous_ideation", {}, "Autonomous Ideation (Zero Repetition)"},
        {"something_new", {}, "Autonomous Ideation (Zero Repetition)"},
    };
    for (const auto &c : cases) {
        ContentSourceConfig source;
        source.mode = QString::fromLatin1(c.mode);
        source.ideas = c.ideas;
        EXPECT_EQ(source.displayLabel(), QString::fromLatin1(c.expected));
    }
}

TEST(RecurringTemplateHelpers, AutomationTests)
{
    // Scheduling can come from either the level or the target mode, as the two middle rows show.
    // Publishing needs the level "auto_publish", and with a target mode of "auto_draft" it does
    // not count as scheduling.
    const struct {
        const char *level, *mode;
        bool publish, schedule;
    } cases[] = {
        {"auto_publish", "auto_draft", true, false},
        {"auto_schedule", "auto_draft", false, true},
        {"draft_for_review", "auto_schedule", false, true},
        {"draft_for_review", "auto_draft", false, false},
    };
    for (const auto &c : cases) {
        RecurringTemplate t;
        t.automationLevel = QString::fromLatin1(c.level);
        t.targetMode = QString::fromLatin1(c.mode);
        EXPECT_EQ(t.isAutoPublish(), c.publish) << c.level << " " << c.mode;
        EXPECT_EQ(t.isAutoSchedule(), c.schedule) << c.level << " " << c.mode;
    }
}

TEST(RecurringTemplateHelpers, VacationPause)
{
    // A fixed clock value is passed in, so the boundary can be tested exactly: a pause ending at
    // this very moment is already over, and one ending 60 seconds later still holds.
    const QDateTime now({2025, 6, 1}, {12, 0}, Qt::UTC);
    RecurringTemplate t;
    EXPECT_FALSE(t.isVacationPaused(now));
    t.pausedUntil = now.addSecs(60);
    EXPECT_TRUE(t.isVacationPaused(now));
    t.pausedUntil = now;
    EXPECT_FALSE(t.isVacationPaused(now));
    t.pausedUntil = now.addDays(-1);
    EXPECT_FALSE(t.isVacationPaused(now));
    // Without an argument the current time is used. A full day of margin keeps the result
    // independent of how long the test takes.
    t.pausedUntil = QDateTime::currentDateTime().addDays(1);
    EXPECT_TRUE(t.isVacationPaused());
}

TEST(RecurringTemplateHelpers, CopyWithReplacesAndClears)
{
    const RecurringTemplate t = RecurringTemplate::fromJson(object(R"({
        "id": "c1", "title": "Tips", "is_active": true, "last_run_status": "ok",
        "next_run_at": "2025-06-02T09:00:00Z", "paused_until": "2025-07-01T00:00:00Z"
    })"));
    const QDateTime ran({2025, 6, 1}, {9, 0}, Qt::UTC);

    // Fields not named in the change set keep their old values. The initialisers must follow the
    // order in which the members are declared, as C++ demands of designated initialisers.
    const RecurringTemplate ranCopy = t.copyWith({.lastRunAt = ran, .lastRunStatus = u"failed"_s});
    EXPECT_EQ(ranCopy.lastRunAt, ran);
    EXPECT_EQ(ranCopy.lastRunStatus, u"failed"_s);
    EXPECT_EQ(ranCopy.nextRunAt, t.nextRunAt);
    EXPECT_EQ(ranCopy.pausedUntil, t.pausedUntil);
    EXPECT_TRUE(ranCopy.isActive);

    // Passing an empty optional clears the time, which is different from leaving the member out:
    // the earlier copy left these two out and kept both times.
    const RecurringTemplate off =
        t.copyWith({.isActive = false, .nextRunAt = std::optional<QDateTime>(), .pausedUntil = std::optional<QDateTime>()});
    EXPECT_FALSE(off.isActive);
    EXPECT_FALSE(off.nextRunAt);
    EXPECT_FALSE(off.pausedUntil);
    EXPECT_EQ(off.title, u"Tips"_s);
    EXPECT_EQ(off.lastRunStatus, u"ok"_s);
    EXPECT_EQ(off.toJson().value("id"_L1), t.toJson().value("id"_L1));

    // An empty change set gives a copy that writes the same JSON, and the two copies made above
    // have not altered the source.
    EXPECT_EQ(t.copyWith({}).toJson(), t.toJson());
}

} // namespace
