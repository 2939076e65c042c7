/*
 * Makes short narrated MP4 clips from a fixed table and maps request paths and links to the names
 * in it. nameForPath() and nameForLink() turn an address into a sample's name, or an empty text;
 * readyPath() looks for the finished file, while ensure() makes it when it is missing. A clip
 * takes two steps, espeak-ng writing the speech and ffmpeg laying it under a drawn picture, and
 * gets its final name once it is whole. The files on disk are the shared state: one mutex keeps
 * makers in this process apart, and readers take no lock.
 */
#include "jobs/video_tool_samples.h"

#include "http/body_fields.h"
#include "jobs/editor_render.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::video_tool_samples {

namespace {

const QString folderName = u"tool-samples"_s;
// Handed to each tool run, not to the clip as a whole: make() runs two tools one after the other,
// so a clip may take up to twice this.
constexpr std::chrono::minutes toolLimit{3};

// A row's name is both the key callers pass and the stem of the stored file, so a renamed row has
// its clip made again.
struct Sample {
    const char *name;
    const char *path;      // where it is served; a "/watch" sample goes by its "v"
    // When empty, the path alone picks the sample; otherwise the request's "v" must equal it too.
    const char *videoId;
    const char *colour;
    // Seconds for one full turn of the hue: make() divides 2*PI*t by it, so at 20 the colour is
    // back at its start after 20 seconds.
    int hueSeconds;
    const char *speech;    // SSML: the breaks are the pauses
};

// The long talk has quiet stretches and one dense, loud one, so a short has a best moment to find.
constexpr Sample samples[] = {
    {"productivity-hook", "/gtv-videos-bucket/sample/ForBiggerBlazes.mp4", "", "0x1E3A8A", 20,
     "<speak>Stop scrolling. <break time=\"700ms\"/> This one habit doubled my output in a single month. "
     "<break time=\"900ms\"/> Write the three tasks that matter tonight, <break time=\"400ms\"/> and start with the "
     "hardest one tomorrow morning. <break time=\"900ms\"/> Try it for a week and watch your ideas grow faster. "
     "<break time=\"600ms\"/> Follow for more tips.</speak>"},
    {"tech-breakdown", "/gtv-videos-bucket/sample/ForBiggerJoyBlazes.mp4", "", "0x134E4A", 24,
     "<speak>Here is how a video gets its captions. <break time=\"800ms\"/> First the sound is turned into words "
     "with their times. <break time=\"700ms\"/> Then the words are grouped into short lines. <break time=\"700ms\"/> "
     "Finally each line is drawn onto the picture, one spoken word at a time. <break time=\"800ms\"/> Simple idea, "
     "huge boost for your reach.</speak>"},
    {"long-talk", "/watch", "vantrel-long-talk", "0x3F3F46", 60,
     "<speak>Welcome back to the studio podcast. <break time=\"4s\"/> Today we talk about turning long videos into "
     "short clips. <break time=\"5s\"/> <break time=\"3s\"/> Let me start with a little background. "
     "<break time=\"4s\"/> Most of a long recording is setting up, <break time=\"3s\"/> waiting, <break time=\"3s\"/> "
     "and small talk. <break time=\"6s\"/> <break time=\"4s\"/> That is fine for a podcast, <break time=\"3s\"/> but "
     "nobody watches it on a phone. <break time=\"6s\"/> <break time=\"5s\"/> "
     "<prosody volume=\"loud\" rate=\"fast\">So here is the one idea that changed everything for our channel. Find "
     "the moment where you speak with the most energy. Cut thirty to sixty seconds around it. Crop it to the phone, "
     "put big captions on every word, and post it the same day. We did this for every episode, and our views grew "
     "five times in three months. The secret is not more content, it is the best minute of the content you already "
     "have. That minute is your hook, your trailer, and your growth engine, all at once.</prosody> "
     "<break time=\"6s\"/> <break time=\"5s\"/> Anyway. <break time=\"4s\"/> Let us take a short break. "
     "<break time=\"6s\"/> <break time=\"6s\"/> <break time=\"5s\"/> We are back. <break time=\"4s\"/> Next week we "
     "look at thumbnails. <break time=\"5s\"/> <break time=\"4s\"/> Thanks for listening, <break time=\"3s\"/> and "
     "see you then. <break time=\"6s\"/> <break time=\"5s\"/> Oh, one more thing. <break time=\"4s\"/> "
     "Send us your questions, <break time=\"4s\"/> we read every one. <break time=\"6s\"/> <break time=\"6s\"/> "
     "<break time=\"5s\"/> That is really all for today. <break time=\"6s\"/> <break time=\"6s\"/> "
     "<break time=\"6s\"/> Bye for now. <break time=\"6s\"/> <break time=\"5s\"/></speak>"},
};

// The pointer leads into the static table, so it stays valid and nobody frees it. An unknown name
// gives null, which readyPath() and ensure() test before they build a path.
const Sample *sampleNamed(const QString &name)
{
    for (const Sample &sample : samples)
        if (name == QLatin1StringView(sample.name))
            return &sample;
    return nullptr;
}

// The name "long-talk" gives tool-samples/long-talk.mp4 inside the uploads folder. Both callers
// have matched the name against the table first, so no other text becomes a file name.
QString pathOf(const QString &name, const QString &uploadsDir)
{
    return QDir(QDir(uploadsDir).filePath(folderName)).filePath(name + u".mp4"_s);
}

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// A non-zero exit becomes an exception with the tool's last error line, so make() can list its
// steps without checking each one.
void run(const QString &program, const QStringList &arguments, const std::function<bool()> &stop)
{
    const auto result = editor_render::runProcess(program, arguments, toolLimit, stop);
    if (result.exitCode != 0)
        fail(u"The sample clip could not be made: %1"_s.arg(editor_render::lastErrorLine(result.err)));
}

// Both tools are looked up before any work starts, so a server that lacks one fails at once. The
// speech is made first because ffmpeg reads it as its second input.
void make(const Sample &sample, const QString &target, const std::function<bool()> &stop)
{
    const auto ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    const auto espeak = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (ffmpeg.isEmpty() || espeak.isEmpty())
        fail(u"The sample clips need ffmpeg and espeak-ng on the server."_s);
    // Removed with the speech file inside it when make() returns or throws.
    QTemporaryDir work(QDir::temp().filePath(u"vantrel-sample-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The sample clip could not prepare its working folder."_s);
    const auto speech = QDir(work.path()).filePath(u"speech.wav"_s);
    // The -m switch makes espeak-ng read the text as markup; without it the break tags would not
    // act as pauses.
    run(espeak, {u"-m"_s, u"-v"_s, u"en-us"_s, u"-s"_s, u"150"_s, u"-w"_s, speech, QString::fromUtf8(sample.speech)}, stop);
    // A slowly turning colour with a lighter figure in the middle, where a crop centres.
    const QString picture =
        u"color=c=%1:s=640x360:r=24,hue=H=2*PI*t/%2,drawbox=x=250:y=70:w=140:h=220:color=white@0.35:t=fill,"
        "drawbox=x=290:y=40:w=60:h=60:color=white@0.5:t=fill"_s.arg(QLatin1StringView(sample.colour))
            .arg(sample.hueSeconds);
    // The colour source has no end of its own, so -shortest stops the clip with the speech. The
    // format is named because ensure() passes a target ending in ".part", which tells ffmpeg
    // nothing. Both boxes centre on x=320 of the 640 wide picture: 250 + 140/2 and 290 + 60/2.
    run(ffmpeg,
        {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, picture, u"-i"_s,
         speech, u"-map"_s, u"0:v"_s, u"-map"_s, u"1:a"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s,
         u"-crf"_s, u"28"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-shortest"_s, u"-movflags"_s,
         u"+faststart"_s, u"-f"_s, u"mp4"_s, target},
        stop);
}

} // namespace

// The path must match a row exactly. "/watch" with the long talk's "v" gives "long-talk"; "/watch"
// with another "v" gives an empty text.
QString nameForPath(const QString &path, const QString &videoId)
{
    for (const Sample &sample : samples) {
        if (path != QLatin1StringView(sample.path))
            continue;
        if (QLatin1StringView(sample.videoId).isEmpty() || videoId == QLatin1StringView(sample.videoId))
            return QString::fromLatin1(sample.name);
    }
    return {};
}

// Path and "v" are compared fully decoded, so a link with percent-encoded characters still matches
// the plain text of the table.
QString nameForLink(const QUrl &link, const QString &baseUrl)
{
    const auto scheme = link.scheme().toLower();
    if ((scheme != u"http"_s && scheme != u"https"_s) || !isOwnLink(link, baseUrl))
        return {};
    const QUrlQuery query(link);
    return nameForPath(link.path(QUrl::FullyDecoded), query.queryItemValue(u"v"_s, QUrl::FullyDecoded));
}

// Needs no lock, because ensure() puts a file under this path by renaming a finished one.
QString readyPath(const QString &name, const QString &uploadsDir)
{
    if (!sampleNamed(name) || uploadsDir.isEmpty())
        return {};
    const auto path = pathOf(name, uploadsDir);
    return QFileInfo(path).isFile() ? path : QString();
}

QString ensure(const QString &name, const QString &uploadsDir, const std::function<bool()> &stopRequested)
{
    const Sample *sample = sampleNamed(name);
    if (!sample || uploadsDir.isEmpty())
        fail(u"There is no such sample clip."_s);
    // One maker at a time, so two jobs asking at once share one file.
    static QMutex making;
    // Held until the clip is made. A second caller waits here and then finds the file in the check
    // below, which is why that check comes after the lock.
    QMutexLocker lock(&making);
    const auto path = pathOf(name, uploadsDir);
    if (QFileInfo(path).isFile())
        return path;
    // Also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).path()))
        fail(u"The sample clip could not be stored."_s);
    // Made under another name and moved in whole, so no reader sees half a file.
    const auto part = QFileInfo(path).dir().filePath(u".%1.part"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    try {
        make(*sample, part, stopRequested);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // QFile::rename() does not overwrite an existing file: it fails, and the part file is then
    // removed.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        fail(u"The sample clip could not be stored."_s);
    }
    return path;
}

} // namespace backend::video_tool_samples
