// The two ways a timeline leaves the editor: an FCPXML 1.8 document for desktop editors and the
// simple editor's clip list for a cloud render.
#include "Timeline/timeline_model.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The time base is written out as 2500 units a second with 100 to a frame, both in frameTime() and
// in the format's frameDuration, which is 25 frames a second. This constant has to agree with
// those literals and with the 1080p25 format name; changed alone, it would stretch or shrink the
// fractional times while whole seconds stayed right.
constexpr int kFps = timeline::kFramesPerSecond;

// Nearest frame, halves away from zero. Negative seconds give negative frames, so callers clamp
// positions to 0 and lengths to at least 1.
qint64 toFrames(double seconds)
{
    return std::llround(seconds * kFps);
}

// Rounded up, for lengths that must cover every frame used.
qint64 toFramesCovering(double seconds)
{
    // The small allowance stops floating-point noise from adding a frame: at 25 fps, 3.00000001 s
    // stays 75 frames, while 1.01 s (25.25 frames) becomes 26.
    return static_cast<qint64>(std::ceil(seconds * kFps - 1e-6));
}

// FCPXML times are rational seconds on the frame grid: whole seconds as "5s", others in units of
// the declared frame duration (100/2500s).
QString frameTime(qint64 frames)
{
    // At 25 fps, 50 frames give "2s", 0 gives "0s" and 30 give "3000/2500s", which is 1.2 s.
    if (frames % kFps == 0)
        return QString::number(frames / kFps) + u's';
    return QString::number(frames * 100) + u"/2500s"_s;
}

// Attribute text: markup characters escaped, line breaks kept as references, and the control
// characters that XML 1.0 does not allow dropped.
QString escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += u"&amp;"_s; break;
        case u'<': out += u"&lt;"_s; break;
        case u'>': out += u"&gt;"_s; break;
        case u'"': out += u"&quot;"_s; break;
        // An XML parser turns a literal line break or tab inside an attribute into a space, so
        // these must go out as character references to survive.
        case u'\n': out += u"&#10;"_s; break;
        case u'\r': out += u"&#13;"_s; break;
        case u'\t': out += u"&#9;"_s; break;
        default:
            // Works on UTF-16 units, so both halves of a surrogate pair pass through and emoji in
            // titles are kept.
            if (ch.unicode() >= 0x20 && ch.unicode() != 0xFFFE && ch.unicode() != 0xFFFF)
                out += ch;
        }
    }
    return out;
}

// Desktop editors read media references as URLs; a local path becomes a file URL.
QString mediaSource(const QString &link)
{
    if (QDir::isAbsolutePath(link) && !link.contains(u"://"_s))
        return QUrl::fromLocalFile(link).toString(QUrl::FullyEncoded);
    return link;
}

bool isVideoLane(TrackType type)
{
    return type == TrackType::video || type == TrackType::bRoll;
}

// The title effect captions are placed with; assets are numbered from r2.
const QString kTitleEffectId = u"r1e"_s;

// Lane 1 holds the primary lane's own overlaps.
int connectedLane(TrackType type)
{
    // Positive lanes are drawn above the spine, higher numbers on top, and negative ones lie below
    // it. Captions at 3 therefore stay readable over the extra video lanes at 2.
    switch (type) {
    case TrackType::video:
    case TrackType::bRoll: return 2;
    case TrackType::caption: return 3;
    case TrackType::audio: return -1;
    case TrackType::music: return -2;
    }
    // Reached only by a value outside the enumerators; a new track type should get its own case
    // above rather than fall through to here.
    return 2;
}

// A media file as the resources section declares it. Many clips may refer to one asset through its
// id, so its length and flags are gathered over all of them before anything is written.
struct Asset {
    QString id;
    QString name;
    QString link;
    qint64 coverFrames = 0;
    bool video = false;
    bool still = false;
};

// One element of the spine, with the clips connected to it (clips that overlap it on the lane).
struct SpineItem {
    QString element;        // "asset-clip", "video" or "gap"
    QString name;
    QString ref;
    // Position on the sequence, in frames. Items are appended in time order with no holes between
    // them, which the search for a parent element relies on.
    qint64 offset = 0;
    qint64 duration = 0;
    // Where the item begins on its own local clock: the trim-in frame for moving media, 0 for gaps
    // and stills. Offsets of connected clips are counted on this clock, not on the sequence's.
    qint64 start = 0;
    QStringList connected;
};

// The first video lane or, without one, the first lane of whatever type; null only when there are
// no lanes. The pointer refers into the given list, and callers compare addresses with it to skip
// this lane, so they must walk that same list.
const TimelineTrack *primaryLane(const QList<TimelineTrack> &tracks)
{
    for (const TimelineTrack &track : tracks) {
        if (track.type == TrackType::video)
            return &track;
    }
    return tracks.isEmpty() ? nullptr : &tracks.first();
}

// Sorts its own copy and leaves the project's order alone. The sort is stable: of clips with equal
// starts, the one stored first comes first, and so takes the place on the spine.
QList<TimelineClip> sortedByStart(QList<TimelineClip> clips)
{
    std::stable_sort(clips.begin(), clips.end(),
                     [](const TimelineClip &a, const TimelineClip &b) { return a.timelineStart < b.timelineStart; });
    return clips;
}

// Returns the tag still open, without its closing bracket, so the caller can end it with " />" or
// add children. Only the name is escaped here; extra goes in raw and must bring its own leading
// space.
QString clipElement(const QString &element, const QString &name, const QString &ref, qint64 offset,
                    qint64 duration, std::optional<qint64> start, const QString &extra = {})
{
    // Both values go through a single arg() call, which substitutes in one pass. Chained calls
    // would replace a "%1" typed into a clip's title.
    QString line = u"<%1 name=\"%2\""_s.arg(element, escapeAttribute(name));
    if (!ref.isEmpty())
        line += u" ref=\"%1\""_s.arg(ref);
    line += extra;
    line += u" offset=\"%1\" duration=\"%2\""_s.arg(frameTime(offset), frameTime(duration));
    if (start)
        line += u" start=\"%1\""_s.arg(frameTime(*start));
    return line;
}

} // namespace

// Runs in three steps: collect the assets, build the spine with the other lanes connected to it,
// then write the text. The order matters, since resources come first in the document but depend on
// what the lanes contain: asset lengths, and whether there are titles at all.
QString TimelineProject::toFcpXml() const
{
    // Assets: one per media link, first met in lane order; its length covers every use of it.
    QList<Asset> assets;
    QHash<QString, qsizetype> assetIndex;
    for (const TimelineTrack &track : tracks) {
        for (const TimelineClip &clip : track.clips) {
            if (clip.assetUrl.isEmpty())
                continue;
            auto found = assetIndex.constFind(clip.assetUrl);
            if (found == assetIndex.cend()) {
                Asset asset;
                // Numbering starts at r2 because r1 is the format. The title effect's id ends in a
                // letter, so no asset number can collide with it.
                asset.id = u"r%1"_s.arg(assets.size() + 2);
                asset.name = clip.title;
                asset.link = clip.assetUrl;
                asset.still = timeline::isStillPicture(clip.assetUrl);
                found = assetIndex.insert(clip.assetUrl, assets.size());
                assets << asset;
            }
            Asset &asset = assets[*found];
            // One link can sit on both a sound lane and a video lane; a single use on a video lane
            // is enough to declare the picture.
            asset.video = asset.video || isVideoLane(track.type) || asset.still;
            // Uses that end at 4 s and 7.5 s give 188 frames at 25 fps, and a known media length
            // of 10 s raises that to 250. Rounding up keeps a clip from reaching past the end of
            // its asset.
            asset.coverFrames = std::max(asset.coverFrames, toFramesCovering(clip.effectiveTrimOut()));
            if (clip.mediaDuration)
                asset.coverFrames = std::max(asset.coverFrames, toFramesCovering(*clip.mediaDuration));
        }
    }

    // Spine: the primary lane in time order; holes become gaps, a clip that starts inside the
    // one before it is connected to that one above the spine, and a clip without media is a gap
    // (it must not show another clip's media).
    QList<SpineItem> spine;
    qint64 cursor = 0;
    if (const TimelineTrack *lane = primaryLane(tracks)) {
        for (const TimelineClip &clip : sortedByStart(lane->clips)) {
            const qint64 offset = std::max<qint64>(0, toFrames(clip.timelineStart));
            const qint64 duration = std::max<qint64>(1, toFrames(clip.timelineDuration));
            const qint64 start = std::max<qint64>(0, toFrames(clip.sourceTrimIn));
            const bool hasMedia = !clip.assetUrl.isEmpty();
            // The list of assets no longer grows from here on, so the pointer stays valid. The
            // lookup cannot miss, because the first pass entered every link that is not empty.
            const Asset *asset = hasMedia ? &assets[assetIndex.value(clip.assetUrl)] : nullptr;
            const QString element = !asset ? u"gap"_s : asset->still ? u"video"_s : u"asset-clip"_s;
            // Example: the previous clip has offset 100, duration 50 and start 25, so the cursor
            // is at 150. A clip at 120 is connected at local time 25 + (120 - 100) = 45. The
            // cursor stays at 150 even if the connected clip runs longer, so the next clip is
            // measured against the spine alone.
            if (offset < cursor && !spine.isEmpty()) {
                if (!asset)
                    continue;  // nothing to show above the spine
                SpineItem &parent = spine.last();
                const qint64 local = parent.start + (offset - parent.offset);
                spine.last().connected << clipElement(element, clip.title, asset->id, local, duration,
                                                      asset->still ? std::nullopt : std::optional(start),
                                                      u" lane=\"1\""_s)
                                              + u" />"_s;
                continue;
            }
            if (offset > cursor)
                spine << SpineItem{u"gap"_s, u"Gap"_s, {}, cursor, offset - cursor, 0, {}};
            SpineItem item{element, clip.title, asset ? asset->id : QString(), offset, duration, 0, {}};
            // A still has no source time to trim, so its start remains 0 and clips connected to it
            // count from there.
            if (asset && !asset->still)
                item.start = start;
            spine << item;
            cursor = offset + duration;
        }
    }
    // Clips on other lanes, or connected ones, may end after the last spine item; the larger of
    // the two lengths covers them.
    const qint64 sequenceFrames = std::max(cursor, toFrames(totalDuration()));
    // The spine runs the whole sequence, so every other lane's clip has an element to hang on.
    if (cursor < sequenceFrames)
        spine << SpineItem{u"gap"_s, u"Gap"_s, {}, cursor, sequenceFrames - cursor, 0, {}};

    // The other lanes ride on the spine as connected clips: video lanes above it, captions as
    // titles above those, voice and music below it.
    const TimelineTrack *primary = primaryLane(tracks);
    // Numbers the text styles and later decides whether the title effect is declared among the
    // resources.
    int titles = 0;
    for (const TimelineTrack &track : tracks) {
        if (&track == primary)
            continue;
        for (const TimelineClip &clip : sortedByStart(track.clips)) {
            const qint64 offset = std::max<qint64>(0, toFrames(clip.timelineStart));
            const qint64 duration = std::max<qint64>(1, toFrames(clip.timelineDuration));
            // Searching from the back finds the latest item that begins at or before the clip. The
            // spine starts at 0 and offsets are never negative, so nothing is found only when the
            // spine is empty.
            auto parent = std::find_if(spine.rbegin(), spine.rend(),
                                       [offset](const SpineItem &item) { return item.offset <= offset; });
            if (parent == spine.rend())
                continue;
            const qint64 local = parent->start + (offset - parent->offset);
            const QString lane = u" lane=\"%1\""_s.arg(connectedLane(track.type));
            if (track.type == TrackType::caption) {
                const QString text = clip.textOverlay && !clip.textOverlay->text.isEmpty() ? clip.textOverlay->text : clip.title;
                // Each title defines its own style, and the ids must differ throughout the
                // document.
                const QString style = u"ts%1"_s.arg(++titles);
                parent->connected << clipElement(u"title"_s, clip.title, kTitleEffectId, local, duration, std::nullopt, lane)
                                         + u"><text><text-style ref=\"%1\">%2</text-style></text>"_s.arg(
                                             style, escapeAttribute(text))
                                         + u"<text-style-def id=\"%1\"><text-style font=\"Helvetica\" fontSize=\"60\" "
                                           u"fontColor=\"1 1 1 1\" alignment=\"center\" /></text-style-def></title>"_s.arg(style);
                continue;
            }
            if (clip.assetUrl.isEmpty())
                continue;  // nothing to show or hear
            const Asset &asset = assets[assetIndex.value(clip.assetUrl)];
            parent->connected << clipElement(asset.still ? u"video"_s : u"asset-clip"_s, clip.title, asset.id, local,
                                             duration,
                                             asset.still ? std::nullopt
                                                         : std::optional(std::max<qint64>(0, toFrames(clip.sourceTrimIn))),
                                             lane)
                                     + u" />"_s;
        }
    }

    QString xml;
    const auto line = [&xml](int indent, const QString &text) { xml += QString(indent * 2, u' ') + text + u'\n'; };
    line(0, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s);
    line(0, u"<!DOCTYPE fcpxml>"_s);
    line(0, u"<fcpxml version=\"1.8\">"_s);
    line(1, u"<resources>"_s);
    const QSize size = timeline::frameSize(aspectRatio);
    // Only the landscape frame is a named standard format; the others are custom sizes.
    const QString formatName =
        aspectRatio == AspectRatioPreset::horizontal_16_9 ? u" name=\"FFVideoFormat1080p25\""_s : QString();
    line(2, u"<format id=\"r1\"%1 frameDuration=\"100/2500s\" width=\"%2\" height=\"%3\" />"_s.arg(formatName)
                .arg(size.width())
                .arg(size.height()));
    if (titles > 0)
        line(2, u"<effect id=\"%1\" name=\"Basic Title\" uid=\".../Titles.localized/Bumper:Opener.localized/Basic "
                u"Title.localized/Basic Title.moti\" />"_s.arg(kTitleEffectId));
    for (const Asset &asset : assets) {
        // All four values go in with one arg() call, because an encoded source may hold sequences
        // such as "%20" that a later call would take for placeholders. A still is declared with
        // zero length, as it has no running time of its own.
        QString text = u"<asset id=\"%1\" name=\"%2\" src=\"%3\" start=\"0s\" duration=\"%4\""_s.arg(
            asset.id, escapeAttribute(asset.name), escapeAttribute(mediaSource(asset.link)),
            frameTime(asset.still ? 0 : asset.coverFrames));
        text += asset.video ? u" hasVideo=\"1\" format=\"r1\""_s : QString();
        if (!asset.still)
            text += u" hasAudio=\"1\""_s;
        line(2, text + u" />"_s);
    }
    line(1, u"</resources>"_s);
    line(1, u"<library>"_s);
    line(2, u"<event name=\"Vantrel AI Studio Event\">"_s);
    line(3, u"<project name=\"%1\">"_s.arg(escapeAttribute(title)));
    line(4, u"<sequence format=\"r1\" duration=\"%1\" tcStart=\"0s\" tcFormat=\"NDF\">"_s.arg(frameTime(sequenceFrames)));
    line(5, u"<spine>"_s);
    for (const SpineItem &item : spine) {
        // Gaps and stills are written without a start; theirs is 0, which matches the local times
        // worked out for their connected clips.
        const QString open = clipElement(item.element, item.name, item.ref, item.offset, item.duration,
                                         item.element == u"asset-clip"_s ? std::optional(item.start) : std::nullopt);
        if (item.connected.isEmpty()) {
            line(6, open + u" />"_s);
            continue;
        }
        line(6, open + u'>');
        // Children were stored as finished elements and are only indented here.
        for (const QString &child : item.connected)
            line(7, child);
        line(6, u"</%1>"_s.arg(item.element));
    }
    line(5, u"</spine>"_s);
    line(4, u"</sequence>"_s);
    line(3, u"</project>"_s);
    line(2, u"</event>"_s);
    line(1, u"</library>"_s);
    line(0, u"</fcpxml>"_s);
    return xml;
}

namespace {

// Only the first caption lane feeds the render; renderOmissions() reports the captions of any
// further one as not drawn.
const TimelineTrack *captionLane(const QList<TimelineTrack> &tracks)
{
    for (const TimelineTrack &track : tracks) {
        if (track.type == TrackType::caption)
            return &track;
    }
    return nullptr;
}

// The caption a primary clip is rendered with when it has none of its own: the first on the
// caption lane that overlaps it.
const TimelineClip *laneCaptionOver(const TimelineClip &clip, const TimelineTrack *captions)
{
    // A clip's own overlay wins over the lane. toBasicEditorClips() and renderOmissions() both ask
    // here, so what is reported as left out matches what is sent.
    if (!captions || clip.textOverlay)
        return nullptr;
    for (const TimelineClip &c : captions->clips) {
        // Touching ends do not overlap: a caption from 2 to 4 s is not taken for a clip that
        // starts at 4 s. "First" means stored order, not earliest time.
        if (c.timelineStart < clip.timelineEnd() && c.timelineEnd() > clip.timelineStart)
            return &c;
    }
    return nullptr;
}

QString clipCount(qsizetype count, const QString &one, const QString &many)
{
    return count == 1 ? u"1 "_s + one : u"%1 "_s.arg(count) + many;
}

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1) + u" s"_s;
}

} // namespace

// Only the primary lane is carried over, in time order, and empty stretches between clips are not
// represented. The result is empty when the project has no lanes.
QList<EditorClip> TimelineProject::toBasicEditorClips() const
{
    const TimelineTrack *lane = primaryLane(tracks);
    if (!lane)
        return {};
    const TimelineTrack *captions = captionLane(tracks);

    QList<EditorClip> result;
    const QList<TimelineClip> sorted = sortedByStart(lane->clips);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const TimelineClip &clip = sorted[i];
        std::optional<TextOverlay> caption = clip.textOverlay;
        if (const TimelineClip *c = laneCaptionOver(clip, captions)) {
            TextOverlay overlay;
            overlay.text = c->title;
            // Caption times become relative to the clip and are cut to its length. A caption from
            // 3 to 9 s over a clip from 5 to 8 s gives -2 and 4, clamped to 0 and 3. One that
            // spans two clips is given to both, each with its own part.
            overlay.startTime = std::clamp(c->timelineStart - clip.timelineStart, 0.0, clip.timelineDuration);
            overlay.endTime = std::clamp(c->timelineEnd() - clip.timelineStart, 0.0, clip.timelineDuration);
            overlay.position = c->textOverlay ? c->textOverlay->position : u"bottom"_s;
            caption = overlay;
        }
        EditorClip out;
        out.id = clip.id;
        out.assetUrl = clip.assetUrl;
        // The position after sorting, so it follows the timeline even when the lane stores its
        // clips in another order.
        out.order = static_cast<int>(i);
        out.trimStartSeconds = clip.sourceTrimIn;
        out.trimEndSeconds = clip.effectiveTrimOut();
        out.fadeIn = clip.fadeIn;
        out.fadeOut = clip.fadeOut;
        out.textOverlay = caption;
        out.duration = clip.timelineDuration;
        result << out;
    }
    return result;
}

// Must be kept in step with toBasicEditorClips(): whatever that starts or stops carrying over has
// to be reflected in these sentences. They follow lane order, then the gaps, then the frame size.
QStringList TimelineProject::renderOmissions() const
{
    const TimelineTrack *lane = primaryLane(tracks);
    if (!lane)
        return {};
    QStringList left;
    const TimelineTrack *captions = captionLane(tracks);
    // Holds ids, so a caption that covers several clips is counted once.
    QSet<QString> drawn;
    double rendered = 0.0;
    for (const TimelineClip &clip : lane->clips) {
        rendered += clip.timelineDuration;
        if (const TimelineClip *c = laneCaptionOver(clip, captions))
            drawn.insert(c->id);
    }
    for (const TimelineTrack &track : tracks) {
        if (&track == lane || track.clips.isEmpty())
            continue;
        switch (track.type) {
        case TrackType::video:
        case TrackType::bRoll:
            left << u"%1: %2 not composited."_s.arg(track.name, clipCount(track.clips.size(), u"clip"_s, u"clips"_s));
            break;
        case TrackType::audio:
        case TrackType::music:
            left << u"%1: %2 not mixed in; each video clip keeps its own sound."_s.arg(
                track.name, clipCount(track.clips.size(), u"clip"_s, u"clips"_s));
            break;
        case TrackType::caption: {
            // With five captions on the lane and two of them drawn, three are reported. A caption
            // lane other than the one used counts in full.
            const qsizetype skipped = &track == captions ? track.clips.size() - drawn.size() : track.clips.size();
            if (skipped > 0)
                left << u"%1: %2 not drawn (one caption per %3 clip)."_s.arg(
                    track.name, clipCount(skipped, u"caption"_s, u"captions"_s), timeline::trackLabel(lane->type));
            break;
        }
        }
    }
    const double length = totalDuration();
    // Half a frame of tolerance keeps rounding in the summed durations from being reported as a
    // gap. Clips of 4 and 3 s on a 10 s timeline read as 7.0 s of 10.0 s.
    if (!lane->clips.isEmpty() && rendered < length - 0.5 / timeline::kFramesPerSecond)
        left << u"Gaps on %1 closed up: the video runs %2 of the timeline's %3."_s.arg(
            timeline::trackLabel(lane->type), secondsText(rendered), secondsText(length));
    const QSize frame = timeline::frameSize(aspectRatio);
    // Added whenever there is a primary lane, so an empty list means the project has no lanes, not
    // that the render matches the timeline.
    left << u"Frame: the video takes its first clip's size, not the timeline's %1×%2."_s.arg(frame.width()).arg(
        frame.height());
    return left;
}
