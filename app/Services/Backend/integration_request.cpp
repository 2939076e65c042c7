/*
 * Builds the requests of the integration clients, sends them through backend_request::send() and
 * reads their answers. The senders hand back an answer whatever its status, so a caller checks the
 * status, or lets statusOrNotConfigured() do it, before decoding. The decoders raise AppError when
 * the body has the wrong shape.
 */
#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Query;
using backend_request::Request;
using backend_request::TokenSource;

namespace integration_request {

QCoro::Task<Answer> get(QString path, QString workspaceId)
{
    const Query query{{u"workspace_id"_s, workspaceId}};
    const Request request{.method = "GET", .path = path, .query = query, .token = TokenSource::Lenient,
                          .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

QCoro::Task<Answer> getWithQuery(QString path, Query query)
{
    const Request request{.method = "GET", .path = path, .query = query, .token = TokenSource::Lenient,
                          .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

// An empty object still goes out as a JSON body, whereas postEmpty() leaves the body unset.
QCoro::Task<Answer> post(QString path, QJsonObject body, Query query, TokenSource token)
{
    const Request request{.method = "POST", .path = path, .query = query, .body = QJsonValue(body),
                          .token = token, .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

QCoro::Task<Answer> postEmpty(QString path, Query query)
{
    const Request request{.method = "POST", .path = path, .query = query, .token = TokenSource::Lenient,
                          .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

QString errorText(const Answer &answer, const QString &fixedText)
{
    return supabase_service::_errorFrom(answer, fixedText);
}

QJsonObject notConfigured()
{
    return QJsonObject{{u"configured"_s, false}};
}

QJsonObject statusOrNotConfigured(const Answer &answer, const QString &fixedText)
{
    // Tested before ok(), which is false for a 404 as well and would turn the missing connector
    // into an error.
    if (answer.status == 404)
        return notConfigured();
    if (!answer.ok())
        throw AppError(errorText(answer, fixedText));
    return answer.object();
}

QList<QJsonObject> objectsUnder(const Answer &answer, const QString &key)
{
    return answer.listUnder(key);
}

QString textOrEmpty(const Answer &answer, const QString &key)
{
    // A body that is no object raises here already. For an object, {} and {"key": null} both give
    // an empty text, while {"key": 5} raises below.
    const QJsonValue value = answer.object().value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw AppError(u"The server's answer holds no text under \"%1\"."_s.arg(key));
    return value.toString();
}

} // namespace integration_request
