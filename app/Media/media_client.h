#pragma once

#include "Services/Backend/backend_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

// The requests of the media tool screens, under the one request convention: the bearer token,
// the privacy headers with the user's content, and the status, body and content type handed
// back, so a screen can tell an image from a JSON answer.
namespace media_client {

struct Answer : backend_request::Answer {
    // The body as a JSON object; raises AppError for anything else.
    QJsonObject object() const;
};

struct Upload {
    QList<std::pair<QString, QString>> fields{};
    QList<backend_request::FilePart> files{};
};

struct Limits {
    // Ends the request when nothing moves (no upload or download progress) for this long.
    std::optional<std::chrono::milliseconds> inactivity{};
};

// Raised when a request made no progress within its inactivity limit; the transfer was aborted.
using Stalled = backend_request::RequestStalled;

enum class Token { Required, EmptyWhenSignedOut };

QCoro::Task<Answer> postJson(QString path, QJsonObject body);
QCoro::Task<Answer> postMultipart(QString path, Upload upload, Limits limits = Limits(),
                                  Token token = Token::Required);
// A GET on the backend with the bearer token.
QCoro::Task<Answer> getWithToken(QString path);
// A GET on a link exactly as the backend gave it, without headers.
QCoro::Task<Answer> getLink(QUrl link);

// A link as diagnostics may show it: scheme, host and path, never its query or fragment.
QString redactedLink(const QString &link);

} // namespace media_client
