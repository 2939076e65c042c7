#pragma once

#include <QtGlobal>

#include <QCoroTask>

#include <optional>

class QByteArray;
class QString;

// How long a sound or video file plays, for screens that ask for a sample of some length.
namespace media_length {

// The length of a RIFF/WAVE recording from its header; none for anything else.
std::optional<qint64> wavMs(const QByteArray &bytes);
// The file's length in milliseconds: from a WAVE header when it has one, else as the media
// player reads it; none when neither can tell (the caller then lets the file through).
QCoro::Task<std::optional<qint64>> ofFile(QString path, QByteArray bytes);

} // namespace media_length
