/*
 * Builds the refusals that handlers throw, pairing an HTTP status with a JSON body and a plain
 * text for what().
 */
#include "http/http_error.h"

#include <QJsonDocument>

namespace backend {

HttpError::HttpError(int status, const QJsonValue &detail)
    : _status(status), _body{{QStringLiteral("detail"), detail}}
{
    // Kept as a member because what() returns a pointer into it. A text detail stands as it is;
    // any other kind shows the whole body as compact JSON.
    _what = detail.isString() ? detail.toString().toUtf8()
                              : QJsonDocument(_body).toJson(QJsonDocument::Compact);
}

HttpError HttpError::withBody(int status, const QJsonObject &body)
{
    // Starts from the private default constructor so that the given body is used unchanged,
    // without a "detail" wrapper.
    HttpError error;
    error._status = status;
    error._body = body;
    error._what = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return error;
}

HttpError HttpError::badRequest(const QString &detail) { return {400, detail}; }
HttpError HttpError::unauthorized(const QString &detail) { return {401, detail}; }
HttpError HttpError::forbidden(const QString &detail) { return {403, detail}; }
HttpError HttpError::notFound(const QString &detail) { return {404, detail}; }
HttpError HttpError::conflict(const QString &detail) { return {409, detail}; }
HttpError HttpError::unprocessable(const QJsonValue &detail) { return {422, detail}; }

void refuse(const QString &detail)
{
    throw HttpError::unprocessable(detail);
}

} // namespace backend
