#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <exception>

namespace backend {

// Raised by handlers for a refusal; the router turns it into the answer. The body is
// {"detail": ...} unless a route family needs its own error shape.
class HttpError : public std::exception {
public:
    HttpError(int status, const QJsonValue &detail);
    static HttpError withBody(int status, const QJsonObject &body);

    static HttpError badRequest(const QString &detail);
    static HttpError unauthorized(const QString &detail);
    static HttpError forbidden(const QString &detail);
    static HttpError notFound(const QString &detail = QStringLiteral("Not Found"));
    static HttpError conflict(const QString &detail);
    static HttpError unprocessable(const QJsonValue &detail);

    int status() const { return _status; }
    const QJsonObject &body() const { return _body; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    HttpError() = default;
    int _status = 500;
    QJsonObject _body;
    QByteArray _what;
};

// Refuses the request with a 422 that says which value is wrong.
[[noreturn]] void refuse(const QString &detail);

} // namespace backend
