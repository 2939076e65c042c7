/*
 * Builds the answers that handlers return. json(), html() and error() all end in bytes(), which
 * sets status, body and content type together, while empty() sets a status alone and takenOver()
 * only the deferred flag.
 */
#include "http/response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace backend {

Response Response::json(const QJsonValue &value, int status)
{
    QByteArray body;
    // A scalar 5 is written as "[5]" and stripped to "5"; an undefined value becomes "null", as
    // QJsonArray stores it that way.
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else // a bare scalar: wrap and strip, QJsonDocument only writes containers
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return bytes(body, QByteArrayLiteral("application/json"), status);
}

Response Response::bytes(const QByteArray &body, const QByteArray &contentType, int status)
{
    Response response;
    response.status = status;
    response.body = body;
    response.contentType = contentType;
    return response;
}

Response Response::html(const QString &page, int status)
{
    return bytes(page.toUtf8(), QByteArrayLiteral("text/html; charset=utf-8"), status);
}

Response Response::empty(int status)
{
    Response response;
    response.status = status;
    return response;
}

Response Response::error(int status, const QJsonValue &detail)
{
    return json(QJsonObject{{QStringLiteral("detail"), detail}}, status);
}

Response Response::takenOver()
{
    Response response;
    response.deferred = true;
    return response;
}

Response &Response::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing, so a repeated name is kept twice. The returned reference must not
    // outlive the Response it was called on.
    headers.append({name, value});
    return *this;
}

} // namespace backend
