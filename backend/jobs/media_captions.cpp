/*
 * Captions a video: cues with word timings come from speech recognition or an embedded subtitle
 * track, are written as an ASS script, and ffmpeg draws them into a new MP4 with SRT and VTT files
 * beside it. `burn` drives the whole path, and the cue list joins its halves: both sources produce
 * it and the three writers read it. Cue times are seconds from the start of the stretch being
 * captioned. Failures found here are raised as std::runtime_error, and a failed encode or store
 * removes its files from the uploads folder.
 */
#include "jobs/media_captions.h"

#include "jobs/editor_render.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::media_captions {

namespace {

constexpr int maxWordsPerCue = 6;
constexpr double maxCueSeconds = 3.0;
constexpr double pauseSeconds = 0.7;
// The preview the user styled is 220 logical pixels high; sizes scale from it to the video.
constexpr double previewHeight = 220.0;
constexpr double previewMargin = 20.0;
constexpr std::chrono::milliseconds probeLimit{30000};

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// Rounds to whole milliseconds before splitting, so 59.9996 gives 00:01:00,000 and not a seconds
// field of 60. 3661.5 gives 01:01:01,500, and a negative time gives zero. SRT wants a comma as the
// mark, WebVTT a point.
QString stamp(double seconds, QChar fractionMark)
{
    const qint64 ms = qMax<qint64>(0, std::llround(seconds * 1000));
    return u"%1:%2:%3%4%5"_s.arg(ms / 3600000, 2, 10, QChar(u'0'))
        .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
        .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
        .arg(fractionMark)
        .arg(ms % 1000, 3, 10, QChar(u'0'));
}

// ASS counts in hundredths and writes the hour without padding: 3661.5 becomes 1:01:01.50.
QString assTime(double seconds)
{
    const qint64 cs = qMax<qint64>(0, std::llround(seconds * 100));
    return u"%1:%2:%3.%4"_s.arg(cs / 360000).arg(cs / 6000 % 60, 2, 10, QChar(u'0')).arg(cs / 100 % 60, 2, 10, QChar(u'0'))
        .arg(cs % 100, 2, 10, QChar(u'0'));
}

// ASS colours are &HAABBGGRR with 00 for opaque.
QString assColour(const QColor &c, double opacity = 1.0)
{
    // ASS stores transparency, so opacity is turned round: 0.55 gives 0.45 * 255 = 114.75, rounded
    // to 115 or hex 73, and black becomes &H73000000.
    const int alpha = qBound(0, int(std::lround((1.0 - opacity) * 255)), 255);
    return u"&H%1%2%3%4"_s.arg(alpha, 2, 16, QChar(u'0'))
        .arg(c.blue(), 2, 16, QChar(u'0'))
        .arg(c.green(), 2, 16, QChar(u'0'))
        .arg(c.red(), 2, 16, QChar(u'0'))
        .toUpper();
}

// A preset's look: its font, colours and the way the spoken word stands out.
struct Preset {
    const char *id;
    const char *font;
    QColor text;
    // Takes effect only when assOf writes one event per word, as does `activeTags`.
    QColor active;        // the spoken word
    QColor outline;
    double outlineWidth;  // of the font size
    double shadow;        // of the font size; the shadow takes the back colour
    QColor back;
    bool box;             // a box behind the line
    double boxOpacity;
    const char *activeTags;   // override tags on the spoken word
    const char *lineTags;     // override tags at the start of each event
};

// In the tags, \fscx118 followed by \t(0,140,\fscx100) starts a word at 118% width and brings it
// back to normal within 140 milliseconds. \3c sets the outline colour, in blue, green, red order
// like other ASS colours. The array's order is the order presetIds reports.
const Preset presets[] = {
    {"kinetic-dravik", "DejaVu Sans", Qt::white, QColor(0xFF, 0xE6, 0x00), Qt::black, 0.09, 0.04, QColor(0x22, 0xC5, 0x5E),
     false, 0, "\\fscx118\\fscy118\\t(0,140,\\fscx100\\fscy100)", ""},
    {"kinetic-quenby", "DejaVu Serif", QColor(0xF3, 0xF4, 0xF6), Qt::white, QColor(0x11, 0x18, 0x27), 0.12, 0,
     Qt::black, true, 0.55, "\\b1\\u1", ""},
    {"kinetic-karaoke-glow", "DejaVu Sans", QColor(0xFB, 0xCF, 0xE8), Qt::white, QColor(0xEC, 0x48, 0x99), 0.1, 0,
     Qt::black, false, 0, "\\3c&H9948EC&\\blur4\\bord5", "\\blur2"},
    {"kinetic-vexo-bounce", "DejaVu Sans", Qt::white, QColor(0x3B, 0x82, 0xF6), Qt::black, 0.1, 0.05, Qt::black, false, 0,
     "\\fscx130\\fscy130\\t(0,160,\\fscx100\\fscy100)", ""},
    {"kinetic-minimal-box", "DejaVu Sans", Qt::white, Qt::white, Qt::black, 0.3, 0, Qt::black, true, 0.55, "\\b1",
     "\\fad(180,180)"},
    {"kinetic-cyberpunk", "DejaVu Sans Mono", QColor(0x06, 0xB6, 0xD4), Qt::white, QColor(0x0E, 0x0E, 0x2C), 0.07, 0.06,
     QColor(0xFF, 0x00, 0xE6), false, 0, "\\3c&HE600FF&\\fscx108", ""},
};

// Gives null for an unknown id and for an effect that is no preset; otherwise the pointer leads
// into the static table and stays valid.
const Preset *presetNamed(const QString &id)
{
    for (const Preset &preset : presets)
        if (id == QLatin1StringView(preset.id))
            return &preset;
    return nullptr;
}

// Braces open an override block in ASS, so the text of "{b}" would vanish from the picture; as
// "(b)" it is drawn.
QString assText(const QString &word)
{
    QString text = word;
    text.replace(u'\\', u"\\\\"_s).replace(u'{', u'(').replace(u'}', u')');
    return text;
}

// The fraction is padded on the right, so ",5" means 500 milliseconds: "00:01:02,5" gives 62.5.
// Anything malformed gives -1, by which parseSrt knows to skip the block.
double parseStamp(const QString &text)
{
    static const QRegularExpression pattern(u"^(\\d+):(\\d{2}):(\\d{2})[,.](\\d{1,3})$"_s);
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt()
        + m.captured(4).leftJustified(3, u'0').toInt() / 1000.0;
}

struct Probe {
    int width = 0;
    int height = 0;
    bool hasAudio = false;
    QList<std::pair<int, QString>> subtitleTracks{};   // index among subtitle streams, language tag
};

QString tool(const QString &name)
{
    const auto path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        fail(u"Captions need %1 on the server, and it is not installed."_s.arg(name));
    return path;
}

Probe probe(const QString &ffprobe, const QString &path, const Settings &settings)
{
    const auto run = editor_render::runProcess(
        ffprobe,
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type,width,height:stream_tags=language"_s, u"-of"_s,
         u"json"_s, u"--"_s, path},
        probeLimit, settings.stopRequested);
    if (run.exitCode != 0)
        fail(u"The upload could not be read as a video."_s);
    Probe probe;
    int subtitleIndex = 0;
    for (const auto &value : QJsonDocument::fromJson(run.out).object().value(u"streams"_s).toArray()) {
        const auto stream = value.toObject();
        const auto type = stream.value(u"codec_type"_s).toString();
        // A width still at 0 means no picture was found yet: the first video stream sets the size,
        // matching the `0:v:0` that burn encodes.
        if (type == u"video"_s && probe.width == 0) {
            probe.width = stream.value(u"width"_s).toInt();
            probe.height = stream.value(u"height"_s).toInt();
        } else if (type == u"audio"_s) {
            probe.hasAudio = true;
        } else if (type == u"subtitle"_s) {
            // The counter moves on for subtitle streams alone, because ffmpeg's `0:s:N` counts
            // that way. A track without a language tag gets an empty one.
            probe.subtitleTracks.append(
                {subtitleIndex++, stream.value(u"tags"_s).toObject().value(u"language"_s).toString().toLower()});
        }
    }
    if (probe.width <= 0 || probe.height <= 0)
        fail(u"The upload has no video picture to caption."_s);
    return probe;
}

// The ISO 639 codes a subtitle track of a language may carry.
QStringList languageCodes(const QString &language)
{
    static const QHash<QString, QStringList> codes = {
        {u"English"_s, {u"en"_s, u"eng"_s}},    {u"Hindi"_s, {u"hi"_s, u"hin"_s}},
        {u"Spanish"_s, {u"es"_s, u"spa"_s}},    {u"French"_s, {u"fr"_s, u"fra"_s, u"fre"_s}},
        {u"German"_s, {u"de"_s, u"deu"_s, u"ger"_s}}, {u"Portuguese"_s, {u"pt"_s, u"por"_s}},
        {u"Arabic"_s, {u"ar"_s, u"ara"_s}},     {u"Japanese"_s, {u"ja"_s, u"jpn"_s}},
        {u"Korean"_s, {u"ko"_s, u"kor"_s}},     {u"Italian"_s, {u"it"_s, u"ita"_s}},
    };
    // An unlisted language gives an empty list, so no track matches and fromSubtitleTrack stays
    // with the first.
    return codes.value(language);
}

// The input options that read only the cut's stretch of the video.
QStringList windowOf(const std::optional<Cut> &cut)
{
    if (!cut)
        return {};
    // Placed before `-i`, these options seek in the input, and the output's clock restarts at
    // zero. fromSpeech and burn must both use them, or the cue times would not line up with the
    // picture.
    return {u"-ss"_s, QString::number(cut->start, 'f', 3), u"-t"_s, QString::number(cut->length, 'f', 3)};
}

QList<Cue> fromSpeech(const QString &ffmpeg, const QString &video, const Settings &settings, const std::optional<Cut> &cut)
{
    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s};
    // The sound is piped out as raw 16-bit little-endian samples, mono at 16 kHz and without a
    // header. transcribe gets these bytes unchanged, so changing an option here changes its input
    // format.
    arguments << windowOf(cut) << u"-i"_s << video << u"-vn"_s << u"-ac"_s << u"1"_s << u"-ar"_s << u"16000"_s << u"-f"_s
              << u"s16le"_s << u"-"_s;
    const auto run = editor_render::runProcess(ffmpeg, arguments, settings.timeLimit, settings.stopRequested);
    if (run.exitCode != 0)
        fail(u"The video's sound could not be read: %1"_s.arg(editor_render::lastErrorLine(run.err)));
    return cuesFromWords(media_speech::transcribe(run.out));
}

// Needs at least one subtitle track, which burn checks. The first track tagged with the wanted
// language wins; without one, the first track of all is taken. It reads the whole video and knows
// nothing of a cut.
QList<Cue> fromSubtitleTrack(const QString &ffmpeg, const QString &video, const Probe &probe, const QString &language,
                             const QDir &work, const Settings &settings)
{
    int track = probe.subtitleTracks.first().first;
    const auto codes = languageCodes(language);
    for (const auto &[index, tag] : probe.subtitleTracks)
        if (codes.contains(tag)) {
            track = index;
            break;
        }
    const auto target = work.filePath(u"track.srt"_s);
    const auto run = editor_render::runProcess(ffmpeg,
                                               {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s,
                                                video, u"-map"_s, u"0:s:%1"_s.arg(track), u"-f"_s, u"srt"_s, target},
                                               settings.timeLimit, settings.stopRequested);
    QFile file(target);
    if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
        fail(u"The video's subtitle track could not be read."_s);
    return parseSrt(QString::fromUtf8(file.readAll()));
}

void write(const QString &path, const QString &text)
{
    QFile file(path);
    const auto bytes = text.toUtf8();
    // A short write counts as a failure; the count compared is of UTF-8 bytes, not of characters.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(u"The captions could not be stored."_s);
}

} // namespace

const QStringList &presetIds()
{
    static const QStringList ids = [] {
        QStringList list;
        for (const Preset &preset : presets)
            list.append(QString::fromLatin1(preset.id));
        return list;
    }();
    return ids;
}

// The effects "typewriter", "highlight" and "fadeIn" are handled by assOf itself and are not
// presets.
bool isPreset(const QString &effect)
{
    return presetNamed(effect) != nullptr;
}

QString emojiFor(const QString &word)
{
    static const QList<std::pair<QStringList, QString>> keywords{
        {{u"fire"_s, u"hot"_s, u"viral"_s, u"trend"_s, u"trending"_s, u"burn"_s, u"energy"_s}, u"🔥"_s},
        {{u"launch"_s, u"grow"_s, u"growth"_s, u"fast"_s, u"scale"_s, u"rocket"_s, u"boost"_s, u"faster"_s}, u"🚀"_s},
        {{u"idea"_s, u"ideas"_s, u"tip"_s, u"tips"_s, u"learn"_s, u"secret"_s, u"lesson"_s, u"think"_s}, u"💡"_s},
        {{u"money"_s, u"profit"_s, u"sales"_s, u"cash"_s, u"revenue"_s, u"income"_s, u"pay"_s, u"dollars"_s}, u"💰"_s},
    };
    // "Fire!" is reduced to "fire" and matches; "hotter" does not, as the whole word has to be
    // listed.
    QString bare = word.toLower();
    bare.remove(QRegularExpression(u"[^a-z]"_s));
    for (const auto &[words, emoji] : keywords)
        if (words.contains(bare))
            return emoji;
    return {};
}

QList<Cue> cuesFromWords(const QList<media_speech::Word> &words)
{
    QList<Cue> cues;
    for (const auto &word : words) {
        // With the last word ending at 2.0, one starting at 2.8 opens a new cue, as the gap of 0.8
        // exceeds 0.7; so does a word ending at 3.2 in a cue that began at 0. The empty test has
        // to come first because last() needs an element. A single word longer than three seconds
        // still gets a cue.
        const bool startNew = cues.isEmpty() || cues.last().words.size() >= maxWordsPerCue
            || word.start - cues.last().end > pauseSeconds || word.end - cues.last().start > maxCueSeconds;
        if (startNew)
            cues.append(Cue{word.start, word.end, {}, {}});
        auto &cue = cues.last();
        cue.words.append(word.text);
        cue.wordStarts.append(word.start);
        cue.end = qMax(cue.end, word.end);
    }
    return cues;
}

// Blocks without a time line, a readable time or any words are skipped, so a damaged file yields
// the cues that can be read.
QList<Cue> parseSrt(const QString &text)
{
    QList<Cue> cues;
    QString normal = text;
    normal.replace(u"\r\n"_s, u"\n"_s);
    static const QRegularExpression blocks(u"\n\\s*\n"_s);
    static const QRegularExpression tags(u"<[^>]*>|\\{[^}]*\\}"_s);
    for (const auto &block : normal.split(blocks, Qt::SkipEmptyParts)) {
        const auto lines = block.trimmed().split(u'\n');
        qsizetype timeLine = -1;
        // The time line follows the cue number or, in files without numbers, comes first. Later
        // lines are caption text and may hold an arrow of their own.
        for (qsizetype i = 0; i < lines.size() && i < 2; ++i)
            if (lines[i].contains(u"-->"_s))
                timeLine = i;
        if (timeLine < 0)
            continue;
        const auto times = lines[timeLine].split(u"-->"_s);
        const double start = parseStamp(times.value(0));
        // Some files put position settings after the end time, so just the part before the space
        // is read. An unreadable end gives -1, which is below any accepted start and drops the
        // block.
        const double end = parseStamp(times.value(1).trimmed().section(u' ', 0, 0));
        if (start < 0 || end < start)
            continue;
        QString caption = lines.mid(timeLine + 1).join(u' ');
        caption.remove(tags);
        const auto words = caption.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        Cue cue{start, end, words, {}};
        // SRT has no times for single words, so they are spread evenly: four words from 10 to 12
        // seconds start at 10, 10.5, 11 and 11.5.
        for (qsizetype i = 0; i < words.size(); ++i)
            cue.wordStarts.append(start + (end - start) * double(i) / double(words.size()));
        cues.append(cue);
    }
    return cues;
}

QString srtOf(const QList<Cue> &cues)
{
    QString out;
    // The times and the caption go in with one `arg` call, so a caption holding "%2" is not taken
    // for a placeholder.
    for (qsizetype i = 0; i < cues.size(); ++i)
        out += u"%1\n%2 --> %3\n%4\n\n"_s.arg(i + 1).arg(stamp(cues[i].start, u','), stamp(cues[i].end, u','),
                                                    cues[i].text());
    return out;
}

QString vttOf(const QList<Cue> &cues)
{
    QString out = u"WEBVTT\n\n"_s;
    for (const auto &cue : cues)
        out += u"%1 --> %2\n%3\n\n"_s.arg(stamp(cue.start, u'.'), stamp(cue.end, u'.'), cue.text());
    return out;
}

// Writes one style, then one event per cue, or one per word where the effect moves through the
// line. A preset brings its own font and colours in place of the user's, while size and position
// still come from `style`.
QString assOf(const QList<Cue> &cues, const Style &style, QSize frame)
{
    // Sizes follow the frame's shorter side, so a tall frame keeps lines that fit its width.
    const double scale = qMin(frame.height(), frame.width()) / previewHeight;
    // A size of 16 in a 1080 by 1920 frame scales by 1080 / 220, about 4.91, to 79; tiny frames
    // stop at 8.
    const int fontSize = qMax(8, int(std::lround(style.fontSize * scale)));
    const int margin = int(std::lround(previewMargin * scale));
    // Room at both sides; with smart wrapping (WrapStyle 0) a long line breaks inside it.
    const int side = qMax(int(std::lround(16 * scale)), frame.width() / 16);
    // ASS numbers positions like a keypad: 8 is top centre, 5 the middle and 2 bottom centre,
    // which any other value gets.
    const int alignment = style.position == u"top"_s ? 8 : style.position == u"middle"_s ? 5 : 2;
    const Preset *preset = presetNamed(style.effect);
    QString font = u"Sans"_s;
    QString primary = assColour(style.textColor);
    QString outlineColour;
    QString backColour;
    int borderStyle = 1;
    int outline = 0;
    int shadow = 0;
    if (preset) {
        font = QString::fromLatin1(preset->font);
        primary = assColour(preset->text);
        outline = qMax(1, int(std::lround(fontSize * preset->outlineWidth)));
        shadow = int(std::lround(fontSize * preset->shadow));
        // Border style 3 draws a box with `outline` as its padding; style 1 draws an outline and a
        // shadow.
        borderStyle = preset->box ? 3 : 1;
        outlineColour = preset->box ? assColour(preset->outline, preset->boxOpacity) : assColour(preset->outline);
        backColour = assColour(preset->back, preset->box ? preset->boxOpacity : 1.0);
    } else {
        // An opaque box (border style 3) takes the outline colour; without it a thin dark outline.
        outlineColour = style.showBg ? assColour(style.bgColor, style.bgOpacity) : assColour(Qt::black, 0.6);
        backColour = outlineColour;
        borderStyle = style.showBg ? 3 : 1;
        outline = style.showBg ? qMax(2, fontSize / 4) : qMax(1, fontSize / 16);
    }
    // PlayRes equal to the frame makes one script unit one video pixel, which the sizes above rely
    // on.
    QString out = u"[Script Info]\nScriptType: v4.00+\nPlayResX: %1\nPlayResY: %2\nWrapStyle: 0\n\n"_s.arg(frame.width())
                      .arg(frame.height());
    out += u"[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
           "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
           "MarginL, MarginR, MarginV, Encoding\n"_s;
    // Each `arg` fills the lowest numbers left, so these calls follow the numbering and not the
    // order of the fields: font and back colour come late, as %9 and %10. %2 serves as primary and
    // secondary colour, %7 as both side margins.
    out += u"Style: Caption,%9,%1,%2,%2,%3,%10,-1,0,0,0,100,100,0,0,%4,%5,%11,%6,%7,%7,%8,1\n\n"_s.arg(fontSize)
               .arg(primary, outlineColour)
               .arg(borderStyle)
               .arg(outline)
               .arg(alignment)
               .arg(side)
               .arg(margin)
               .arg(font, backColour)
               .arg(shadow);
    out += u"[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"_s;
    const auto line = [&out](double start, double end, const QString &text) {
        out += u"Dialogue: 0,%1,%2,Caption,,0,0,0,,%3\n"_s.arg(assTime(start), assTime(end), text);
    };
    static const QString yellow = u"&H3BEBFF&"_s;   // #FFEB3B as blue, green, red
    for (const auto &cue : cues) {
        QStringList words;
        for (const auto &w : cue.words) {
            QString text = assText(w);
            if (style.autoEmojis) {
                // The emoji is joined to its word, so the two appear and are marked together. The
                // font is switched for the emoji and then set back for the words after it.
                if (const auto emoji = emojiFor(w); !emoji.isEmpty())
                    text += u" {\\fnNoto Color Emoji}"_s + emoji + u"{\\fn%1}"_s.arg(font);
            }
            words.append(text);
        }
        // With a preset, `showBg` does not add a background; it turns on the marking of the spoken
        // word.
        const bool perWord = style.effect == u"typewriter"_s || style.effect == u"highlight"_s
                             || (preset && style.showBg);
        if (perWord) {
            // One event per word: the words so far (typewriter) or the spoken one marked.
            for (qsizetype i = 0; i < words.size(); ++i) {
                const double from = cue.wordStarts.value(i, cue.start);
                // An event lasts until the next word begins, so the line does not blink between
                // words.
                const double to = i + 1 < words.size() ? cue.wordStarts.value(i + 1, cue.end) : cue.end;
                QString text;
                if (style.effect == u"typewriter"_s) {
                    text = words.mid(0, i + 1).join(u' ');
                    // The words to come are drawn fully transparent instead of left out, so the
                    // line keeps its width and breaks and does not jump.
                    if (i + 1 < words.size())
                        text += u"{\\alpha&HFF&} "_s + words.mid(i + 1).join(u' ');
                } else if (preset) {
                    QStringList marked = words;
                    // {\r} returns to the style after the spoken word. A colour override ends in
                    // "&", which assColour leaves off because the style line does not use it.
                    marked[i] = u"{\\c%1%2}%3{\\r}"_s.arg(assColour(preset->active).append(u'&'),
                                                             QString::fromLatin1(preset->activeTags), words[i]);
                    text = QString::fromLatin1(preset->lineTags).isEmpty()
                               ? marked.join(u' ')
                               : u"{%1}"_s.arg(QString::fromLatin1(preset->lineTags)) + marked.join(u' ');
                } else {
                    QStringList marked = words;
                    marked[i] = u"{\\c%1}%2{\\r}"_s.arg(yellow, words[i]);
                    text = marked.join(u' ');
                }
                // Two words with the same start would give an event of no length; this keeps each
                // on screen for at least 0.05 seconds.
                line(from, qMax(to, from + 0.05), text);
            }
        } else if (style.effect == u"fadeIn"_s) {
            line(cue.start, cue.end, u"{\\fad(250,0)}"_s + words.join(u' '));
        } else if (preset && preset->lineTags[0] != 0) {
            line(cue.start, cue.end, u"{%1}"_s.arg(QString::fromLatin1(preset->lineTags)) + words.join(u' '));
        } else {
            line(cue.start, cue.end, words.join(u' '));
        }
    }
    return out;
}

Result burn(const QString &videoPath, const Style &style, const Settings &settings, const std::optional<Cut> &cut)
{
    const auto ffmpeg = tool(u"ffmpeg"_s);
    const auto ffprobe = tool(u"ffprobe"_s);
    const auto info = probe(ffprobe, videoPath, settings);
    // The folder goes, with the script and any extracted track in it, when `work` leaves scope,
    // also on an exception.
    QTemporaryDir work(QDir::temp().filePath(u"vantrel-captions-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The captions could not prepare their working folder."_s);
    // The subtitles filter reads its file name from the filter text: only plain characters.
    static const QRegularExpression plainPath(u"^[A-Za-z0-9/_.-]+$"_s);
    if (!plainPath.match(work.path()).hasMatch())
        fail(u"The captions could not prepare their working folder."_s);

    QList<Cue> cues;
    Result result;
    const bool english = style.language == u"English"_s;
    if (english && info.hasAudio && media_speech::available()) {
        cues = fromSpeech(ffmpeg, videoPath, settings, cut);
        result.transcriptSource = u"speech"_s;
    }
    // Also reached when speech gave no cues. A cut rules the track out, because fromSubtitleTrack
    // gives times of the whole video, which do not start at the cut.
    if (cues.isEmpty() && !info.subtitleTracks.isEmpty() && !cut) {
        cues = fromSubtitleTrack(ffmpeg, videoPath, info, style.language, QDir(work.path()), settings);
        result.transcriptSource = u"subtitle track"_s;
    }
    if (cues.isEmpty()) {
        if (!english)
            fail(u"Speech can be transcribed in English only here, and this video has no subtitle track to caption "
                 "it in %1."_s.arg(style.language));
        if (!media_speech::available())
            fail(u"Speech recognition is not installed on this server, and this video has no subtitle track."_s);
        fail(info.hasAudio ? u"No speech could be recognised in this video, and it has no subtitle track."_s
                           : u"This video has no sound to transcribe and no subtitle track."_s);
    }

    const QDir work_(work.path());
    const auto assPath = work_.filePath(u"captions.ass"_s);
    // The filter scales before it draws the captions, so the script is laid out for the cut's
    // output size.
    const QSize frame = cut ? cut->output : QSize(info.width, info.height);
    write(assPath, assOf(cues, style, frame));

    const auto base = QUuid::createUuid().toString(QUuid::WithoutBraces);
    result.videoName = base + u".mp4"_s;
    result.srtName = base + u".srt"_s;
    result.vttName = base + u".vtt"_s;
    const QDir uploads(settings.uploadsDir);
    const auto target = uploads.filePath(result.videoName);
    QString filter = u"subtitles=filename=%1"_s.arg(assPath);
    // Filters run from left to right: crop, scale, square pixels, then the captions on the
    // finished frame. Drawn earlier, the text would be cropped and scaled as well.
    if (cut)
        filter = u"crop=%1:%2:%3:%4,scale=%5:%6,setsar=1,"_s.arg(cut->crop.width())
                     .arg(cut->crop.height())
                     .arg(cut->crop.x())
                     .arg(cut->crop.y())
                     .arg(cut->output.width())
                     .arg(cut->output.height())
                 + filter;
    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s};
    // `0:a?` makes the sound optional, so a silent video does not fail, and `+faststart` moves the
    // index to the front so that playback can begin before the download ends.
    arguments << windowOf(cut) << u"-i"_s << videoPath << u"-vf"_s << filter << u"-map"_s << u"0:v:0"_s << u"-map"_s
              << u"0:a?"_s << u"-c:v"_s << u"libx264"_s << u"-preset"_s << u"veryfast"_s << u"-crf"_s << u"23"_s
              << u"-pix_fmt"_s << u"yuv420p"_s << u"-c:a"_s << u"aac"_s << u"-movflags"_s << u"+faststart"_s << target;
    // The video, the SRT and the VTT are kept together or not at all. Removing a file that was
    // never made just returns false.
    try {
        const auto run = editor_render::runProcess(ffmpeg, arguments, settings.timeLimit, settings.stopRequested);
        if (run.exitCode != 0)
            fail(u"The captions could not be burned in: %1"_s.arg(editor_render::lastErrorLine(run.err)));
        write(uploads.filePath(result.srtName), srtOf(cues));
        write(uploads.filePath(result.vttName), vttOf(cues));
    } catch (...) {
        QFile::remove(target);
        QFile::remove(uploads.filePath(result.srtName));
        QFile::remove(uploads.filePath(result.vttName));
        throw;
    }
    return result;
}

} // namespace backend::media_captions
