#pragma once

#include <QString>

namespace backend {

// The runtime folder a server started outside a desktop session uses: Qt's own fallback,
// "runtime-vantrel-backend-UID" under `tempFolder`, made if need be and closed to others.
// Empty when the name is taken by something that is not this user's own folder (another
// user's folder, a link elsewhere): anybody may make the name first in a shared folder.
QString privateRuntimeFolder(const QString &tempFolder);

} // namespace backend
