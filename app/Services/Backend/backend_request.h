#pragma once

// The one request convention of every backend client: where the token comes from, which
// headers go with it, how the URL and body are built, how long an answer may take, and how a
// failed answer becomes an error text. A client operation states only what is its own:
//
//     const backend_request::Request request{.method = "POST", .path = u"/workspaces/create"_s, .body = body};
//     const auto answer = co_await backend_request::send(request);
//     if (answer.status != 200)
//         throw AppError(supabase_service::_errorFrom(answer, u"Failed to create workspace."_s));
//     co_return answer.textAt(u"id"_s);
//
// The request is a named local on purpose: GCC 12 destroys an aggregate built as a temporary
// inside a co_await expression twice, so send() refuses temporaries at compile time.

#include "Utils/app_error.h"
#include "engine/http_exchange.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QObject;

namespace backend_request {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;
using Query = QList<std::pair<QString, QString>>;

// Raised when an operation's time-out passes before its complete answer has arrived. It is an
// AppError, so it reaches callers like a transport error unless they single it out.
class RequestTimeout : public AppError {
public:
    using AppError::AppError;
};

// Raised when a request made no progress (nothing sent, nothing received) within its
// inactivity limit; the transfer was aborted.
class RequestStalled : public RequestTimeout {
public:
    using RequestTimeout::RequestTimeout;
};

// Which token function the request takes its identity token from.
enum class TokenSource {
    Strict,   // session_service::_getToken: "Not authenticated" before any traffic when signed out
    Lenient,  // identity_token::fetch(GiveEmpty): an empty token when signed out
    None,     // token-free calls: no "Authorization" header
};

// Which headers a JSON request carries besides the extra ones.
// Whatever the set, a request that carries the user's content (a JSON body or a multipart
// upload) carries the privacy headers that are switched on.
enum class HeaderSet {
    Common,   // supabase_service::_headers: bearer, JSON, and the privacy headers (ApiService, SupabaseService)
    Plain,    // session_service::_authHeaders: bearer and JSON only on reads (sessions, knowledge
              // base, sharing, brand deals, job clients, integration clients)
};

// One file of a multipart upload: its bytes, or, when a path is given, the file itself, read
// while it is sent so that a large video never sits in memory whole.
struct FilePart {
    QString field{};
    QByteArray bytes{};
    QString fileName{};
    QString contentType = QStringLiteral("application/octet-stream");
    QString filePath{};
};

// A multipart/form-data body: text fields first, then files.
struct MultipartBody {
    QList<std::pair<QString, QString>> fields{};
    QList<FilePart> files{};
};

// One request. Designated initialisers must follow this order.
struct Request {
    QByteArray method = "GET";
    // The path, beginning with "/"; values from data go through segment() or path().
    QString path{};
    // Keys and values are always percent-encoded; items keep their order.
    Query query{};
    // Sent as compact JSON text when present; GET and DELETE requests leave it empty.
    std::optional<QJsonValue> body{};
    // A multipart upload carries "Authorization" and the privacy headers; the body sets its own
    // content type.
    std::optional<MultipartBody> multipart{};
    TokenSource token = TokenSource::Strict;
    // A token the operation already took (it retries with the same one); skips the token function.
    std::optional<QString> givenToken{};
    HeaderSet headers = HeaderSet::Common;
    HeaderList extraHeaders{};
    // Bounds the wait for the complete answer; none waits as long as the transport does.
    std::optional<std::chrono::milliseconds> timeout{};
    // Ends the request when nothing moves (no upload or download progress) for this long.
    std::optional<std::chrono::milliseconds> inactivity{};
    // Told the bytes sent so far and the total while the body goes out.
    std::function<void(qint64 sent, qint64 total)> onUploadProgress{};
    // An absolute address the backend handed out (a result link), fetched as it is: no token,
    // no header, and only a web address.
    std::optional<QUrl> link{};
    // Aborts the transfer when this object goes (the screen that waits for it closes).
    QPointer<QObject> cancelWith{};
};

// The status and body of an answer, with the decoders the operations use. Every decoder that
// finds the wrong shape raises AppError, as a malformed success body must.
struct Answer {
    int status = 0;
    QByteArray body{};
    QByteArray contentType{};

    bool ok() const { return status == 200; }
    // Only an answer that says it is an image is ever shown as one.
    bool isImage() const;
    // The body as UTF-8 text.
    QString text() const;
    // The body as JSON of any kind.
    QJsonValue json() const;
    // The top-level object.
    QJsonObject object() const;
    // The top-level object, or an empty one when the body holds anything else.
    QJsonObject objectOrEmpty() const;
    // The top-level list, whose every element must be an object.
    QList<QJsonObject> list() const;
    // The list under a key of the top-level object (absent or null gives an empty list).
    QList<QJsonObject> listUnder(const QString &key) const;
    // The text under a key of the top-level object.
    QString textAt(const QString &key) const;
};

// Sends one request under the convention and hands back the answer whatever its status.
// Raises "Not authenticated" (strict token, signed out), RequestTimeout, and AppError for
// transport failures (no connection, refused, TLS, an answer cut off).
// The request is copied before the first suspension, so it may go out of scope at once.
QCoro::Task<Answer> send(const Request &request);
QCoro::Task<Answer> send(Request &&) = delete; // build the request in a named local (see above)

// The full address of a path and query on the backend base URL.
QUrl url(const QString &path, const Query &query = {});

// A path segment from data, percent-encoded so that "/", "?", "#" and the like stay inside it.
QString segment(const QString &value);

// A path whose %1, %2, ... are replaced by the given values, each percent-encoded as a segment:
//     backend_request::path(u"/workspaces/%1/cadences/%2"_s, workspaceId, cadenceId)
template<typename... Values>
QString path(const QString &pattern, const Values &...values)
{
    return pattern.arg(segment(values)...);
}

// The answer's "detail" as text when the body is a JSON object with a non-null "detail".
std::optional<QString> detailOf(const Answer &answer);
// A JSON value as the error texts show it: "[a, b]" for lists, "{key: value}" for objects.
QString detailText(const QJsonValue &value);

// Raises AppError for a header name or value that could start a header of its own (a line
// break or NUL in it).
void requireSafeHeaders(const HeaderList &headers);

// The privacy switches the common headers follow.
struct PrivacySwitches {
    bool incognitoMode = false;
    bool aiTrainingOptOut = false;
};

// Where the common headers read the privacy switches, each time a request is built. The privacy
// service, which sits above the clients, installs its own when it is made; without a source no
// privacy header goes out. Returns the source it replaces.
using PrivacySource = PrivacySwitches (*)();
PrivacySource setPrivacySource(PrivacySource source);

// Starts a request through the network module, loading it the first time (see
// engine/http_exchange.h); raises AppError when it cannot be loaded.
engine::HttpExchange *start(const engine::HttpExchange::Request &request, QObject *parent = nullptr);

} // namespace backend_request

namespace session_service {

// The signed-in user's identity token, fetched anew for every request; raises AppError
// "Not authenticated" when nobody is signed in.
QCoro::Task<QString> _getToken();
// "Authorization" and "Content-Type" only, without the privacy headers.
backend_request::HeaderList _authHeaders(const QString &token);

} // namespace session_service

namespace supabase_service {

// "Authorization", "Content-Type", and the privacy headers that are switched on right now.
backend_request::HeaderList _headers(const QString &token);
// The answer's detail as text, else the fallback.
QString _errorFrom(const backend_request::Answer &answer, const QString &fallback);

} // namespace supabase_service
