#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class LoopedClip;

// The intro clip's one decoded pass, kept on disk by clip file and shown size. On a first run the
// pass is decoded by a child process (this program started again in its decoding mode), so the
// studio itself never loads the media stack for the introduction.
namespace intro_frames {

// The file the frames of a clip shown at a size are kept in (empty when the clip is missing):
// another build's clip, or another window size, decodes its own pass.
QString keptFramesFile(const QString &clipPath, QSize shown);

// Reads the frames kept in a file, false when it holds no clip at that size (the file is then
// removed, so the next pass writes it again).
bool load(const QString &file, QSize shown, LoopedClip &clip, QSize &nativeSize);
// Writes a closed clip in one go: a reader never sees half a file.
bool save(const QString &file, QSize nativeSize, const LoopedClip &clip);

// The argument that starts a program in its decoding mode, followed by the clip and the shown
// size ("552x300").
inline constexpr char decodeArgument[] = "--decode-intro-frames";
bool isDecodeCall(int argc, char **argv);
QStringList decodeArguments(const QString &clipPath, QSize shown);
// Decodes one pass of the clip named after the argument and writes its kept-frames file; 0 once
// written. Needs a QGuiApplication named as the studio's, so that the file is the one it reads.
int runDecode(const QStringList &arguments);

} // namespace intro_frames
