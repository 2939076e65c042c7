#pragma once

#include "jobs/ghost_edit.h"

#include <QList>
#include <QString>
#include <QStringList>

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

// A video dubbed where its speech is: every stretch the source speaks in gets a line of the
// target language's voice (`language`, `title` and `keepOriginalSound` of the request), paced to
// fill it. Nothing is translated.
struct DubLine {
    double start = 0;    // seconds of the source
    double length = 0;   // of its speech stretch
    QString text{};
};

// The lines for the speech stretches: the sentences taken in turn, as many per stretch as it takes
// to fill it at about `charactersPerSecond`, at least one.
QList<DubLine> dubLines(const QList<ghost_edit::Span> &speech, const QStringList &sentences, double charactersPerSecond);

// The sentences of a text, each with its closing mark.
QStringList sentencesOf(const QString &text);

// Makes the dubbed video at the source's size and length; gives its stored name in the uploads
// folder. Raises std::runtime_error with a message for the user.
QString dub(const Request &request, const Settings &settings);

} // namespace backend::media_voiceover
