#pragma once

#include "Timeline/timeline_model.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// The multi-track editor's one state: the project, playhead and playback, zoom, selection, the
// snapping and safe-zone switches, and every editing operation. The editor page creates it and
// hands it to each part of the editor; it dies with the page, so playback never outlives it.
// Every change is announced once on changed(), after the new project is complete.
class MultiTrackTimelineNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPlaybackTick{33};
    static constexpr double kTickSeconds = 0.033;
    static constexpr double kFrameSeconds = 0.04;
    static constexpr double kMinZoom = 15;
    static constexpr double kMaxZoom = 120;
    static constexpr double kDefaultZoom = 45;
    static constexpr double kZoomStep = 10;
    static constexpr double kSnapDistance = 0.25;
    static constexpr double kMinClipSeconds = 0.2;
    static constexpr double kMaxClipSeconds = 120;
    static constexpr double kSplitMargin = 0.1;
    static constexpr double kDuplicateGap = 0.1;

    explicit MultiTrackTimelineNotifier(QObject *parent = nullptr);
    ~MultiTrackTimelineNotifier() override;

    const TimelineProject &project() const { return _project; }
    double playheadSeconds() const { return _playhead; }
    bool isPlaying() const { return _playing; }
    const std::optional<QString> &selectedClipId() const { return _selectedClipId; }
    const std::optional<QString> &selectedTrackId() const { return _selectedTrackId; }
    double zoom() const { return _zoom; }
    bool snapEnabled() const { return _snap; }
    bool showSafeZones() const { return _safeZones; }

    std::optional<TimelineClip> selectedClip() const;
    std::optional<TimelineClip> activeV1Clip() const;
    std::optional<TimelineClip> activeV2Clip() const;
    std::optional<TimelineClip> activeCaptionClip() const;
    double totalDuration() const { return _project.totalDuration(); }
    // The lane holding the clip, first in lane order.
    std::optional<TimelineTrack> trackOfClip(const QString &clipId) const;

    void play();
    void pause();
    void togglePlay();
    void seekTo(double seconds);
    void stepFrame(int frames);
    void jumpToStart();
    void jumpToEnd();
    void setZoom(double value);
    void zoomIn();
    void zoomOut();
    void toggleSnap();
    void toggleSafeZones();
    void setAspectRatio(AspectRatioPreset preset);
    void setProjectTitle(const QString &title);
    void selectClip(const QString &clipId, const QString &trackId);
    // Appends the clip to the lane and selects it. An id that a clip already has gets a suffix,
    // so ids stay unique; the id used is returned.
    QString addClip(const QString &trackId, TimelineClip clip);
    // Where an insert from a time lands on the lane: the first stretch from there with room
    // for it, so an inserted clip never covers one already there.
    double roomOnLane(const QString &trackId, double from, double length) const;
    void deleteClip(const QString &clipId);
    void duplicateClip(const QString &clipId);
    bool splitClipAtPlayhead(std::optional<QString> clipId = std::nullopt);
    void trimClipIn(const QString &clipId, double newStart);
    void trimClipOut(const QString &clipId, double newEnd);
    void moveClip(const QString &clipId, double newStart);
    void toggleTrackLock(const QString &trackId);
    void toggleTrackVisibility(const QString &trackId);
    void loadProject(const TimelineProject &project);
    void loadSampleProject();
    // Opens on another project than the sample, with nothing to take back.
    void startFrom(TimelineProject project);

    // Deletes and resets keep the project they replaced until the next edit, so the user can take
    // them back. True when there was one to restore.
    bool canUndo() const { return _undo.has_value(); }
    bool undo();

    // One step of playback, as the timer runs it.
    void tick();
    QTimer *playbackTimerForTesting() const { return _timer; }
    // Stands in for the wall clock in ids made from it (milliseconds since the epoch).
    void setClockForTesting(std::function<qint64()> clock);
    qint64 nowMs() const;

Q_SIGNALS:
    void changed();

private:
    void _startPlaybackTimer();
    // Replaces the project (dropping the undo point) and notifies.
    void replaceProject(TimelineProject project);
    void _modifyClip(const QString &clipId,
                     const std::function<TimelineClip(const TimelineClip &, const TimelineTrack &)> &change);
    double _snapTime(const TimelineTrack &lane, const QString &clipId, double start, double duration) const;
    std::optional<TimelineClip> clipUnderPlayhead(TrackType type) const;
    QString uniqueClipId(const QString &wanted) const;
    QList<TimelineTrack> withLaneReplaced(const TimelineTrack &lane) const;

    TimelineProject _project;
    double _playhead = 0;
    bool _playing = false;
    std::optional<QString> _selectedClipId;
    std::optional<QString> _selectedTrackId;
    double _zoom = kDefaultZoom;
    bool _snap = true;
    bool _safeZones = false;
    std::optional<TimelineProject> _undo;
    QTimer *_timer = nullptr;   // owned by this object
    std::function<qint64()> _clock;
};
