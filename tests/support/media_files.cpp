#include "support/media_files.h"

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

} // namespace testing_support
