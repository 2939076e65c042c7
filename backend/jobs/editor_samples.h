#pragma once

#include <QByteArray>
#include <QString>

// The editors' sample media: short videos, a narration and a music bed that this server makes
// itself with ffmpeg (and espeak-ng for the narration) the first time each is asked for, and
// keeps in its uploads folder, so the demo timelines play and render without outside links.
namespace backend::editor_samples {

// Whether the name is one of the sample files ("hook.mp4", "music.wav", ...).
bool isSampleName(const QString &name);

// The sample's file, made when it is missing; empty for another name or when the tools are
// missing. Blocks while the tools run (a few seconds, once per sample and uploads folder).
QString samplePath(const QString &name, const QString &uploadsDir);

// The type a sample is served with.
QByteArray contentType(const QString &name);

} // namespace backend::editor_samples
