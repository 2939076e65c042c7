#pragma once

#include "jobs/media_speech.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Captions burned into a video: a transcript (English speech through the recogniser, else the
// video's own subtitle track), written as SRT and WebVTT and drawn into the picture with ffmpeg.
namespace backend::media_captions {

struct Style {
    QString language = QStringLiteral("English");
    QString position = QStringLiteral("bottom");   // top, middle, bottom
    QString effect = QStringLiteral("none");       // none, fadeIn, typewriter, highlight
    QColor textColor = Qt::white;
    QColor bgColor = Qt::black;
    bool showBg = true;
    double bgOpacity = 0.6;
    double fontSize = 16;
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
Result burn(const QString &videoPath, const Style &style, const Settings &settings);

} // namespace backend::media_captions
