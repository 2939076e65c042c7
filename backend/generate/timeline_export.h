#pragma once

#include <QJsonObject>
#include <QSize>
#include <QString>

namespace backend::timeline_export {

// The frame rate every assembled B-roll timeline is cut at.
constexpr int framesPerSecond = 30;

// "HH:MM:SS:FF" of a time in seconds at the timeline's frame rate (non-drop frame).
QString timecode(double seconds);

// The picture size of a timeline cut for an aspect ratio: 1080 wide for the upright and square
// ones, 1920 wide for 16:9 (also for a ratio it does not know).
QSize frameFor(const QString &aspectRatio);

// The timeline (its "scenes" with "start_sec", "duration", "clip_name", "thumbnail_url" and
// "narration_chunk"; its frame from "aspect_ratio") as a CMX 3600 edit decision list, an
// FCPXML 1.10 project (a marker per cut with its "shot_type" and "sfx_cue", the "overlay_text"
// hook as a title above the cut) and a Premiere (xmeml 4) sequence, each a complete document.
QString edl(const QJsonObject &timeline);
QString fcpxml(const QJsonObject &timeline);
QString premiereXml(const QJsonObject &timeline);

// A file name from the timeline's title: letters, digits, "-" and "_" only.
QString fileStem(const QJsonObject &timeline);

} // namespace backend::timeline_export
