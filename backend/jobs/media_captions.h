#pragma once

#include "jobs/media_speech.h"

#include <QColor>
#include <QRect>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Captions burned into a video: a transcript (English speech through the recogniser, else the
// video's own subtitle track), written as SRT and WebVTT and drawn into the picture with ffmpeg.
namespace backend::media_captions {

struct Style {
    QString language = QStringLiteral("English");
    QString position = QStringLiteral("bottom");   // top, middle, bottom
    QString effect = QStringLiteral("none");       // none, fadeIn, typewriter, highlight, or a preset id
    QColor textColor = Qt::white;
    QColor bgColor = Qt::black;
    bool showBg = true;
    double bgOpacity = 0.6;
    double fontSize = 16;
    bool autoEmojis = false;   // an emoji after a keyword ("fire", "launch", "idea", "money", ...)
};

// The kinetic presets: word-by-word highlighting in a look of their own.
const QStringList &presetIds();
bool isPreset(const QString &effect);
// The emoji a keyword earns, or an empty text.
QString emojiFor(const QString &word);

// A stretch of the video cut into a frame of its own: from `start` for `length` seconds, the
// crop scaled to the output size.
struct Cut {
    double start = 0;
    double length = 0;
    QRect crop{};
    QSize output{};
};

// One caption on screen, with the start of each of its words.
struct Cue {
    double start = 0;
    double end = 0;
    QStringList words{};
    QList<double> wordStarts{};

    QString text() const { return words.join(u' '); }
};

// Words grouped into short cues: a new cue after a pause, after a few words or a few seconds.
QList<Cue> cuesFromWords(const QList<media_speech::Word> &words);
// The cues of an SRT file; malformed blocks are skipped.
QList<Cue> parseSrt(const QString &text);
QString srtOf(const QList<Cue> &cues);
QString vttOf(const QList<Cue> &cues);
// An ASS script drawing the cues in the style on a frame of the given size.
QString assOf(const QList<Cue> &cues, const Style &style, QSize frame);

struct Result {
    QString videoName{};   // stored names in the uploads folder
    QString srtName{};
    QString vttName{};
    QString transcriptSource{};   // "speech" or "subtitle track"
};

struct Settings {
    QString uploadsDir{};
    std::chrono::milliseconds timeLimit{0};
    std::function<bool()> stopRequested{};
};

// Transcribes and burns the captions into the video at the path. Raises std::runtime_error with
// a message for the user when no transcript can be made or a tool fails.
// With a cut, only that stretch is transcribed and the short it makes is captioned.
Result burn(const QString &videoPath, const Style &style, const Settings &settings, const std::optional<Cut> &cut = {});

} // namespace backend::media_captions
