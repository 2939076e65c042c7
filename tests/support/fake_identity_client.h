#pragma once

#include "engine/identity_client.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace testing_support {

// An identity client without a service: signed in or out as the test says, with a fixed token.
class FakeIdentityClient final : public engine::IdentityClient {
    Q_OBJECT
public:
    using engine::IdentityClient::IdentityClient;

    void signInAs(const QString &uid = QStringLiteral("user-1"), const QString &token = QStringLiteral("token-1"));
    void setSignedOut();
    void setToken(const QString &token) { _token = token; }
    // idToken() raises this identity error until cleared.
    void failTokenWith(std::optional<engine::IdentityError> error) { _tokenError = std::move(error); }

    // Replaces the signed-in user (providers, phone number, ...).
    void setUser(const engine::IdentityUser &user);
    // The named operation ("reauthenticateWithPassword", "deleteUser", ...) raises this until cleared.
    void failWith(const QString &operation, std::optional<engine::IdentityError> error);
    // Each call of the account operations, with its arguments: "reauthenticateWithPassword a@b pw".
    const QStringList &calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }

    int idTokenCalls() const { return _idTokenCalls; }
    int forcedRefreshCalls() const { return _forcedRefreshCalls; }
    int initializeCalls() const { return _initializeCalls; }

    QCoro::Task<> initialize() override;
    std::optional<engine::IdentityUser> currentUser() const override { return _user; }
    QCoro::Task<engine::UserCredential> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<engine::UserCredential> createUserWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<engine::UserCredential> signInWithCustomToken(QString token) override;
    QCoro::Task<engine::UserCredential> signInWithCredential(engine::IdpCredential credential) override;
    QCoro::Task<> reloadUser() override;
    QCoro::Task<QString> idToken(bool forceRefresh = false) override;
    QCoro::Task<> sendEmailVerification() override;
    QCoro::Task<> sendPasswordResetEmail(QString email) override;
    QCoro::Task<> updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl) override;
    QCoro::Task<> updateEmail(QString email) override;
    QCoro::Task<> updatePassword(QString password) override;
    QCoro::Task<> deleteUser() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> reauthenticateWithPassword(QString email, QString password) override;
    QCoro::Task<> reauthenticateWithCredential(engine::IdpCredential credential) override;
    QCoro::Task<> verifyBeforeUpdateEmail(QString newEmail) override;
    QCoro::Task<> linkWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<QString> verifyPhoneNumber(QString phoneNumber) override;
    QCoro::Task<> linkPhoneNumber(QString verificationId, QString smsCode) override;
    QCoro::Task<> updatePhoneNumber(QString verificationId, QString smsCode) override;

private:
    engine::UserCredential signedInWith(const QString &email);
    // Records the call and raises the failure set for it.
    void enter(const QString &operation, const QStringList &arguments = {});
    QHash<QString, engine::IdentityError> _failures;
    QStringList _calls;

    std::optional<engine::IdentityUser> _user;
    QString _token = QStringLiteral("token-1");
    std::optional<engine::IdentityError> _tokenError;
    int _idTokenCalls = 0;
    int _forcedRefreshCalls = 0;
    int _initializeCalls = 0;
};

// Registers a fake identity client in a fresh engine for the scope of a test and empties the
// engine again afterwards. Use as a member of a fixture or a local in a test.
class ScopedFakeIdentity final {
public:
    ScopedFakeIdentity();
    ~ScopedFakeIdentity();
    ScopedFakeIdentity(const ScopedFakeIdentity &) = delete;
    ScopedFakeIdentity &operator=(const ScopedFakeIdentity &) = delete;

    FakeIdentityClient &client() { return *_client; }
    FakeIdentityClient *operator->() { return _client; }

private:
    FakeIdentityClient *_client = nullptr;   // owned by the engine's registrar
};

} // namespace testing_support
