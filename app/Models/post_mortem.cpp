/*
 * Turns post-mortem JSON into plain values. Each fromJson wraps its object in a json_read::Reader
 * labelled with the type's name and takes the fields out one by one; a report fills both of its
 * pattern lists through PatternInsight::fromJson. Reports and rules are only read here, while
 * PatternInsight is also written back under the keys it was read from.
 */
#include "Models/post_mortem.h"

#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

namespace {

QList<PatternInsight> readPatterns(const json_read::Reader &r, QLatin1StringView key)
{
    // A missing list becomes an empty one, so users of a report need not tell the two apart.
    const std::optional<QJsonArray> array = r.optionalArray(key);
    if (!array)
        return {};
    return json_read::readList(*array, "PatternInsight", &PatternInsight::fromJson);
}

} // namespace

PatternInsight PatternInsight::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "PatternInsight");
    PatternInsight p;
    p.title = r.text("title"_L1);
    p.detail = r.text("detail"_L1);
    p.metricEvidence = r.text("metric_evidence"_L1);
    return p;
}

QJsonObject PatternInsight::toJson() const
{
    return QJsonObject{
        {u"title"_s, title},
        {u"detail"_s, detail},
        {u"metric_evidence"_s, metricEvidence},
    };
}

PostMortemReport PostMortemReport::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "PostMortemReport");
    PostMortemReport report;
    report.postsAnalyzed = r.integer("posts_analyzed"_L1);
    report.overallEngagementRate = r.number("overall_engagement_rate"_L1);
    report.summary = r.text("summary"_L1);
    report.winningPatterns = readPatterns(r, "winning_patterns"_L1);
    report.antiPatterns = readPatterns(r, "anti_patterns"_L1);
    return report;
}

LearnedRule LearnedRule::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "LearnedRule");
    LearnedRule rule;
    rule.id = r.text("id"_L1);
    rule.workspaceId = r.text("workspace_id"_L1);
    rule.postMortemId = r.optionalText("post_mortem_id"_L1);
    // The member's own initial value is the fallback, which keeps the default in one place, the
    // struct.
    rule.category = r.text("category"_L1, rule.category);
    rule.ruleText = r.text("rule_text"_L1);
    rule.evidence = r.text("evidence"_L1);
    rule.confidenceScore = r.number("confidence_score"_L1, rule.confidenceScore);
    rule.isActive = r.flag("is_active"_L1, true);
    rule.createdAt = r.optionalTime("created_at"_L1);
    rule.updatedAt = r.optionalTime("updated_at"_L1);
    return rule;
}

// Leaves this rule untouched; updatedAt is carried over as it was, not renewed.
LearnedRule LearnedRule::copyWith(bool active) const
{
    LearnedRule copy = *this;
    copy.isActive = active;
    return copy;
}
