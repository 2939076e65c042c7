#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace backend::editor_render {

// Where a render may read its sources and where it writes its result.
struct Settings {
    QString baseUrl{};     // this server's own origin; only its stored files are fetched
    QString uploadsDir{};  // stored files, and where the result goes
    std::chrono::milliseconds timeLimit{0};
    std::function<bool()> stopRequested{};  // asked while the tools run; true ends the render
};

struct Result {
    QString fileName{};        // the MP4 in the uploads folder
    double durationSeconds = 0;
    QStringList notes{};       // what the render had to leave out
};

// The local file behind a clip's asset address, or an empty text when the address is not one
// the server may read: a file of this server's storage (by its own URL, a file:// URL or a
// path) and nothing else, so a client cannot make the server read arbitrary files or URLs.
QString allowedAssetPath(const QString &assetUrl, const Settings &settings);

// Whether a name is one of the stored names the render reads or writes.
bool isStoredMediaName(const QString &name);

// Runs a program with an argument list (never through a shell), ending it when the time runs
// out or a stop is asked for (both raise std::runtime_error); gives its exit code, -1 when it
// crashed.
int runProgram(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeLimit,
               const std::function<bool()> &stopRequested = {});

// A clip's caption as drawn on a frame: drawtext neither shrinks nor wraps text, so the size
// is one the frame's width carries and the words are broken into lines that fit it. `scale`
// sizes a line set smaller than the caption, such as a subtitle under it.
struct FittedCaption {
    QString text{};
    int fontSize = 0;
};
FittedCaption fitCaption(const QString &caption, int frameWidth, int frameHeight, double scale = 1.0);
// The caption without the characters the captions' face cannot draw (drawtext has no fallback
// face and would draw a box for each).
QString drawableCaption(const QString &caption);

// Trims, fades, captions and concatenates the clips (a clip's "audio_url", a stored file, is
// laid under it in place of its own sound) (in their "order") into one MP4 with
// ffmpeg. Raises std::runtime_error with a user-facing message on any failure. Blocks while
// the tools run, so it belongs on a worker thread.
Result render(const QJsonArray &clips, const Settings &settings);

// Composites a multi-lane timeline into one MP4 of its own frame ("width", "height") and length
// ("duration"): its "lanes" ("kind" video, broll, audio, music or caption) are laid over a black
// frame and a silent track in the order given, each clip at its "start" for its "duration" (from
// "trim_in" of its source), pictures over pictures, captions ("text", "position") over both, and
// every sound mixed at its "volume". Time with no clip stays black and silent. Raises
// std::runtime_error with a user-facing message; blocks while the tools run.
Result renderTimeline(const QJsonObject &timeline, const Settings &settings);

} // namespace backend::editor_render

namespace backend::editor_render {

// One finished run of a media tool, for other media jobs that reuse the render's process handling.
struct ToolRun {
    int exitCode = -1;
    QByteArray out{};
    QByteArray err{};
};

// Runs a program with an argument list (never through a shell) within the time limit, ending it
// when stopRequested answers true. Raises std::runtime_error when it cannot start, is stopped or
// runs too long.
ToolRun runProcess(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeLimit,
                   const std::function<bool()> &stopRequested = {});

// The last meaningful line a tool wrote to its error output, for the message a user sees.
QString lastErrorLine(const QByteArray &err);

} // namespace backend::editor_render
