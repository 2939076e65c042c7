/*
 * Keeps the text of a refusal and wraps it in the JSON error body, where the same message stands
 * three times: in the error, in its single list item and in `detail`.
 */
#include "identity/identity_error.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace backend {

// The UTF-8 copy is a member so that the pointer what() returns stays valid as long as the
// exception.
IdentityError::IdentityError(const QString &message) : _message(message), _what(message.toUtf8()) {}

QJsonObject identityErrorBody(const QString &message, int code)
{
    const QJsonObject item{{u"message"_s, message}, {u"domain"_s, u"global"_s},
                           {u"reason"_s, u"invalid"_s}};
    const QJsonObject error{{u"code"_s, code}, {u"message"_s, message},
                            {u"errors"_s, QJsonArray{item}}};
    return {{u"error"_s, error}, {u"detail"_s, message}};
}

} // namespace backend
