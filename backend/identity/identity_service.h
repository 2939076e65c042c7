#pragma once

#include "http/request_context.h"
#include "identity/password_hash.h"
#include "identity/rate_limiter.h"
#include "identity/user_store.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace backend {

class Clock;
class Database;

struct IdentitySettings {
    password_hash::Cost passwordCost = password_hash::defaultCost;  // tests lower it
    int minPasswordLength = 6;
    std::chrono::seconds idTokenLifetime{3600};
    std::chrono::seconds customTokenLifetime{3600};
    std::chrono::seconds idpTokenLifetime{3600};
    std::chrono::seconds verifyEmailCodeLifetime{3 * 24 * 3600};
    std::chrono::seconds passwordResetCodeLifetime{3600};
    int failedSignInLimit = 5;  // failed password sign-ins per e-mail within the window
    std::chrono::seconds failedSignInWindow{15 * 60};
    int codeSendLimit = 5;  // e-mails with codes per address within the window
    std::chrono::seconds codeSendWindow{3600};
    int signUpLimit = 100;  // new accounts per client address within the window, as the hosted service
    std::chrono::seconds signUpWindow{3600};
    // E-mail, password and deletion changes need a sign-in this recent, as the hosted service.
    std::chrono::seconds recentSignInWindow{300};
    std::chrono::seconds phoneCodeLifetime{600};
    int phoneCodeLimit = 5;  // SMS codes per number within the window
    std::chrono::seconds phoneCodeWindow{3600};
    int phoneCodeAttempts = 5;  // wrong codes before a verification is void
    // Switched off, the provider's sign-ins answer OPERATION_NOT_ALLOWED.
    bool passwordSignInEnabled = true;
    bool idpSignInEnabled = true;
    bool customTokenSignInEnabled = true;
};

// An e-mail the service would have sent; the link opens /identity/action on this server.
struct SentEmail {
    QString kind;  // "VERIFY_EMAIL", "PASSWORD_RESET", "VERIFY_AND_CHANGE_EMAIL" or a notice's
    QString email;
    QString code;
    QString link;
    QDateTime sentAt;
};

// A text message with a phone verification code, written to the mail folder instead of sent.
struct SentSms {
    QString phoneNumber;
    QString code;
    QDateTime sentAt;
};

// The password part of an operation: made and run off the request thread, it holds copies
// and sees nothing of the service.
struct PasswordWork {
    QString password;
    QString stored;  // the hash to check against; empty: a new hash is made
    password_hash::Cost cost;

    struct Result {
        bool matched = false;  // of a check
        QString hash;          // the new hash: of every make, and of a check that calls for one
    };
    Result operator()() const;
};

// An operation in two steps: `work` off the request thread, when there is a password to hash,
// then `finish` on the request thread with what it gave. Either raises IdentityError.
struct StagedOperation {
    std::optional<PasswordWork> work;
    std::function<QJsonObject(const PasswordWork::Result &)> finish;

    QJsonObject runHere() const;  // both steps at once, for callers that may wait
};

// The identity service: Firebase Authentication's REST operations over our own store.
// Each operation takes the request body and gives the answer body, or raises IdentityError.
class IdentityService final : public QObject {
    Q_OBJECT
public:
    IdentityService(Database &database, const Clock &clock, const QByteArray &secret,
                    QString projectId, std::function<QString()> baseUrl,
                    QObject *parent = nullptr);
    ~IdentityService() override;

    IdentitySettings &settings() { return _settings; }
    void setIdTokenLifetime(std::chrono::seconds lifetime) { _settings.idTokenLifetime = lifetime; }
    const QString &projectId() const { return _projectId; }
    QString issuer() const;

    QJsonObject signUp(const QJsonObject &request);
    QJsonObject signInWithPassword(const QJsonObject &request);
    QJsonObject signInWithCustomToken(const QJsonObject &request);
    QJsonObject signInWithIdp(const QJsonObject &request);
    QJsonObject lookup(const QJsonObject &request);
    QJsonObject update(const QJsonObject &request);
    QJsonObject sendOobCode(const QJsonObject &request);
    QJsonObject resetPassword(const QJsonObject &request);
    QJsonObject deleteAccount(const QJsonObject &request);
    QJsonObject sendVerificationCode(const QJsonObject &request);
    QJsonObject signInWithPhoneNumber(const QJsonObject &request);
    // The secure-token grant; fields from a form or a JSON body.
    QJsonObject refresh(const QHash<QString, QString> &fields);

    // The operations that hash or check a password, in two steps; those above run both at
    // once. Sign-ups are limited per client address (none: not limited).
    StagedOperation stageSignUp(const QJsonObject &request, const QString &client);
    StagedOperation stageSignInWithPassword(const QJsonObject &request);
    StagedOperation stageUpdate(const QJsonObject &request);
    StagedOperation stageResetPassword(const QJsonObject &request);

    // The e-mail address a verify-e-mail code confirmed.
    QString applyEmailVerification(const QString &code);
    // The new address a change-e-mail code moved the account to.
    QString applyEmailChange(const QString &code);
    // The e-mail address a password-reset code belongs to, without using it up.
    QString checkPasswordResetCode(const QString &code);

    // The caller of a backend route. Raises IdentityError INVALID_ID_TOKEN, TOKEN_EXPIRED,
    // USER_NOT_FOUND or USER_DISABLED.
    AuthUser verifyIdToken(const QString &token);

    // Tokens that only this server accepts: a custom token for signInWithCustomToken and an
    // identity provider's token for signInWithIdp (there is no real provider here).
    QString mintCustomToken(const QString &uid);
    QString mintIdpToken(const QString &providerId, const QString &subject, const QString &email,
                         const QString &displayName = {}, bool emailVerified = true);

    // Direct access for tests and features that manage accounts.
    UserRecord createAccount(const QString &email, const QString &password, bool emailVerified);
    struct Session {
        QString idToken;
        QString refreshToken;
    };
    Session signInDirectly(const QString &uid);
    std::optional<UserRecord> user(const QString &uid);
    std::optional<UserRecord> userByEmail(const QString &email);
    void setUserDisabled(const QString &uid, bool disabled);
    // A name for an account that has none yet; an existing name stays.
    void adoptDisplayName(const QString &uid, const QString &name);

    // Where e-mails are written as files, one each, for the person running the backend to
    // open; none: they are kept in outbox() only.
    void setMailFolder(const QString &folder) { _mailFolder = folder; }
    const QList<SentEmail> &outbox() const { return _outbox; }
    std::optional<SentEmail> lastEmailTo(const QString &email) const;
    void clearOutbox() { _outbox.clear(); }
    // A notice without a code (a changed password), recorded and written like the others.
    void sendNotice(const QString &email, const QString &kind);
    const QList<SentSms> &smsOutbox() const { return _smsOutbox; }

signals:
    // Inside the transaction that deletes the account: the rows that name it are removed here.
    void userDeleting(const QString &uid, const QString &email);
    // Once the deletion is stored: what is kept outside the database lets go of the account.
    void userDeleted(const QString &uid);
    // Every sign-in of the account ended at once (its address changed): each device signs in anew.
    void signInsEnded(const QString &uid);

private:
    struct TokenCheck {
        UserRecord user;
        QJsonObject claims;
    };
    TokenCheck checkIdToken(const QString &token);
    std::optional<QJsonObject> verifiedClaims(const QString &token);
    std::optional<UserRecord> signedInUser(const QString &uid);
    Session startSession(UserRecord &user, const QString &provider);
    QString makeIdToken(const UserRecord &user, const QString &provider, qint64 authTime) const;
    QJsonObject tokenFields(const Session &session) const;
    QJsonObject userJson(const UserRecord &user) const;
    QJsonArray providerUserInfo(const UserRecord &user) const;
    void validatePassword(const QString &password) const;
    QString normalizedEmail(const QJsonValue &value) const;
    void sendCode(const UserRecord &user, const QString &kind, const QString &recipient);
    void requireRecentSignIn(const QJsonObject &claims) const;
    QString validPhoneNumber(const QJsonValue &value) const;
    QString takePhoneVerification(const QJsonObject &request);
    void deliverSms(const SentSms &sms) const;
    QString deliver(const SentEmail &email) const;  // the file written, or none
    OobCodeRow usableCode(const QString &code, const QString &kind);
    QJsonObject applyUpdate(const QJsonObject &request, const QString &passwordHash);
    void setPassword(UserRecord &user, const QString &passwordHash);
    QString newUid();

    Database &_database;
    const Clock &_clock;
    UserStore _users;
    RateLimiter _limiter;
    IdentitySettings _settings;
    QByteArray _idKey;
    QByteArray _customKey;
    QByteArray _idpKey;
    QString _projectId;
    std::function<QString()> _baseUrl;
    QList<SentEmail> _outbox;
    QList<SentSms> _smsOutbox;
    struct PhoneVerification {
        QString phoneNumber;
        QString codeHash;
        qint64 expiresAt = 0;  // ms
        int wrongCodes = 0;
    };
    // By session info; kept in memory like the hosted service's short-lived sessions.
    QHash<QString, PhoneVerification> _phoneVerifications;
    QString _mailFolder;
    // Every request carries a token: what its signature proves is kept per token, and the
    // accounts read are kept until the next change of data.
    static constexpr qsizetype kMaxKeptTokens = 4096;
    QHash<QString, QJsonObject> _verifiedTokens;
    QHash<QString, UserRecord> _usersRead;
    quint64 _usersReadGeneration = 0;
};

} // namespace backend
