/*
 * Turns a creation request into a starting project: the sample project supplies the lanes, their
 * clips are cleared, and the attached files are appended to the audio or video lane. The prompt
 * gives the title and the ratio text the frame shape, each with a fallback.
 */
#include "Timeline/timeline_request.h"

#include "Timeline/media_pool.h"

using namespace Qt::StringLiterals;

namespace timeline_request {

namespace {

constexpr int kTitleLength = 60;
const QString kUntitled = u"Untitled Project"_s;

// Only the first line counts, so a prompt that opens with a blank line is untitled. A 70-character
// line is cut to 59 plus the ellipsis, 60 in all.
QString titleOf(const QString &prompt)
{
    const QString line = prompt.section(u'\n', 0, 0).simplified();
    if (line.isEmpty())
        return kUntitled;
    return line.size() <= kTitleLength ? line : line.left(kTitleLength - 1).trimmed() + u"…"_s;
}

} // namespace

std::optional<AspectRatioPreset> aspectNamed(const QString &ratio)
{
    for (const AspectRatioPreset preset : timeline::allAspectRatios()) {
        // Compares only the label's first word, so each preset's label has to begin with its
        // ratio.
        if (timeline::aspectRatioLabel(preset).section(u' ', 0, 0) == ratio.trimmed())
            return preset;
    }
    return std::nullopt;
}

TimelineProject projectFor(const QString &prompt, const QString &ratio, const QStringList &files, qint64 nowMs)
{
    // The sample's lanes, emptied: the user's request starts from nothing but its own files.
    TimelineProject project = TimelineProject::createSampleProject();
    project.id = u"project_"_s + QString::number(nowMs);
    project.title = titleOf(prompt);
    project.aspectRatio = aspectNamed(ratio).value_or(AspectRatioPreset::vertical_9_16);
    for (TimelineTrack &track : project.tracks)
        track.clips.clear();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const MediaAsset asset = media_pool::importedAsset(files.at(i), nowMs + i);
        const TrackType type = media_pool::isAudioKind(asset) ? TrackType::audio : TrackType::video;
        const QString lane = media_pool::laneFor(type);
        for (TimelineTrack &track : project.tracks) {
            if (track.id != lane)
                continue;
            // Each lane keeps its own end: after a 3 s video the next video starts at 3, while a
            // first sound still starts at 0.
            const double end = track.clips.isEmpty() ? 0.0 : track.clips.last().timelineEnd();
            TimelineClip clip = media_pool::clipFor(asset, type, end, nowMs + i);
            // The index keeps ids apart for files added in the same call.
            clip.id += u"_%1"_s.arg(i);
            track.clips.append(clip);
        }
    }
    return project;
}

} // namespace timeline_request
