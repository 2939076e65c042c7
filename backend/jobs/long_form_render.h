#pragma once

#include <QJsonArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace backend::long_form {

struct AssembleSettings {
    QString baseUrl{};
    QString uploadsDir{};
    std::chrono::milliseconds timeLimit{0};
    std::function<bool()> stopRequested{};
    bool captions = true;
    // The speech tool; empty looks for espeak-ng. A tool that is missing gives a silent video.
    QString speechProgram{};
    // The espeak-ng voice ("en-gb+f3"); empty speaks in the tool's default voice.
    QString voice{};
    // The painted stills' size, which the video takes; empty gives 640 by 360.
    QSize stillSize{};
};

struct Assembled {
    QString fileName{};          // the MP4 in the uploads folder
    double durationSeconds = 0;
    QJsonArray scenes{};         // the scenes given, each with its still's "asset_url"
    bool narrated = false;       // whether any scene was spoken
    QStringList notes{};
};

// Builds one MP4 from the scenes in their order: a still painted from each scene's visual
// prompt (reused when its "asset_url" is already a stored still and `repaint` does not name
// it), the narration spoken over it where a speech tool is installed, and the narration as
// caption. Blocks while the tools run; raises std::runtime_error with a user-facing message.
Assembled assemble(const QJsonArray &scenes, const AssembleSettings &settings, const QList<int> &repaint = {});

} // namespace backend::long_form
