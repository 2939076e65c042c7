/*
 * Makes and checks compact three-part tokens signed with HMAC-SHA256, and supplies the hashing,
 * random text and key derivation that go with them. Signing joins the encoded header and claims
 * with a dot and appends the MAC of that text. Verifying goes the other way and parses the claims
 * only once header and MAC have passed. Nothing is kept between calls.
 */
#include "identity/jwt.h"

#include "store/signing_secret.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

using namespace Qt::StringLiterals;

namespace backend::jwt {

namespace {

constexpr auto urlOptions = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

std::optional<QByteArray> decodePart(const QByteArray &part)
{
    // By default Qt skips characters outside the alphabet, so several texts would decode to the
    // same bytes; the abort flag turns such input into a failure.
    auto result = QByteArray::fromBase64Encoding(
        part, urlOptions | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

std::optional<QJsonObject> decodeObject(const QByteArray &part)
{
    const auto bytes = decodePart(part);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QByteArray base64Url(const QByteArray &bytes) { return bytes.toBase64(urlOptions); }

// The argument counts random bytes, not characters: 32 bytes give a text of 43.
QString randomToken(int bytes) { return QString::fromLatin1(base64Url(randomBytes(bytes))); }

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString sign(const QJsonObject &claims, const QByteArray &key)
{
    const QJsonObject header{{u"alg"_s, u"HS256"_s}, {u"typ"_s, u"JWT"_s}};
    const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact))
                              + '.' + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(signingInput + '.' + base64Url(hmac(key, signingInput)));
}

std::optional<QJsonObject> verify(const QString &token, const QByteArray &key)
{
    if (token.size() > 16 * 1024)
        return std::nullopt;
    const auto bytes = token.toLatin1();
    const auto parts = bytes.split('.');
    // split keeps empty pieces, so "a..b" also has three parts and is refused for its empty middle
    // one.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return std::nullopt;
    const auto header = decodeObject(parts[0]);
    if (!header || header->value(u"alg"_s).toString() != u"HS256"_s)
        return std::nullopt;
    const auto signature = decodePart(parts[2]);
    // The MAC covers the encoded parts as received, because claims parsed and written again could
    // differ in key order or spacing.
    if (!signature || !constantTimeEquals(*signature, hmac(key, parts[0] + '.' + parts[1])))
        return std::nullopt;
    return decodeObject(parts[1]);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // OR keeps each differing bit: 0x41 against 0x43 leaves 0x02 whatever follows, so the loop
    // needs no early exit.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray deriveKey(const QByteArray &secret, const QByteArray &purpose)
{
    // Changing the prefix or a purpose changes the key, and tokens signed before then no longer
    // verify.
    return hmac(secret, "vantrel-backend/" + purpose);
}

} // namespace backend::jwt
