/*
 * Hashes passwords with libsodium and checks them against stored texts, whose prefix decides the
 * method: "$argon2" goes to libsodium, anything else is read as the PBKDF2 form. After a match,
 * needsRehash tells whether make should replace the stored text.
 */
#include "identity/password_hash.h"

#include "identity/jwt.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

#include <sodium.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::password_hash {

namespace {

const QString pbkdf2Scheme = u"pbkdf2-sha256"_s;

void initialiseSodium()
{
    // Safe to call from any thread, any number of times.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}

bool matchesPbkdf2(const QString &password, const QString &stored)
{
    // The four fields are scheme, iteration count, salt and expected key, the last two in base64.
    const auto parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != pbkdf2Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const auto salt = QByteArray::fromBase64(parts[2].toLatin1());
    const auto expected = QByteArray::fromBase64(parts[3].toLatin1());
    const auto derived = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                            iterations, expected.size());
    // The derived key is as long as the stored one, so an empty stored key would compare equal to
    // an empty result for every password; the emptiness test prevents that.
    return !expected.isEmpty() && jwt::constantTimeEquals(derived, expected);
}

bool isArgon2(const QString &stored)
{
    return stored.startsWith(u"$argon2"_s);
}

} // namespace

QString make(const QString &password, Cost cost)
{
    initialiseSodium();
    const auto utf8 = password.toUtf8();
    // libsodium's default algorithm is Argon2id.
    static_assert(crypto_pwhash_ALG_DEFAULT == crypto_pwhash_ALG_ARGON2ID13);
    // Receives zero-terminated text that includes a fresh random salt, so hashing one password
    // twice gives two different texts.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), cost.opsLimit, cost.memLimit) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool matches(const QString &password, const QString &stored)
{
    if (!isArgon2(stored))
        return matchesPbkdf2(password, stored);
    // STRBYTES counts the terminating zero, so a text this long cannot have come from make.
    if (stored.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    initialiseSodium();
    const auto hash = stored.toLatin1();
    const auto utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool needsRehash(const QString &stored, Cost cost)
{
    // Text in neither form also answers true, so the result means something only after matches has
    // succeeded.
    if (!isArgon2(stored))
        return true;
    initialiseSodium();
    // Also true for an Argon2 of another variant.
    return crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(), cost.opsLimit, cost.memLimit) != 0;
}

} // namespace backend::password_hash
