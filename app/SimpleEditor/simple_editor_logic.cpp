/*
 * Turns clips into the numbers, texts and new clips that the editor page shows and stores. The
 * functions keep no state: they take clips or lists and return results, and only reorder changes
 * the list it is given. Trims are seconds into the media, while net lengths and caption times
 * count from the trim start. The page calls these on each edit and writes the result back into its
 * own list. Sample links are built from the backend's base address at the time of the call.
 */
#include "SimpleEditor/simple_editor_logic.h"

#include "Services/Backend/api_config.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace simple_editor {

namespace {

// The sample media are made and served by the local backend.
QString sampleLink(const char *file)
{
    return ApiConfig::baseUrl() + u"/editor/samples/"_s + QString::fromUtf8(file);
}

EditorClip sample(const QString &id, const char *file, int order, double start, double end, bool fadeIn,
                  bool fadeOut, std::optional<TextOverlay> overlay, double duration)
{
    EditorClip clip;
    clip.id = id;
    clip.assetUrl = sampleLink(file);
    clip.order = order;
    clip.trimStartSeconds = start;
    clip.trimEndSeconds = end;
    clip.fadeIn = fadeIn;
    clip.fadeOut = fadeOut;
    clip.textOverlay = std::move(overlay);
    clip.duration = duration;
    return clip;
}

QString twoDigits(qint64 value)
{
    // Pads 5 to "05"; a value of three or more digits keeps them all.
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

double netLength(const EditorClip &clip)
{
    // With no usable trim end the rest of the media counts: start 2 and an unknown duration give 5
    // - 2 = 3. A start past the duration gives a negative length, so the page's playback code
    // floors the result at 0.
    const double start = clip.trimStartSeconds.value_or(0.0);
    if (clip.trimEndSeconds && *clip.trimEndSeconds > start)
        return *clip.trimEndSeconds - start;
    return clip.duration.value_or(kUnknownNetSeconds) - start;
}

double totalLength(const QList<EditorClip> &clips)
{
    double total = 0;
    for (const auto &clip : clips)
        total += netLength(clip);
    return total;
}

QString formatSeconds(double seconds)
{
    const auto whole = static_cast<qint64>(std::trunc(seconds));
    // Truncation cuts the tenth: 65.37 leaves 0.37, then 3.7, then 3, and shows as "01:05.3s".
    const auto tenths = static_cast<qint64>(std::trunc((seconds - double(whole)) * 10.0));
    const qint64 minutes = whole / 60;
    const qint64 rest = whole % 60;
    if (minutes < 1)
        return u"%1.%2s"_s.arg(rest).arg(tenths);
    return u"%1:%2.%3s"_s.arg(twoDigits(minutes), twoDigits(rest)).arg(tenths);
}

int sliderSteps(double length)
{
    // 7.4 s gives 14 steps; 0.5 s is raised to 2 and 45 s is cut to 60.
    return std::clamp(static_cast<int>(std::trunc(2.0 * length)), 2, 60);
}

TrimView trimView(const EditorClip &clip)
{
    TrimView view;
    view.length = clip.duration.value_or(kInspectorDefaultSeconds);
    view.start = clip.trimStartSeconds.value_or(0.0);
    // The bounds are ordered first because std::clamp needs low <= high, and a stored start can
    // lie past the length. With start 12 and length 10 the end is held between 10 and 12.
    view.end = std::clamp(clip.trimEndSeconds.value_or(view.length), std::min(view.start, view.length),
                          std::max(view.start, view.length));
    return view;
}

EditorClip withTrim(const EditorClip &clip, double start, double end)
{
    // The length is raised to the minimum trim, so even a clip of zero duration has room for a
    // trim from 0 to 0.1.
    const double length = std::max(clip.duration.value_or(kInspectorDefaultSeconds), kMinimumTrimSeconds);
    // Swapped handles are put in order before clamping. Equal ones are then pulled apart: 4 and 4
    // become 4 to 4.1, while 10 and 10 on a 10 s clip become 9.9 to 10.
    double s = std::clamp(std::min(start, end), 0.0, length);
    double e = std::clamp(std::max(start, end), 0.0, length);
    if (e - s < kMinimumTrimSeconds) {
        // Keep the handle that did not move where it is, as far as the media allows.
        if (s + kMinimumTrimSeconds <= length)
            e = s + kMinimumTrimSeconds;
        else
            s = std::max(0.0, e - kMinimumTrimSeconds);
    }
    EditorClip copy = clip;
    copy.trimStartSeconds = s;
    copy.trimEndSeconds = e;
    return copy;
}

EditorClip withMediaLength(const EditorClip &clip, double length)
{
    // Written as a negation so that NaN is turned away along with zero and negative lengths.
    if (!(length > 0))
        return clip;
    EditorClip copy = clip;
    copy.duration = length;
    const double start = clip.trimStartSeconds.value_or(0.0);
    const double end = clip.trimEndSeconds.value_or(length);
    // A trim that already fits is left as it was. With 8 s of media, 0 to 5 stays, 6 to 10 becomes
    // 6 to 8, and 9 to 10 collapses onto 8 and is widened by withTrim to 7.9 to 8.
    if (start >= length || end > length || !clip.trimEndSeconds)
        return withTrim(copy, std::min(start, length), std::min(end, length));
    return copy;
}

EditorClip withoutOverlay(const EditorClip &clip)
{
    EditorClip copy = clip;
    copy.textOverlay.reset();
    return copy;
}

int reorder(QList<EditorClip> &clips, int from, int to)
{
    if (from < 0 || from >= clips.size())
        return from;
    // Taking the clip out shifts the later ones down by one: moving clip 0 in front of clip 3 must
    // insert at 2.
    if (from < to)
        to -= 1;
    to = std::clamp(to, 0, int(clips.size()) - 1);
    const auto moved = clips.takeAt(from);
    clips.insert(to, moved);
    // Order is kept equal to the position in the list.
    for (int i = 0; i < clips.size(); ++i)
        clips[i] = clips[i].copyWith({.order = i});
    return to;
}

QString uniqueClipId(const QList<EditorClip> &clips, qint64 nowMs)
{
    const auto taken = [&clips](const QString &id) {
        return std::any_of(clips.begin(), clips.end(), [&id](const EditorClip &clip) { return clip.id == id; });
    };
    const QString base = u"clip-"_s + QString::number(nowMs);
    QString id = base;
    // The first repeat gets "-2", the next "-3"; the loop ends because the list is finite.
    for (int n = 2; taken(id); ++n)
        id = base + u'-' + QString::number(n);
    return id;
}

EditorClip newClip(const QList<EditorClip> &clips, const QString &link, std::optional<double> duration, qint64 nowMs)
{
    // For a picture, a given duration is ignored.
    const double length = isStill(link) ? kStillSeconds : duration.value_or(kLinkDefaultSeconds);
    EditorClip clip;
    clip.id = uniqueClipId(clips, nowMs);
    clip.assetUrl = link;
    clip.order = int(clips.size());
    clip.trimStartSeconds = 0.0;
    // A 10 s clip opens as 0 to 5, a 3 s one as 0 to 3.
    clip.trimEndSeconds = std::min(length, kFirstCutSeconds);
    clip.duration = length;
    return clip;
}

std::optional<QString> linkProblem(const QString &link, const QString &backendBaseUrl)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    // Text without a scheme parses as a path with no host and is turned away here.
    if (!url.isValid() || url.host().isEmpty())
        return u"Enter a full link that starts with https://."_s;
    if (url.scheme().toLower() == u"https"_s)
        return std::nullopt;
    const QUrl own(backendBaseUrl);
    // Scheme, host and port must all match the backend's. A missing port reads as -1, so it
    // matches only a backend address that names no port either.
    if (url.scheme().toLower() == own.scheme().toLower() && url.host().compare(own.host(), Qt::CaseInsensitive) == 0
        && url.port(-1) == own.port(-1))
        return std::nullopt;
    return u"Only HTTPS links can be added."_s;
}

bool overlayShows(const TextOverlay &overlay, double t)
{
    // A caption without an end shows up to t = 999.
    return overlay.startTime <= t && t <= overlay.endTime.value_or(999.0);
}

OverlayDraft overlayDraft(const EditorClip &clip)
{
    OverlayDraft draft;
    const double net = netLength(clip);
    draft.maximum = net > 0 ? net : clip.duration.value_or(kUnknownNetSeconds);
    if (clip.textOverlay) {
        draft.hadOverlay = true;
        draft.text = clip.textOverlay->text;
        draft.position = clip.textOverlay->position;
        draft.start = clip.textOverlay->startTime;
        draft.end = clip.textOverlay->endTime.value_or(draft.maximum);
    } else {
        draft.end = draft.maximum;
    }
    // The trim may have become shorter since the caption was set: an end of 4.5 on a 3 s clip
    // opens as 3.
    draft.end = std::min(draft.end, draft.maximum);
    return draft;
}

QString overlayRangeText(double start, double end)
{
    return u"Time Range: %1s - %2s"_s.arg(start, 0, 'f', 1).arg(end, 0, 'f', 1);
}

QList<EditorClip> sampleClips()
{
    // Made on each call: the links name the backend of the moment.
    const QList<EditorClip> samples = {
        sample(u"sample-1"_s, "hook.mp4", 0, 0, 5, true, false,
               TextOverlay{u"Cinematic Drone"_s, 0.5, 4.5, u"bottom"_s}, 15),
        sample(u"sample-2"_s, "reveal.mp4", 1, 1, 6, false, true,
               TextOverlay{u"Action Cut"_s, 0, 4, u"center"_s}, 15),
        sample(u"sample-3"_s, "outro.mp4", 2, 0, 5, false, false, std::nullopt, 12),
    };
    return samples;
}

QList<StockSample> stockSamples()
{
    return {
        {u"Big Buck Bunny Preview"_s, sampleLink("BigBuckBunny.mp4"), 10},
        {u"Elephants Dream Intro"_s, sampleLink("ElephantsDream.mp4"), 12},
        {u"Studio Motion"_s, sampleLink("motion.mp4"), 15},
    };
}

} // namespace simple_editor
