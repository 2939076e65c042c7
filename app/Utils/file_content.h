#pragma once

#include <optional>

class QByteArray;
class QString;

// What a picked file holds, read from its bytes: a name ending in ".mp4" proves nothing.
namespace file_content {

enum class Kind { image, video, audio, audioOrVideo };

// Whether the bytes are of the kind (their media type found by content, not by the name).
bool holds(const QByteArray &bytes, Kind kind);
bool fileHolds(const QString &path, Kind kind);

// The sentence a screen shows for a file whose bytes are not of the kind; none when they are.
std::optional<QString> refusal(const QString &path, Kind kind);
// That sentence for a file of this name.
QString refusalText(const QString &fileName, Kind kind);

} // namespace file_content
