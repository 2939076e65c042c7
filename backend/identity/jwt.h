#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace backend::jwt {

// Compact HS256 JSON Web Tokens.
QString sign(const QJsonObject &claims, const QByteArray &key);

// The claims of a token whose structure, algorithm (HS256 only) and signature are right;
// nothing when any of them is wrong. Claims such as exp are the caller's to judge.
std::optional<QJsonObject> verify(const QString &token, const QByteArray &key);

// Compares without leaking where two texts differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// A key derived from the master secret for one purpose, so tokens of one kind can never
// pass as another.
QByteArray deriveKey(const QByteArray &secret, const QByteArray &purpose);

QByteArray base64Url(const QByteArray &bytes);

// An unguessable URL-safe text of the given number of random bytes.
QString randomToken(int bytes);
// What the store keeps of a token or code instead of its text.
QString sha256Hex(const QString &text);

} // namespace backend::jwt
