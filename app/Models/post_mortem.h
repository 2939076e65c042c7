#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One pattern that worked or did not.
struct PatternInsight {
    QString title;
    QString detail;
    QString metricEvidence;

    static PatternInsight fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// An engagement post-mortem of a workspace.
struct PostMortemReport {
    int postsAnalyzed = 0;
    double overallEngagementRate = 0.0;
    QString summary;
    QList<PatternInsight> winningPatterns;
    QList<PatternInsight> antiPatterns;

    // Throws AppError when a present value has the wrong kind; a bad pattern is left out.
    static PostMortemReport fromJson(const QJsonObject &json);
};

// A content rule learned from post-mortems, which the user can switch on or off.
struct LearnedRule {
    QString id;
    QString workspaceId;
    std::optional<QString> postMortemId;
    QString category = QStringLiteral("general");
    QString ruleText;
    QString evidence;
    double confidenceScore = 0.85;
    bool isActive = true;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // Throws AppError when a present value has the wrong kind.
    static LearnedRule fromJson(const QJsonObject &json);
    LearnedRule copyWith(bool active) const;
};
