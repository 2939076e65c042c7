/*
 * Holds the editor's state: the project, playhead, selection, view switches and one undo snapshot,
 * and emits changed() when they move. Clip and lane edits build an altered copy of the project and
 * pass it to replaceProject, which stores it, drops the snapshot and notifies. Trims and moves
 * reach it through _modifyClip, which finds the clip and skips locked lanes. Playback is a timer
 * that calls tick, which advances the playhead until the end and then pauses. Deleting a clip or
 * loading a project leaves a snapshot that undo can restore once.
 */
#include "Timeline/timeline_state.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Whether trims are bounded by the source: media with a length, not stills or captions.
bool hasSourceBounds(const TimelineClip &clip)
{
    // A clip without a link counts as unbounded, as does a still, since neither has source frames
    // to run out of.
    return !clip.assetUrl.isEmpty() && !timeline::isStillPicture(clip.assetUrl);
}

} // namespace

// Starts on the sample project, so there are lanes to edit before anything is loaded. The clock is
// a replaceable function so that ids derived from the time can be made predictable.
MultiTrackTimelineNotifier::MultiTrackTimelineNotifier(QObject *parent)
    : QObject(parent), _project(TimelineProject::createSampleProject()),
      _clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

MultiTrackTimelineNotifier::~MultiTrackTimelineNotifier()
{
    // The timer is a child object and is deleted only later, by QObject's destructor, so it is
    // stopped while this object is still whole.
    if (_timer)
        _timer->stop();
}

void MultiTrackTimelineNotifier::setClockForTesting(std::function<qint64()> clock)
{
    _clock = std::move(clock);
}

qint64 MultiTrackTimelineNotifier::nowMs() const
{
    return _clock();
}

// ---- reading

std::optional<TimelineClip> MultiTrackTimelineNotifier::selectedClip() const
{
    if (!_selectedClipId)
        return std::nullopt;
    return _project.findClip(*_selectedClipId);
}

// Answers from the first visible lane of the type alone. If that lane has a gap at the playhead
// the result is empty, even when a further lane of the same type has a clip there.
std::optional<TimelineClip> MultiTrackTimelineNotifier::clipUnderPlayhead(TrackType type) const
{
    for (const TimelineTrack &track : _project.tracks) {
        if (track.type != type || !track.isVisible)
            continue;
        // Where a moved or trimmed clip overlaps another, the later one in the lane is drawn and
        // rendered over the earlier: that is the one shown.
        for (auto clip = track.clips.crbegin(); clip != track.clips.crend(); ++clip) {
            // The start is included and the end is not, so clips at 0 to 3 and 3 to 6 never both
            // match: at exactly 3 the second one is shown.
            if (clip->timelineStart <= _playhead && _playhead < clip->timelineEnd())
                return *clip;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TimelineClip> MultiTrackTimelineNotifier::activeV1Clip() const
{
    return clipUnderPlayhead(TrackType::video);
}

std::optional<TimelineClip> MultiTrackTimelineNotifier::activeV2Clip() const
{
    return clipUnderPlayhead(TrackType::bRoll);
}

std::optional<TimelineClip> MultiTrackTimelineNotifier::activeCaptionClip() const
{
    return clipUnderPlayhead(TrackType::caption);
}

// Returns a copy of the lane, so changing the result does not change the project.
std::optional<TimelineTrack> MultiTrackTimelineNotifier::trackOfClip(const QString &clipId) const
{
    for (const TimelineTrack &track : _project.tracks) {
        for (const TimelineClip &clip : track.clips) {
            if (clip.id == clipId)
                return track;
        }
    }
    return std::nullopt;
}

// ---- playback

void MultiTrackTimelineNotifier::play()
{
    if (_playing)
        return;
    _playing = true;
    _startPlaybackTimer();
    emit changed();
}

void MultiTrackTimelineNotifier::pause()
{
    if (!_playing)
        return;
    _playing = false;
    if (_timer)
        _timer->stop();
    emit changed();
}

void MultiTrackTimelineNotifier::togglePlay()
{
    if (_playing) {
        pause();
        return;
    }
    // At the end the playhead goes back to 0 first; otherwise the first tick would reach the total
    // again and pause at once.
    if (_playhead >= totalDuration())
        seekTo(0);
    play();
}

void MultiTrackTimelineNotifier::_startPlaybackTimer()
{
    // Created on first use and connected once. Connecting on each start would make one timeout
    // advance the playhead several times.
    if (!_timer) {
        _timer = new QTimer(this);
        _timer->setInterval(kPlaybackTick);
        connect(_timer, &QTimer::timeout, this, &MultiTrackTimelineNotifier::tick);
    }
    _timer->start();
}

void MultiTrackTimelineNotifier::tick()
{
    if (!_playing)
        return;
    const double total = totalDuration();
    // Time moves by a fixed step per tick, not by measured time, so late timer events slow the
    // playhead down instead of making it jump.
    const double next = _playhead + kTickSeconds;
    if (next >= total) {
        // The playhead lands exactly on the total rather than past it. pause() emits changed(), so
        // returning here avoids a second signal.
        _playhead = total;
        pause();
        return;
    }
    _playhead = next;
    emit changed();
}

void MultiTrackTimelineNotifier::seekTo(double seconds)
{
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires ordered
    // bounds.
    const double clamped = std::clamp(seconds, 0.0, std::max(0.0, totalDuration()));
    // An unchanged position emits nothing, so repeated seeks to one place, or stepping on at
    // either end, cause no repaint.
    if (clamped == _playhead)
        return;
    _playhead = clamped;
    emit changed();
}

// Negative counts step back; seekTo holds the result inside the timeline.
void MultiTrackTimelineNotifier::stepFrame(int frames)
{
    seekTo(_playhead + frames * kFrameSeconds);
}

void MultiTrackTimelineNotifier::jumpToStart()
{
    seekTo(0);
}

void MultiTrackTimelineNotifier::jumpToEnd()
{
    seekTo(totalDuration());
}

// ---- view switches

void MultiTrackTimelineNotifier::setZoom(double value)
{
    _zoom = std::clamp(value, kMinZoom, kMaxZoom);
    emit changed();
}

void MultiTrackTimelineNotifier::zoomIn()
{
    setZoom(_zoom + kZoomStep);
}

void MultiTrackTimelineNotifier::zoomOut()
{
    setZoom(_zoom - kZoomStep);
}

void MultiTrackTimelineNotifier::toggleSnap()
{
    _snap = !_snap;
    emit changed();
}

void MultiTrackTimelineNotifier::toggleSafeZones()
{
    _safeZones = !_safeZones;
    emit changed();
}

void MultiTrackTimelineNotifier::setAspectRatio(AspectRatioPreset preset)
{
    // Frame shape and title are part of the project, unlike zoom, snap and safe zones, so changing
    // them goes through replaceProject and drops the undo snapshot.
    replaceProject(_project.copyWith({.aspectRatio = preset}));
}

void MultiTrackTimelineNotifier::setProjectTitle(const QString &title)
{
    replaceProject(_project.copyWith({.title = title}));
}

void MultiTrackTimelineNotifier::selectClip(const QString &clipId, const QString &trackId)
{
    _selectedClipId = clipId;
    _selectedTrackId = trackId;
    emit changed();
}

// ---- editing

void MultiTrackTimelineNotifier::replaceProject(TimelineProject project)
{
    _project = std::move(project);
    // The snapshot is a whole project. Restoring it after a further edit would throw that edit
    // away too, so any replacement clears it, and a caller that wants undo must set it afterwards.
    _undo.reset();
    emit changed();
}

// Works on a copy and matches by lane id. The project itself changes only when the caller passes
// the result to replaceProject.
QList<TimelineTrack> MultiTrackTimelineNotifier::withLaneReplaced(const TimelineTrack &lane) const
{
    QList<TimelineTrack> tracks = _project.tracks;
    for (TimelineTrack &track : tracks) {
        if (track.id == lane.id)
            track = lane;
    }
    return tracks;
}

// Looks across all lanes, because clips are found by id alone elsewhere. If "clip" and "clip-2"
// are taken, "clip" becomes "clip-3"; a free id is returned unchanged.
QString MultiTrackTimelineNotifier::uniqueClipId(const QString &wanted) const
{
    QSet<QString> taken;
    for (const TimelineClip &clip : _project.allClips())
        taken.insert(clip.id);
    if (!taken.contains(wanted))
        return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = wanted + u'-' + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

// The clip may be stored under another id than the one it came with, so callers should go on with
// the returned id.
QString MultiTrackTimelineNotifier::addClip(const QString &trackId, TimelineClip clip)
{
    clip.id = uniqueClipId(clip.id);
    QList<TimelineTrack> tracks = _project.tracks;
    for (TimelineTrack &track : tracks) {
        if (track.id == trackId) {
            QList<TimelineClip> clips = track.clips;
            clips.append(clip);
            track = track.copyWith({.clips = clips});
        }
    }
    // Selected before the project is replaced, so the one changed() signal already shows the new
    // clip as selected.
    _selectedClipId = clip.id;
    replaceProject(_project.copyWith({.tracks = tracks}));
    return clip.id;
}

double MultiTrackTimelineNotifier::roomOnLane(const QString &trackId, double from, double length) const
{
    for (const TimelineTrack &track : _project.tracks) {
        if (track.id == trackId)
            return track.roomFrom(from, length);
    }
    // An unknown lane leaves the wanted start as it is.
    return from;
}

void MultiTrackTimelineNotifier::deleteClip(const QString &clipId)
{
    // Taken before the edit, since undo restores the project as a whole.
    const TimelineProject before = _project;
    QList<TimelineTrack> tracks = _project.tracks;
    bool removed = false;
    for (TimelineTrack &track : tracks) {
        QList<TimelineClip> clips = track.clips;
        if (clips.removeIf([&](const TimelineClip &clip) { return clip.id == clipId; }) > 0) {
            track = track.copyWith({.clips = clips});
            removed = true;
        }
    }
    // A selection must not point at a clip that is gone; a selection on another clip is kept.
    if (_selectedClipId == clipId)
        _selectedClipId.reset();
    replaceProject(_project.copyWith({.tracks = tracks}));
    // Set after replaceProject because that call clears the snapshot. Nothing is stored when no
    // clip matched, as there would be nothing to bring back.
    if (removed)
        _undo = before;
}

void MultiTrackTimelineNotifier::duplicateClip(const QString &clipId)
{
    for (const TimelineTrack &track : _project.tracks) {
        const auto found = std::find_if(track.clips.cbegin(), track.clips.cend(),
                                        [&](const TimelineClip &clip) { return clip.id == clipId; });
        if (found == track.clips.cend())
            continue;
        const TimelineClip &source = *found;
        // The time only adds a number from 0 to 999, which can repeat, so uniqueClipId still has
        // to settle the final id.
        const QString id = uniqueClipId(source.id + u"-copy-"_s + QString::number(nowMs() % 1000));
        const TimelineClip copy = source.copyWith({.id = id,
                                                   .title = source.title + u" (Copy)"_s,
                                                   .timelineStart = source.timelineEnd() + kDuplicateGap});
        QList<TimelineClip> clips = track.clips;
        // Placed right after its source in the list, ahead of clips that already followed. List
        // order matters: where clips overlap, clipUnderPlayhead picks the later one.
        clips.insert(std::distance(track.clips.cbegin(), found) + 1, copy);
        _selectedClipId = id;
        replaceProject(_project.copyWith({.tracks = withLaneReplaced(track.copyWith({.clips = clips}))}));
        // The loop variable and the iterator point into the project just replaced, so the loop
        // must end here.
        return;
    }
}

// Cuts the given clip, or the selected one, in two at the playhead. Returns false and changes
// nothing when there is no such clip, its lane is locked, or the playhead is outside it or too
// near an edge.
bool MultiTrackTimelineNotifier::splitClipAtPlayhead(std::optional<QString> clipId)
{
    const std::optional<QString> id = clipId ? clipId : _selectedClipId;
    if (!id)
        return false;
    for (const TimelineTrack &track : _project.tracks) {
        // Turns the iterator into an index, which equals the list's size when the clip is not on
        // this lane.
        const auto index = std::find_if(track.clips.cbegin(), track.clips.cend(),
                                        [&](const TimelineClip &clip) { return clip.id == *id; })
                           - track.clips.cbegin();
        if (index == track.clips.size())
            continue;
        if (track.isLocked)
            return false;
        const TimelineClip &source = track.clips[index];
        const double t = _playhead;
        const double s = source.timelineStart;
        const double d = source.timelineDuration;
        // Both parts must be longer than the margin, so a cut at or next to an edge cannot leave
        // an empty or tiny clip.
        if (t <= s + kSplitMargin || t >= s + d - kSplitMargin)
            return false;
        // For a clip at 2 s lasting 6 s with trim in 1 and the playhead at 5, the offset is 3. The
        // first part covers 2 to 5 and plays the source from 1 to 4; the second covers 5 to 8 and
        // plays on from 4, so the picture runs through the cut.
        const double offset = t - s;
        const TimelineClip first = source.copyWith({.id = uniqueClipId(source.id + u"-a"_s),
                                                    .title = source.title + u" (Part 1)"_s,
                                                    .timelineDuration = offset,
                                                    .sourceTrimOut = source.sourceTrimIn + offset,
                                                    .fadeOut = false});
        TimelineClip second = source.copyWith({.id = uniqueClipId(source.id + u"-b"_s),
                                               .title = source.title + u" (Part 2)"_s,
                                               .timelineStart = t,
                                               .timelineDuration = d - offset,
                                               .sourceTrimIn = source.sourceTrimIn + offset,
                                               .fadeIn = false});
        if (second.id == first.id)
            second.id += u"-2"_s;
        QList<TimelineClip> clips = track.clips;
        clips[index] = first;
        clips.insert(index + 1, second);
        // The second part starts at the playhead, so the selected clip is also the one now under
        // it.
        _selectedClipId = second.id;
        replaceProject(_project.copyWith({.tracks = withLaneReplaced(track.copyWith({.clips = clips}))}));
        return true;
    }
    return false;
}

// Common path of trims and moves. The change function gets the clip and its lane as they were and
// returns the new clip; locked lanes are passed over, so their clips stay as they are.
void MultiTrackTimelineNotifier::_modifyClip(
    const QString &clipId, const std::function<TimelineClip(const TimelineClip &, const TimelineTrack &)> &change)
{
    QList<TimelineTrack> tracks = _project.tracks;
    for (TimelineTrack &track : tracks) {
        if (track.isLocked)
            continue;
        for (qsizetype i = 0; i < track.clips.size(); ++i) {
            if (track.clips[i].id != clipId)
                continue;
            QList<TimelineClip> clips = track.clips;
            clips[i] = change(track.clips[i], track);
            track = track.copyWith({.clips = clips});
            break;
        }
    }
    replaceProject(_project.copyWith({.tracks = tracks}));
}

// Moves the left edge while the right edge stays put. With start 4, duration 5 and trim in 1, a
// drag to 2 stops at 3: delta is -1, the duration becomes 6, trim in becomes 0, and the end is
// still 9.
void MultiTrackTimelineNotifier::trimClipIn(const QString &clipId, double newStart)
{
    _modifyClip(clipId, [newStart](const TimelineClip &clip, const TimelineTrack &) {
        const double s = clip.timelineStart;
        const double d = clip.timelineDuration;
        // The left edge cannot reach before the source's first frame, nor before 0.
        const double lower = hasSourceBounds(clip) ? std::max(0.0, s - clip.sourceTrimIn) : 0.0;
        const double upper = s + d - kMinClipSeconds;
        // Also guards the clamp below, whose behaviour is undefined when the lower bound exceeds
        // the upper.
        if (upper < lower)
            return clip;   // already at its shortest; nothing to trim
        const double start = std::clamp(newStart, lower, upper);
        const double delta = start - s;
        const double duration = d - delta;
        // The floor matters for stills and clips without media: their edge may move left by more
        // than their trim in, which would otherwise turn negative.
        const double trimIn = std::max(clip.sourceTrimIn + delta, 0.0);
        TimelineClip::Changes changes{.timelineStart = start, .timelineDuration = duration, .sourceTrimIn = trimIn};
        // Trim out stays the source frame where playback ends: in plus duration.
        if (clip.sourceTrimOut)
            changes.sourceTrimOut = trimIn + duration;
        return clip.copyWith(changes);
    });
}

// Moves the right edge only, so the start and trim in are untouched. With start 2, trim in 1 and
// media 6 s long, the end can go no further than 7, because 5 s of source remain.
void MultiTrackTimelineNotifier::trimClipOut(const QString &clipId, double newEnd)
{
    _modifyClip(clipId, [newEnd](const TimelineClip &clip, const TimelineTrack &) {
        const double s = clip.timelineStart;
        double upper = s + kMaxClipSeconds;
        // Known media: the right edge stops at the source's last frame.
        if (clip.mediaDuration && hasSourceBounds(clip))
            upper = std::min(upper, s + (*clip.mediaDuration - clip.sourceTrimIn));
        const double lower = s + kMinClipSeconds;
        // When little source is left the upper bound can fall below the shortest length; the
        // shortest length then wins and the clamp's bounds stay in order.
        const double end = std::clamp(newEnd, lower, std::max(lower, upper));
        const double duration = end - s;
        return clip.copyWith({.timelineDuration = duration, .sourceTrimOut = clip.sourceTrimIn + duration});
    });
}

// Changes only the start; length and trims stay, and the clip keeps its place in the list.
// Overlaps with neighbours are allowed. Snapping comes after the floor at 0.
void MultiTrackTimelineNotifier::moveClip(const QString &clipId, double newStart)
{
    _modifyClip(clipId, [this, newStart, clipId](const TimelineClip &clip, const TimelineTrack &lane) {
        double start = std::max(0.0, newStart);
        if (_snap)
            start = _snapTime(lane, clipId, start, clip.timelineDuration);
        return clip.copyWith({.timelineStart = start});
    });
}

// Returns the start that brings one of the clip's edges onto 0, the playhead or an edge of another
// clip on the lane, or the given start when none is close enough.
double MultiTrackTimelineNotifier::_snapTime(const TimelineTrack &lane, const QString &clipId, double start,
                                             double duration) const
{
    QList<double> candidates{0.0, _playhead};
    for (const TimelineClip &clip : lane.clips) {
        // The clip's own edges are left out; otherwise it would snap back to where it was on every
        // small move.
        if (clip.id == clipId)
            continue;
        candidates << clip.timelineStart << clip.timelineEnd();
    }
    // The left edge is tried against all candidates before the right edge. The first one in range
    // wins, not the nearest, so 0 and the playhead go before clip edges.
    for (const double c : candidates) {
        if (std::abs(start - c) <= kSnapDistance)
            return c;
    }
    for (const double c : candidates) {
        // Here the right edge meets the candidate, so the start is set back by the length: a 3 s
        // clip ending near 10 starts at 7. The floor covers a clip slightly longer than the
        // candidate's time.
        if (std::abs(start + duration - c) <= kSnapDistance)
            return std::max(0.0, c - duration);
    }
    return start;
}

// A locked lane refuses trims, moves and splits; the lock itself is part of the project.
void MultiTrackTimelineNotifier::toggleTrackLock(const QString &trackId)
{
    QList<TimelineTrack> tracks = _project.tracks;
    for (TimelineTrack &track : tracks) {
        if (track.id == trackId)
            track = track.copyWith({.isLocked = !track.isLocked});
    }
    replaceProject(_project.copyWith({.tracks = tracks}));
}

// A hidden lane is skipped by clipUnderPlayhead, so its clips leave the preview but stay in the
// project.
void MultiTrackTimelineNotifier::toggleTrackVisibility(const QString &trackId)
{
    QList<TimelineTrack> tracks = _project.tracks;
    for (TimelineTrack &track : tracks) {
        if (track.id == trackId)
            track = track.copyWith({.isVisible = !track.isVisible});
    }
    replaceProject(_project.copyWith({.tracks = tracks}));
}

// Opens another project with the old one kept for undo. It sets the project directly because
// replaceProject would notify before the playhead and selection were reset.
void MultiTrackTimelineNotifier::loadProject(const TimelineProject &project)
{
    const TimelineProject before = _project;
    _project = project;
    _playhead = 0;
    _selectedClipId.reset();
    _undo = before;
    if (_playing) {
        pause();   // notifies
        return;
    }
    emit changed();
}

// Unlike loadProject, this leaves no snapshot: replaceProject clears it, so undo cannot lead back
// to the earlier project. The playhead and selection are reset first, so listeners see one
// consistent state.
void MultiTrackTimelineNotifier::startFrom(TimelineProject project)
{
    _playhead = 0;
    _selectedClipId.reset();
    _selectedTrackId.reset();
    replaceProject(std::move(project));
}

void MultiTrackTimelineNotifier::loadSampleProject()
{
    loadProject(TimelineProject::createSampleProject());
}

// Goes back a single step and has no redo: the snapshot is used up, and the next call returns
// false until another deletion or load.
bool MultiTrackTimelineNotifier::undo()
{
    if (!_undo)
        return false;
    TimelineProject restored = std::move(*_undo);
    _undo.reset();
    _project = std::move(restored);
    // The selected clip may not exist in the restored project, and the restored timeline may be
    // shorter than the playhead's position, so both are brought back in line before the signal.
    if (_selectedClipId && !_project.findClip(*_selectedClipId))
        _selectedClipId.reset();
    _playhead = std::clamp(_playhead, 0.0, totalDuration());
    emit changed();
    return true;
}
