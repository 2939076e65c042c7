#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

enum class AvatarType { custom, stock };

// In this order; queued and processing are in progress, completed and failed are final.
enum class VideoStatus { queued, processing, completed, failed };

// "queued", "processing", "completed" or "failed".
QString videoStatusName(VideoStatus status);
bool isInProgress(VideoStatus status);

// An avatar that can speak in a video.
struct AvatarModel {
    QString id;
    QString avatar_name = QStringLiteral("Avatar");
    std::optional<QString> avatar_thumbnail;
    AvatarType avatar_type = AvatarType::stock;

    // Every named key, when present and not null, must be a text; anything else raises AppError.
    static AvatarModel fromJson(const QJsonObject &json);
};

// One avatar video job and its result.
struct VideoGenerationModel {
    QString id;
    std::optional<QString> prompt;
    std::optional<QString> script;
    std::optional<QString> video_url;
    std::optional<QString> thumbnail_url;
    VideoStatus status = VideoStatus::queued;
    std::optional<QString> created_at;
    // False for a video made in incognito mode: the backend keeps no record of it, and its file
    // only for a while.
    bool saved = true;

    static VideoGenerationModel fromJson(const QJsonObject &json);
};

Q_DECLARE_METATYPE(AvatarModel)
