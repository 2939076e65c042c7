/*
 * Checks the run times worked out for repeating posts and the figures worked out from stored ones,
 * with plain JSON in and no server involved. The schedule tests pass a cadence object and a fixed
 * moment, so their results do not hang on the real clock. The figures tests mostly share one small
 * fixture whose sums can be followed by hand. Changing a fixture post therefore shifts expected
 * values in several tests at once, and some tests also pick its posts by index.
 */
#include "analytics/post_figures.h"
#include "store/cadence_schedule.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend;

namespace {

// QDateTime compares by instant, so an expected value built here also equals a result held in
// another time zone.
QDateTime utc(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc()); }

// An empty publishedAt is stored as JSON null, not as an empty string, and so is image_url when
// media is false.
QJsonObject post(const QString &platform, const QString &text, const QString &publishedAt, int impressions,
                 int likes, int comments = 0, int shares = 0, bool media = false, const QString &status = u"published"_s)
{
    // The id is just platform plus time, so it is not unique: both fixture posts without a time
    // get the id "x".
    return QJsonObject{{u"id"_s, QString(platform + publishedAt)}, {u"platform"_s, platform}, {u"text"_s, text},
                       {u"status"_s, status}, {u"published_at"_s, publishedAt.isEmpty() ? QJsonValue() : QJsonValue(publishedAt)},
                       {u"impressions"_s, impressions}, {u"likes"_s, likes}, {u"comments"_s, comments},
                       {u"shares"_s, shares},
                       {u"image_url"_s, media ? QJsonValue(u"https://example.com/p.png"_s) : QJsonValue()}};
}

// Six published posts: media and question hooks do far better; one draft and one published
// post without a time, which never count.
QJsonArray fixture()
{
    // Tests index into this array, so the order matters: 0 to 5 are the published posts, 6 is the
    // draft and 7 the published post without a time. The newest post sits at index 2, not at
    // either end.
    return QJsonArray{
        post(u"linkedin"_s, u"Why proof overnight?"_s, u"2026-02-23T09:10:00Z"_s, 1000, 90, 5, 5, true),  // Mon 9
        post(u"linkedin"_s, u"Loaves are out"_s, u"2026-02-24T15:00:00Z"_s, 1000, 10),                  // Tue 15
        post(u"x"_s, u"Is rye hard?"_s, u"2026-03-02T09:40:00Z"_s, 2000, 150, 30, 20, true),          // Mon 9
        post(u"x"_s, u"Crumb shot"_s, u"2026-02-26T15:00:00Z"_s, 1000, 20),                           // Thu 15
        post(u"x"_s, u"Bake sale Saturday"_s, u"2026-02-28T18:00:00Z"_s, 1000, 10),                   // Sat 18
        post(u"x"_s, u"New flour"_s, u"2026-02-26T15:30:00Z"_s, 1000, 30),                            // Thu 15
        post(u"x"_s, u"Draft idea"_s, {}, 1000, 500, 0, 0, false, u"draft"_s),
        post(u"x"_s, u"Lost time"_s, {}, 1000, 500),
    };
}

} // namespace

// Biweekly rows count from the first week that still has a slot after created_at. A cadence made
// on Friday 6 March for Monday and Wednesday has missed both, so its first week is that of 9
// March. The week of the 16th is skipped and the next run after Wednesday the 11th is Monday 23
// March.
TEST(CadenceSchedule, NextRunTable)
{
    // An empty expected value means the cadence has no next run at all.
    struct Case {
        const char *name;
        QJsonObject cadence;
        QDateTime after;
        std::optional<QDateTime> expected;
    };
    const auto monday8 = utc(2026, 3, 2, 8);  // Monday
    // Weekdays run from 1 = Monday to 7 = Sunday and need no order: {5, 3} asked on a Monday gives
    // Wednesday. A missing list falls back to Monday, while an empty one means no run. Day 31
    // becomes the last day of a shorter month. Hours are local to the cadence's zone, so 09:00 in
    // New York in early March is 14:00 UTC.
    const Case cases[] = {
        {"daily later today", {{u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 9}}, monday8, utc(2026, 3, 2, 9)},
        {"daily already passed", {{u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 7}}, monday8, utc(2026, 3, 3, 7)},
        {"exactly now is not next", {{u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 8}}, monday8, utc(2026, 3, 3, 8)},
        {"weekly defaults to Monday 09:00", {}, monday8, utc(2026, 3, 2, 9)},
        {"weekly on Wednesday and Friday",
         {{u"days_of_week"_s, QJsonArray{5, 3}}, {u"hour"_s, 10}, {u"minute"_s, 15}}, monday8, utc(2026, 3, 4, 10, 15)},
        {"weekly Sunday wraps", {{u"days_of_week"_s, QJsonArray{7}}}, utc(2026, 3, 8, 10), utc(2026, 3, 15, 9)},
        {"monthly 31st in February", {{u"cadence_type"_s, u"monthly"_s}, {u"day_of_month"_s, 31}},
         utc(2026, 2, 1, 0), utc(2026, 2, 28, 9)},
        {"monthly passed this month", {{u"cadence_type"_s, u"monthly"_s}, {u"day_of_month"_s, 1}}, monday8,
         utc(2026, 4, 1, 9)},
        {"biweekly skips the odd week",
         {{u"cadence_type"_s, u"biweekly"_s}, {u"days_of_week"_s, QJsonArray{1}}, {u"created_at"_s, u"2026-02-23T00:00:00Z"_s}},
         utc(2026, 3, 2, 10), utc(2026, 3, 9, 9)},
        {"daily on weekdays skips the weekend",
         {{u"cadence_type"_s, u"daily"_s}, {u"days_of_week"_s, QJsonArray{1, 2, 3, 4, 5}}, {u"hour"_s, 19}},
         utc(2026, 3, 6, 19), utc(2026, 3, 9, 19)},
        {"biweekly made after its weekday's slot starts the next week",
         {{u"cadence_type"_s, u"biweekly"_s}, {u"days_of_week"_s, QJsonArray{1, 3}},
          {u"created_at"_s, u"2026-03-06T10:00:00.000Z"_s}},
         utc(2026, 3, 6, 10), utc(2026, 3, 9, 9)},
        {"biweekly made late in the week then skips a week",
         {{u"cadence_type"_s, u"biweekly"_s}, {u"days_of_week"_s, QJsonArray{1, 3}},
          {u"created_at"_s, u"2026-03-06T10:00:00.000Z"_s}},
         utc(2026, 3, 11, 10), utc(2026, 3, 23, 9)},
        {"biweekly made before its weekday's slot starts that week",
         {{u"cadence_type"_s, u"biweekly"_s}, {u"days_of_week"_s, QJsonArray{5}},
          {u"created_at"_s, u"2026-03-02T08:00:00.000Z"_s}},
         utc(2026, 3, 6, 10), utc(2026, 3, 20, 9)},
        {"in the cadence's own zone",
         {{u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 9}, {u"timezone"_s, u"America/New_York"_s}}, monday8,
         utc(2026, 3, 2, 14)},
        {"unknown zone reads as UTC", {{u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 9}, {u"timezone"_s, u"Mars/Base"_s}},
         monday8, utc(2026, 3, 2, 9)},
        {"no weekdays never fires", {{u"days_of_week"_s, QJsonArray{}}}, monday8, std::nullopt},
    };
    // The result must be strictly later than the given moment. If a slot equal to it counted, a
    // caller passing the last run time would get the same run back.
    for (const auto &c : cases)
        EXPECT_EQ(cadence_schedule::nextRunAfter(c.cadence, c.after), c.expected) << c.name;

    // There is no is_active key here, yet the paused copy below still gets a run, so a missing
    // flag counts as active.
    const QJsonObject daily{{u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 9}};
    auto off = daily;
    off.insert(u"is_active"_s, false);
    EXPECT_EQ(cadence_schedule::nextRun(off, monday8), std::nullopt);
    auto paused = daily;
    // The pause ends at 12:00 on 5 March, after that day's 09:00 slot, so the first run is at
    // 09:00 on the 6th.
    paused.insert(u"paused_until"_s, u"2026-03-05T12:00:00.000Z"_s);
    EXPECT_EQ(cadence_schedule::nextRun(paused, monday8), utc(2026, 3, 6, 9));
}

// The zone argument is only a fallback. Noon without a zone is 10:00 UTC in Berlin's summer time,
// but a Z or an offset in the text wins over the argument.
TEST(CadenceSchedule, ReadTimeTakesZonelessTimesInTheCadenceZone)
{
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(cadence_schedule::readTime(u"2026-07-01T12:00:00"_s, berlin), utc(2026, 7, 1, 10));
    EXPECT_EQ(cadence_schedule::readTime(u"2026-07-01T12:00:00Z"_s, berlin), utc(2026, 7, 1, 12));
    EXPECT_EQ(cadence_schedule::readTime(u"2026-07-01T12:00:00+02:00"_s, QTimeZone::utc()), utc(2026, 7, 1, 10));
    // Unreadable text gives an empty result instead of an invalid QDateTime.
    EXPECT_EQ(cadence_schedule::readTime(u"next week"_s, berlin), std::nullopt);
}

TEST(PostFigures, TotalsAndEngagementRate)
{
    const auto totals = post_figures::totals(fixture());
    EXPECT_EQ(totals.value(u"published_posts"_s).toInt(), 6);
    EXPECT_EQ(totals.value(u"total_impressions"_s).toInt(), 7000);
    EXPECT_EQ(totals.value(u"total_likes"_s).toInt(), 310);
    EXPECT_EQ(totals.value(u"total_comments"_s).toInt(), 35);
    EXPECT_EQ(totals.value(u"total_shares"_s).toInt(), 25);
    // Likes, comments and shares make 310 + 35 + 25 = 370, and the rate is a percentage rounded to
    // two decimals. It comes from the sums: averaging the six posts' own rates would give 4.5
    // instead.
    EXPECT_DOUBLE_EQ(totals.value(u"engagement_rate"_s).toDouble(), 5.29);  // 370 / 7000
    const auto recent = totals.value(u"recent_posts"_s).toArray();
    ASSERT_EQ(recent.size(), post_figures::maxRecentPosts);
    // The post with the latest time comes first, although it is third in the input.
    EXPECT_EQ(recent.first().toObject().value(u"text"_s).toString(), u"Is rye hard?"_s);

    struct Case { double engagement, impressions, rate; };
    // Zero impressions give a rate of 0 rather than a division by zero, even when there is
    // engagement.
    for (const auto &c : {Case{0, 0, 0}, Case{5, 0, 0}, Case{1, 3, 33.33}, Case{2, 3, 66.67}})
        EXPECT_DOUBLE_EQ(post_figures::engagementRate(c.engagement, c.impressions), c.rate);
}

TEST(PostFigures, BestTimesRankSlotsAndNeedEnoughPosts)
{
    const auto times = post_figures::bestTimes(fixture());
    EXPECT_TRUE(times.value(u"has_enough_data"_s).toBool());
    EXPECT_EQ(times.value(u"posts_analyzed"_s).toInt(), 6);
    const auto ranked = times.value(u"slots"_s).toArray();
    // Fatal on a mismatch, because the loop below reads four entries and the expected table has
    // just four.
    ASSERT_EQ(ranked.size(), 4);
    // Weekdays count from 0 = Monday and carry their name.
    struct Expected { int weekday; const char *name; int hour; double average; };
    // Averages are engagement per post, not rates: Monday 9 holds 100 and 200, which gives 150,
    // and Thursday 15 holds 20 and 30. Tuesday and Saturday tie at 10, and the earlier weekday is
    // expected first.
    const Expected expected[] = {{0, "Monday", 9, 150}, {3, "Thursday", 15, 25}, {1, "Tuesday", 15, 10}, {5, "Saturday", 18, 10}};
    for (int i = 0; i < 4; ++i) {
        const auto slot = ranked.at(i).toObject();
        EXPECT_EQ(slot.value(u"weekday"_s).toInt(), expected[i].weekday) << i;
        EXPECT_EQ(slot.value(u"weekday_name"_s).toString(), QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(slot.value(u"hour"_s).toInt(), expected[i].hour) << i;
        // Slots are whole hours: the posts at 09:10 and 09:40 share one slot, reported with minute
        // 0.
        EXPECT_EQ(slot.value(u"minute"_s).toInt(), 0) << i;
        EXPECT_DOUBLE_EQ(slot.value(u"avg_engagement"_s).toDouble(), expected[i].average) << i;
    }

    QJsonArray four;
    // Takes one published post fewer than the minimum, so only the draft could bring the count up
    // to it.
    for (int i = 0; i < post_figures::minPostsForBestTimes - 1; ++i)
        four.append(fixture().at(i));
    four.append(fixture().at(6));  // a draft does not make up the number
    EXPECT_FALSE(post_figures::bestTimes(four).value(u"has_enough_data"_s).toBool());
    EXPECT_FALSE(post_figures::bestTimes(QJsonArray()).value(u"has_enough_data"_s).toBool());
}

TEST(PostFigures, AnalyticsCsvQuotesAndDisarmsFormulas)
{
    const QJsonArray posts{
        post(u"x"_s, u"plain"_s, u"2026-03-02T09:00:00Z"_s, 200, 3, 1, 0),
        post(u"x"_s, u"=SUM(A1:A9)"_s, u"2026-03-02T09:00:00Z"_s, 0, 0),
        post(u"x"_s, u"says \"hi\", twice\nnew line"_s, {}, 0, 0, 0, 0, false, u"draft"_s),
    };
    // Rows end in CRLF, so splitting on it keeps the third post whole even though its text holds a
    // bare line feed.
    const auto lines = QString::fromUtf8(post_figures::analyticsCsv(posts)).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 5);  // header, three rows, the empty end after the last CRLF
    EXPECT_EQ(lines.at(0), u"post_id,platform,status,published_at,impressions,likes,comments,shares,engagement_rate,text"_s);
    // The rate is (3 + 1 + 0) / 200 = 2 percent, written with two decimals.
    EXPECT_TRUE(lines.at(1).endsWith(u",200,3,1,0,2.00,plain"_s)) << lines.at(1).toStdString();
    // The leading apostrophe makes a spreadsheet show the text instead of running it as a formula.
    EXPECT_TRUE(lines.at(2).endsWith(u",'=SUM(A1:A9)"_s)) << lines.at(2).toStdString();
    // Drafts are exported too, unlike in the totals. The field is quoted as a whole and its inner
    // quotes are doubled.
    EXPECT_TRUE(lines.at(3).endsWith(u",\"says \"\"hi\"\", twice\nnew line\""_s)) << lines.at(3).toStdString();
    EXPECT_TRUE(lines.at(4).isEmpty());
}

TEST(PostFigures, PostMortemFindsPatternsAndProposesRules)
{
    const auto result = post_figures::postMortem(fixture());
    ASSERT_TRUE(result.enoughData);
    const auto report = result.report;
    EXPECT_EQ(report.value(u"posts_analyzed"_s).toInt(), 6);
    EXPECT_DOUBLE_EQ(report.value(u"overall_engagement_rate"_s).toDouble(), 5.29);

    QStringList winning, anti;
    for (const auto &p : report.value(u"winning_patterns"_s).toArray())
        winning.append(p.toObject().value(u"title"_s).toString());
    for (const auto &p : report.value(u"anti_patterns"_s).toArray())
        anti.append(p.toObject().value(u"title"_s).toString());
    // The two posts with media are also the two that ask a question, so both patterns rest on the
    // same numbers: 300 / 3000 = 10 percent, against 70 / 4000 = 1.75 percent for the other four.
    EXPECT_TRUE(winning.contains(u"Posts with an image or video"_s)) << winning.join(u"; "_s).toStdString();
    EXPECT_TRUE(winning.contains(u"Hooks that open with a question"_s));
    // A pattern must not be reported as both winning and losing.
    for (const auto &title : winning)
        EXPECT_FALSE(anti.contains(title)) << title.toStdString();
    EXPECT_TRUE(report.value(u"summary"_s).toString().startsWith(u"Analysed 6 published posts"_s));
    EXPECT_EQ(report.value(u"top_hook_types"_s).toArray().first().toObject().value(u"hook_type"_s).toString(),
              u"question"_s);

    QStringList keys;
    for (const auto &rule : result.rules) {
        keys.append(rule.key);
        EXPECT_FALSE(rule.ruleText.isEmpty());
        EXPECT_GT(rule.confidence, 0.5);
        EXPECT_LE(rule.confidence, 0.95);
    }
    EXPECT_TRUE(keys.contains(u"media"_s));
    EXPECT_TRUE(keys.contains(u"question_hook"_s));
    // The set drops repeats, so equal sizes mean that no key was proposed twice.
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());

    // Three posts go in but only two are published, which is too few for a report.
    QJsonArray two{fixture().at(0), fixture().at(1), fixture().at(6)};
    EXPECT_FALSE(post_figures::postMortem(two).enoughData);
}
