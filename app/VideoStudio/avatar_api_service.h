#pragma once

#include "VideoStudio/avatar_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace backend_request { struct Answer; struct FilePart; }

// The avatar studio's backend client: avatars, custom avatars from photos, avatar videos and
// their history. Static operations without state; failures raise AppError with the backend's
// detail (or the status code) as the message.
class AvatarApiService final {
public:
    static constexpr std::chrono::seconds listTimeout{30};
    static constexpr std::chrono::seconds createTimeout{300};
    static constexpr std::chrono::seconds generateTimeout{120};
    static constexpr std::chrono::seconds statusTimeout{15};
    static constexpr std::chrono::seconds historyTimeout{20};

    static QCoro::Task<QList<AvatarModel>> fetchMyAvatars();
    static QCoro::Task<AvatarModel> createCustomAvatar(QString avatarName, QByteArray frontBytes, QString frontFileName,
                                                       QByteArray leftBytes, QString leftFileName,
                                                       QByteArray rightBytes, QString rightFileName,
                                                       std::optional<QByteArray> sampleVideo);
    static QCoro::Task<VideoGenerationModel> generateVideo(QString avatarId, QString voiceId, QString language,
                                                           std::optional<QString> prompt,
                                                           std::optional<QString> script);
    static QCoro::Task<VideoGenerationModel> pollStatus(QString jobId);
    // The whole answer: "data" (job objects) and "total".
    static QCoro::Task<QJsonObject> fetchHistory(int page = 1, int limit = 20);
    static QCoro::Task<> deleteVideo(QString jobId);

    // The body of generateVideo: avatar_id, voice_id, language, then script and prompt when not empty.
    static QJsonObject generateBody(const QString &avatarId, const QString &voiceId, const QString &language,
                                    const std::optional<QString> &prompt, const std::optional<QString> &script);
    // One photo part: named "<part>.<extension>", PNG or JPEG by the extension.
    static backend_request::FilePart _img(const QByteArray &bytes, const QString &fileName, const QString &part);
    // Passes 2xx; otherwise logs "[operation] HTTP status: message" and raises the message (the
    // body's text "detail", else the status digits).
    static void _check(const backend_request::Answer &answer, const QString &operation);
};
