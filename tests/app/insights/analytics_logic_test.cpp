/*
 * Checks the functions behind the analytics and profile pages that turn backend JSON into values
 * and values into texts, colours and bar lengths, with no window or server. The two halves treat
 * bad input differently: workspace figures refuse a field of the wrong type with an AppError,
 * while a profile audit falls back to defaults. Most rules are given as small tables whose rows
 * sit on either side of a boundary, so moving a limit in the code means moving the matching row
 * here.
 */
#include "Workspace/Analytics/analytics_logic.h"
#include "Workspace/ProfileOptimizer/profile_logic.h"
#include "Utils/app_error.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace analytics_logic;

TEST(AnalyticsLogic, CompactFiguresNeverRead1000K)
{
    struct Case {
        qint64 n;
        const char *text;
    };
    // The unit is chosen after rounding. 999949 still rounds to 999.9K, but 999950 would round to
    // 1000.0K and so becomes 1.0M. Halves go up: 1050 is 1.05 thousand and reads 1.1K, 1250000
    // reads 1.3M.
    const Case cases[] = {{0, "0"},         {999, "999"},        {1000, "1.0K"},      {1050, "1.1K"},
                          {999949, "999.9K"}, {999950, "1.0M"},   {999999, "1.0M"},    {1000000, "1.0M"},
                          {1250000, "1.3M"}, {12345678, "12.3M"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatCompact(c.n), QString::fromLatin1(c.text)) << c.n;
}

TEST(AnalyticsLogic, FiguresAreReadWholeOrNotAtAll)
{
    // total_comments is left out on purpose of the zero check below, and the published count has a
    // fraction, which is cut and not rounded: 3.9 becomes 3, so the total is 3 + 1 = 4.
    const QJsonObject answer{{u"total_impressions"_s, 1200}, {u"total_likes"_s, 30}, {u"engagement_rate"_s, 4.25},
                             {u"recent_posts"_s, QJsonArray{QJsonObject{{u"text"_s, u"A"_s}}}},
                             {u"post_counts"_s, QJsonObject{{u"published"_s, 3.9}, {u"draft"_s, 1}}}};
    const auto figures = WorkspaceFigures::fromJson(answer);
    EXPECT_EQ(figures.totalImpressions, 1200);
    EXPECT_EQ(figures.totalComments, 0);
    EXPECT_DOUBLE_EQ(figures.engagementRate, 4.25);
    EXPECT_EQ(figures.count(u"published"_s), 3);
    EXPECT_EQ(figures.count(u"failed"_s), 0);
    EXPECT_EQ(figures.totalPosts(), 4);
    EXPECT_EQ(figures.recentPosts.size(), 1);

    // Each pair spoils one key of an otherwise good answer. A missing total counts as zero, but
    // one that is present with the wrong type makes the whole reading fail. 2.5 is refused as a
    // total, although a fraction inside post_counts is accepted and cut.
    for (const auto &[key, value] : {std::pair{u"total_likes"_s, QJsonValue(u"30"_s)},
                                     std::pair{u"total_shares"_s, QJsonValue(2.5)},
                                     std::pair{u"recent_posts"_s, QJsonValue(u"none"_s)},
                                     std::pair{u"post_counts"_s, QJsonValue(QJsonArray{})}}) {
        QJsonObject broken = answer;
        broken.insert(key, value);
        EXPECT_THROW(WorkspaceFigures::fromJson(broken), AppError) << key.toStdString();
    }
    const auto empty = WorkspaceFigures::fromJson({});
    EXPECT_EQ(empty.totalPosts(), 0);
    // The four statuses are present with zero even when the answer names none, so readers of the
    // map need not handle a missing entry.
    EXPECT_EQ(empty.statusCounts.size(), 4);
}

TEST(AnalyticsLogic, TextsOfTheCardsAndTheSync)
{
    EXPECT_EQ(noPublishedMessage(0), u"Publish a post from this workspace to start seeing performance stats here."_s);
    EXPECT_EQ(noPublishedMessage(1),
              u"You have 1 post in progress. Performance stats will show up here once they're published."_s);
    EXPECT_EQ(noPublishedMessage(3).left(21), u"You have 3 posts in p"_s);
    EXPECT_EQ(recentPostsSubtitle(1), u"Your 1 most recent published post."_s);
    EXPECT_EQ(recentPostsSubtitle(5), u"Your 5 most recent published posts."_s);
    EXPECT_EQ(syncMessage({{u"synced"_s, 0}}), u"Nothing new to sync."_s);
    // A message from the backend takes the place of the built-in wording when nothing was synced.
    EXPECT_EQ(syncMessage({{u"synced"_s, 0}, {u"message"_s, u"Up to date."_s}}), u"Up to date."_s);
    EXPECT_EQ(syncMessage({{u"synced"_s, 1}}), u"Synced 1 post from LinkedIn."_s);
    EXPECT_EQ(syncMessage({{u"synced"_s, 4}}), u"Synced 4 posts from LinkedIn."_s);
    Velocity velocity;
    velocity.totalGenerations = 12;
    velocity.topFeature = u""_s;
    EXPECT_EQ(velocity.topToolText(), u"12 total"_s);
    velocity.topFeature = u"script"_s;
    EXPECT_EQ(velocity.topToolText(), u"script"_s);
    // The lookup ignores case, and a platform it does not know keeps its name as it came.
    EXPECT_EQ(platformLabel(u"TWITTER"_s), u"X"_s);
    EXPECT_EQ(platformLabel(u"mastodon"_s), u"mastodon"_s);
}

TEST(AnalyticsLogic, ImpressionBarsKeepASliver)
{
    const QList<QJsonObject> zero = {QJsonObject{{u"impressions"_s, 0}}, QJsonObject{}};
    // Zero and missing impressions both give a scale of 1, not 0, so the scale can be used as a
    // divisor.
    EXPECT_EQ(impressionsScale(zero), 1);
    // The fraction is held between 0.03 and 1: 0 of 1 is raised to 0.03 so the bar stays visible,
    // 50 of 200 is 0.25 as it stands, and 500 of 200 would be 2.5 and is cut to 1.
    EXPECT_DOUBLE_EQ(impressionsFraction(0, 1), 0.03);
    EXPECT_DOUBLE_EQ(impressionsFraction(50, 200), 0.25);
    EXPECT_DOUBLE_EQ(impressionsFraction(500, 200), 1.0);
    EXPECT_EQ(impressionsScale({QJsonObject{{u"impressions"_s, 80.7}}, QJsonObject{{u"impressions"_s, 20}}}), 80);
}

TEST(AnalyticsLogic, PostMortemLineAndRules)
{
    EXPECT_EQ(postMortemBasis(std::nullopt), u"Minimum 3 published posts recommended"_s);
    PostMortemReport report;
    report.postsAnalyzed = 7;
    // A whole rate gets one decimal, so 4 reads 4.0. A rate that already has decimals is printed
    // as it is, not rounded, as 3.14159 shows.
    report.overallEngagementRate = 4;
    EXPECT_EQ(postMortemBasis(report), u"Based on 7 posts · 4.0% avg eng rate"_s);
    report.overallEngagementRate = 3.14159;
    EXPECT_EQ(postMortemBasis(report), u"Based on 7 posts · 3.14159% avg eng rate"_s);

    // The first rule has no is_active and counts as active, the second is switched off, so the
    // badge count is 1.
    const QJsonArray rules{QJsonObject{{u"id"_s, u"r1"_s}, {u"rule_text"_s, u"Open with a number"_s}},
                           QJsonObject{{u"id"_s, u"r2"_s}, {u"is_active"_s, false}}};
    // Rules without a report: listed for the badge, no report taken.
    const auto withoutReport = readLatestPostMortem({{u"has_post_mortem"_s, u"yes"_s},
                                                     {u"post_mortem"_s, QJsonObject{{u"summary"_s, u"S"_s}}},
                                                     {u"learned_rules"_s, rules}});
    // The flag holds the text "yes" and not the boolean true, so the report sent beside it is
    // ignored while the rules are still read.
    EXPECT_FALSE(withoutReport.report);
    EXPECT_EQ(activeRuleCount(withoutReport.rules), 1);
    const auto withReport = readLatestPostMortem({{u"has_post_mortem"_s, true},
                                                  {u"post_mortem"_s, QJsonObject{{u"summary"_s, u"S"_s}}}});
    ASSERT_TRUE(withReport.report);
    EXPECT_EQ(withReport.report->summary, u"S"_s);
    EXPECT_TRUE(withReport.rules.isEmpty());
    // Compared with each other and not with fixed colours, so the palette may change. Case must
    // not matter, and a category must differ from the fallback.
    EXPECT_EQ(ruleCategoryColor(u"HOOK"_s), ruleCategoryColor(u"hook"_s));
    EXPECT_NE(ruleCategoryColor(u"hook"_s), ruleCategoryColor(u"other"_s));
}

TEST(ProfileLogic, VerdictsColoursAndLabels)
{
    struct Case {
        int score;
        const char *verdict;
        ColorRole role;
    };
    // The bands change at 55 and 80, with 54 and 79 as the last scores below. Scores outside 0 to
    // 100 are not rejected but fall into the outer bands.
    const Case cases[] = {{-5, "This profile is losing visitors", ColorRole::error},
                          {54, "This profile is losing visitors", ColorRole::error},
                          {55, "Decent — a few quick wins left", ColorRole::warning},
                          {79, "Decent — a few quick wins left", ColorRole::warning},
                          {80, "Strong first impression", ColorRole::success},
                          {130, "Strong first impression", ColorRole::success}};
    for (const auto &c : cases) {
        // The verdict holds a dash that Latin-1 does not have, so it must be read as UTF-8, unlike
        // the plain texts elsewhere.
        EXPECT_EQ(profile_logic::verdictFor(c.score), QString::fromUtf8(c.verdict)) << c.score;
        EXPECT_EQ(profile_logic::scoreRole(c.score), c.role) << c.score;
    }
    struct Style {
        const char *style, *label;
    };
    for (const auto &s : {Style{"authority", "Authority"}, Style{"conversational", "Conversational"},
                          Style{"keyword", "Keyword-led"}, Style{"bold", "bold"}, Style{"", "Option"}})
        EXPECT_EQ(profile_logic::styleLabel(QString::fromLatin1(s.style)), QString::fromLatin1(s.label));
}

TEST(ProfileLogic, TheAuditReadsTolerantly)
{
    const auto bare = profile_logic::Audit::fromJson({});
    EXPECT_EQ(bare.charLimit, 200);
    EXPECT_EQ(bare.bioLabel, u"Bio"_s);
    EXPECT_FALSE(bare.connected);
    EXPECT_EQ(profile_logic::suggestionsHeading(bare.bioLabel), u"Suggested bios"_s);
    EXPECT_EQ(profile_logic::applyLabel(bare, u"X"_s), u"Copy & apply"_s);

    struct Case {
        const char *name;
        QJsonValue connected;
        QJsonValue canWrite;
        const char *label;
    };
    // Direct applying needs both flags to be the boolean true. The text "true" does not count, so
    // a malformed answer ends in copying by hand.
    const Case cases[] = {{"connected, writes", true, true, "Apply to LinkedIn"},
                          {"connected, cannot write", true, false, "Copy & apply"},
                          {"not connected, writes", false, true, "Copy & apply"},
                          {"connected as text", u"true"_s, true, "Copy & apply"}};
    for (const auto &c : cases) {
        const auto audit = profile_logic::Audit::fromJson(
            {{u"score"_s, 61.9}, {u"connected"_s, c.connected},
             {u"capability"_s, QJsonObject{{u"bio_char_limit"_s, 2600}, {u"bio_label"_s, u"About"_s},
                                            {u"can_write_bio"_s, c.canWrite}}}});
        // The score is cut, not rounded: 61.9 gives 61.
        EXPECT_EQ(audit.score, 61) << c.name;
        EXPECT_EQ(audit.charLimit, 2600) << c.name;
        EXPECT_EQ(profile_logic::applyLabel(audit, u"LinkedIn"_s), QString::fromLatin1(c.label)) << c.name;
    }

    struct Check {
        QJsonObject check;
        ColorRole role;
        bool fix;
    };
    // A check without a status is shown as a warning with its fix, so an incomplete answer does
    // not pass for a success.
    for (const auto &c : {Check{{{u"status"_s, u"pass"_s}}, ColorRole::success, false},
                          Check{{}, ColorRole::warning, true},
                          Check{{{u"status"_s, u"fail"_s}}, ColorRole::error, true}}) {
        const auto look = profile_logic::statusLook(c.check);
        EXPECT_EQ(look.role, c.role);
        EXPECT_EQ(look.showsFix, c.fix);
    }
    // The limit itself is still allowed: 200 characters fit, 201 do not.
    EXPECT_FALSE(profile_logic::exceedsLimit(QString(200, u'a'), 200));
    EXPECT_TRUE(profile_logic::exceedsLimit(QString(201, u'a'), 200));
    EXPECT_EQ(profile_logic::manualExplanation({}, u"X"_s),
              u"X does not allow apps to edit this field, so paste it in and confirm below."_s);
}
