#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// The product-to-video request and the rules the screen shares with its tests.
namespace product_video {

struct Brief {
    QString workspaceId;
    QString url;
    QString targetPlatform;
    QString adStyle;
    int durationSeconds = 30;
};

// A generation's end: the storyboard, or the message the error card shows (the answer's
// `detail` or a fixed text, never the raw body).
struct Outcome {
    std::optional<QJsonObject> result;
    QString error;
};

QCoro::Task<Outcome> generate(Brief brief);

// The project a storyboard is saved as.
QJsonObject projectFor(const QJsonObject &result, const QString &workspaceId, const QString &platform,
                       int durationSeconds);

// The text "Copy Scene" puts on the clipboard; `index` counts the kept scenes from 0.
QString sceneText(const QJsonObject &scene, int index);
// "Scene " and the number when the scene has no name.
QString sceneNumber(const QJsonObject &scene, int index);
QString sceneName(const QJsonObject &scene, int index);

} // namespace product_video
