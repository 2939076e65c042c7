#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <exception>

namespace backend {

// A refusal of the identity service, named by Firebase's message text (EMAIL_EXISTS, ...).
class IdentityError : public std::exception {
public:
    explicit IdentityError(const QString &message);
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _message;
    QByteArray _what;
};

// {"error": {"code", "message", "errors": [...]}, "detail": message}: Firebase's shape, with
// our own "detail" so our clients read it like every other refusal.
QJsonObject identityErrorBody(const QString &message, int code = 400);

} // namespace backend
