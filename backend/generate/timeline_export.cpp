/*
 * Writes one B-roll timeline, given as JSON, in three formats that editing programs import, and
 * derives a file name from its title. cutsOf first turns the scenes into a list of Cut values in
 * whole frames; edl, fcpxml and premiereXml each walk that list, so the three agree on every cut's
 * place and length. Seconds become frames in framesOf alone, and each format then prints the
 * frames its own way: as timecode, as a fraction of a second or as a plain count. The scenes are
 * expected in time order, since the end of the last one is taken as the length of the whole.
 */
#include "generate/timeline_export.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSize>
#include <QXmlStreamWriter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend::timeline_export {

namespace {

// Width of the reel column in an EDL event; edl builds its reel names to fill it exactly.
constexpr int edlReelLength = 8;

// Rounds to the nearest frame, and a negative time counts as zero: 2.5 s is 75 frames, 1.01 s is
// 30.
qint64 framesOf(double seconds)
{
    return std::llround(qMax(0.0, seconds) * framesPerSecond);
}

// Each field is what remains after the larger unit: 111765 frames (3725.5 s) give "01:02:05:15".
// Hours don't wrap at 24.
QString timecodeOfFrames(qint64 frames)
{
    const qint64 perHour = 3600LL * framesPerSecond;
    const qint64 perMinute = 60LL * framesPerSecond;
    return u"%1:%2:%3:%4"_s.arg(frames / perHour, 2, 10, QChar(u'0'))
        .arg((frames % perHour) / perMinute, 2, 10, QChar(u'0'))
        .arg((frames % perMinute) / framesPerSecond, 2, 10, QChar(u'0'))
        .arg(frames % framesPerSecond, 2, 10, QChar(u'0'));
}

// Rational seconds as FCPXML writes them ("90/30s").
QString rational(qint64 frames)
{
    // The fraction is left unreduced; whole frames over the frame rate stay exact, where decimal
    // seconds would drift off the frame grid.
    return u"%1/%2s"_s.arg(frames).arg(framesPerSecond);
}

QString titleOf(const QJsonObject &timeline)
{
    const auto title = timeline.value(u"title"_s).toString().simplified();
    return title.isEmpty() ? u"B-roll timeline"_s : title;
}

// EDL comment lines end at the line; no line break of a clip name may start a new event.
QString oneLine(const QString &text)
{
    return QString(text).replace(QRegularExpression(u"[\\r\\n]+"_s), u" "_s).simplified();
}

// Times are whole frames with the end exclusive, so end minus start is the length. Every text but
// url has been through oneLine.
struct Cut {
    qint64 start = 0;
    qint64 end = 0;
    QString name{};
    QString url{};
    QString text{};
    QString shot{};
    QString sfx{};
    QString overlay{};
};

// The scenes one after another: a scene without its start begins where the one before ended.
QList<Cut> cutsOf(const QJsonObject &timeline)
{
    QList<Cut> cuts;
    qint64 next = 0;
    for (const auto &value : timeline.value(u"scenes"_s).toArray()) {
        const auto scene = value.toObject();
        Cut cut;
        // Only a JSON number counts as a start; a start sent as a string is treated like a missing
        // one.
        const auto start = scene.value(u"start_sec"_s);
        cut.start = start.isDouble() ? framesOf(start.toDouble()) : next;
        // A scene lasts at least one frame, so a zero, negative or missing duration can't produce
        // an empty cut. Start 1.0 with duration 2.5 gives frames 30 to 105.
        cut.end = qMax(cut.start + 1, cut.start + framesOf(scene.value(u"duration"_s).toDouble()));
        cut.name = oneLine(scene.value(u"clip_name"_s).toString());
        // The cut isn't in the list yet, so size plus one is this scene's own number, counted from
        // 1.
        if (cut.name.isEmpty())
            cut.name = u"scene_%1"_s.arg(cuts.size() + 1);
        cut.url = scene.value(u"thumbnail_url"_s).toString();
        cut.text = oneLine(scene.value(u"narration_chunk"_s).toString());
        cut.shot = oneLine(scene.value(u"shot_type"_s).toString());
        cut.sfx = oneLine(scene.value(u"sfx_cue"_s).toString());
        cut.overlay = oneLine(scene.value(u"overlay_text"_s).toString());
        // Taken from the real end, so a scene with its own start moves those after it: 0 to 60,
        // then a given start of 90 with 30 frames, and the next scene without a start begins at
        // 120.
        next = cut.end;
        cuts.append(cut);
    }
    return cuts;
}

QSize frameOf(const QJsonObject &timeline)
{
    return frameFor(timeline.value(u"aspect_ratio"_s).toString());
}

} // namespace

// The ratio is compared exactly as written, so any other spelling falls through to 1920x1080.
QSize frameFor(const QString &aspectRatio)
{
    if (aspectRatio == u"9:16"_s)
        return {1080, 1920};
    if (aspectRatio == u"1:1"_s)
        return {1080, 1080};
    if (aspectRatio == u"4:5"_s)
        return {1080, 1350};
    return {1920, 1080};
}

// Uses the same rounding as the exports, so a time shown to the user matches the one in the EDL.
QString timecode(double seconds)
{
    return timecodeOfFrames(framesOf(seconds));
}

QString edl(const QJsonObject &timeline)
{
    QString text = u"TITLE: "_s + oneLine(titleOf(timeline)) + u"\nFCM: NON-DROP FRAME\n\n"_s;
    int event = 1;
    for (const auto &cut : cutsOf(timeline)) {
        // "BR" and six digits, such as "BR000001" for the first event. The cut to eight characters
        // matters only beyond 999999 events.
        const auto reel = u"BR%1"_s.arg(event, edlReelLength - 2, 10, QChar(u'0')).left(edlReelLength);
        const auto duration = cut.end - cut.start;
        // The first pair of timecodes is the source in and out, counted from the clip's own
        // beginning; the second is the place on the timeline. Frames 30 to 105 give 00:00:00:00
        // 00:00:02:15 and 00:00:01:00 00:00:03:15. The negative width pads the reel on the right.
        text += u"%1  %2 V     C        %3 %4 %5 %6\n"_s.arg(event, 3, 10, QChar(u'0'))
                    .arg(reel, -edlReelLength)
                    .arg(timecodeOfFrames(0), timecodeOfFrames(duration), timecodeOfFrames(cut.start),
                         timecodeOfFrames(cut.end));
        // Appended rather than passed through arg, so a "%1" inside a clip name stays plain text.
        text += u"* FROM CLIP NAME: "_s + cut.name + u'\n';
        if (!cut.text.isEmpty())
            text += u"* COMMENT: "_s + cut.text + u'\n';
        text += u'\n';
        ++event;
    }
    return text;
}

QString fcpxml(const QJsonObject &timeline)
{
    const auto cuts = cutsOf(timeline);
    const auto frame = frameOf(timeline);
    // The end of the last cut, so a gap before or between cuts counts towards the length.
    const qint64 total = cuts.isEmpty() ? 0 : cuts.last().end;
    QString out;
    // The writer escapes "&", "<" and quotes itself; names, notes and URLs are passed in raw.
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(u"<!DOCTYPE fcpxml>"_s);
    xml.writeStartElement(u"fcpxml"_s);
    xml.writeAttribute(u"version"_s, u"1.10"_s);
    xml.writeStartElement(u"resources"_s);
    xml.writeStartElement(u"format"_s);
    xml.writeAttribute(u"id"_s, u"r1"_s);
    // Must be the same frame rate that rational divides by, or the cuts would fall between frames.
    xml.writeAttribute(u"frameDuration"_s, u"1/%1s"_s.arg(framesPerSecond));
    xml.writeAttribute(u"width"_s, QString::number(frame.width()));
    xml.writeAttribute(u"height"_s, QString::number(frame.height()));
    xml.writeEndElement();
    // The editor's own basic title, for the hooks shown over a cut.
    xml.writeStartElement(u"effect"_s);
    // The hook titles below refer to this id; it is declared even when no scene has an overlay.
    xml.writeAttribute(u"id"_s, u"r2"_s);
    xml.writeAttribute(u"name"_s, u"Basic Title"_s);
    xml.writeAttribute(u"uid"_s, u".../Titles.localized/Bumper:Opener.localized/Basic Title.localized/Basic Title.moti"_s);
    xml.writeEndElement();
    // One asset per cut, even when two cuts use the same URL. The ids a1, a2 and so on come from
    // the position in the list, and the spine loop below builds its references the same way, so
    // both must walk the same list.
    for (int i = 0; i < cuts.size(); ++i) {
        xml.writeStartElement(u"asset"_s);
        xml.writeAttribute(u"id"_s, u"a%1"_s.arg(i + 1));
        xml.writeAttribute(u"name"_s, cuts[i].name);
        xml.writeAttribute(u"start"_s, u"0s"_s);
        // The timeline holds no length for the media itself, so the asset is declared as long as
        // the cut.
        xml.writeAttribute(u"duration"_s, rational(cuts[i].end - cuts[i].start));
        xml.writeAttribute(u"hasVideo"_s, u"1"_s);
        xml.writeAttribute(u"format"_s, u"r1"_s);
        xml.writeStartElement(u"media-rep"_s);
        xml.writeAttribute(u"kind"_s, u"original-media"_s);
        xml.writeAttribute(u"src"_s, cuts[i].url);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();  // resources
    xml.writeStartElement(u"library"_s);
    xml.writeStartElement(u"event"_s);
    xml.writeAttribute(u"name"_s, u"B-roll"_s);
    xml.writeStartElement(u"project"_s);
    xml.writeAttribute(u"name"_s, titleOf(timeline));
    xml.writeStartElement(u"sequence"_s);
    xml.writeAttribute(u"format"_s, u"r1"_s);
    xml.writeAttribute(u"duration"_s, rational(total));
    xml.writeAttribute(u"tcStart"_s, u"0s"_s);
    xml.writeAttribute(u"tcFormat"_s, u"NDF"_s);
    xml.writeStartElement(u"spine"_s);
    for (int i = 0; i < cuts.size(); ++i) {
        xml.writeStartElement(u"asset-clip"_s);
        xml.writeAttribute(u"ref"_s, u"a%1"_s.arg(i + 1));
        xml.writeAttribute(u"name"_s, cuts[i].name);
        // The offset places the clip on the timeline, while start is a position within the clip,
        // which always plays from its beginning.
        xml.writeAttribute(u"offset"_s, rational(cuts[i].start));
        xml.writeAttribute(u"start"_s, u"0s"_s);
        xml.writeAttribute(u"duration"_s, rational(cuts[i].end - cuts[i].start));
        if (!cuts[i].text.isEmpty()) {
            xml.writeStartElement(u"note"_s);
            xml.writeCharacters(cuts[i].text);
            xml.writeEndElement();
        }
        // A marker per cut names its shot and its sound cue, so both show on the timeline.
        QString marker = u"Scene %1"_s.arg(i + 1);
        // Missing parts are left out along with their separator; with both present it reads like
        // "Scene 2 · Close-up · SFX: whoosh".
        if (!cuts[i].shot.isEmpty())
            marker += u" · "_s + cuts[i].shot;
        if (!cuts[i].sfx.isEmpty())
            marker += u" · SFX: "_s + cuts[i].sfx;
        // An empty element closes itself: its attributes must follow at once, and no
        // writeEndElement belongs to it.
        xml.writeEmptyElement(u"marker"_s);
        xml.writeAttribute(u"start"_s, u"0s"_s);
        xml.writeAttribute(u"duration"_s, rational(1));
        xml.writeAttribute(u"value"_s, marker);
        if (!cuts[i].overlay.isEmpty()) {
            // The hook rides on the lane above the picture for the whole cut.
            const auto style = u"ts%1"_s.arg(i + 1);
            // The style id is numbered by cut because an id may occur only once in the document.
            xml.writeStartElement(u"title"_s);
            xml.writeAttribute(u"ref"_s, u"r2"_s);
            xml.writeAttribute(u"lane"_s, u"1"_s);
            xml.writeAttribute(u"name"_s, u"Hook: "_s + cuts[i].overlay);
            // An attached title is placed on its parent clip's clock, which starts at 0s here, so
            // the cut's timeline position must not be added.
            xml.writeAttribute(u"offset"_s, u"0s"_s);
            xml.writeAttribute(u"start"_s, u"0s"_s);
            xml.writeAttribute(u"duration"_s, rational(cuts[i].end - cuts[i].start));
            xml.writeStartElement(u"text"_s);
            xml.writeStartElement(u"text-style"_s);
            xml.writeAttribute(u"ref"_s, style);
            xml.writeCharacters(cuts[i].overlay);
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeStartElement(u"text-style-def"_s);
            xml.writeAttribute(u"id"_s, style);
            xml.writeEmptyElement(u"text-style"_s);
            xml.writeAttribute(u"font"_s, u"Helvetica"_s);
            // Scales with the picture by integer division: 90 for a height of 1080, 160 for 1920,
            // 112 for 1350.
            xml.writeAttribute(u"fontSize"_s, QString::number(frame.height() / 12));
            xml.writeAttribute(u"fontColor"_s, u"1 1 1 1"_s);
            xml.writeAttribute(u"bold"_s, u"1"_s);
            xml.writeAttribute(u"alignment"_s, u"center"_s);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // Also closes the elements still open, from the spine out to fcpxml.
    xml.writeEndDocument();
    return out;
}

// Carries only names, times and URLs; narration, shot, sound cue and overlay text are not written
// to this format. Times are plain frame counts, which the rate element gives their meaning.
QString premiereXml(const QJsonObject &timeline)
{
    const auto cuts = cutsOf(timeline);
    const auto frame = frameOf(timeline);
    const qint64 total = cuts.isEmpty() ? 0 : cuts.last().end;
    // Written for the sequence and again for every clip. With ntsc FALSE the timebase means
    // exactly 30 frames a second, not 29.97.
    const auto writeRate = [](QXmlStreamWriter &xml) {
        xml.writeStartElement(u"rate"_s);
        xml.writeTextElement(u"timebase"_s, QString::number(framesPerSecond));
        xml.writeTextElement(u"ntsc"_s, u"FALSE"_s);
        xml.writeEndElement();
    };
    QString out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(u"<!DOCTYPE xmeml>"_s);
    xml.writeStartElement(u"xmeml"_s);
    xml.writeAttribute(u"version"_s, u"4"_s);
    xml.writeStartElement(u"sequence"_s);
    xml.writeTextElement(u"name"_s, titleOf(timeline));
    xml.writeTextElement(u"duration"_s, QString::number(total));
    writeRate(xml);
    xml.writeStartElement(u"media"_s);
    xml.writeStartElement(u"video"_s);
    xml.writeStartElement(u"format"_s);
    xml.writeStartElement(u"samplecharacteristics"_s);
    xml.writeTextElement(u"width"_s, QString::number(frame.width()));
    xml.writeTextElement(u"height"_s, QString::number(frame.height()));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(u"track"_s);
    for (int i = 0; i < cuts.size(); ++i) {
        const auto length = cuts[i].end - cuts[i].start;
        xml.writeStartElement(u"clipitem"_s);
        xml.writeAttribute(u"id"_s, u"clipitem-%1"_s.arg(i + 1));
        xml.writeTextElement(u"name"_s, cuts[i].name);
        xml.writeTextElement(u"duration"_s, QString::number(length));
        writeRate(xml);
        // start and end are frames on the sequence, in and out are frames within the clip: a cut
        // from 30 to 105 has in 0 and out 75.
        xml.writeTextElement(u"start"_s, QString::number(cuts[i].start));
        xml.writeTextElement(u"end"_s, QString::number(cuts[i].end));
        xml.writeTextElement(u"in"_s, u"0"_s);
        xml.writeTextElement(u"out"_s, QString::number(length));
        xml.writeStartElement(u"file"_s);
        // A separate id per cut, so that each clip item describes its own file with name and URL.
        xml.writeAttribute(u"id"_s, u"file-%1"_s.arg(i + 1));
        xml.writeTextElement(u"name"_s, cuts[i].name);
        xml.writeTextElement(u"pathurl"_s, cuts[i].url);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}

// Each run of other characters becomes one underscore: "Summer Launch: Day 1!" gives
// "summer_launch_day_1".
QString fileStem(const QJsonObject &timeline)
{
    auto stem = titleOf(timeline).toLower();
    stem.replace(QRegularExpression(u"[^a-z0-9_-]+"_s), u"_"_s);
    stem = stem.left(60);
    // Trimmed after the cut to 60, which may itself leave an underscore at the end. A title with
    // no Latin letters or digits can shrink to nothing here and then takes the fixed name.
    while (stem.startsWith(u'_'))
        stem.remove(0, 1);
    while (stem.endsWith(u'_'))
        stem.chop(1);
    return stem.isEmpty() ? u"b_roll_timeline"_s : stem;
}

} // namespace backend::timeline_export
