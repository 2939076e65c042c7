#pragma once

#include <QString>

// What a media link names, for the players and editors that take a link or a path alike.
namespace media_links {

// Whether the link or path names a picture (by its extension).
bool isStill(const QString &link);
// Whether the link is a local file that must be uploaded before a render.
bool isLocalFile(const QString &link);

} // namespace media_links
