#pragma once

#include "jobs/media_captions.h"

#include <QList>
#include <QSize>
#include <QString>

// Raw footage edited by rule: the pauses that ffmpeg's silencedetect hears cut out, 1.15x
// punch-ins at the loudest moments, and generated whoosh and pop sounds at the cuts, each only
// when asked for.
namespace backend::ghost_edit {

struct Options {
    bool removeSilence = true;
    bool autoZoom = true;
    bool addSfx = true;
};

struct Span {
    double start = 0;
    double end = 0;
    bool operator==(const Span &) const = default;
};

// What the edits need to know of a video. Raises std::runtime_error when it cannot be read.
struct Footage {
    QSize size{};
    double duration = 0;
    bool hasSound = false;
};
Footage footageOf(const QString &path, const media_captions::Settings &settings);

// The pauses silencedetect hears in a video's sound; none when it cannot listen.
QList<Span> pausesIn(const QString &videoPath, double duration, const media_captions::Settings &settings);

// The pauses that silencedetect wrote to its log ("silence_start: 1.2", "silence_end: 2.5 | ...");
// one still open when the log ends lasts to the end of the video.
QList<Span> silencesOf(const QString &log, double duration);

// What stays once the pauses are cut: the video between them, a little of each pause kept at
// either side of the speech so words are not clipped. Nothing shorter than a frame is kept.
QList<Span> keptSpans(const QList<Span> &silences, double duration);

// The centres, in seconds of the source, of the loudest windows (`window` seconds each, in
// `energy`) that lie inside the kept spans: loudest first, at most `count`, at least `minGap`
// apart, and in time order.
QList<double> loudestMoments(const QList<double> &energy, double window, const QList<Span> &kept, int count,
                             double minGap);

// One stretch of the source in the edit, punched in or not.
struct Piece {
    double start = 0;
    double end = 0;
    bool zoomed = false;
    bool operator==(const Piece &) const = default;
};

struct Plan {
    QList<Piece> pieces{};
    QList<double> whooshAt{};   // seconds of the edit where a whoosh starts
    QList<double> popAt{};      // seconds of the edit where a pop starts
    double duration = 0;        // of the edit
};

// The edit of a video of the duration with the pauses and the loudness heard in it (`energy`
// in windows of `window` seconds). Whooshes go at the cuts (at the pauses when nothing is cut),
// pops at the loudest moments, which the punch-ins also start from.
Plan plan(const Options &options, double duration, const QList<Span> &silences, const QList<double> &energy,
          double window);

// The ffmpeg filter graph of a plan for a picture of the frame size: video [v], sound [a].
// Input 0 is the video, input 1 its sound (the video's own, or silence when it has none).
QString filterGraph(const Plan &plan, QSize frame, const QString &soundInput);

struct Result {
    QString videoName{};   // the MP4 in the uploads folder
    Plan plan{};
    double sourceDuration = 0;
};

// Edits the video. Raises std::runtime_error with a message for the user when a tool is
// missing or fails. Blocks while the tools run, so it belongs on a worker thread.
Result edit(const QString &videoPath, const Options &options, const media_captions::Settings &settings);

} // namespace backend::ghost_edit
