#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One headline figure of an analytics card.
struct AnalyticsMetric {
    QString label;
    QString value = QStringLiteral("0");
    std::optional<QString> change;
    std::optional<QString> trend;
    static AnalyticsMetric fromJson(const QJsonObject &json);
};

// One platform's share.
struct PlatformBreakdown {
    QString platform;
    QString label;
    qint64 impressions = 0;
    std::optional<qint64> posts;
    double percentage = 0;
    static PlatformBreakdown fromJson(const QJsonObject &json);
};

// One of the best posts.
struct TopPost {
    QString title = QStringLiteral("Post");
    QString platform;
    qint64 impressions = 0;
    qint64 likes = 0;
    qint64 comments = 0;
    qint64 shares = 0;
    std::optional<QString> engagementRate;
    static TopPost fromJson(const QJsonObject &json);
};

// An analytics card carried by an assistant reply. fromJson raises AppError on a wrong type.
struct AnalyticsCardData {
    QString title = QStringLiteral("Performance Analytics");
    std::optional<QString> timeframe;
    std::optional<QString> summary;
    QList<AnalyticsMetric> metrics;
    QList<PlatformBreakdown> platformBreakdown;
    QList<TopPost> topPosts;
    QStringList followUpSuggestions;
    static AnalyticsCardData fromJson(const QJsonObject &json);
};

namespace analytics_card_widget {

// The card of the first analytics_card block and the text without that block; none when there
// is no usable block. Never raises.
std::optional<std::pair<AnalyticsCardData, QString>> extractAnalyticsCard(const QString &text);

// 999, 1.0k, 1.3k, 1000.0k, 1.0M, 2.3M; negatives as plain digits.
QString formatNumber(qint64 n);

} // namespace analytics_card_widget
