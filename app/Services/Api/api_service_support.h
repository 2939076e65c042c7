#pragma once

// Helpers that the files implementing ApiService share, and the local record of what its saves
// made (StudioInsightsService); not for other callers.

#include <QString>

#include <optional>

class QJsonValue;
namespace backend_request { struct Answer; }

namespace api_support {

// A JSON value as text, or none when it is absent or null.
std::optional<QString> textForm(const QJsonValue &value);
// A media type such as "image/png" or "image/jpeg; q=1"; anything else is refused before sending.
void checkMediaType(const QString &mimeType);
// A change the server refused is a failure, not a silent success.
void requireOk(const backend_request::Answer &answer, const QString &fallback);

} // namespace api_support
