/*
 * Sends the media tools' requests through backend_request::send and hands the answer back without
 * judging its status, so callers check that before using the body. The request functions differ in
 * how they fill the request and all end in sendMedia, which rewraps the answer as the type that
 * adds object().
 */
#include "Media/media_client.h"

#include "Utils/app_error.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace media_client {

namespace {

QCoro::Task<Answer> sendMedia(const backend_request::Request &request)
{
    auto answer = co_await backend_request::send(request);
    co_return Answer{std::move(answer)};
}

} // namespace

QJsonObject Answer::object() const
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(body, &error);
    // Valid JSON is not enough: an array or a bare null raises as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AppError(u"The answer was not a JSON object."_s);
    return document.object();
}

QCoro::Task<Answer> postJson(QString path, QJsonObject body)
{
    const backend_request::Request request{.method = "POST", .path = path, .body = body};
    co_return co_await sendMedia(request);
}

QCoro::Task<Answer> postMultipart(QString path, Upload upload, Limits limits, Token token)
{
    backend_request::Request request{
        .method = "POST",
        .path = path,
        .multipart = backend_request::MultipartBody{.fields = upload.fields, .files = upload.files},
        .token = token == Token::Required ? backend_request::TokenSource::Strict : backend_request::TokenSource::Lenient};
    request.inactivity = limits.inactivity;
    co_return co_await sendMedia(request);
}

QCoro::Task<Answer> getWithToken(QString path)
{
    const backend_request::Request request{.path = path, .headers = backend_request::HeaderSet::Plain};
    co_return co_await sendMedia(request);
}

QCoro::Task<Answer> getLink(QUrl link)
{
    backend_request::Request request;
    request.link = link;
    co_return co_await sendMedia(request);
}

// Text that does not parse, or has no host, becomes the placeholder instead of being echoed. User
// name and password are dropped too.
QString redactedLink(const QString &link)
{
    const QUrl url(link);
    if (!url.isValid() || url.host().isEmpty())
        return u"(link)"_s;
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace media_client
