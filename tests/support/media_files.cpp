/*
 * Makes small test videos with ffmpeg and reads media files back with ffprobe, both run as child
 * processes that the caller waits for. Tests can check haveFfmpeg() first, since the other two
 * functions need the programs.
 */
#include "support/media_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace testing_support {

bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty();
}

// Pictures and sound come from ffmpeg's own generators, so no source files are needed. Each clip
// has its own length and tone: the second is take2.mp4, 3 s long at 500 Hz. One failure or a wait
// of over 60 s gives an empty list, though clips already made stay in the folder.
QStringList makeVideoClips(const QTemporaryDir &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder.filePath(u"take%1.mp4"_s.arg(i + 1));
        const QString seconds = QString::number(2 + i);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"testsrc=size=320x180:rate=25:duration="_s + seconds, u"-f"_s, u"lavfi"_s,
                                   u"-i"_s, u"sine=frequency=%1:duration=%2"_s.arg(300 + 200 * i).arg(seconds),
                                   u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s,
                                   u"-shortest"_s, path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
            return {};
        paths << path;
    }
    return paths;
}

ProbedMedia probeMedia(const QString &path)
{
    QProcess probe;
    probe.start(QStandardPaths::findExecutable(u"ffprobe"_s),
                {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type,width,height:format=duration"_s,
                 u"-of"_s, u"json"_s, path});
    // The outcome shows only in the output: without valid JSON, the result keeps its defaults,
    // with no streams and a length of 0.
    probe.waitForFinished(30000);
    const auto root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    ProbedMedia result;
    for (const auto &value : root.value(u"streams"_s).toArray()) {
        const auto stream = value.toObject();
        const auto type = stream.value(u"codec_type"_s).toString();
        if (type == u"video"_s) {
            result.video = true;
            result.width = stream.value(u"width"_s).toInt();
            result.height = stream.value(u"height"_s).toInt();
        }
        // Or-ed in, so that a later stream of another type does not undo it.
        result.audio |= type == u"audio"_s;
    }
    // ffprobe writes the duration as a JSON string, hence the step through toString().
    result.seconds = root.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    return result;
}

} // namespace testing_support
