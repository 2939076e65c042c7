/*
 * Checks the figures computed from a user's creation records: totals, streaks, the week, the
 * heatmap, usage by group, and the JSON form of a record. The helpers build records counted back
 * from a fixed day, and that day is passed to the calculations, so the results do not depend on
 * the clock. The combined figures come first; the functions for the single parts are then tested
 * alone with their edge cases.
 */
#include "Models/creation_insights.h"
#include "Models/real_creation_record.h"
#include "Utils/app_error.h"

#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace creation_insights;

namespace {

// A Wednesday.
const QDate today(2025, 3, 12);

RealCreationRecord made(int daysAgo, const QString &assetType = u"script"_s,
                        const QString &tool = u"hooks"_s)
{
    // The counter is shared by the tests in this program, so the ids differ from each other but
    // their numbers depend on what ran before.
    static int next = 0;
    RealCreationRecord record;
    record.id = u"r%1"_s.arg(++next);
    record.title = u"Made"_s;
    record.assetType = assetType;
    record.tool = tool;
    // Noon keeps the record well inside its day. A daysAgo of 3 gives 9 March 2025.
    record.createdAt = QDateTime(today.addDays(-daysAgo), QTime(12, 0));
    return record;
}

QList<RealCreationRecord> onDaysAgo(std::initializer_list<int> days)
{
    QList<RealCreationRecord> records;
    for (int day : days)
        records.append(made(day));
    return records;
}

QList<QDateTime> timesOf(const QList<RealCreationRecord> &records)
{
    QList<QDateTime> times;
    for (const auto &record : records)
        times.append(record.createdAt);
    return times;
}

} // namespace

TEST(CreationInsightFigures, OneVideoMadeToday)
{
    const auto figures = computeMetricsFromRecords({made(0, u"video"_s, u"faceless_video"_s)}, 0, today);
    EXPECT_EQ(figures.totalAssetsCreated, 1);
    EXPECT_EQ(figures.videosCreated, 1);
    // One video counts for 0.75 hours, shown as 0.8 after rounding.
    EXPECT_DOUBLE_EQ(figures.hoursSaved, 0.8);
    EXPECT_DOUBLE_EQ(figures.creationVelocityMultiplier, 10.0);
    EXPECT_EQ(figures.currentStreak, 1);
    EXPECT_EQ(figures.longestStreak, 1);
    // A record is worth 3 points and a streak day 2.5, so one of each gives 100 - 5.5.
    EXPECT_DOUBLE_EQ(figures.percentileRank, 94.5);
    ASSERT_EQ(figures.heatmapDays.size(), heatmapDayCount);
    const auto todayCell = std::find_if(figures.heatmapDays.begin(), figures.heatmapDays.end(),
                                        [](const HeatmapDayActivity &d) { return d.date.date() == today; });
    ASSERT_NE(todayCell, figures.heatmapDays.end());
    // One record is enough for the first level; see the bands in the heatmap test.
    EXPECT_EQ(todayCell->level, 1);
    EXPECT_TRUE(todayCell->isCurrentStreak);
    ASSERT_EQ(figures.appUsage.size(), 1);
    EXPECT_EQ(figures.appUsage.first().iconKey, u"video"_s);
    EXPECT_EQ(figures.appUsage.first().label, u"FACELESS VIDEO & REELS"_s);
    EXPECT_EQ(figures.appUsage.first().percentage, 100);
}

TEST(CreationInsightFigures, NoRecordsGiveTheStartingFigures)
{
    const auto figures = computeMetricsFromRecords({}, 0, today);
    EXPECT_EQ(figures.totalAssetsCreated, 0);
    EXPECT_EQ(figures.currentStreak, 0);
    EXPECT_EQ(figures.longestStreak, 0);
    EXPECT_DOUBLE_EQ(figures.hoursSaved, 0.0);
    EXPECT_DOUBLE_EQ(figures.creationVelocityMultiplier, 1.0);
    EXPECT_DOUBLE_EQ(figures.percentileRank, 100.0);
    // The week has its seven days even without records, and each share is 0 although the busiest
    // day, by which shares are scaled, has none.
    ASSERT_EQ(figures.weeklyActivity.size(), 7);
    for (const auto &day : figures.weeklyActivity) {
        EXPECT_EQ(day.count, 0);
        EXPECT_DOUBLE_EQ(day.percentage, 0.0);
    }
    ASSERT_EQ(figures.heatmapDays.size(), heatmapDayCount);
    for (const auto &day : figures.heatmapDays)
        EXPECT_EQ(day.level, 0);
    EXPECT_TRUE(figures.appUsage.isEmpty());
}

TEST(CreationInsightFigures, CountsHoursRefinementsAndRank)
{
    QList<RealCreationRecord> records{
        made(0, u"image"_s, u"thumbnail"_s), made(0, u"script"_s, u"Repurpose"_s),
        made(1, u"audio"_s, u"voice_over"_s), made(1, u"video"_s, u"video_editor"_s),
        made(2, u"script"_s, u"hooks"_s), made(2, u"script"_s, u"hooks"_s),
    };
    // The second argument is the number of optimised prompts, which is passed in and not derived
    // from the records. Together with the two upscales it makes the 6 refinements below.
    auto figures = computeMetricsFromRecords(records, 4, today);
    EXPECT_EQ(figures.imagesCreated, 1);
    EXPECT_EQ(figures.videosCreated, 1);
    EXPECT_EQ(figures.scriptsCreated, 3);
    // 0.75 + 3 x 0.33 + 0.25 + one other (audio) x 0.13 = 2.12
    EXPECT_DOUBLE_EQ(figures.hoursSaved, 2.1);
    EXPECT_EQ(figures.promptsOptimized, 4);
    EXPECT_EQ(figures.qualityUpscales, 2);  // "Repurpose" and "video_editor"
    EXPECT_EQ(figures.totalRefinements, 6);
    // Two of the six records share the tool "hooks", which leaves five different ones.
    EXPECT_EQ(figures.totalToolsUsed, 5);
    // Six records give 18 points and the streak of three days gives 7.5.
    EXPECT_DOUBLE_EQ(figures.percentileRank, 74.5);  // 100 - (18 + 7.5)

    // The tool comparison for distinct tools is exact.
    records.append(made(3, u"script"_s, u"Hooks"_s));
    EXPECT_EQ(computeMetricsFromRecords(records, 0, today).totalToolsUsed, 6);

    // The rank never drops below 0.5.
    QList<RealCreationRecord> many;
    // Forty records are worth 120 points, which would take the rank below zero without the limit.
    for (int i = 0; i < 40; ++i)
        many.append(made(30));
    EXPECT_DOUBLE_EQ(computeMetricsFromRecords(many, 0, today).percentileRank, 0.5);
}

TEST(CreationInsightFigures, RoundingToOneDecimal)
{
    const struct {
        double value;
        double rounded;
    } cases[] = {{0.75, 0.8}, {0.25, 0.3}, {2.12, 2.1}, {106.666, 106.7}, {0.0, 0.0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(roundToOneDecimal(c.value), c.rounded) << c.value;
}

TEST(CreationInsightStreaks, CurrentAndLongest)
{
    const struct {
        const char *name;
        QList<RealCreationRecord> records;
        int current;
        int longest;
    } cases[] = {
        {"none", {}, 0, 0},
        {"today and two before", onDaysAgo({0, 1, 2}), 3, 3},
        {"anchored on yesterday", onDaysAgo({1, 2}), 2, 2},
        {"only two days ago", onDaysAgo({2}), 0, 1},
        // Today is the 12th: the 1st, 2nd, 3rd and the 10th, 11th of the month.
        {"longest run in the past", onDaysAgo({11, 10, 9, 2, 1}), 2, 3},
        {"several on one day", onDaysAgo({0, 0, 0}), 1, 1},
        {"unordered times", onDaysAgo({5, 0, 6, 1, 7, 8}), 2, 4},
    };
    for (const auto &c : cases) {
        const auto [current, longest] = calculateStreaks(timesOf(c.records), today);
        EXPECT_EQ(current, c.current) << c.name;
        EXPECT_EQ(longest, c.longest) << c.name;
    }
}

TEST(CreationInsightWeek, SevenDaysOldestFirstScaledByTheBusiestDay)
{
    // A day's place is 6 minus its age: the three records of today land at 6 and the one four days
    // ago at 2. The record seven days ago is just outside the week.
    const auto week = buildRealWeeklyActivity(onDaysAgo({0, 0, 0, 4, 7}), today);
    ASSERT_EQ(week.size(), 7);
    const QLocale locale;
    for (int i = 0; i < 7; ++i) {
        const QDate day = today.addDays(i - 6);
        EXPECT_EQ(week.at(i).day, locale.dayName(day.dayOfWeek(), QLocale::ShortFormat));
        const int expected = i == 6 ? 3 : (i == 2 ? 1 : 0);
        EXPECT_EQ(week.at(i).count, expected) << i;
    }
    EXPECT_DOUBLE_EQ(week.at(6).percentage, 1.0);
    // Shares are relative to the busiest day, so one record against today's three is a third.
    EXPECT_DOUBLE_EQ(week.at(2).percentage, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(week.at(0).percentage, 0.0);
    const QJsonObject json = week.at(6).toJson();
    EXPECT_EQ(json.value(u"count"_s).toInt(), 3);
    EXPECT_DOUBLE_EQ(json.value(u"percentage"_s).toDouble(), 1.0);
}

TEST(CreationInsightHeatmap, TwentyWeeksFromSundayWithLevelsAndStreakDays)
{
    const struct {
        QDate today;
        int todayIndex;
    } layouts[] = {{today, 136}, {QDate(2025, 3, 9), 133}, {QDate(2025, 3, 15), 139}};
    for (const auto &layout : layouts) {
        const auto grid = buildRealHeatmap({}, 0, layout.today);
        ASSERT_EQ(grid.size(), heatmapDayCount);
        // Qt numbers the weekdays from Monday as 1, so 7 is a Sunday and the 6 below a Saturday.
        EXPECT_EQ(grid.first().date.date().dayOfWeek(), 7) << layout.today.toString().toStdString();
        EXPECT_EQ(grid.last().date.date().dayOfWeek(), 6) << layout.today.toString().toStdString();
        EXPECT_EQ(grid.at(layout.todayIndex).date.date(), layout.today);
        EXPECT_EQ(grid.first().date.time(), QTime(0, 0));
    }

    // The pairs sit on the edges of the bands: 2 records still give level 1 and 3 give level 2,
    // and the level rises again at 6 and at 9.
    const int levels[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 3}, {8, 3}, {9, 4}, {30, 4}};
    for (const auto &level : levels)
        EXPECT_EQ(heatmapLevel(level[0]), level[1]) << level[0];

    // No record today: the streak is anchored on yesterday.
    const auto records = onDaysAgo({1, 2, 2, 2, 5});
    // The streak length is passed in, here 2, and not worked out from the records. With today at
    // 136 and empty, it covers 135 and 134; the record five days ago stays unmarked.
    const auto grid = buildRealHeatmap(records, 2, today);
    QList<int> streakIndexes;
    for (int i = 0; i < grid.size(); ++i) {
        if (grid.at(i).isCurrentStreak)
            streakIndexes.append(i);
    }
    EXPECT_EQ(streakIndexes, (QList<int>{134, 135}));
    EXPECT_EQ(grid.at(134).count, 3);
    EXPECT_EQ(grid.at(134).level, 2);
    EXPECT_EQ(grid.at(137).count, 0);  // after today
    const QJsonObject json = grid.at(135).toJson();
    EXPECT_TRUE(json.value(u"isCurrentStreak"_s).toBool());
    // The day is written as midnight with milliseconds and without a zone.
    EXPECT_EQ(json.value(u"date"_s).toString(), u"2025-03-11T00:00:00.000"_s);
}

TEST(CreationInsightGroups, FirstMatchingGroupAndShares)
{
    const struct {
        const char *assetType;
        const char *tool;
        const char *group;
    } cases[] = {
        {"script", "linkedin_post", "publish"}, {"script", "voice_clone", "audio"},
        {"image", "video", "video"},            {"script", "Shorts Maker", "video"},
        {"script", "carousel", "image"},        {"audio", "calendar", "audio"},
        {"VIDEO", "x", "video"},                {"script", "hooks", "script"},
    };
    for (const auto &c : cases) {
        // The tool can outweigh the asset type: an image made with "video" counts as video and a
        // script made with "carousel" as image. Part of a name is enough and case does not matter,
        // as "Shorts Maker" shows.
        RealCreationRecord record = made(0, QString::fromUtf8(c.assetType), QString::fromUtf8(c.tool));
        EXPECT_EQ(usageGroupOf(record), QString::fromUtf8(c.group)) << c.assetType << " " << c.tool;
    }

    // Largest first, equal counts in the fixed group order, halves rounded up.
    QList<RealCreationRecord> records{
        made(0, u"audio"_s, u"tts"_s),   made(0, u"image"_s, u"x"_s),
        made(0, u"image"_s, u"x"_s),     made(0, u"script"_s, u"ideas"_s),
        made(0, u"script"_s, u"post"_s), made(0, u"video"_s, u"x"_s),
        made(0, u"image"_s, u"x"_s),     made(0, u"script"_s, u"ideas"_s),
    };
    // Of eight records three are images, 37.5 percent and so 38, and two are scripts, 25. The
    // script made with "post" belongs to publish. The single ones have 12.5 each, shown as 13, so
    // the shares add up to 102.
    const auto usage = buildRealAppUsage(records);
    QStringList keys;
    QList<int> percentages;
    for (const auto &item : usage) {
        keys << item.iconKey;
        percentages << item.percentage;
    }
    EXPECT_EQ(keys, (QStringList{u"image"_s, u"script"_s, u"video"_s, u"audio"_s, u"publish"_s}));
    EXPECT_EQ(percentages, (QList<int>{38, 25, 13, 13, 13}));
    EXPECT_EQ(usage.first().toJson().value(u"label"_s).toString(), u"AI IMAGES & THUMBNAILS"_s);
}

TEST(RealCreationRecordJson, DefaultsKindsAndZones)
{
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4));
    // A title that is null counts as missing and gets the default, unlike one of the wrong kind,
    // which throws further down.
    const auto empty = RealCreationRecord::fromJson(QJsonObject{{u"title"_s, QJsonValue()}}, now);
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.title, u"Untitled"_s);
    EXPECT_EQ(empty.assetType, u"script"_s);
    EXPECT_EQ(empty.tool, u"general"_s);
    EXPECT_EQ(empty.createdAt, now);
    EXPECT_EQ(empty.words, 0);
    EXPECT_DOUBLE_EQ(empty.durationSeconds, 0.0);
    // A text that is no date falls back to the given time instead of failing.
    EXPECT_EQ(RealCreationRecord::fromJson(QJsonObject{{u"createdAt"_s, u"soon"_s}}, now).createdAt, now);

    // A zoned time counts by its UTC date and is written back with its zone.
    const QJsonObject zoned{{u"id"_s, u"p1"_s}, {u"createdAt"_s, u"2025-03-11T23:30:00Z"_s},
                            {u"words"_s, 12}, {u"durationSeconds"_s, 7}};
    const auto record = RealCreationRecord::fromJson(zoned, now);
    // Half past eleven in the evening UTC is already the 12th in zones to the east, so this holds
    // the record to its UTC date wherever the test runs.
    EXPECT_EQ(record.day(), QDate(2025, 3, 11));
    // A whole number in the JSON is accepted for a field that holds fractions.
    EXPECT_DOUBLE_EQ(record.durationSeconds, 7.0);
    const QJsonObject written = record.toJson();
    EXPECT_EQ(written.size(), 7);
    EXPECT_EQ(written.value(u"createdAt"_s).toString(), u"2025-03-11T23:30:00.000Z"_s);
    EXPECT_EQ(written.value(u"words"_s).toInt(), 12);

    // A local time stays local across a round trip.
    RealCreationRecord local = made(0);
    // The time is exactly noon, so nothing is lost in the milliseconds of the written form.
    EXPECT_EQ(RealCreationRecord::fromJson(local.toJson(), now).createdAt, local.createdAt);

    // Values of the wrong kind are refused, not converted: the text "3" is no number of words. A
    // numeric createdAt throws, while an unreadable text there, as above, does not.
    for (const auto &bad : {QJsonObject{{u"title"_s, 5}}, QJsonObject{{u"words"_s, u"3"_s}},
                            QJsonObject{{u"createdAt"_s, 17}}})
        EXPECT_THROW(RealCreationRecord::fromJson(bad, now), AppError);
}
