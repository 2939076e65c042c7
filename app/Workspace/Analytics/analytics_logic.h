#pragma once

#include "Models/post_mortem.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What the analytics page reads from the backend's answers and how it writes the figures;
// nothing here touches a widget.
namespace analytics_logic {

// "999", "1.0K", "1.3M": one decimal; a figure that would read 1000.0K reads 1.0M.
QString formatCompact(qint64 n);
// "linkedin" LinkedIn, "x" and "twitter" X, ...; any other id unchanged.
QString platformLabel(const QString &platform);

// A workspace's figures. Read whole from one answer, so that a malformed answer changes none.
struct WorkspaceFigures {
    qint64 totalImpressions = 0, totalLikes = 0, totalComments = 0, totalShares = 0;
    double engagementRate = 0.0;
    QList<QJsonObject> recentPosts;
    QMap<QString, qint64> statusCounts{{QStringLiteral("draft"), 0}, {QStringLiteral("scheduled"), 0},
                                       {QStringLiteral("published"), 0}, {QStringLiteral("failed"), 0}};

    // Raises AppError for a total that is not an integer or a list or map of another kind.
    static WorkspaceFigures fromJson(const QJsonObject &answer);
    qint64 totalPosts() const;
    qint64 count(const QString &status) const { return statusCounts.value(status); }
};

// The account's activity.
struct Velocity {
    qint64 totalGenerations = 0, generationsThisMonth = 0, streakDays = 0;
    std::optional<QString> topFeature;

    static Velocity fromJson(const QJsonObject &answer);
    // "Top Tool": the feature's name, else the total followed by " total".
    QString topToolText() const;
};

// The share of the row an impressions bar fills: value / scale within 0.03 .. 1.
double impressionsFraction(qint64 impressions, qint64 scale);
// The largest impressions of the posts, or 1 when that is 0.
qint64 impressionsScale(const QList<QJsonObject> &posts);
qint64 countOf(const QJsonObject &post, const QString &key);

// "Publish a post ..." or "You have n post(s) in progress. ..."
QString noPublishedMessage(qint64 inProgress);
QString recentPostsSubtitle(qsizetype count);
// The snackbar after a LinkedIn sync.
QString syncMessage(const QJsonObject &answer);

// The post-mortem line under the insights header.
QString postMortemBasis(const std::optional<PostMortemReport> &report);
// A double in its shortest exact decimal form; a whole number keeps ".0".
QString shortestDecimal(double value);
// The colour of a rule's category chip; none for grey.
QColor ruleCategoryColor(const QString &category);

// The latest post-mortem answer: the report only when "has_post_mortem" is exactly true.
struct PostMortemAnswer {
    std::optional<PostMortemReport> report;
    QList<LearnedRule> rules;
};
PostMortemAnswer readLatestPostMortem(const QJsonObject &answer);
QList<LearnedRule> readRules(const QJsonObject &answer);
int activeRuleCount(const QList<LearnedRule> &rules);

} // namespace analytics_logic
