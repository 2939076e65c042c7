/*
 * Makes a fixed set of demo clips and sounds on demand and keeps them in a subfolder of the
 * uploads folder. samplePath is the way in: it turns away unknown names, takes a lock, returns the
 * file if it is already there and otherwise picks the maker for that name. The makers build
 * argument lists for ffmpeg or espeak-ng and pass them to run. A finished part file is then
 * renamed into place.
 */
#include "jobs/editor_samples.h"

#include "jobs/editor_render.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend::editor_samples {

namespace {

constexpr int videoSeconds = 15;
constexpr int musicSeconds = 20;
constexpr std::chrono::seconds toolLimit{60};
const QString folderName = u"samples"_s;
const QString narration =
    u"Welcome to the studio. This sample narration runs under the timeline, so you can hear how the "
    "voice sits with the music and the clips. Replace it with your own voice-over whenever you like."_s;

struct Sample {
    const char *name;
    const char *colour;   // the video's starting colour; its hue turns once over the clip
    int tone;             // the pitch of the video's quiet tone, in hertz
};

constexpr Sample videos[] = {
    {"hook.mp4", "0x3B82F6", 220},   {"reveal.mp4", "0x14B8A6", 247}, {"outro.mp4", "0x6366F1", 262},
    {"zoom.mp4", "0x8B5CF6", 294},   {"macro.mp4", "0xEC4899", 330},  {"motion.mp4", "0xF59E0B", 349},
    {"city.mp4", "0x64748B", 392},   {"hands.mp4", "0x10B981", 440},
};

const Sample *videoNamed(const QString &name)
{
    for (const Sample &sample : videos)
        if (name == QLatin1StringView(sample.name))
            return &sample;
    return nullptr;
}

// A raised error, such as the 60 second limit running out, and a non-zero exit both give false, so
// a maker can go on to its fallback.
bool run(const QString &program, const QStringList &arguments)
{
    try {
        return editor_render::runProgram(program, arguments, toolLimit) == 0;
    } catch (const std::exception &) {
        return false;
    }
}

bool makeVideo(const QString &ffmpeg, const Sample &sample, const QString &target)
{
    // Both %2 take the one value, so the hue angle is 2*PI*t/15 and the turn closes just as the 15
    // second clip ends.
    const QString picture = u"color=c=%1:s=480x270:r=24:d=%2,hue=H=2*PI*t/%2"_s.arg(QLatin1StringView(sample.colour))
                                .arg(videoSeconds);
    const QString tone = u"sine=f=%1:d=%2"_s.arg(sample.tone).arg(videoSeconds);
    // An ffmpeg built without libx264 fails the first pass and the second tries mpeg4; -y lets it
    // overwrite whatever the first left at the target.
    for (const QStringList &codec : {QStringList{u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-crf"_s, u"30"_s},
                                     QStringList{u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"6"_s}}) {
        QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s,
                              u"-i"_s, picture, u"-f"_s, u"lavfi"_s, u"-i"_s, tone, u"-af"_s, u"volume=0.15"_s};
        // The container is named with -f because the target ends in .part, which tells ffmpeg
        // nothing about the format.
        arguments << codec << u"-pix_fmt"_s << u"yuv420p"_s << u"-c:a"_s << u"aac"_s << u"-shortest"_s
                  << u"-movflags"_s << u"+faststart"_s << u"-f"_s << u"mp4"_s << target;
        if (run(ffmpeg, arguments))
            return true;
    }
    return false;
}

bool makeVoice(const QString &ffmpeg, const QString &target)
{
    const auto espeak = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (!espeak.isEmpty() && run(espeak, {u"-v"_s, u"en-us"_s, u"-s"_s, u"150"_s, u"-w"_s, target, narration}))
        return true;
    // Without a speech tool the narration is a soft tone of the same length.
    return run(ffmpeg, {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                        u"sine=f=330:d=14"_s, u"-af"_s, u"volume=0.3"_s, u"-f"_s, u"wav"_s, target});
}

// The swell factor 0.6+0.4*sin(PI*t) runs between 0.2 and 1.0, so three sines at 0.12 add up to
// 0.36 at most, well below clipping.
bool makeMusic(const QString &ffmpeg, const QString &target)
{
    // A soft major chord that swells and falls every two seconds.
    const QString chord = u"aevalsrc=0.12*(sin(2*PI*220*t)+sin(2*PI*277.2*t)+sin(2*PI*329.6*t))"
                          "*(0.6+0.4*sin(PI*t)):s=44100:d=%1"_s.arg(musicSeconds);
    return run(ffmpeg, {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                        chord, u"-ac"_s, u"2"_s, u"-f"_s, u"wav"_s, target});
}

} // namespace

bool isSampleName(const QString &name)
{
    return videoNamed(name) || name == u"voiceover.wav"_s || name == u"music.wav"_s;
}

QByteArray contentType(const QString &name)
{
    return name.endsWith(u".wav"_s) ? "audio/wav" : "video/mp4";
}

QString samplePath(const QString &name, const QString &uploadsDir)
{
    // The names on the fixed list hold no path separators, so an accepted one cannot lead out of
    // the samples folder.
    if (!isSampleName(name) || uploadsDir.isEmpty())
        return {};
    const QDir folder(QDir(uploadsDir).filePath(folderName));
    const auto path = folder.filePath(name);
    // One maker at a time, so a player and a render asking at once share one file.
    static QMutex making;
    // Taken before the file is looked for: a caller that waited while another made the sample then
    // finds it and runs no tool.
    QMutexLocker lock(&making);
    if (QFileInfo(path).isFile())
        return path;
    const auto ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    if (ffmpeg.isEmpty() || !QDir().mkpath(folder.path()))
        return {};
    // Made under another name and moved in whole, so no reader sees half a file.
    const auto part = folder.filePath(u".%1.part"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    bool made = false;
    if (const Sample *video = videoNamed(name))
        made = makeVideo(ffmpeg, *video, part);
    else if (name == u"voiceover.wav"_s)
        made = makeVoice(ffmpeg, part);
    else
        made = makeMusic(ffmpeg, part);
    // QFile::rename does not replace an existing file; when making or moving fails, the part file
    // is dropped so that none pile up.
    if (!made || !QFile::rename(part, path)) {
        QFile::remove(part);
        return {};
    }
    return path;
}

} // namespace backend::editor_samples
