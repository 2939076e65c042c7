#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Figures computed from a workspace's stored posts: totals and engagement rate, the best
// posting slots, the analytics CSV and the engagement post-mortem. Pure functions of the posts
// in their written form; only published posts with a publication time count.
namespace backend::post_figures {

// Below these numbers of published posts the figures say there is not enough data.
constexpr int minPostsForBestTimes = 5;
constexpr int minPostsForPostMortem = 3;
// How many slots and recent posts an answer lists.
constexpr int maxSlots = 5;
constexpr int maxRecentPosts = 5;

// Likes, comments and shares over impressions, in per cent with two decimals; 0 without
// impressions.
double engagementRate(double engagement, double impressions);

// Published posts, newest publication first.
QList<QJsonObject> published(const QJsonArray &posts);

// "total_impressions", "total_likes", "total_comments", "total_shares", "engagement_rate",
// "published_posts" and "recent_posts".
QJsonObject totals(const QJsonArray &posts);

// "has_enough_data", "posts_analyzed", "timezone" ("UTC") and "slots": the weekday (1 Monday ..
// 7 Sunday), hour and minute of publication with the average engagement of its posts, best
// first. The slots are listed even without enough data, so a caller may still show them.
QJsonObject bestTimes(const QJsonArray &posts, int threshold = minPostsForBestTimes);

// One row per post with its figures; text cells that a spreadsheet would run as a formula are
// quoted with a leading apostrophe.
QByteArray analyticsCsv(const QJsonArray &posts);

// A rule the post-mortem proposes; `key` says what it is about, so a later analysis replaces
// the rule on the same subject.
struct RuleDraft {
    QString key{};
    QString category{};
    QString ruleText{};
    QString evidence{};
    double confidence = 0.0;
};

struct PostMortem {
    bool enoughData = false;
    // "posts_analyzed", "overall_engagement_rate", "summary", "winning_patterns",
    // "anti_patterns", "top_hook_types" and "best_posting_slots".
    QJsonObject report{};
    QList<RuleDraft> rules{};
};
PostMortem postMortem(const QJsonArray &posts, int threshold = minPostsForPostMortem);

} // namespace backend::post_figures
