#pragma once

#include "engine/identity_client.h"
#include "identity_tokens.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace engine { class SecureStorage; }
class IdentityRestTransport;
class JoinedResult;
class QJsonObject;

// The identity client: Firebase Authentication's public REST protocol, against the hosted
// service or the local backend. Keeps the refresh token and the user record in the secure
// store, so that a later run starts signed in, also offline.
class IdentityPlugin final : public engine::IdentityClient {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "identity";
    static constexpr char kRefreshTokenKey[] = "identity.refresh_token";
    static constexpr char kUserKey[] = "identity.user";
    static constexpr char kSessionKeptKey[] = "session_kept";
    static constexpr char kEndpointVariable[] = "VANTREL_IDENTITY_URL";

    struct Endpoint {
        QString prefix;      // "https://" or "http://127.0.0.1:PORT/"
        QString apiKey;
    };
    // The build settings, with VANTREL_IDENTITY_URL in place of the prefix when it is set.
    static Endpoint configuredEndpoint();

    using Clock = std::function<QDateTime()>;

    explicit IdentityPlugin(engine::SecureStorage *storage, QObject *parent = nullptr);
    IdentityPlugin(engine::SecureStorage *storage, Endpoint endpoint, QObject *parent = nullptr);
    ~IdentityPlugin() override;

    // Tests shorten the request time-out and move the client's clock.
    void setRequestTimeout(std::chrono::milliseconds timeout);
    void setClock(Clock clock);

    // A note in the clear, holding no secret, of whether a session is kept in the secure store:
    // a start with none kept does not wait for the keychain. read() is empty while not known.
    struct SessionNote {
        std::function<std::optional<bool>()> read;
        std::function<void(bool kept)> write;
    };
    // The note the studio keeps in its configuration folder.
    static SessionNote settingsNote();
    void setSessionNote(SessionNote note);
    // Reads the secure store, once, when the start left that for after the first frame; a
    // session found there after all is restored then.
    QCoro::Task<> readDeferredStore();

    QCoro::Task<> initialize() override;
    std::optional<engine::IdentityUser> currentUser() const override;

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
    QDateTime now() const;

    QCoro::Task<engine::UserCredential> signIn(QString operation, QJsonObject body, std::optional<bool> isNewUser);
    QCoro::Task<engine::IdentityUser> lookup(QString idToken);
    // A request on behalf of the signed-in user: adds its ID token, and ends the session
    // when the service refuses the user for good.
    QCoro::Task<QJsonObject> userRequest(QString operation, QJsonObject body);
    QCoro::Task<> updateAccount(QJsonObject body);
    // A sign-in that must name the signed-in user; its tokens replace the session's.
    QCoro::Task<> reauthenticate(QString operation, QJsonObject body);
    QCoro::Task<> confirmPhoneNumber(QString verificationId, QString smsCode);
    // Takes the tokens of an answer for the signed-in user and reads the user again.
    QCoro::Task<> adoptAnswer(QJsonObject answer, quint64 session);

    // The one refresh in flight, started when there is none.
    QCoro::Task<QString> refreshTokens();
    QCoro::Task<> runRefresh(std::shared_ptr<JoinedResult> pending, quint64 session, QString refreshToken);
    QCoro::Task<> completeRestore(quint64 session);
    QCoro::Task<> restoreFromStore();
    void noteSessionKept(bool kept);

    void startSession(const engine::IdentityUser &user, const IdentityTokens &tokens);
    void applyUser(const engine::IdentityUser &user);
    QCoro::Task<> endSession();
    // Brings the secure store in line with the session; concurrent calls join one writer.
    QCoro::Task<> syncStore();

    QPointer<engine::SecureStorage> _storage;
    std::unique_ptr<IdentityRestTransport> _rest;
    Clock _clock;

    std::optional<engine::IdentityUser> _user;
    IdentityTokens _tokens;
    quint64 _session = 0;              // changes with every sign-in and sign-out
    bool _initialized = false;
    SessionNote _note;
    bool _storeReadDeferred = false;
    std::shared_ptr<JoinedResult> _refresh;
    std::shared_ptr<JoinedResult> _storeSync;
    bool _storeDirty = false;
};
