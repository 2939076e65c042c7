#pragma once

#include "Models/editor_records.h"

#include <QJsonObject>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The multi-track editor's project: immutable values. Every edit builds new records through the
// copy operations and replaces the project as a whole, so lists are shared between old and new
// projects and must never be changed in place once they sit in a record.

// Declaration order matters: per-type tables are looked up by it.
enum class TrackType { video, bRoll, audio, music, caption };

enum class AspectRatioPreset { vertical_9_16, horizontal_16_9, square_1_1, portrait_4_5 };

namespace timeline {

// Frames per second of the timeline's grid (the frame step, FCPXML's frame duration).
inline constexpr int kFramesPerSecond = 25;

QString trackTypeName(TrackType type);                 // member name, the JSON form
std::optional<TrackType> trackTypeFromName(const QString &name);
QString trackLabel(TrackType type);                    // "V1", "V2", "A1", "A2", "T1"
QRgb trackColor(TrackType type);

QString aspectRatioName(AspectRatioPreset preset);     // member name, the JSON form
std::optional<AspectRatioPreset> aspectRatioFromName(const QString &name);
QString aspectRatioLabel(AspectRatioPreset preset);    // picker label, e.g. "9:16 (Shorts/TikTok)"
double aspectRatioValue(AspectRatioPreset preset);     // width / height
QSize frameSize(AspectRatioPreset preset);             // render size, 1080 on the short edge
QList<AspectRatioPreset> allAspectRatios();

// True for links whose file is a still picture (png, jpg, jpeg, by the extension, any case).
bool isStillPicture(const QString &link);

// Links of the sample media. The file names are those of the public sample clips; the base
// address and the two sound links are build settings.
QString sampleVideoUrl(const QString &fileName);
QString sampleVoiceUrl();
QString sampleMusicUrl();

} // namespace timeline

struct TimelineClip {
    QString id{};
    QString trackId{};
    QString title{};
    QString assetUrl{};            // empty for caption clips
    double timelineStart = 0.0;
    double timelineDuration = 0.0;
    double sourceTrimIn = 0.0;
    std::optional<double> sourceTrimOut{};  // none: trim in plus duration
    double volume = 1.0;
    double speed = 1.0;
    bool fadeIn = false;
    bool fadeOut = false;
    std::optional<QRgb> color{};   // none: the lane type's colour
    std::optional<TextOverlay> textOverlay{};
    // Playable length of the source, when it is known (probed on import); trims stay within it.
    std::optional<double> mediaDuration{};

    // What copyWith replaces; an empty member keeps the old value (so trim out cannot be cleared).
    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> trackId{};
        std::optional<QString> title{};
        std::optional<double> timelineStart{};
        std::optional<double> timelineDuration{};
        std::optional<double> sourceTrimIn{};
        std::optional<double> sourceTrimOut{};
        std::optional<bool> fadeIn{};
        std::optional<bool> fadeOut{};
    };

    double timelineEnd() const { return timelineStart + timelineDuration; }
    // Where playback of the source ends: trim out, else trim in plus duration.
    double effectiveTrimOut() const { return sourceTrimOut.value_or(sourceTrimIn + timelineDuration); }

    TimelineClip copyWith(const Changes &changes) const;
    QJsonObject toJson() const;
    static TimelineClip fromJson(const QJsonObject &json);
    bool operator==(const TimelineClip &other) const;
};

struct TimelineTrack {
    QString id{};
    QString name{};
    TrackType type = TrackType::video;
    bool isMuted = false;
    bool isLocked = false;
    bool isVisible = true;
    double volume = 1.0;
    QList<TimelineClip> clips{};   // insertion order; clips may overlap

    struct Changes {
        std::optional<QList<TimelineClip>> clips{};
        std::optional<bool> isLocked{};
        std::optional<bool> isVisible{};
    };

    // Keeps id, name, type and volume; muting is reset.
    TimelineTrack copyWith(const Changes &changes) const;
    double maxClipEnd() const;
    // The first start from the given time where a clip of that length overlaps none of the
    // lane's clips: the time itself when it is free, else the end of what is in the way.
    double roomFrom(double from, double length) const;
    QJsonObject toJson() const;
    static TimelineTrack fromJson(const QJsonObject &json);
    bool operator==(const TimelineTrack &other) const = default;
};

struct TimelineProject {
    QString id{};
    QString title{};
    AspectRatioPreset aspectRatio = AspectRatioPreset::vertical_9_16;
    QList<TimelineTrack> tracks{};

    struct Changes {
        std::optional<QString> title{};
        std::optional<AspectRatioPreset> aspectRatio{};
        std::optional<QList<TimelineTrack>> tracks{};
    };

    TimelineProject copyWith(const Changes &changes) const;
    // The latest clip end; 10 seconds when no clip ends after 0; 0 without lanes.
    double totalDuration() const;
    // Every clip, lane after lane, each lane in list order.
    QList<TimelineClip> allClips() const;
    // The first clip with that id, lanes in order.
    std::optional<TimelineClip> findClip(const QString &clipId) const;
    QJsonObject toJson() const;
    static TimelineProject fromJson(const QJsonObject &json);
    bool operator==(const TimelineProject &other) const = default;

    // The FCPXML 1.8 document of the project (timeline_fcpxml.cpp).
    QString toFcpXml() const;
    // The primary video lane as the simple editor's clips, in time order (timeline_fcpxml.cpp).
    QList<EditorClip> toBasicEditorClips() const;
    // What a render of toBasicEditorClips() leaves out of this project, one sentence each
    // (timeline_fcpxml.cpp).
    QStringList renderOmissions() const;

    static TimelineProject createSampleProject();
};
