/*
 * Sends blocking HTTP requests for backend tests and turns each reply into a plain Answer value.
 * The GET, JSON and token-refresh helpers all funnel into send(), which waits for the reply and
 * copies out its status, body and headers. JSON is parsed only when an accessor asks for it, so a
 * malformed body shows up as an empty object or array.
 */
#include "http_client.h"

#include "support/task_runner.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend_tests {

QJsonObject Answer::object() const { return QJsonDocument::fromJson(body).object(); }

QJsonArray Answer::array() const { return QJsonDocument::fromJson(body).array(); }

QByteArray Answer::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        // Header names are case-insensitive in HTTP; the first match wins, and an absent header
        // gives an empty array.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString Answer::detail() const { return object().value(u"detail"_s).toString(); }

QString Answer::identityMessage() const
{
    return object().value(u"error"_s).toObject().value(u"message"_s).toString();
}

Http::Http() : _network(std::make_unique<QNetworkAccessManager>()) {}

Http::~Http() = default;

Answer Http::send(const QByteArray &verb, const QString &url, const QByteArray &body,
                  const Headers &headers)
{
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Declared before the reply so that it is destroyed after it: the upload reads from this
    // buffer while the request runs.
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QNetworkReply> reply(
        _network->sendCustomRequest(request, verb, body.isEmpty() ? nullptr : &buffer));
    // On timeout the caller gets a default-constructed Answer, and the unfinished reply is deleted
    // on return.
    if (!testing_support::waitUntil([&] { return reply->isFinished(); }, _answerLimit))
        return {};
    Answer answer;
    // Without an HTTP response, such as a refused connection, the attribute is invalid and the
    // status becomes 0.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        answer.headers.append(pair);
    return answer;
}

Answer Http::get(const QString &url, const QString &bearer)
{
    Headers headers;
    if (!bearer.isEmpty())
        headers.append({"Authorization", "Bearer " + bearer.toLatin1()});
    return send("GET", url, {}, headers);
}

Answer Http::postJson(const QString &url, const QJsonObject &body, const QString &bearer)
{
    Headers headers{{"Content-Type", "application/json"}};
    if (!bearer.isEmpty())
        headers.append({"Authorization", "Bearer " + bearer.toLatin1()});
    // An empty object still serialises to "{}", so send() attaches a body.
    return send("POST", url, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
}

Answer identityCall(Http &http, testing_support::InProcessBackend &backend,
                    const QString &operation, const QJsonObject &body)
{
    return http.postJson(backend.identityUrl() + u"identitytoolkit.googleapis.com/v1/"_s
                             + operation + u"?key="_s + backend.apiKey(),
                         body);
}

Answer refreshCall(Http &http, testing_support::InProcessBackend &backend,
                   const QString &refreshToken)
{
    // Percent-encoding keeps the form intact: a "+" in the token goes out as "%2B" instead of
    // being read as a space.
    return http.send("POST",
                     backend.identityUrl() + u"securetoken.googleapis.com/v1/token?key="_s
                         + backend.apiKey(),
                     "grant_type=refresh_token&refresh_token="
                         + QUrl::toPercentEncoding(refreshToken),
                     {{"Content-Type", "application/x-www-form-urlencoded"}});
}

} // namespace backend_tests
