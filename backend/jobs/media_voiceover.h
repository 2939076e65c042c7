#pragma once

#include <QString>

#include <chrono>
#include <functional>

// A spoken voice-over laid onto a video: speech from espeak-ng in the chosen language and speed,
// mixed over the video's own sound (or as its only sound), into a new MP4.
namespace backend::media_voiceover {

struct Request {
    QString videoPath{};
    QString voiceId{};     // a built-in voice id ("en_uk_female_1") or a cloned voice's id
    QString language{};    // "English" … "Dutch", or the cloned-voices entry
    double speed = 1.0;    // 0.5 … 2.0
    QString title{};       // spoken in the narration: the video's name
    bool keepOriginalSound = true;   // the video's own sound stays underneath, quieter
};

// The espeak-ng voice for a voice id and language: language code and, for female voices, the
// female variant ("en-gb+f3"). Unknown languages fall back to American English.
QString espeakVoice(const QString &voiceId, const QString &language);
// Words per minute for a speed factor, within what espeak-ng accepts.
int wordsPerMinute(double speed);
// What the voice says: a short introduction in the language, naming the video.
QString narration(const QString &language, const QString &title);

struct Settings {
    QString uploadsDir{};
    std::chrono::milliseconds timeLimit{0};
    std::function<bool()> stopRequested{};
};

// Makes the video with the voice-over; gives its stored name in the uploads folder. Raises
// std::runtime_error with a message for the user when a tool is missing or fails.
QString render(const Request &request, const Settings &settings);

} // namespace backend::media_voiceover
