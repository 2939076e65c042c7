#include "identity/password_hash.h"

#include "identity/jwt.h"
#include "store/signing_secret.h"

#include <QPasswordDigestor>

using namespace Qt::StringLiterals;

namespace backend::password_hash {

namespace {
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
const QString scheme = u"pbkdf2-sha256"_s;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, hashBytes);
}
}

QString make(const QString &password, int iterations)
{
    const auto salt = randomBytes(saltBytes);
    return scheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64())
           + u'$' + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool matches(const QString &password, const QString &stored)
{
    const auto parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const auto salt = QByteArray::fromBase64(parts[2].toLatin1());
    const auto expected = QByteArray::fromBase64(parts[3].toLatin1());
    return jwt::constantTimeEquals(derive(password, salt, iterations), expected);
}

} // namespace backend::password_hash
