#pragma once

#include "engine/engine.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace engine {

// The signed-in user as the identity service describes it.
struct IdentityUser {
    QString uid;
    QString email;                 // empty when the account has none
    QString displayName;           // empty when not set
    QString photoUrl;
    bool emailVerified = false;
    QStringList providerIds;       // "password", "google.com", "apple.com", "phone", ...
    QString phoneNumber;           // E.164 ("+447700900123"); empty when none is linked
};

// The result of a sign-in: the user, when the service gave one.
struct UserCredential {
    std::optional<IdentityUser> user;
    bool isNewUser = false;
};

// A credential of an outside identity provider, exchanged for a session of ours.
struct IdpCredential {
    QString providerId;            // "google.com", "apple.com"
    QString idToken;
    QString accessToken;
    QString rawNonce;
};

// A failure of the identity client. `code` is the stable text the screens map to messages
// ("user-not-found", "wrong-password", "network-request-failed", ...).
class IdentityError : public std::runtime_error {
public:
    IdentityError(QString code, QString message);
    const QString &code() const { return _code; }
    const QString &message() const { return _message; }
private:
    QString _code;
    QString _message;
};

// The application's side of the identity service.
class IdentityClient : public Facility {
    Q_OBJECT
public:
    using Facility::Facility;

    // Restores the user signed in on an earlier run, if any. Never raises.
    virtual QCoro::Task<> initialize() = 0;
    virtual std::optional<IdentityUser> currentUser() const = 0;

    virtual QCoro::Task<UserCredential> signInWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<UserCredential> createUserWithEmailAndPassword(QString email, QString password) = 0;
    virtual QCoro::Task<UserCredential> signInWithCustomToken(QString token) = 0;
    virtual QCoro::Task<UserCredential> signInWithCredential(IdpCredential credential) = 0;

    // Refreshes the user's record (the e-mail-verified flag among it) from the service.
    virtual QCoro::Task<> reloadUser() = 0;
    // The current ID token, renewed when it is about to expire or when forced.
    virtual QCoro::Task<QString> idToken(bool forceRefresh = false) = 0;

    virtual QCoro::Task<> sendEmailVerification() = 0;
    virtual QCoro::Task<> sendPasswordResetEmail(QString email) = 0;
    virtual QCoro::Task<> updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) = 0;
    virtual QCoro::Task<> updateEmail(QString email) = 0;
    virtual QCoro::Task<> updatePassword(QString password) = 0;
    virtual QCoro::Task<> deleteUser() = 0;
    virtual QCoro::Task<> signOut() = 0;

    // Proves the signed-in user again, for changes that need a recent sign-in. Fails with
    // "user-mismatch" when the credential belongs to another account, which then stays unused.
    virtual QCoro::Task<> reauthenticateWithPassword(QString email, QString password) = 0;
    virtual QCoro::Task<> reauthenticateWithCredential(IdpCredential credential) = 0;
    // Sends a link to the new address; the address changes when the link is followed.
    virtual QCoro::Task<> verifyBeforeUpdateEmail(QString newEmail) = 0;
    // Adds an e-mail-and-password sign-in to an account that has none.
    virtual QCoro::Task<> linkWithEmailAndPassword(QString email, QString password) = 0;
    // Sends an SMS code to the number (E.164) and gives the verification id to confirm it with.
    virtual QCoro::Task<QString> verifyPhoneNumber(QString phoneNumber) = 0;
    // Attaches the verified number to the user (none yet), or replaces the user's number.
    virtual QCoro::Task<> linkPhoneNumber(QString verificationId, QString smsCode) = 0;
    virtual QCoro::Task<> updatePhoneNumber(QString verificationId, QString smsCode) = 0;

Q_SIGNALS:
    // The user signed in, signed out or changed (profile, e-mail, verification).
    void authStateChanged();
};

} // namespace engine
