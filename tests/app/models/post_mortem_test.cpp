/*
 * Checks how post-mortem reports, their pattern insights and learned rules are read from JSON, and
 * how insights are written and rules copied. Missing keys give defaults and wrong kinds throw
 * AppError, but a bad element inside a pattern list costs only that element and a warning. The
 * cases pass JSON text through the object helper into fromJson and then look at single fields or
 * at the object written back.
 */
#include "Models/post_mortem.h"

#include "Utils/app_error.h"
#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using model_tests::object;

namespace {

TEST(PostMortemRead, EmptyObject)
{
    // Even with no keys at all the report is readable: numbers are zero, the summary is empty and
    // both lists have no elements.
    const PostMortemReport r = PostMortemReport::fromJson({});
    EXPECT_EQ(r.postsAnalyzed, 0);
    EXPECT_DOUBLE_EQ(r.overallEngagementRate, 0.0);
    EXPECT_EQ(r.summary, QString());
    EXPECT_TRUE(r.winningPatterns.isEmpty());
    EXPECT_TRUE(r.antiPatterns.isEmpty());
}

TEST(PostMortemRead, FullReport)
{
    // A fractional count is truncated, 12.7 to 12, and a whole number is accepted as a rate. A
    // null list reads as empty. The numeric "created_at" does not make the report fail, unlike the
    // same kind of value in a learned rule.
    const PostMortemReport r = PostMortemReport::fromJson(object(R"({
        "id": "pm1", "posts_analyzed": 12.7, "overall_engagement_rate": 4, "summary": "Good month",
        "winning_patterns": [{"title": "Hooks", "detail": "Questions", "metric_evidence": "+30%"}, {"title": "Lists"}],
        "anti_patterns": null, "top_hook_types": ["q"], "created_at": 5
    })"));
    EXPECT_EQ(r.postsAnalyzed, 12);
    EXPECT_DOUBLE_EQ(r.overallEngagementRate, 4.0);
    EXPECT_EQ(r.summary, u"Good month"_s);
    // Guards the indexed reads below. The second pattern has only a title, so its other texts must
    // come back empty.
    ASSERT_EQ(r.winningPatterns.size(), 2);
    EXPECT_EQ(r.winningPatterns.at(0).metricEvidence, u"+30%"_s);
    EXPECT_EQ(r.winningPatterns.at(1).title, u"Lists"_s);
    EXPECT_EQ(r.winningPatterns.at(1).detail, QString());
    EXPECT_EQ(r.winningPatterns.at(1).metricEvidence, QString());
    EXPECT_TRUE(r.antiPatterns.isEmpty());
}

TEST(PostMortemRead, WrongKindsFail)
{
    // The last two cases have a pattern list that is itself of the wrong kind. That fails the
    // whole report, while a bad element in a proper list is skipped.
    const char *cases[] = {
        R"({"overall_engagement_rate": "4%"})",
        R"({"posts_analyzed": true})",
        R"({"summary": 1})",
        R"({"winning_patterns": {"title": "x"}})",
        R"({"anti_patterns": "none"})",
    };
    for (const char *json : cases)
        EXPECT_THROW(PostMortemReport::fromJson(object(json)), AppError) << json;
}

TEST(PostMortemRead, BadPatternIsSkippedNotTheReport)
{
    model_tests::WarningCapture warnings;
    // The text "junk" and the object with a numeric title are dropped, so "Late posts" moves from
    // index 3 to index 1.
    const PostMortemReport r = PostMortemReport::fromJson(
        object(R"({"anti_patterns": [{"title": "Walls of text"}, "junk", {"title": 3}, {"title": "Late posts"}]})"));
    ASSERT_EQ(r.antiPatterns.size(), 2);
    EXPECT_EQ(r.antiPatterns.at(1).title, u"Late posts"_s);
    ASSERT_EQ(warnings.lines().size(), 2);
    // The warning carries the name of the element type, not that of the report.
    EXPECT_TRUE(warnings.lines().at(0).startsWith(u"PatternInsight: "_s));
}

TEST(PatternInsightWrite, RoundTrip)
{
    const QJsonObject written = object(R"({"title": "Hooks", "detail": "Ask", "metric_evidence": "+30%"})");
    EXPECT_EQ(PatternInsight::fromJson(written).toJson(), written);
    // Texts missing on input are written as empty strings, so the output has all three keys.
    EXPECT_EQ(PatternInsight::fromJson(object(R"({"title": "T"})")).toJson(),
              object(R"({"title": "T", "detail": "", "metric_evidence": ""})"));
}

TEST(LearnedRuleRead, DefaultsAndValues)
{
    const LearnedRule d = LearnedRule::fromJson(object(R"({"rule_text": "Open with a question"})"));
    EXPECT_EQ(d.ruleText, u"Open with a question"_s);
    EXPECT_EQ(d.category, u"general"_s);
    EXPECT_DOUBLE_EQ(d.confidenceScore, 0.85);
    EXPECT_TRUE(d.isActive);
    // The optionals are tested together: one holding a value is enough to fail.
    EXPECT_FALSE(d.postMortemId || d.createdAt || d.updatedAt);

    // A text that is no date, such as "later", leaves the time empty, but a time given as a number
    // or an object throws, as the wrong-kind cases show.
    const LearnedRule r = LearnedRule::fromJson(object(R"({
        "id": "r1", "workspace_id": "w1", "post_mortem_id": "pm1", "category": "hooks", "evidence": "+20%",
        "confidence_score": 1, "is_active": false, "created_at": "2025-03-04T09:30:00Z", "updated_at": "later"
    })"));
    EXPECT_DOUBLE_EQ(r.confidenceScore, 1.0);
    EXPECT_FALSE(r.isActive);
    EXPECT_EQ(r.postMortemId, u"pm1"_s);
    EXPECT_EQ(*r.createdAt, QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC));
    EXPECT_FALSE(r.updatedAt);

    // Both values differ from the defaults of true and 0.85, so this fails if a present false or
    // 0.5 were taken for a missing value.
    const LearnedRule half = LearnedRule::fromJson(object(R"({"is_active": false, "confidence_score": 0.5})"));
    EXPECT_FALSE(half.isActive);
    EXPECT_DOUBLE_EQ(half.confidenceScore, 0.5);
}

TEST(LearnedRuleRead, WrongKindsFail)
{
    const char *cases[] = {
        R"({"confidence_score": "high"})", R"({"is_active": "yes"})", R"({"created_at": 1})",
        R"({"updated_at": {}})",          R"({"rule_text": ["a"]})",   R"({"post_mortem_id": 4})",
    };
    for (const char *json : cases)
        EXPECT_THROW(LearnedRule::fromJson(object(json)), AppError) << json;
}

TEST(LearnedRuleCopy, OnlyTheFlagChanges)
{
    // The active flag is left out and so defaults to true, which makes the copy with false a real
    // change. The other fields are filled, so that one lost in copying shows up in the
    // comparisons.
    const LearnedRule r = LearnedRule::fromJson(object(R"({
        "id": "r1", "workspace_id": "w1", "post_mortem_id": "pm1", "category": "hooks", "rule_text": "T",
        "evidence": "E", "confidence_score": 0.4, "created_at": "2025-03-04T09:30:00Z",
        "updated_at": "2025-03-05T09:30:00Z"
    })"));
    const LearnedRule off = r.copyWith(false);
    EXPECT_FALSE(off.isActive);
    // The copy must leave its source untouched.
    EXPECT_TRUE(r.isActive);
    EXPECT_TRUE(off.copyWith(true).isActive);
    EXPECT_EQ(off.id, r.id);
    EXPECT_EQ(off.workspaceId, r.workspaceId);
    EXPECT_EQ(off.postMortemId, r.postMortemId);
    EXPECT_EQ(off.category, r.category);
    EXPECT_EQ(off.ruleText, r.ruleText);
    EXPECT_EQ(off.evidence, r.evidence);
    EXPECT_DOUBLE_EQ(off.confidenceScore, r.confidenceScore);
    EXPECT_EQ(off.createdAt, r.createdAt);
    EXPECT_EQ(off.updatedAt, r.updatedAt);
}

} // namespace
