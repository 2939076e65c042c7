#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

class QJsonObject;

// The session's tokens and when the ID token runs out, by the client's own clock.
struct IdentityTokens {
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt;      // invalid when no ID token is held yet
};

namespace identity_tokens {

// An ID token this close to its end is renewed before it is handed out.
inline constexpr std::chrono::minutes kRefreshMargin{5};

// Whether the ID token must be renewed before use.
bool needsRefresh(const IdentityTokens &tokens, const QDateTime &now, bool force);

// The tokens of a sign-in or account-update answer (idToken, refreshToken, expiresIn) or of
// a secure-token answer (id_token, refresh_token, expires_in). None when it has no ID token.
// A missing refresh token keeps the previous one.
std::optional<IdentityTokens> fromAnswer(const QJsonObject &answer, const QDateTime &now,
                                         const QString &previousRefreshToken = {});

// Seconds from issue to expiry claimed inside a JWT, for answers that omit expiresIn.
std::optional<qint64> lifetimeClaimedBy(const QString &jwt);

} // namespace identity_tokens
