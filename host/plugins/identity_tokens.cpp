/*
 * Turns the service's answers into a token set with an absolute expiry, and decides when that set
 * is due for renewal. fromAnswer() accepts both the camelCase and the snake_case spelling of the
 * keys, and falls back on the claims inside the ID token when the answer states no usable
 * lifetime. The caller passes in the current time, so nothing here reads a clock.
 */
#include "identity_tokens.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace identity_tokens {

namespace {

// The camelCase value wins; a missing, empty or non-text one falls through to the snake_case key.
QString firstText(const QJsonObject &object, QLatin1StringView camel, QLatin1StringView snake)
{
    const QString value = object.value(camel).toString();
    return value.isEmpty() ? object.value(snake).toString() : value;
}

// expiresIn comes as a decimal text ("3600"); tolerate a number too.
std::optional<qint64> secondsOf(const QJsonValue &value)
{
    if (value.isDouble())
        return static_cast<qint64>(value.toDouble());
    bool ok = false;
    // "3600" gives 3600, while "3600.5" or a missing value gives no result.
    const qint64 seconds = value.toString().trimmed().toLongLong(&ok);
    if (ok)
        return seconds;
    return std::nullopt;
}

} // namespace

bool needsRefresh(const IdentityTokens &tokens, const QDateTime &now, bool force)
{
    if (force || tokens.idToken.isEmpty() || !tokens.expiresAt.isValid())
        return true;
    const auto margin = std::chrono::duration_cast<std::chrono::seconds>(kRefreshMargin).count();
    // A token with exactly the margin left already counts as due.
    return now.secsTo(tokens.expiresAt) <= margin;
}

std::optional<IdentityTokens> fromAnswer(const QJsonObject &answer, const QDateTime &now,
                                         const QString &previousRefreshToken)
{
    IdentityTokens tokens;
    tokens.idToken = firstText(answer, "idToken"_L1, "id_token"_L1);
    if (tokens.idToken.isEmpty())
        return std::nullopt;
    tokens.refreshToken = firstText(answer, "refreshToken"_L1, "refresh_token"_L1);
    // An answer without a refresh token keeps the previous one, so the session can still be
    // renewed.
    if (tokens.refreshToken.isEmpty())
        tokens.refreshToken = previousRefreshToken;

    QJsonValue expiresIn = answer.value("expiresIn"_L1);
    if (expiresIn.isUndefined())
        expiresIn = answer.value("expires_in"_L1);
    std::optional<qint64> lifetime = secondsOf(expiresIn);
    if (!lifetime)
        lifetime = lifetimeClaimedBy(tokens.idToken);
    // Without any lifetime the token is used once and renewed on the next request.
    tokens.expiresAt = now.addSecs(std::max<qint64>(0, lifetime.value_or(0)));
    return tokens;
}

std::optional<qint64> lifetimeClaimedBy(const QString &jwt)
{
    const QList<QStringView> parts = QStringView(jwt).split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded)
        return std::nullopt;
    const QJsonObject claims = QJsonDocument::fromJson(*decoded).object();
    const QJsonValue exp = claims.value("exp"_L1);
    const QJsonValue iat = claims.value("iat"_L1);
    if (!exp.isDouble() || !iat.isDouble())
        return std::nullopt;
    // Subtracting the two claims leaves the local clock out: iat 1000 and exp 4600 give 3600
    // seconds, which fromAnswer() counts from its own now.
    return static_cast<qint64>(exp.toDouble() - iat.toDouble());
}

} // namespace identity_tokens
