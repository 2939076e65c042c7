#pragma once

#include <QString>
#include <QStringList>

class QTemporaryDir;

namespace testing_support {

// Whether ffmpeg and ffprobe are on the PATH (the renders and the files below need them).
bool haveFfmpeg();
// Short H.264 files with sound in the folder, as a camera or screen recorder writes them: the
// first lasts 2 s, each next one a second longer. Empty when ffmpeg failed.
QStringList makeVideoClips(const QTemporaryDir &folder, int count);

// The streams, picture size and length of a media file, as ffprobe reads them.
struct ProbedMedia {
    bool video = false;
    bool audio = false;
    int width = 0;
    int height = 0;
    double seconds = 0;
};
ProbedMedia probeMedia(const QString &path);

} // namespace testing_support
