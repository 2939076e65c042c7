#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Short branded clips drawn from a template: painted frames in the brand colour with the logo,
// the template's texts laid over them, joined into an MP4 by the editor's render.
namespace backend::motion_render {

// The templates this server draws, in the order they are offered.
const QStringList &templateIds();
bool isKnownTemplate(const QString &templateId);

// The brand colour of a hex text ("#5B4CFF", "#abc", "5B4CFF"); the studio's own violet for
// anything else, so a mistyped colour still renders.
QColor brandColour(const QString &text);

// One held frame of a clip: which step of the template's motion it paints, for how long, and
// the text over it.
struct Beat {
    int step = 0;
    double seconds = 0;
    QString caption{};              // lines joined by "\n"; empty shows no text
    QString position = QStringLiteral("center");  // "top", "center" or "bottom"
    QString subtitle{};             // a smaller, dimmer line under the caption (a lower third's title)
};

// The beats of a template filled from the render's props; their lengths add up to the props'
// "durationInSeconds" (kept within 2 to 15). An unknown template gives none.
QList<Beat> beatsOf(const QString &templateId, const QJsonObject &props);

// One frame of the template's motion (step of steps) in the brand colour, with the logo when
// there is one. No text: the server has no fonts of its own.
QImage paintFrame(const QString &templateId, int step, int steps, const QColor &brand, const QImage &logo, QSize size);

struct Settings {
    QString baseUrl{};
    QString uploadsDir{};
    std::chrono::milliseconds timeLimit{0};
    std::function<bool()> stopRequested{};
};

struct Result {
    QString fileName{};   // the MP4 in the uploads folder
    double durationSeconds = 0;
    QStringList notes{};
};

// Paints the beats, renders them into one MP4 and removes the frames again. The logo is read
// only when it is a file this server stored. Blocks while the tools run; raises
// std::runtime_error with a user-facing message.
Result render(const QString &templateId, const QJsonObject &props, const Settings &settings);

} // namespace backend::motion_render
