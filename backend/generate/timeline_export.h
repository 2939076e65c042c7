#pragma once

#include <QJsonObject>
#include <QString>

namespace backend::timeline_export {

// The frame rate every assembled B-roll timeline is cut at.
constexpr int framesPerSecond = 30;

// "HH:MM:SS:FF" of a time in seconds at the timeline's frame rate (non-drop frame).
QString timecode(double seconds);

// The timeline (its "segments" with "start_seconds", "end_seconds", "clip_name", "clip_url"
// and "text") as a CMX 3600 edit decision list, an FCPXML 1.9 project and a Premiere
// (xmeml 4) sequence, each a complete document.
QString edl(const QJsonObject &timeline);
QString fcpxml(const QJsonObject &timeline);
QString premiereXml(const QJsonObject &timeline);

// A file name from the timeline's title: letters, digits, "-" and "_" only.
QString fileStem(const QJsonObject &timeline);

} // namespace backend::timeline_export
