/*
 * Sends a signed-in user's tool request and turns what goes wrong into a ToolFailure of one of
 * three kinds: signed out, refused by status, or failed in transport. send() returns a whole JSON
 * object, while openStream() hands back a live text stream. Both check the sign-in before anything
 * is sent and build their messages from the caller's FailureTexts.
 */
#include "Services/Backend/tool_request.h"

#include "Services/Backend/sse_stream_client.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace tool_request {

namespace {

QString errorTextOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

[[noreturn]] void raiseSignedOut(const FailureTexts &texts)
{
    throw ToolFailure(ToolFailure::Kind::SignedOut, 0, texts.signedOut);
}

[[noreturn]] void raiseRefused(const backend_request::Answer &answer, const FailureTexts &texts)
{
    throw ToolFailure(ToolFailure::Kind::Refused, answer.status,
                      refusalText(answer.status, backend_request::detailOf(answer), texts));
}

[[noreturn]] void raiseTransport(const std::exception_ptr &error, const FailureTexts &texts)
{
    throw ToolFailure(ToolFailure::Kind::Transport, 0, transportText(error, texts));
}

} // namespace

bool signedIn()
{
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    // A missing identity client counts as signed out.
    return identity && identity->currentUser().has_value();
}

backend_request::Request build(const ToolRequest &request)
{
    backend_request::Request built;
    built.method = request.method;
    built.path = request.path;
    // Without JSON the body stays unset here, whereas openStream() sends "{}".
    if (request.json)
        built.body = QJsonValue(*request.json);
    built.multipart = request.multipart;
    built.token = backend_request::TokenSource::Strict;
    // Bearer and JSON only; the user's words carry the privacy headers whatever the set.
    built.headers = backend_request::HeaderSet::Plain;
    built.timeout = request.timeout;
    built.cancelWith = request.cancelWith;
    return built;
}

// The backend's own detail wins unless the status is listed as fixed. With 429 listed, its detail
// is ignored; an unlisted 418 without detail and without a refused callback gives "Request failed
// (418)".
QString refusalText(int status, const std::optional<QString> &detail, const FailureTexts &texts)
{
    if (detail && !texts.fixedStatuses.contains(status))
        return *detail;
    return texts.refused ? texts.refused(status) : u"Request failed (%1)"_s.arg(status);
}

QString transportText(const std::exception_ptr &error, const FailureTexts &texts)
{
    QString text = errorTextOf(error);
    // Drops one leading "Exception: ", 11 characters long: with the prefix "Failed: ", "Exception:
    // timed out" becomes "Failed: timed out".
    if (text.startsWith(u"Exception: "_s))
        text.remove(0, 11);
    return texts.transportPrefix + text;
}

QCoro::Task<QJsonObject> send(const ToolRequest &requested, const FailureTexts &givenTexts)
{
    // The parameters are references, and the caller's objects may be gone once a co_await has
    // suspended.
    const ToolRequest request = requested;   // before any suspension
    const FailureTexts texts = givenTexts;
    if (!signedIn())
        raiseSignedOut(texts);
    const backend_request::Request built = build(request);
    backend_request::Answer answer;
    try {
        answer = co_await backend_request::send(built);
    } catch (...) {
        raiseTransport(std::current_exception(), texts);
    }
    // Stands outside the try blocks, or their catch would turn the refusal into a transport
    // failure. Only 200 passes, so a 204 is refused too.
    if (answer.status != 200)
        raiseRefused(answer, texts);
    try {
        co_return answer.object();
    } catch (...) {
        raiseTransport(std::current_exception(), texts);
    }
}

QCoro::Task<std::unique_ptr<SseTextStream>> openStream(const ToolRequest &requested, const FailureTexts &givenTexts,
                                                       std::chrono::milliseconds quietLimit)
{
    const ToolRequest request = requested;
    const FailureTexts texts = givenTexts;
    if (!signedIn())
        raiseSignedOut(texts);
    SseOpenResult opened;
    try {
        // Inside the try, so a failure to get the token is also reported as a transport failure.
        const QString token = co_await session_service::_getToken();
        const QUrl address = backend_request::url(request.path);
        const backend_request::HeaderList headers = supabase_service::_headers(token);
        const QString body = QString::fromUtf8(QJsonDocument(request.json.value_or(QJsonObject())).toJson(QJsonDocument::Compact));
        // One limit bounds both the wait for the status and each later silence.
        const sse_stream_client::StreamTimeouts timeouts{.connect = quietLimit, .idle = quietLimit};
        opened = co_await sse_stream_client::openSseStream(address, headers, body, "POST", timeouts);
    } catch (...) {
        raiseTransport(std::current_exception(), texts);
    }
    if (opened.status != 200) {
        QString errorBody;
        try {
            errorBody = co_await opened.readErrorBody();
        } catch (...) {
            // The fixed text stands in for an answer that could not be read.
        }
        // Wrapping the text as an Answer lets raiseRefused() look for a detail just as it does for
        // send(); an unreadable body is simply empty.
        const backend_request::Answer answer{.status = opened.status, .body = errorBody.toUtf8()};
        raiseRefused(answer, texts);
    }
    // A member of a local is not moved implicitly on return, and a unique_ptr cannot be copied.
    co_return std::move(opened.stream);
}

} // namespace tool_request
