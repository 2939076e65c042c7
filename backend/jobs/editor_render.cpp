/*
 * Turns a clip list or a multi-lane timeline into one MP4 in the uploads folder by running ffmpeg
 * and ffprobe as child processes. Both kinds of render resolve their asset addresses to stored
 * files before a tool is started, then work in a temporary folder that goes away with the call. A
 * clip list is rendered segment by segment and joined by stream copy, while a timeline becomes one
 * filter graph encoded in a single pass. One deadline and one stop callback, carried in Limits,
 * cover the tool runs of a render. Failures are thrown as std::runtime_error with a message for
 * the user.
 */
#include "jobs/editor_render.h"

#include "http/body_fields.h"
#include "jobs/editor_samples.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::editor_render {

namespace {

// Length of a still in a clip list when it has no trim end; timeline clips bring their own
// duration.
constexpr double defaultImageSeconds = 3.0;
// Upper bound of a fade. Shorter clips use half their length, so a fade in and a fade out cannot
// overlap: a 0.6 s clip fades for 0.3 s at each end.
constexpr double maxFadeSeconds = 0.5;
// Shared by the segments and the timeline's base picture; the segments must agree on it to be
// joined by stream copy.
constexpr int outputFps = 30;
// The frame of a clip list whose first clip reports no usable size.
constexpr int fallbackWidth = 1280;
constexpr int fallbackHeight = 720;
// Longest side of a result in pixels: render() scales a larger first clip down to it,
// renderTimeline() refuses a larger frame.
constexpr int maxSide = 1920;
// Cap on a single ffprobe call; the render's own remaining time applies when that is shorter.
constexpr std::chrono::milliseconds probeLimit{30000};
// How often a running tool is checked for a stop request.
constexpr std::chrono::milliseconds stopCheckInterval{50};
// Time a killed tool gets to go away before the error is thrown. finishInto() then deletes the
// output file, which the tool should no longer be writing.
constexpr int killWaitMs = 5000;

// Lower case, without the dot, because isImage() lowers the suffix before it looks here.
const QStringList imageExtensions = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"gif"_s, u"webp"_s};

// Ends the render by exception. The temporary folder is removed as the stack unwinds, and
// finishInto() catches this to delete its output before passing it on.
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// What one render found out about the installed tools. Without x264 the encoder falls back to
// mpeg4; without drawtext a clip list loses its captions with a note, while a timeline that has
// captions fails.
struct Tools {
    QString ffmpeg{};
    QString ffprobe{};
    bool drawtext = false;
    bool x264 = false;
};

// Outcome of a tool that ended by itself. An exit code of -1 stands for a crash, so a check
// against 0 catches crashes and ordinary errors alike.
struct Run {
    int exitCode = -1;
    QByteArray out{};
    QByteArray err{};
};

// How long the tools of one render may still take, and whether it was asked to stop.
struct Limits {
    // A default-made timer has already expired, so whoever builds a Limits has to give it a
    // deadline.
    QDeadlineTimer deadline{};
    std::function<bool()> stopRequested{};

    // Gives a copy whose deadline is the nearer of the two. With 10 s of the render left a 30 s
    // limit yields 10 s; with 90 s left it yields 30 s. The stop callback goes along.
    Limits within(std::chrono::milliseconds limit) const
    {
        return {QDeadlineTimer(qMin<qint64>(deadline.remainingTime(), limit.count())), stopRequested};
    }
    // An empty callback means that the render cannot be stopped from outside.
    bool stopped() const { return stopRequested && stopRequested(); }
};

// Runs a program with an argument list (never through a shell) within the limits.
Run runTool(const QString &program, const QStringList &arguments, const Limits &limits)
{
    // Checked before the start as well, so a stop that arrives between two tools does not launch
    // the next one.
    if (limits.stopped())
        fail(u"The render was stopped."_s);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A tool that tries to read its input meets the end of file at once instead of waiting for
    // someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Starting gets at least one second even when the deadline is almost reached; the loop below
    // enforces the deadline once the tool runs.
    if (!process.waitForStarted(static_cast<int>(qMax<qint64>(limits.deadline.remainingTime(), 1000))))
        fail(u"%1 could not be started."_s.arg(QFileInfo(program).fileName()));
    // Waits in short steps so that a stop request ends the tool at once.
    while (!process.waitForFinished(static_cast<int>(
        qBound(qint64{1}, limits.deadline.remainingTime(), qint64{stopCheckInterval.count()})))) {
        // waitForFinished() also returns false for a process that has already ended. Without this
        // check the loop would spin on and report a finished tool as too slow.
        if (process.state() == QProcess::NotRunning)
            break;
        // Read once, so the message below matches the reason for which the tool was killed.
        const bool stopped = limits.stopped();
        if (stopped || limits.deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(killWaitMs);
            fail(stopped ? u"The render was stopped."_s : u"The render took too long and was stopped."_s);
        }
    }
    Run run;
    // The exit code of a crashed process means nothing, so a crash is mapped to -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // QProcess gathers both channels in memory while it waits, so a chatty tool does not block on
    // a full pipe and its output can be read after the end.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Finds the programs on the PATH and asks ffmpeg which filters and encoders it was built with. A
// listing that fails simply counts as the feature being absent; a missing program ends the render.
Tools findTools(const Limits &limits)
{
    Tools tools;
    tools.ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    tools.ffprobe = QStandardPaths::findExecutable(u"ffprobe"_s);
    if (tools.ffmpeg.isEmpty() || tools.ffprobe.isEmpty())
        fail(u"Rendering needs ffmpeg and ffprobe on the server, and they are not installed."_s);
    const auto filters = runTool(tools.ffmpeg, {u"-hide_banner"_s, u"-filters"_s}, limits);
    // The whitespace on both sides keeps a longer filter name that merely contains this one from
    // matching.
    tools.drawtext = QString::fromUtf8(filters.out).contains(QRegularExpression(u"\\sdrawtext\\s"_s));
    const auto encoders = runTool(tools.ffmpeg, {u"-hide_banner"_s, u"-encoders"_s}, limits);
    // The whitespace matters here: ffmpeg also lists libx264rgb, which must not pass for libx264.
    tools.x264 = QString::fromUtf8(encoders.out).contains(QRegularExpression(u"\\slibx264\\s"_s));
    return tools;
}

// The last meaningful line ffmpeg wrote, for the error a user sees.
QString lastLine(const QByteArray &err)
{
    // Splitting leaves out empty lines, but lines of blanks or a lone carriage return survive,
    // hence the trim in the loop.
    const auto lines = QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const auto line = it->trimmed();
        // Cut to 300 characters so that a long ffmpeg line does not swamp the message.
        if (!line.isEmpty())
            return line.left(300);
    }
    // Reached when the tool wrote nothing but blank lines, so the message does not end in an empty
    // detail.
    return u"no details"_s;
}

// What ffprobe says about a file. A file it cannot read leaves the defaults, so callers test
// hasVideo or hasAudio before they use the file.
struct Probe {
    bool hasVideo = false;
    bool hasAudio = false;
    double duration = 0;
    int width = 0;
    int height = 0;
};

// Asks ffprobe for the streams and the duration as JSON. An unreadable file gives an empty Probe,
// so the caller can word an error that names the clip; a timeout or a stop still throws from
// runTool().
Probe probe(const Tools &tools, const QString &path, const Limits &limits)
{
    // The "--" ends the options, so a path that begins with a dash is not read as one.
    const QStringList arguments = {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                   u"stream=codec_type,width,height:format=duration"_s, u"-of"_s, u"json"_s,
                                   u"--"_s, path};
    const auto run = runTool(tools.ffprobe, arguments, limits.within(probeLimit));
    Probe result;
    if (run.exitCode != 0)
        return result;
    const auto root = QJsonDocument::fromJson(run.out).object();
    for (const auto &value : root.value(u"streams"_s).toArray()) {
        const auto stream = value.toObject();
        const auto type = stream.value(u"codec_type"_s).toString();
        // The size comes from the first video stream, the one the segment render maps as 0:v:0;
        // later video streams are ignored.
        if (type == u"video"_s && !result.hasVideo) {
            result.hasVideo = true;
            result.width = stream.value(u"width"_s).toInt();
            result.height = stream.value(u"height"_s).toInt();
        } else if (type == u"audio"_s) {
            result.hasAudio = true;
        }
    }
    // ffprobe writes the duration as a JSON string, hence the detour through text. A missing value
    // becomes 0, which renderSegment() takes as unknown.
    result.duration = root.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    return result;
}

QString seconds(double value)
{
    return QString::number(value, 'f', 3);
}

// Rounds down to an even side of at least 2, as yuv420p stores colour at half the width and
// height: 1081 becomes 1080, and 0 becomes 2.
int even(int value)
{
    return qMax(2, value - value % 2);
}

// One entry of a clip list. Trims are seconds within the source; caption times are seconds from
// the start of the trimmed clip.
struct Clip {
    int index = 0;  // 1-based, in the order the client sent
    int order = 0;
    QString assetUrl{};
    // Unset means from the beginning of the source.
    std::optional<double> trimStart{};
    // Unset means the end of the video, or defaultImageSeconds after the start for a still.
    std::optional<double> trimEnd{};
    bool fadeIn = false;
    bool fadeOut = false;
    QList<QJsonObject> overlays{};  // captions, each shown from its "start_time" (to its "end_time")
    QString audioUrl{};  // a spoken track laid under the clip in place of its own sound
};

// Keeps "not given" apart from 0. A value of another type, such as the string "5", also counts as
// not given.
std::optional<double> optionalNumber(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// Reads the client's clips and puts them in playing order. Nothing is refused here; the checks
// come later, in render() and renderSegment().
QList<Clip> clipsOf(const QJsonArray &array)
{
    QList<Clip> clips;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // An entry that is not an object becomes a clip with an empty address, which render() then
        // refuses by its number rather than dropping it unseen.
        const auto object = array.at(i).toObject();
        Clip clip;
        // Set before the sort, so messages name the clip by the place the client gave it.
        clip.index = static_cast<int>(i) + 1;
        clip.order = object.value(u"order"_s).toInt();
        clip.assetUrl = object.value(u"asset_url"_s).toString();
        clip.trimStart = optionalNumber(object, u"trim_start_seconds"_s);
        clip.trimEnd = optionalNumber(object, u"trim_end_seconds"_s);
        clip.fadeIn = object.value(u"fade_in"_s).toBool();
        clip.fadeOut = object.value(u"fade_out"_s).toBool();
        // The single overlay and the list may both be present. The single one goes first, so those
        // of the list are drawn over it.
        if (object.value(u"text_overlay"_s).isObject())
            clip.overlays.append(object.value(u"text_overlay"_s).toObject());
        for (const auto &overlay : object.value(u"text_overlays"_s).toArray()) {
            if (overlay.isObject())
                clip.overlays.append(overlay.toObject());
        }
        clip.audioUrl = object.value(u"audio_url"_s).toString();
        clips.append(clip);
    }
    // Stable, so clips with equal or missing orders keep the sequence they were sent in. Orders 2,
    // 0, 0 play as clips 2, 3, 1.
    std::stable_sort(clips.begin(), clips.end(), [](const Clip &a, const Clip &b) { return a.order < b.order; });
    return clips;
}

bool isImage(const QString &path)
{
    // Goes by the file name's suffix alone and does not look at the content.
    return imageExtensions.contains(QFileInfo(path).suffix().toLower());
}

// Gives an expression that ffmpeg evaluates for the frame and the measured text, leaving a margin
// of 8 % of the height. An unknown or empty position means the bottom.
QString overlayY(const QString &position)
{
    if (position == u"top"_s)
        return u"h*0.08"_s;
    if (position == u"center"_s || position == u"middle"_s)
        return u"(h-text_h)/2"_s;
    return u"h-text_h-h*0.08"_s;
}

// The outline drawtext draws around each glyph, in pixels.
constexpr int captionBorder = 2;

// A glyph's advance in the default sans face, in fractions of its size, rounded up a little so
// that a line of capitals or wide letters still fits.
double glyphWidth(QChar ch)
{
    // An estimate per UTF-16 unit that fitCaption() adds up. "Hi" counts 0.8 + 0.34 = 1.14, or 57
    // pixels at size 50.
    const char16_t c = ch.unicode();
    if (c == u' ')
        return 0.33;
    if (c == u'M' || c == u'W' || c == u'm' || c == u'w')
        return 0.98;
    if (c == u'i' || c == u'l' || c == u'j' || c == u'I' || c == u'!' || c == u'.' || c == u',' || c == u'\''
        || c == u':' || c == u';' || c == u'|')
        return 0.34;
    if (c >= u'A' && c <= u'Z')
        return 0.8;
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return 0.66;
    // Has to come before the last return: the high half of a pair already falls through to 1.05,
    // so counting the low half too would double the character.
    if (ch.isLowSurrogate())
        return 0;   // counted with its high half
    // The ASCII characters left over, mostly punctuation and signs.
    if (c < 0x80)
        return 0.7;
    return 1.05;   // accented letters, symbols and pictographs
}

// The face drawtext draws captions in: fontconfig's match for "Sans", as drawtext picks when
// given no file, and the characters it has. Looked up once; fontconfig's sets are read-only.
struct CaptionFace {
    // Stays empty when fontconfig finds no match; drawtext is then left to pick a face itself.
    QString file;
    FcCharSet *characters = nullptr;   // kept for the life of the process
};

// Looks the face up on the first call and keeps it for the life of the process, so a font
// installed later is not noticed before a restart.
const CaptionFace &captionFace()
{
    // The language runs this initialisation once even when several threads arrive together.
    static const CaptionFace face = [] {
        CaptionFace found;
        FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("Sans"));
        if (!pattern)
            return found;
        // Both substitutions have to run before the match: they apply the configured rules and
        // fill in the properties the pattern leaves open.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern *match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match)
            return found;
        // What these lookups return belongs to the match, so it must be copied out before the
        // match is destroyed.
        FcChar8 *file = nullptr;
        FcCharSet *characters = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            found.file = QString::fromUtf8(reinterpret_cast<const char *>(file));
        // The copy holds the set beyond the destruction of the match; it is not released, as the
        // face lives as long as the process.
        if (FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) == FcResultMatch)
            found.characters = FcCharSetCopy(characters);
        FcPatternDestroy(match);
        return found;
    }();
    return face;
}

} // namespace

// Drops the characters the caption face cannot draw. The result may be empty, for instance for a
// caption made of emoji the face lacks.
QString drawableCaption(const QString &caption)
{
    const FcCharSet *characters = captionFace().characters;
    // Without a known character set nothing can be judged, so the caption passes unchanged.
    if (!characters)
        return caption;
    QString kept;
    kept.reserve(caption.size());
    // Goes by whole code points, so a character stored as a surrogate pair is looked up as one.
    for (const char32_t c : caption.toUcs4()) {
        // Joiners and presentation selectors only shape emoji sequences, which drawtext cannot.
        if (c == 0x200D || c == 0xFE0E || c == 0xFE0F)
            continue;
        // Line breaks and spaces are kept without asking the face, because fitCaption() splits the
        // text at them.
        if (c == u'\n' || c == u' ' || FcCharSetHasChar(characters, c))
            kept.append(QString::fromUcs4(&c, 1));
    }
    return kept;
}

// Picks the font size and breaks the caption into lines by estimated width. A 1280x720 frame gives
// min(51.4, 106.7), so size 51 and 1148 pixels of room; 1080x1920 gives min(137.1, 90), so size 90
// and 968 pixels. A scale of 0.6 turns 51 into 31. The size does not fall below 10.
FittedCaption fitCaption(const QString &caption, int frameWidth, int frameHeight, double scale)
{
    // A fourteenth of the height, as before, unless the width is the narrower bound (vertical
    // frames), where a caption of a few words used to run off both sides.
    const int fontSize =
        qMax(10, int(std::lround(scale * qMax(12.0, std::round(qMin(frameHeight / 14.0, frameWidth / 12.0))))));
    // Lines use 90 % of the width, less the outline drawn on both sides.
    const double room = frameWidth * 0.9 - 2 * captionBorder;
    // Width in pixels by glyphWidth()'s estimates; the real font is not measured here.
    const auto widthOf = [fontSize](const QString &text) {
        double width = 0;
        for (const QChar ch : text)
            width += glyphWidth(ch);
        return width * fontSize;
    };
    QStringList lines;
    // Line breaks of the caption are kept, runs of blanks shrink to one space, and blank lines
    // disappear because an empty line is not stored.
    for (const QString &paragraph : caption.split(u'\n')) {
        QString line;
        for (QString word : paragraph.simplified().split(u' ', Qt::SkipEmptyParts)) {
            // Closes the current line when the next word, with its space, would run past the room.
            if (!line.isEmpty() && widthOf(line + u' ' + word) > room) {
                lines << line;
                line.clear();
            }
            // A word longer than a line is cut across lines.
            while (widthOf(word) > room) {
                // What stands on the line so far goes out first, so the pieces of the long word
                // follow it in order.
                if (!line.isEmpty()) {
                    lines << line;
                    line.clear();
                }
                // At least one unit is taken per round, so the loop ends even when a single glyph
                // is wider than the room. Forty letters W at size 51 with 1148 pixels of room are
                // cut into 22 and 18.
                qsizetype fits = 1;
                while (fits < word.size() && widthOf(word.left(fits + 1)) <= room)
                    ++fits;
                // The cut must not fall inside a surrogate pair; stepping back leaves the whole
                // pair for the next line.
                if (fits < word.size() && word.at(fits - 1).isHighSurrogate())
                    --fits;
                lines << word.left(qMax<qsizetype>(fits, 1));
                // The rest stays in word. Once it fits it starts the next line, where following
                // words can join it.
                word = word.mid(qMax<qsizetype>(fits, 1));
            }
            line = line.isEmpty() ? word : line + u' ' + word;
        }
        if (!line.isEmpty())
            lines << line;
    }
    return {lines.join(u'\n'), fontSize};
}

namespace {

// How a caption line is drawn: the main line in white, a subtitle under it smaller and dimmer,
// so a name and the title beneath it do not read alike.
struct CaptionLook {
    // Applied while the text is being fitted; drawtextFilter() takes the finished size from the
    // FittedCaption and reads only the colour and the border from the look.
    double scale = 1;
    QString colour = QStringLiteral("white");
    int border = captionBorder;
};
// fitCaption() still sets aside captionBorder on both sides, a little more than this thinner
// outline needs.
const CaptionLook subtitleLook{.scale = 0.6, .colour = QStringLiteral("white@0.78"), .border = 1};

// The height drawtext gives lines of a size, near enough to stack one caption over another.
double captionBlockHeight(const FittedCaption &fitted)
{
    // Lines are counted by their breaks and taken as 1.2 times the font size: two lines at size 50
    // make 120 pixels.
    return double(fitted.text.count(u'\n') + 1) * fitted.fontSize * 1.2;
}

// The caption fitted and written to a file of our own, so no text of the client reaches the
// filter syntax.
FittedCaption writtenCaption(const QString &caption, const QSize &frame, double scale, const QString &textPath,
                             int clipNumber)
{
    // The path goes into the filter between single quotes, where a quote, backslash or colon would
    // break up the option.
    if (textPath.contains(QRegularExpression(u"['\\\\:]"_s)))
        fail(u"The render's working folder has a name ffmpeg cannot take."_s);
    QFile textFile(textPath);
    // Characters the face lacks (emoji, mostly) are left out rather than drawn as boxes.
    const FittedCaption fitted = fitCaption(drawableCaption(caption), frame.width(), frame.height(), scale);
    if (!textFile.open(QIODevice::WriteOnly) || textFile.write(fitted.text.toUtf8()) < 0)
        fail(u"The caption of clip %1 could not be prepared."_s.arg(clipNumber));
    // Closing flushes the buffered text, so ffmpeg finds the complete caption.
    textFile.close();
    return fitted;
}

QString drawtextFilter(const FittedCaption &fitted, const CaptionLook &look, const QString &y, const QString &enable,
                       const QString &textPath)
{
    // The face whose characters were checked, named when ffmpeg can take its path.
    const QString &face = captionFace().file;
    // With no path, or one the filter syntax would trip over, the option is left out and drawtext
    // chooses the face itself.
    const QString fontFile = face.isEmpty() || face.contains(QRegularExpression(u"['\\\\:]"_s))
                                 ? QString()
                                 : u"fontfile='%1':"_s.arg(face);
    // The enable expression is quoted because its commas would otherwise end the filter. y stands
    // unquoted, so expressions passed for it must contain no comma. The chained arg() calls fill
    // the lowest numbers first: %1 to %3 together, then %4, %5, and last %6 with %7.
    return u"drawtext=%6textfile='%1':fontsize=%4:fontcolor=%7:borderw=%5:bordercolor=black:"
           "x=(w-text_w)/2:y=%2:enable='%3'"_s.arg(textPath, y, enable)
        .arg(fitted.fontSize)
        .arg(look.border)
        .arg(fontFile, look.colour);
}

// The drawtext filters of a caption, and of its subtitle under it when it has one, shown while
// enable holds; the pair sits where the caption alone would.
QString captionFilter(const QString &caption, const QString &position, const QString &enable, const QSize &frame,
                      const QString &textPath, int clipNumber, const QString &subtitle = {})
{
    const FittedCaption fitted = writtenCaption(caption, frame, 1, textPath, clipNumber);
    // A blank subtitle is the same as none: one filter, placed by overlayY().
    if (subtitle.trimmed().isEmpty())
        return drawtextFilter(fitted, {}, overlayY(position), enable, textPath);
    // The subtitle needs a file of its own: caption_1_1.txt gives caption_1_1_sub.txt. The path
    // passed in must therefore contain ".txt", or the subtitle would overwrite the caption.
    const QString subtitlePath = QString(textPath).replace(u".txt"_s, u"_sub.txt"_s);
    const FittedCaption under = writtenCaption(subtitle, frame, subtitleLook.scale, subtitlePath, clipNumber);
    const double gap = under.fontSize * 0.35;
    const double mainHeight = captionBlockHeight(fitted);
    // Height of the pair as a whole. In a 1280x720 frame with one line each, sizes 51 and 31 give
    // 61.2 + 10.85 + 37.2, about 109 pixels.
    const double block = mainHeight + gap + captionBlockHeight(under);
    QString top;
    if (position == u"top"_s)
        top = u"h*0.08"_s;
    else if (position == u"center"_s || position == u"middle"_s)
        top = u"(h-%1)/2"_s.arg(block, 0, 'f', 1);
    else
        top = u"(h-h*0.08-%1)"_s.arg(block, 0, 'f', 1);
    // The two filters are chained by a comma, so the result fits wherever a single filter does.
    // The subtitle starts at the same top plus the main text's height and the gap, about 72 pixels
    // further down in the example above.
    return drawtextFilter(fitted, {}, top, enable, textPath) + u',' +
           drawtextFilter(under, subtitleLook, u"%1+%2"_s.arg(top).arg(mainHeight + gap, 0, 'f', 1), enable,
                          subtitlePath);
}

// The codecs every render writes its video and sound with.
QStringList encoderArguments(const Tools &tools)
{
    // libx264 is an optional part of an ffmpeg build; mpeg4 is ffmpeg's own encoder and serves as
    // the fallback.
    QStringList arguments = tools.x264
                                ? QStringList{u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s, u"23"_s}
                                : QStringList{u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"4"_s};
    // Pixel format, sample rate and channel count are fixed, so segments made from different
    // sources come out alike and can be joined by copying.
    arguments << u"-pix_fmt"_s << u"yuv420p"_s << u"-c:a"_s << u"aac"_s << u"-ar"_s << u"44100"_s << u"-ac"_s << u"2"_s;
    return arguments;
}

// The last step of a render, written as a new MP4 of the uploads folder; no half-written
// result is left behind, whatever ends the render there.
Result finishInto(const Tools &tools, QStringList arguments, const Settings &settings, const Limits &limits,
                  const QString &failure)
{
    Result result;
    // A lower-case UUID with ".mp4" is a name isStoredMediaName() accepts, so a finished render
    // can be used as an asset of a later one.
    result.fileName = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    const auto target = QDir(settings.uploadsDir).filePath(result.fileName);
    // faststart moves the index to the front of the file, so playback can begin before the whole
    // file has arrived. The target is added last, as the output that the preceding options apply
    // to.
    arguments << u"-movflags"_s << u"+faststart"_s << target;
    try {
        const auto run = runTool(tools.ffmpeg, arguments, limits);
        // The failure text needs a %1, which takes ffmpeg's last error line.
        if (run.exitCode != 0)
            fail(failure.arg(lastLine(run.err)));
        // Measured on the written file rather than computed from the clips; it is 0 when ffprobe
        // cannot tell.
        result.durationSeconds = probe(tools, target, limits).duration;
    } catch (...) {
        // Covers a failed run as well as a timeout or a stop, including one during the probe after
        // a successful encode.
        QFile::remove(target);
        throw;
    }
    return result;
}

// One clip as a segment of identical format, so the segments can be joined without re-encoding.
void renderSegment(const Tools &tools, const Clip &clip, const QString &source, const QString &audio,
                   const QSize &frame, const QString &target, const QDir &work, const Limits &limits,
                   QStringList &notes)
{
    const bool image = isImage(source);
    const auto info = probe(tools, source, limits);
    if (!info.hasVideo)
        fail(u"Clip %1 is not a video or image that can be read."_s.arg(clip.index));
    // A negative trim start is raised to 0.
    const double start = qMax(0.0, clip.trimStart.value_or(0.0));
    double end = 0;
    if (image) {
        // For a still only the difference counts: trims of 2 and 5 show it for 3 seconds.
        end = clip.trimEnd.value_or(start + defaultImageSeconds);
    } else {
        // A duration of 0 means unknown, so neither this check nor the cap below applies then.
        if (info.duration > 0 && start >= info.duration)
            fail(u"Clip %1 starts after the end of its video."_s.arg(clip.index));
        // A trim end beyond the video is pulled back: trims of 2 and 10 on an 8 s video give an
        // end of 8 and a length of 6.
        end = clip.trimEnd ? *clip.trimEnd : info.duration;
        if (info.duration > 0)
            end = qMin(end, info.duration);
    }
    const double length = end - start;
    // Also catches a video of unknown duration without a trim end, whose end stays 0. Written as a
    // negation so that a NaN is refused too.
    if (!(length > 0.0))
        fail(u"Clip %1 has no length: its trim end must come after its trim start."_s.arg(clip.index));

    // The order matters: shrink or enlarge to fit inside the frame, then centre on bars, then even
    // out pixel shape, rate and format. A 640x640 source in a 1280x720 frame becomes 720x720 with
    // 280 pixels of bar on both sides.
    QStringList filters{
        u"scale=%1:%2:force_original_aspect_ratio=decrease"_s.arg(frame.width()).arg(frame.height()),
        u"pad=%1:%2:(ow-iw)/2:(oh-ih)/2"_s.arg(frame.width()).arg(frame.height()),
        u"setsar=1"_s,
        u"fps=%1"_s.arg(outputFps),
        u"format=yuv420p"_s,
    };
    QStringList audioFilters;
    const double fade = qMin(maxFadeSeconds, length / 2);
    // Picture and sound fade together. Times count from the start of the segment, because the
    // input is already trimmed.
    if (clip.fadeIn) {
        filters.append(u"fade=t=in:st=0:d=%1"_s.arg(seconds(fade)));
        audioFilters.append(u"afade=t=in:st=0:d=%1"_s.arg(seconds(fade)));
    }
    // The fade ends with the segment: in a 6 s clip it starts at 5.500.
    if (clip.fadeOut) {
        filters.append(u"fade=t=out:st=%1:d=%2"_s.arg(seconds(length - fade), seconds(fade)));
        audioFilters.append(u"afade=t=out:st=%1:d=%2"_s.arg(seconds(length - fade), seconds(fade)));
    }
    for (qsizetype k = 0; k < clip.overlays.size(); ++k) {
        const QJsonObject &overlay = clip.overlays.at(k);
        const auto caption = overlay.value(u"text"_s).toString();
        if (caption.trimmed().isEmpty())
            continue;
        // Captions are optional in a clip list, so the render goes on without them. Leaving the
        // loop gives one note per clip, not one per caption.
        if (!tools.drawtext) {
            notes.append(u"Text overlay of clip %1 skipped: this server's ffmpeg has no drawtext filter."_s.arg(clip.index));
            break;
        }
        // Counted from the start of the trimmed clip, not of the source; negative times become 0.
        const double shownFrom = qMax(0.0, overlay.value(u"start_time"_s).toDouble());
        // Without a numeric end time the caption stays until the clip ends.
        const auto endValue = overlay.value(u"end_time"_s);
        const auto enable = endValue.isDouble()
                                ? u"between(t,%1,%2)"_s.arg(seconds(shownFrom), seconds(endValue.toDouble()))
                                : u"gte(t,%1)"_s.arg(seconds(shownFrom));
        // Added after the fades, so the text is not darkened with the picture. Clip and caption
        // number go into the file name, so captions do not overwrite one another.
        filters.append(captionFilter(caption, overlay.value(u"position"_s).toString(), enable, frame,
                                     work.filePath(u"caption_%1_%2.txt"_s.arg(clip.index).arg(k + 1)), clip.index,
                                     overlay.value(u"subtitle"_s).toString()));
    }

    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s};
    // A looped still has no end of its own, so -t bounds it. For a video, -ss before -i seeks in
    // the input and starts its time at 0.
    if (image)
        arguments << u"-loop"_s << u"1"_s << u"-framerate"_s << QString::number(outputFps) << u"-t"_s << seconds(length);
    else
        arguments << u"-ss"_s << seconds(start) << u"-t"_s << seconds(length);
    arguments << u"-i"_s << source;
    // The clip's own sound is used only when no spoken track replaces it and the source is not a
    // still.
    const bool sourceAudio = info.hasAudio && !image && audio.isEmpty();
    // Input 1 is either this track or generated silence. The padding is put before the fades
    // already in the list, so that the fades run over the padded sound.
    if (!audio.isEmpty()) {
        arguments << u"-i"_s << audio;
        // A short track is padded with silence so every segment keeps its full length.
        audioFilters.prepend(u"apad"_s);
    } else if (!sourceAudio) {
        // Silence is generated so that the segment has a sound stream like the others, which
        // joining by copy relies on.
        arguments << u"-f"_s << u"lavfi"_s << u"-t"_s << seconds(length) << u"-i"_s << u"anullsrc=r=44100:cl=stereo"_s;
    }
    arguments << u"-vf"_s << filters.join(u',');
    // Generated silence needs no fades, so the filters are left out for it.
    if ((sourceAudio || !audio.isEmpty()) && !audioFilters.isEmpty())
        arguments << u"-af"_s << audioFilters.join(u',');
    // The streams are named outright: left to choose, ffmpeg might take the source's own sound
    // although a spoken track is given.
    arguments << u"-map"_s << u"0:v:0"_s << u"-map"_s << (sourceAudio ? u"0:a:0"_s : u"1:a:0"_s);
    // The output limit is what ends the endless padding, and it cuts a spoken track longer than
    // the clip.
    arguments << u"-t"_s << seconds(length) << encoderArguments(tools) << target;
    const auto run = runTool(tools.ffmpeg, arguments, limits);
    if (run.exitCode != 0)
        fail(u"Clip %1 could not be rendered: %2"_s.arg(clip.index).arg(lastLine(run.err)));
}

// A lower-case UUID followed by one of the listed media suffixes, compiled once.
const QRegularExpression &storedNamePattern()
{
    static const QRegularExpression pattern(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.(mp4|mov|webm|mkv|m4v|png|jpg|jpeg|gif|webp)$"_s);
    return pattern;
}

// Expects a path that is already canonical. The root is made canonical here, so links on either
// side do not spoil the comparison.
bool isInside(const QString &canonicalFile, const QString &root)
{
    if (root.isEmpty())
        return false;
    const auto canonicalRoot = QFileInfo(root).canonicalFilePath();
    // The added slash keeps a sibling such as /data/uploads2 from counting as inside
    // /data/uploads. A root that does not exist has an empty canonical path and contains nothing.
    return !canonicalRoot.isEmpty() && canonicalFile.startsWith(canonicalRoot + u'/');
}

} // namespace

// Gives the exit code, or -1 after a crash. Throws when the program cannot be started, runs out of
// time or is stopped.
int runProgram(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeLimit,
               const std::function<bool()> &stopRequested)
{
    const Limits limits{QDeadlineTimer(timeLimit.count()), stopRequested};
    return runTool(program, arguments, limits).exitCode;
}

bool isStoredMediaName(const QString &name)
{
    return storedNamePattern().match(name).hasMatch();
}

// Turns an asset address into the canonical path of a file in the uploads folder, or an empty
// string when it is refused. Plain paths, file: links and this server's own http links all end in
// the same folder check below.
QString allowedAssetPath(const QString &assetUrl, const Settings &settings)
{
    const auto address = assetUrl.trimmed();
    if (address.isEmpty())
        return {};
    QString localPath;
    if (address.startsWith(u'/')) {
        localPath = address;
    } else {
        // Strict parsing rejects a malformed address instead of repairing it into something else.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            return {};
        const auto scheme = url.scheme().toLower();
        if (scheme == u"file"_s) {
            // Another host in a file: link would name a file on a different machine.
            if (!url.host().isEmpty() && url.host() != u"localhost"_s)
                return {};
            localPath = url.toLocalFile();
        } else if (scheme == u"http"_s || scheme == u"https"_s) {
            // Only this server's own stored files, read straight from the folder: nothing is
            // fetched over the network.
            if (!isOwnLink(url, settings.baseUrl) || url.hasQuery())
                return {};
            static const QRegularExpression storedPath(u"^/(?:uploads|editor/renders)/([^/]+)$"_s);
            static const QRegularExpression samplePath(u"^/editor/samples/([^/]+)$"_s);
            // Decoded before matching, so an encoded slash counts as a slash and the single-name
            // patterns refuse it.
            const auto path = url.path(QUrl::FullyDecoded);
            if (const auto sample = samplePath.match(path); sample.hasMatch()) {
                localPath = editor_samples::samplePath(sample.captured(1), settings.uploadsDir);
                if (localPath.isEmpty())
                    return {};
            } else {
                // Both link forms lead to the same folder: a finished render is stored beside the
                // uploads.
                const auto match = storedPath.match(path);
                if (!match.hasMatch() || !isStoredMediaName(match.captured(1)))
                    return {};
                localPath = QDir(settings.uploadsDir).filePath(match.captured(1));
            }
        } else {
            return {};
        }
    }
    // Relative paths are refused, as they would depend on the server's working directory; folders
    // and missing files are refused too.
    const QFileInfo info(localPath);
    if (!info.isAbsolute() || !info.isFile())
        return {};
    // Resolves links and "..", so a link inside the folder that points out of it fails the check
    // below.
    const auto canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    // Never the data folder itself: it holds the database and the signing secret.
    if (!isInside(canonical, settings.uploadsDir))
        return {};
    return canonical;
}

// Renders the clips one after another into segments of a common frame and joins them. Throws on
// the first clip that cannot be used; skipped captions are reported in the notes.
Result render(const QJsonArray &clipArray, const Settings &settings)
{
    // The clock starts here and runs across the probes, the segments and the join; it is not reset
    // per clip.
    const Limits limits{QDeadlineTimer(settings.timeLimit.count()), settings.stopRequested};
    const auto clips = clipsOf(clipArray);
    if (clips.isEmpty())
        fail(u"The project has no clips to render."_s);
    // Every address is checked before any tool runs.
    QStringList sources;
    // Runs parallel to clips and sources by position; an empty entry means that the clip has no
    // spoken track.
    QStringList audios;
    for (const auto &clip : clips) {
        const auto path = allowedAssetPath(clip.assetUrl, settings);
        if (path.isEmpty())
            fail(u"Clip %1 cannot be rendered: only files stored by this server can be used, and "
                 "its address is not one of them."_s.arg(clip.index));
        sources.append(path);
        const auto audio = clip.audioUrl.isEmpty() ? QString() : allowedAssetPath(clip.audioUrl, settings);
        // A spoken track that was named but cannot be used fails the render rather than quietly
        // giving way to the clip's own sound.
        if (!clip.audioUrl.isEmpty() && audio.isEmpty())
            fail(u"Clip %1 cannot be rendered: its sound is not a file stored by this server."_s.arg(clip.index));
        audios.append(audio);
    }
    const auto tools = findTools(limits);

    // The folder and the segments in it are deleted when this object goes out of scope, also when
    // an exception is thrown.
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(u"vantrel-render-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The render could not prepare its working folder."_s);
    const QDir workDir(work.path());

    // The first clip in playing order sets the frame; the others are fitted into it with bars.
    const auto first = probe(tools, sources.first(), limits);
    QSize frame(fallbackWidth, fallbackHeight);
    if (first.width > 0 && first.height > 0) {
        // Shrinks only: 3840x2160 gets 0.5 and becomes 1920x1080, while a smaller clip keeps its
        // size apart from the rounding to even sides.
        const double scale = qMin(1.0, double(maxSide) / qMax(first.width, first.height));
        frame = QSize(even(int(std::lround(first.width * scale))), even(int(std::lround(first.height * scale))));
    }

    QStringList notes;
    QByteArray list;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        // Bare names are enough, because the concat reader looks for them beside the list file,
        // and by default it refuses absolute paths.
        const auto name = u"segment_%1.mp4"_s.arg(i, 3, 10, QChar(u'0'));
        renderSegment(tools, clips[i], sources[i], audios[i], frame, workDir.filePath(name), workDir, limits, notes);
        list += "file '" + name.toUtf8() + "'\n";
    }
    QFile listFile(workDir.filePath(u"segments.txt"_s));
    // A short write counts as a failure, since a cut list would lose clips without an error.
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(list) != list.size())
        fail(u"The render could not prepare its working folder."_s);
    listFile.close();

    // Copies the streams without encoding again, which works because renderSegment() gave the
    // segments the same frame, rate and codecs.
    const QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s,
                                u"-f"_s, u"concat"_s, u"-i"_s, listFile.fileName(), u"-c"_s, u"copy"_s};
    Result result = finishInto(tools, arguments, settings, limits, u"The clips could not be joined: %1"_s);
    result.notes = notes;
    return result;
}

namespace {

// One clip of a timeline lane, with the stored file it reads.
struct LaneClip {
    // Taken from the lane: "caption" draws text, "video" and "broll" draw pictures, and other
    // kinds are used for their sound.
    QString kind{};
    QString source{};
    // Seconds on the timeline, whereas trimIn counts within the source.
    double start = 0;
    double duration = 0;
    double trimIn = 0;
    // The lane's volume times the clip's own.
    double volume = 1;
    bool fadeIn = false;
    bool fadeOut = false;
    QString text{};
    QString position{};
    int number = 0;   // 1-based across the timeline, for messages
};

bool isPicture(const QString &kind)
{
    return kind == u"video"_s || kind == u"broll"_s;
}

// The clips of every lane in the order they are drawn, each checked to be a stored file.
QList<LaneClip> laneClipsOf(const QJsonArray &lanes, const Settings &settings)
{
    // Lanes are read in array order and drawn one over another, so a later lane covers an earlier
    // one.
    QList<LaneClip> clips;
    for (const auto &laneValue : lanes) {
        const auto lane = laneValue.toObject();
        const auto kind = lane.value(u"kind"_s).toString();
        const double laneVolume = lane.value(u"volume"_s).toDouble(1.0);
        for (const auto &clipValue : lane.value(u"clips"_s).toArray()) {
            const auto object = clipValue.toObject();
            LaneClip clip;
            clip.kind = kind;
            // Counts the clips kept so far, so a blank caption uses up no number. Caption file
            // names are built from it and stay distinct.
            clip.number = int(clips.size()) + 1;
            clip.start = object.value(u"start"_s).toDouble();
            clip.duration = object.value(u"duration"_s).toDouble();
            clip.trimIn = object.value(u"trim_in"_s).toDouble();
            // A missing volume counts as 1: a lane at 0.5 with a clip at 0.8 plays at 0.4.
            clip.volume = laneVolume * object.value(u"volume"_s).toDouble(1.0);
            clip.fadeIn = object.value(u"fade_in"_s).toBool();
            clip.fadeOut = object.value(u"fade_out"_s).toBool();
            clip.text = object.value(u"text"_s).toString();
            clip.position = object.value(u"position"_s).toString();
            if (kind != u"caption"_s) {
                clip.source = allowedAssetPath(object.value(u"asset_url"_s).toString(), settings);
                if (clip.source.isEmpty())
                    fail(u"Clip %1 of %2 cannot be rendered: only files stored by this server can be used, and "
                         "its address is not one of them."_s.arg(clip.number).arg(lane.value(u"name"_s).toString()));
            } else if (clip.text.trimmed().isEmpty()) {
                // A caption without text has nothing to draw and is dropped, whereas a clip with
                // an unusable file ends the render.
                continue;
            }
            clips.append(clip);
        }
    }
    return clips;
}

// ffmpeg counts both ends as inside, so two clips that meet are both on at the shared instant and
// the one drawn later covers the other.
QString between(double from, double to)
{
    return u"between(t,%1,%2)"_s.arg(seconds(from), seconds(to));
}

} // namespace

// Builds one ffmpeg call in which pictures and captions are stacked layer by layer on a black
// frame while the sounds go into a single mix.
Result renderTimeline(const QJsonObject &timeline, const Settings &settings)
{
    const Limits limits{QDeadlineTimer(settings.timeLimit.count()), settings.stopRequested};
    // A missing side reads as 0, becomes 2 here and is then refused by the lower bound below.
    const QSize frame(even(timeline.value(u"width"_s).toInt()), even(timeline.value(u"height"_s).toInt()));
    const double length = timeline.value(u"duration"_s).toDouble();
    if (frame.width() < 16 || frame.height() < 16 || qMax(frame.width(), frame.height()) > maxSide)
        fail(u"The timeline's frame must be from 16 to %1 pixels a side."_s.arg(maxSide));
    // The negated form refuses a NaN as well as zero and negative lengths.
    if (!(length > 0))
        fail(u"The timeline has no length to render."_s);
    const auto clips = laneClipsOf(timeline.value(u"lanes"_s).toArray(), settings);
    if (clips.isEmpty())
        fail(u"The timeline has no clips to render."_s);
    const auto tools = findTools(limits);

    QTemporaryDir work(QDir(QDir::tempPath()).filePath(u"vantrel-render-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The render could not prepare its working folder."_s);
    const QDir workDir(work.path());

    // Input 0 is the black frame and input 1 the silence the lanes are laid over, both as long
    // as the timeline, so gaps stay in and the result is exactly that long.
    const QString size = u"%1x%2"_s.arg(frame.width()).arg(frame.height());
    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s,
                          u"-f"_s, u"lavfi"_s, u"-t"_s, seconds(length), u"-i"_s,
                          u"color=c=black:s=%1:r=%2"_s.arg(size).arg(outputFps),
                          u"-f"_s, u"lavfi"_s, u"-t"_s, seconds(length), u"-i"_s, u"anullsrc=r=44100:cl=stereo"_s};
    // The picture is a chain of labels: base0 is the black frame, and a picture or caption reads
    // one base and writes the next.
    QStringList graph{u"[0:v]format=yuv420p[base0]"_s};
    // The silence has to stay first, because the mix takes its length from its first input.
    QStringList sounds{u"[1:a]"_s};
    // input numbers the files given to ffmpeg and must grow by one for each added -i; layer
    // numbers the latest base and grows with pictures and captions. A caption adds no input, a
    // sound adds no layer.
    int input = 2;
    int layer = 0;
    for (const auto &clip : clips) {
        // Skipped before anything is added, so the input numbers stay in step.
        if (clip.start >= length)
            continue;
        // Cuts what hangs over the end: a 5 s clip starting at 8 on a 10 s timeline shows for 2 s.
        const double shown = qMin(clip.duration, length - clip.start);
        const double end = clip.start + shown;
        const double fade = qMin(maxFadeSeconds, shown / 2);
        if (clip.kind == u"caption"_s) {
            // Unlike in a clip list, a caption that cannot be drawn ends the render here.
            if (!tools.drawtext)
                fail(u"Captions cannot be drawn: this server's ffmpeg has no drawtext filter."_s);
            const auto filter = captionFilter(clip.text, clip.position, between(clip.start, end), frame,
                                              workDir.filePath(u"caption_%1.txt"_s.arg(clip.number)), clip.number);
            graph << u"[base%1]%2[base%3]"_s.arg(QString::number(layer), filter, QString::number(layer + 1));
            ++layer;
            continue;
        }
        const auto info = probe(tools, clip.source, limits);
        const bool still = isImage(clip.source);
        if (isPicture(clip.kind)) {
            if (!info.hasVideo)
                fail(u"Clip %1 is not a video or image that can be read."_s.arg(clip.number));
            // A still is looped to fill its slot and ignores trimIn; a video is entered at trimIn.
            if (still)
                arguments << u"-loop"_s << u"1"_s << u"-framerate"_s << QString::number(outputFps);
            else
                arguments << u"-ss"_s << seconds(clip.trimIn);
            arguments << u"-t"_s << seconds(shown) << u"-i"_s << clip.source;
            // Letterboxed with clear bars, so a cutaway leaves the picture under it around its own.
            QStringList filters{
                u"scale=%1:%2:force_original_aspect_ratio=decrease"_s.arg(frame.width()).arg(frame.height()),
                u"format=yuva420p"_s,
                u"pad=%1:%2:(ow-iw)/2:(oh-ih)/2:color=black@0"_s.arg(frame.width()).arg(frame.height()),
                u"setsar=1"_s, u"fps=%1"_s.arg(outputFps),
                // A source shorter than its slot holds its last frame to the end of the slot.
                u"tpad=stop_mode=clone:stop_duration=%1"_s.arg(seconds(shown)), u"trim=duration=%1"_s.arg(seconds(shown)),
            };
            // Fades the transparency rather than towards black, so the layers underneath show
            // through.
            if (clip.fadeIn)
                filters << u"fade=t=in:st=0:d=%1:alpha=1"_s.arg(seconds(fade));
            if (clip.fadeOut)
                filters << u"fade=t=out:st=%1:d=%2:alpha=1"_s.arg(seconds(shown - fade), seconds(fade));
            // Moves the clip to its place on the timeline. It comes after the fades and the trim,
            // whose times count from the clip's own start.
            filters << u"setpts=PTS-STARTPTS+%1/TB"_s.arg(seconds(clip.start));
            graph << u"[%1:v]%2[v%1]"_s.arg(input).arg(filters.join(u','));
            // When the clip runs out the base passes through alone, and outside its slot the clip
            // is not drawn at all.
            graph << u"[base%1][v%2]overlay=eof_action=pass:enable='%3'[base%4]"_s.arg(layer)
                         .arg(input)
                         .arg(between(clip.start, end))
                         .arg(layer + 1);
            ++layer;
        } else {
            // In a sound lane a file without sound is an error, whereas a video without sound
            // merely adds nothing to the mix.
            if (!info.hasAudio)
                fail(u"Clip %1 is not a sound that can be read."_s.arg(clip.number));
            arguments << u"-ss"_s << seconds(clip.trimIn) << u"-t"_s << seconds(shown) << u"-i"_s << clip.source;
        }
        // Videos bring their own sound along, so this serves picture and sound lanes alike. A
        // volume of 0 leaves the clip out of the mix.
        if (info.hasAudio && !still && clip.volume > 0) {
            // Brings the sound to one format and to exactly the length of its slot, padded with
            // silence or cut, before volume and fades are applied.
            QStringList filters{u"aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo"_s,
                                u"apad=whole_dur=%1"_s.arg(seconds(shown)), u"atrim=duration=%1"_s.arg(seconds(shown)),
                                u"volume=%1"_s.arg(seconds(clip.volume))};
            if (clip.fadeIn)
                filters << u"afade=t=in:st=0:d=%1"_s.arg(seconds(fade));
            if (clip.fadeOut)
                filters << u"afade=t=out:st=%1:d=%2"_s.arg(seconds(shown - fade), seconds(fade));
            // Milliseconds for both channels: a start of 2.5 gives "2500|2500". Added after the
            // fades, which count from the clip's own start.
            const auto delay = QString::number(qRound64(clip.start * 1000));
            filters << u"adelay=%1|%1"_s.arg(delay);
            graph << u"[%1:a]%2[a%1]"_s.arg(input).arg(filters.join(u','));
            sounds << u"[a%1]"_s.arg(input);
        }
        // Runs for muted clips too, because their file was already added as an input.
        ++input;
    }
    // Closes the chain from the last base; with no layers drawn, that is the black frame itself.
    graph << u"[base%1]format=yuv420p[video]"_s.arg(layer);
    // Each sound at its own volume: the mix neither scales nor cuts the inputs.
    graph << u"%1amix=inputs=%2:duration=first:dropout_transition=0:normalize=0[sound]"_s.arg(sounds.join(QString()))
                 .arg(sounds.size());
    // The graph is passed as a file, so its length does not count against the limit on
    // command-line size.
    const auto graphPath = workDir.filePath(u"graph.txt"_s);
    QFile graphFile(graphPath);
    const QByteArray graphText = graph.join(u";\n"_s).toUtf8();
    if (!graphFile.open(QIODevice::WriteOnly) || graphFile.write(graphText) != graphText.size())
        fail(u"The render could not prepare its working folder."_s);
    graphFile.close();

    // Takes just the two finished streams and caps the result at the timeline's length;
    // finishInto() adds the target file.
    arguments << u"-filter_complex_script"_s << graphPath << u"-map"_s << u"[video]"_s << u"-map"_s << u"[sound]"_s
              << u"-t"_s << seconds(length) << encoderArguments(tools);
    return finishInto(tools, arguments, settings, limits, u"The timeline could not be rendered: %1"_s);
}

} // namespace backend::editor_render

namespace backend::editor_render {

// Like runProgram(), but also hands back what the program wrote. A non-zero exit code is returned,
// not thrown.
ToolRun runProcess(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeLimit,
                   const std::function<bool()> &stopRequested)
{
    const Limits limits{QDeadlineTimer(timeLimit.count()), stopRequested};
    const auto run = runTool(program, arguments, limits);
    return {run.exitCode, run.out, run.err};
}

// Makes the private lastLine() available to callers of runProcess(), who hold the raw error
// output.
QString lastErrorLine(const QByteArray &err)
{
    return lastLine(err);
}

} // namespace backend::editor_render
