#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The state of a post; its JSON form is the name in lower case.
enum class PostStatus { draft, scheduled, published, failed };

QString postStatusName(PostStatus status);

// A planned or published post of a workspace. A plain value: a change is a copy.
struct SocialPost {
    QString id;
    QString workspaceId;
    QString platform = QStringLiteral("linkedin");
    QString text;
    std::optional<QString> imageUrl;
    std::optional<QString> videoUrl;
    PostStatus status = PostStatus::draft;
    std::optional<QDateTime> scheduledAt;
    std::optional<QDateTime> publishedAt;
    QDateTime createdAt;
    std::optional<QJsonObject> platformData;
    int impressions = 0;
    int likes = 0;
    int comments = 0;
    int shares = 0;
    std::optional<QDateTime> plannedDate;
    std::optional<QString> contentPillar;

    // Throws AppError when a present value has the wrong kind.
    static SocialPost fromJson(const QJsonObject &json);
    // None, "draft" and unknown texts give draft; the comparison ignores case.
    static PostStatus _parseStatus(const std::optional<QString> &text);
    // Only non-empty ISO-8601 text gives a time; any other value gives none without failing.
    static std::optional<QDateTime> _tryParseDate(const QJsonValue &value);
    // The scheduled time goes out in UTC.
    QJsonObject toJson() const;

    // The same post moved to another time, now scheduled.
    SocialPost copyWith(const QDateTime &newScheduledAt) const;
    bool hasVideo() const;
};
