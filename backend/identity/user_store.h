#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace backend {

class Database;

// A federated sign-in linked to an account (for example google.com).
struct ProviderLink {
    QString providerId;
    QString rawId;  // the provider's own subject id
    QString email;
    QString displayName;
    QString photoUrl;
};

struct UserRecord {
    QString uid;
    QString email;  // lower case; empty for accounts without one
    bool emailVerified = false;
    QString displayName;
    QString photoUrl;
    QString passwordHash;  // empty when the account has no password
    qint64 passwordUpdatedAt = 0;  // ms
    qint64 validSince = 0;         // s: tokens signed in before this are refused
    // Rises with every password change; ID tokens of an earlier generation are refused,
    // even those issued within the same second as the change.
    qint64 tokenGeneration = 0;
    bool disabled = false;
    qint64 createdAt = 0;    // ms
    qint64 lastLoginAt = 0;  // ms
    QList<ProviderLink> providers;  // a phone number is the link "phone" with the number as raw id

    QString phoneNumber() const;
};

struct RefreshTokenRow {
    QString uid;
    qint64 authTime = 0;  // s: when the session signed in
    QString signInProvider;
    bool revoked = false;
};

struct OobCodeRow {
    QString kind;  // "VERIFY_EMAIL" or "PASSWORD_RESET"
    QString uid;
    QString email;
    qint64 expiresAt = 0;  // ms
    bool used = false;
};

// Accounts, refresh tokens and out-of-band codes in the database. Tokens and codes are
// looked up by their hash; the clear text is never stored.
class UserStore {
public:
    explicit UserStore(Database &database) : _db(database) {}

    std::optional<UserRecord> byUid(const QString &uid);
    std::optional<UserRecord> byEmail(const QString &email);
    std::optional<UserRecord> byProvider(const QString &providerId, const QString &rawId);
    void insert(const UserRecord &user);
    void update(const UserRecord &user);  // scalar fields only
    void remove(const QString &uid);
    void linkProvider(const QString &uid, const ProviderLink &link);
    void unlinkProvider(const QString &uid, const QString &providerId);

    void storeRefreshToken(const QString &tokenHash, const RefreshTokenRow &row, qint64 nowMs);
    std::optional<RefreshTokenRow> refreshToken(const QString &tokenHash);
    void revokeRefreshTokens(const QString &uid);

    void storeOobCode(const QString &codeHash, const OobCodeRow &row, qint64 nowMs);
    std::optional<OobCodeRow> oobCode(const QString &codeHash);
    void markOobCodeUsed(const QString &codeHash);

private:
    std::optional<UserRecord> one(const QString &where, const QVariantList &values);
    Database &_db;
};

} // namespace backend
