/*
 * Implements the timeline's records, in which a project holds tracks and a track holds clips. An
 * edit calls copyWith, which copies the record and overwrites the members set in Changes. Saving
 * walks down from the project through each level's toJson, and loading rebuilds the same tree
 * through fromJson, with enum members stored by name. Two constant tables supply the names,
 * labels, colours and frame sizes of those members; they are indexed by enum value, so their rows
 * must stay in declaration order. Lengths and free gaps are worked out from the clip lists on each
 * call, and a ready-made sample project can be built as well.
 */
#include "Timeline/timeline_model.h"

#include "Utils/app_error.h"
#include "Utils/json_read.h"
#include "build_settings.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Returned by totalDuration() for a project that has lanes but no clip ending after 0, so a result
// of 0 means there are no lanes at all.
constexpr double kEmptyTimelineSeconds = 10.0;

// Name lookups read key, but lookups by type go by position, so the key of a row has to equal its
// index in kTrackTypes.
struct TrackTypeInfo {
    TrackType key;
    const char *name;
    const char *label;
    QRgb color;
};

// infoOf() uses the enum value as the index: TrackType::music is 3, so the music row must be row
// 3, counted from 0. A new enumerator needs its row at the matching position. The second column is
// also what saved projects contain, so renaming an entry makes trackTypeFromName() miss it in
// files already written.
constexpr TrackTypeInfo kTrackTypes[] = {
    {TrackType::video, "video", "V1", 0xFF3B82F6},
    {TrackType::bRoll, "bRoll", "V2", 0xFF8B5CF6},
    {TrackType::audio, "audio", "A1", 0xFF10B981},
    {TrackType::music, "music", "A2", 0xFFF59E0B},
    {TrackType::caption, "caption", "T1", 0xFFEC4899},
};

// The size in pixels has to agree with aspectRatioValue(), which holds its ratios separately: 1080
// / 1350 is the 0.8 given there.
struct AspectInfo {
    AspectRatioPreset key;
    const char *name;
    const char *label;
    int width;
    int height;
};

// Bound to the enum's order in the same way as kTrackTypes. The row order is also the order in
// which allAspectRatios() lists the presets, and so the order of the picker in the preview.
constexpr AspectInfo kAspects[] = {
    {AspectRatioPreset::vertical_9_16, "vertical_9_16", "9:16 (Shorts/TikTok)", 1080, 1920},
    {AspectRatioPreset::horizontal_16_9, "horizontal_16_9", "16:9 (Landscape)", 1920, 1080},
    {AspectRatioPreset::square_1_1, "square_1_1", "1:1 (Square)", 1080, 1080},
    {AspectRatioPreset::portrait_4_5, "portrait_4_5", "4:5 (Portrait)", 1080, 1350},
};

// The member of a name table whose name is the given text.
template <typename Info, size_t N>
auto keyNamed(const Info (&table)[N], const QString &name) -> std::optional<decltype(table[0].key)>
{
    // The comparison is exact, case included: "bRoll" finds its row, while "broll" runs through
    // the table and ends in nullopt.
    for (const Info &info : table) {
        if (name == QLatin1StringView(info.name))
            return info.key;
    }
    return std::nullopt;
}

// There is no range check, so the argument must be a declared enumerator; a number cast to
// TrackType has to be tested before it gets here.
const TrackTypeInfo &infoOf(TrackType type)
{
    return kTrackTypes[static_cast<int>(type)];
}

const AspectInfo &infoOf(AspectRatioPreset preset)
{
    return kAspects[static_cast<int>(preset)];
}

// Keeps an absent key apart from a stored 0. A source_trim_out of 0 is a real trim point, while
// none makes effectiveTrimOut() fall back to trim in plus duration.
std::optional<double> optionalNumber(const json_read::Reader &reader, QLatin1StringView key)
{
    if (!reader.has(key))
        return std::nullopt;
    return reader.number(key);
}

// Two absent overlays are equal, and an absent one differs from a present one even if the latter
// is blank. The first test settles the mixed case, so after the second both sides can be
// dereferenced.
bool sameOverlay(const std::optional<TextOverlay> &a, const std::optional<TextOverlay> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->text == b->text && a->startTime == b->startTime && a->endTime == b->endTime
           && a->position == b->position;
}

// Sets only text and position; the overlay's start and end times keep the defaults of TextOverlay.
TextOverlay captionOverlay(const QString &text, const QString &position)
{
    TextOverlay overlay;
    overlay.text = text;
    overlay.position = position;
    return overlay;
}

} // namespace

namespace timeline {

QString trackTypeName(TrackType type)
{
    return QString::fromLatin1(infoOf(type).name);
}

std::optional<TrackType> trackTypeFromName(const QString &name)
{
    return keyNamed(kTrackTypes, name);
}

QString trackLabel(TrackType type)
{
    return QString::fromLatin1(infoOf(type).label);
}

QRgb trackColor(TrackType type)
{
    return infoOf(type).color;
}

QString aspectRatioName(AspectRatioPreset preset)
{
    return QString::fromLatin1(infoOf(preset).name);
}

std::optional<AspectRatioPreset> aspectRatioFromName(const QString &name)
{
    return keyNamed(kAspects, name);
}

QString aspectRatioLabel(AspectRatioPreset preset)
{
    return QString::fromLatin1(infoOf(preset).label);
}

// The ratios match the table's sizes: 1080 / 1920 is 0.5625. The return after the switch is
// reached only by a value that is no declared enumerator, and 1.0 keeps callers that divide by the
// ratio, such as the preview's frameRect(), away from 0.
double aspectRatioValue(AspectRatioPreset preset)
{
    switch (preset) {
    case AspectRatioPreset::vertical_9_16: return 0.5625;
    case AspectRatioPreset::horizontal_16_9: return 16.0 / 9.0;
    case AspectRatioPreset::square_1_1: return 1.0;
    case AspectRatioPreset::portrait_4_5: return 0.8;
    }
    return 1.0;
}

QSize frameSize(AspectRatioPreset preset)
{
    return {infoOf(preset).width, infoOf(preset).height};
}

QList<AspectRatioPreset> allAspectRatios()
{
    QList<AspectRatioPreset> presets;
    for (const auto &info : kAspects)
        presets << info.key;
    return presets;
}

bool isStillPicture(const QString &link)
{
    // A link may carry a query; only the path's file name counts.
    const QUrl url(link);
    // The scheme must be longer than one letter because a Windows path such as C:/pics/a.png
    // parses as a URL with scheme "c". Such a path, like one with no scheme, is used as it stands.
    // For a real URL, path() drops the query, so a name like photo.PNG?w=200 still yields the
    // suffix "png".
    const QString path = url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 ? url.path() : link;
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"png"_s || suffix == u"jpg"_s || suffix == u"jpeg"_s;
}

// The two parts are joined as they are, so any separating slash has to be part of the base
// address.
QString sampleVideoUrl(const QString &fileName)
{
    return QString::fromUtf8(build_settings::sampleVideoBaseUrl) + fileName;
}

QString sampleVoiceUrl()
{
    return QString::fromUtf8(build_settings::sampleVoiceUrl);
}

QString sampleMusicUrl()
{
    return QString::fromUtf8(build_settings::sampleMusicUrl);
}

} // namespace timeline

// ---- TimelineClip

TimelineClip TimelineClip::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries over what Changes cannot express: asset link, volume,
    // colour, overlay and media duration.
    TimelineClip copy = *this;
    if (changes.id)
        copy.id = *changes.id;
    if (changes.trackId)
        copy.trackId = *changes.trackId;
    if (changes.title)
        copy.title = *changes.title;
    if (changes.timelineStart)
        copy.timelineStart = *changes.timelineStart;
    if (changes.timelineDuration)
        copy.timelineDuration = *changes.timelineDuration;
    if (changes.sourceTrimIn)
        copy.sourceTrimIn = *changes.sourceTrimIn;
    // Copies the optional itself, unlike the lines around it, because the target member is
    // optional too.
    if (changes.sourceTrimOut)
        copy.sourceTrimOut = changes.sourceTrimOut;
    if (changes.fadeIn)
        copy.fadeIn = *changes.fadeIn;
    if (changes.fadeOut)
        copy.fadeOut = *changes.fadeOut;
    // Applies even when Changes is empty. A clip held at another speed therefore does not compare
    // equal to its own copy, since operator== looks at speed.
    copy.speed = 1.0;
    return copy;
}

QJsonObject TimelineClip::toJson() const
{
    QJsonObject json{{u"id"_s, id},
                     {u"track_id"_s, trackId},
                     {u"title"_s, title},
                     {u"asset_url"_s, assetUrl},
                     {u"timeline_start"_s, timelineStart},
                     {u"timeline_duration"_s, timelineDuration},
                     {u"source_trim_in"_s, sourceTrimIn}};
    // Optional members are left out when unset instead of being written as null or 0; fromJson()
    // reads the missing key back as none.
    if (sourceTrimOut)
        json.insert(u"source_trim_out"_s, *sourceTrimOut);
    json.insert(u"volume"_s, volume);
    // A constant, in line with copyWith(). fromJson() does not read the key, so a loaded clip has
    // the member's default of 1.0.
    json.insert(u"speed"_s, 1.0);
    json.insert(u"fade_in"_s, fadeIn);
    json.insert(u"fade_out"_s, fadeOut);
    // An opaque colour does not fit a signed 32-bit int: 0xFFEC4899 is 4293675161. The 64-bit type
    // keeps the number positive in the JSON.
    if (color)
        json.insert(u"color"_s, static_cast<qint64>(*color));
    if (textOverlay)
        json.insert(u"text_overlay"_s, textOverlay->toJson());
    if (mediaDuration)
        json.insert(u"media_duration"_s, *mediaDuration);
    return json;
}

TimelineClip TimelineClip::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "TimelineClip");
    TimelineClip clip;
    clip.id = reader.text("id"_L1);
    clip.trackId = reader.text("track_id"_L1);
    clip.title = reader.text("title"_L1);
    clip.assetUrl = reader.text("asset_url"_L1);
    clip.timelineStart = reader.number("timeline_start"_L1);
    clip.timelineDuration = reader.number("timeline_duration"_L1);
    clip.sourceTrimIn = reader.number("source_trim_in"_L1);
    clip.sourceTrimOut = optionalNumber(reader, "source_trim_out"_L1);
    clip.volume = reader.number("volume"_L1, 1.0);
    clip.fadeIn = reader.flag("fade_in"_L1, false);
    clip.fadeOut = reader.flag("fade_out"_L1, false);
    // The detour through qint64 matters: converting a negative double straight to an unsigned type
    // is undefined, while the integer step wraps, so a stored -1 becomes 0xFFFFFFFF.
    if (const auto color = optionalNumber(reader, "color"_L1))
        clip.color = static_cast<QRgb>(static_cast<qint64>(*color));
    if (const auto overlay = reader.optionalObject("text_overlay"_L1))
        clip.textOverlay = TextOverlay::fromJson(*overlay);
    clip.mediaDuration = optionalNumber(reader, "media_duration"_L1);
    return clip;
}

// Times are compared exactly, with no tolerance. A new member of TimelineClip has to be added here
// by hand, and the defaulted comparisons of TimelineTrack and TimelineProject depend on this one
// for their clips.
bool TimelineClip::operator==(const TimelineClip &other) const
{
    return id == other.id && trackId == other.trackId && title == other.title && assetUrl == other.assetUrl
           && timelineStart == other.timelineStart && timelineDuration == other.timelineDuration
           && sourceTrimIn == other.sourceTrimIn && sourceTrimOut == other.sourceTrimOut && volume == other.volume
           && speed == other.speed && fadeIn == other.fadeIn && fadeOut == other.fadeOut && color == other.color
           && sameOverlay(textOverlay, other.textOverlay) && mediaDuration == other.mediaDuration;
}

// ---- TimelineTrack

TimelineTrack TimelineTrack::copyWith(const Changes &changes) const
{
    TimelineTrack copy = *this;
    if (changes.clips)
        copy.clips = *changes.clips;
    if (changes.isLocked)
        copy.isLocked = *changes.isLocked;
    if (changes.isVisible)
        copy.isVisible = *changes.isVisible;
    // Done on each copy, so changing just the lock or the visibility of a muted lane also unmutes
    // it.
    copy.isMuted = false;
    return copy;
}

double TimelineTrack::maxClipEnd() const
{
    // Clips are kept in insertion order, so the last one in the list need not end last and all are
    // checked. Starting at 0 makes an empty lane return 0 and keeps the result from being
    // negative.
    double end = 0.0;
    for (const TimelineClip &clip : clips)
        end = std::max(end, clip.timelineEnd());
    return end;
}

double TimelineTrack::roomFrom(double from, double length) const
{
    // A small tolerance, so a clip may start exactly where another ends.
    constexpr double kTouch = 1e-6;
    double start = std::max(0.0, from);
    // The list is unsorted, so jumping past one clip can land on another that was already checked;
    // passes repeat until one moves nothing. With clips 5–8 and 2–5 in that order, from 3 and
    // length 2: the first pass accepts 5–8 and moves to 5 because of 2–5, the second moves to 8,
    // the third finds it free. The loop ends because start only grows, so no clip can be in the
    // way twice.
    for (bool moved = true; moved;) {
        moved = false;
        for (const TimelineClip &clip : clips) {
            // Overlap means the clip begins before the wanted end and ends after the wanted start.
            // The tolerance shrinks the wanted span on both sides, so rounding errors in the sums
            // do not turn touching clips into overlapping ones.
            if (clip.timelineStart < start + length - kTouch && clip.timelineEnd() > start + kTouch) {
                start = clip.timelineEnd();
                moved = true;
            }
        }
    }
    return start;
}

QJsonObject TimelineTrack::toJson() const
{
    QJsonArray clipList;
    for (const TimelineClip &clip : clips)
        clipList.append(clip.toJson());
    return {{u"id"_s, id},
            {u"name"_s, name},
            {u"type"_s, timeline::trackTypeName(type)},
            {u"is_muted"_s, isMuted},
            {u"is_locked"_s, isLocked},
            {u"is_visible"_s, isVisible},
            {u"volume"_s, volume},
            {u"clips"_s, clipList}};
}

TimelineTrack TimelineTrack::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "TimelineTrack");
    TimelineTrack track;
    track.id = reader.text("id"_L1);
    track.name = reader.text("name"_L1);
    // A lane without a type is read as video; a type that is present but unknown goes to fail().
    const auto type = timeline::trackTypeFromName(reader.text("type"_L1, u"video"_s));
    // The dereference below relies on fail() not returning, as type is empty here.
    if (!type)
        reader.fail("type"_L1, "a track type");
    track.type = *type;
    // is_muted is not read, so a loaded lane starts unmuted, just as copyWith() leaves it.
    track.isLocked = reader.flag("is_locked"_L1, false);
    track.isVisible = reader.flag("is_visible"_L1, true);
    track.volume = reader.number("volume"_L1, 1.0);
    if (const auto list = reader.optionalArray("clips"_L1))
        track.clips = json_read::readList(*list, "TimelineClip", &TimelineClip::fromJson);
    return track;
}

// ---- TimelineProject

TimelineProject TimelineProject::copyWith(const Changes &changes) const
{
    // The id has no entry in Changes, so an edited project keeps the identity of the one it came
    // from.
    TimelineProject copy = *this;
    if (changes.title)
        copy.title = *changes.title;
    if (changes.aspectRatio)
        copy.aspectRatio = *changes.aspectRatio;
    if (changes.tracks)
        copy.tracks = *changes.tracks;
    return copy;
}

double TimelineProject::totalDuration() const
{
    if (tracks.isEmpty())
        return 0.0;
    // maxClipEnd() returns at least 0, so an end of 0 after the loop means that no lane holds a
    // clip ending later than that.
    double end = 0.0;
    for (const TimelineTrack &track : tracks)
        end = std::max(end, track.maxClipEnd());
    return end > 0.0 ? end : kEmptyTimelineSeconds;
}

QList<TimelineClip> TimelineProject::allClips() const
{
    QList<TimelineClip> clips;
    for (const TimelineTrack &track : tracks)
        clips += track.clips;
    return clips;
}

// Hands back a copy, so the result stays valid after the project is replaced, but changing it does
// not alter the project.
std::optional<TimelineClip> TimelineProject::findClip(const QString &clipId) const
{
    for (const TimelineTrack &track : tracks) {
        for (const TimelineClip &clip : track.clips) {
            if (clip.id == clipId)
                return clip;
        }
    }
    return std::nullopt;
}

QJsonObject TimelineProject::toJson() const
{
    QJsonArray trackList;
    for (const TimelineTrack &track : tracks)
        trackList.append(track.toJson());
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"aspect_ratio"_s, timeline::aspectRatioName(aspectRatio)},
            {u"tracks"_s, trackList}};
}

TimelineProject TimelineProject::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "TimelineProject");
    TimelineProject project;
    project.id = reader.text("id"_L1);
    project.title = reader.text("title"_L1);
    // The fallback is the same preset as the member's default. As with the track type, an unknown
    // name is an error and not a reason to fall back.
    const auto aspect = timeline::aspectRatioFromName(reader.text("aspect_ratio"_L1, u"vertical_9_16"_s));
    if (!aspect)
        reader.fail("aspect_ratio"_L1, "an aspect ratio");
    project.aspectRatio = *aspect;
    // Without the key the project has no lanes, and totalDuration() is then 0.
    if (const auto list = reader.optionalArray("tracks"_L1))
        project.tracks = json_read::readList(*list, "TimelineTrack", &TimelineTrack::fromJson);
    return project;
}

TimelineProject TimelineProject::createSampleProject()
{
    // Positional shorthand for the tables below. The track id is passed by hand and must be the id
    // of the lane the clip is put into; nothing here checks it. An empty trimOut leaves the source
    // end to effectiveTrimOut().
    const auto clip = [](QString id, QString trackId, QString title, QString url, double start, double duration,
                         double trimIn, std::optional<double> trimOut, double volume, bool fadeIn, bool fadeOut,
                         QRgb color) {
        TimelineClip c;
        c.id = std::move(id);
        c.trackId = std::move(trackId);
        c.title = std::move(title);
        c.assetUrl = std::move(url);
        c.timelineStart = start;
        c.timelineDuration = duration;
        c.sourceTrimIn = trimIn;
        c.sourceTrimOut = trimOut;
        c.volume = volume;
        c.fadeIn = fadeIn;
        c.fadeOut = fadeOut;
        c.color = color;
        return c;
    };
    const auto track = [](QString id, QString name, TrackType type, double volume, QList<TimelineClip> clips) {
        TimelineTrack t;
        t.id = std::move(id);
        t.name = std::move(name);
        t.type = type;
        t.volume = volume;
        t.clips = std::move(clips);
        return t;
    };
    using timeline::sampleVideoUrl;

    // The captions are built ahead of the lanes because each needs its overlay set, which the
    // helper does not do. The empty braces after the title are the asset link, those near the end
    // the trim out.
    TimelineClip caption1 = clip(u"clip-t1-1"_s, u"t1"_s, u"STOP SCROLLING 🚨"_s, {}, 0.2, 2.8, 0.0, {}, 1.0,
                                 false, false, 0xFFEC4899);
    caption1.textOverlay = captionOverlay(caption1.title, u"top"_s);
    TimelineClip caption2 = clip(u"clip-t1-2"_s, u"t1"_s, u"This AI changes everything..."_s, {}, 3.0, 3.5, 0.0,
                                 {}, 1.0, false, false, 0xFFDB2777);
    caption2.textOverlay = captionOverlay(caption2.title, u"center"_s);
    TimelineClip caption3 = clip(u"clip-t1-3"_s, u"t1"_s, u"Click Link In Bio 👇"_s, {}, 11.5, 4.0, 0.0, {}, 1.0,
                                 false, false, 0xFFBE185D);
    caption3.textOverlay = captionOverlay(caption3.title, u"bottom"_s);

    // The clips are laid out to fit together: the video lane runs without gaps over 0–5, 5–11 and
    // 11–16, and the music also covers 0–16, so totalDuration() is 16. The second video clip shows
    // trimming, playing seconds 1 to 7 of its source over its 6 seconds.
    TimelineProject project;
    project.id = u"demo-sample-multitrack"_s;
    project.title = u"Viral Hook & Product Showcase"_s;
    project.aspectRatio = AspectRatioPreset::vertical_9_16;
    project.tracks = {
        track(u"v1"_s, u"V1 • Primary Video"_s, TrackType::video, 1.0,
              {clip(u"clip-v1-1"_s, u"v1"_s, u"Opening Hook: High Altitude"_s, sampleVideoUrl(u"ForBiggerBlazes.mp4"_s),
                    0.0, 5.0, 0.0, 5.0, 1.0, true, false, 0xFF3B82F6),
               clip(u"clip-v1-2"_s, u"v1"_s, u"Core Narrative: Feature Reveal"_s,
                    sampleVideoUrl(u"ForBiggerEscapes.mp4"_s), 5.0, 6.0, 1.0, 7.0, 1.0, false, false, 0xFF2563EB),
               clip(u"clip-v1-3"_s, u"v1"_s, u"Call to Action: Outro Stinger"_s, sampleVideoUrl(u"ForBiggerFun.mp4"_s),
                    11.0, 5.0, 0.0, 5.0, 1.0, false, true, 0xFF1D4ED8)}),
        track(u"v2"_s, u"V2 • B-Roll & Cutaways"_s, TrackType::bRoll, 1.0,
              {clip(u"clip-v2-1"_s, u"v2"_s, u"Cutaway: Rapid Action Zoom"_s,
                    sampleVideoUrl(u"ForBiggerJoyBlazes.mp4"_s), 2.5, 3.5, 0.0, 3.5, 1.0, true, true, 0xFF8B5CF6),
               clip(u"clip-v2-2"_s, u"v2"_s, u"Cutaway: Macro Detail"_s, sampleVideoUrl(u"ForBiggerMeltdowns.mp4"_s),
                    7.0, 3.0, 0.0, 3.0, 1.0, true, true, 0xFF7C3AED)}),
        track(u"t1"_s, u"T1 • Kinetic Captions"_s, TrackType::caption, 1.0, {caption1, caption2, caption3}),
        track(u"a1"_s, u"A1 • AI Voiceover"_s, TrackType::audio, 1.0,
              {clip(u"clip-a1-1"_s, u"a1"_s, u"ElevenLabs: Adam Voiceover"_s, timeline::sampleVoiceUrl(), 0.5, 14.5,
                    0.0, {}, 1.0, false, false, 0xFF10B981)}),
        track(u"a2"_s, u"A2 • Lo-Fi Soundtrack"_s, TrackType::music, 0.35,
              {clip(u"clip-a2-1"_s, u"a2"_s, u"Cyberpunk Lo-Fi Chill"_s, timeline::sampleMusicUrl(), 0.0, 16.0, 0.0,
                    {}, 0.35, true, true, 0xFFF59E0B)}),
    };
    return project;
}
