/*
 * Signs users in against the identity REST service and keeps one session: the user, its tokens and
 * a copy in secure storage. Sign-in asks for tokens, looks up the user, then starts the session;
 * requests for the signed-in user go through userRequest(), which obtains a current ID token
 * first. _session changes whenever a session starts or ends, so a coroutine resuming after a wait
 * compares it with the number it noted and drops results of an older session. initialize()
 * restores the saved session, and syncStore() writes changes back.
 */
#include "identity_plugin.h"

#include "engine/facilities.h"
#include "engine/log.h"
#include "identity_errors.h"
#include "identity_rest_transport.h"
#include "identity_user_record.h"
#include "joined_result.h"

#include "build_settings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// For answers that arrived as a success but lack the tokens, user or session info the caller
// needs.
engine::IdentityError unreadableAnswer()
{
    return identity_errors::withCode(u"internal-error"_s);
}

// The provider's tokens as the signInWithIdp post body carries them.
QString idpPostBody(const engine::IdpCredential &credential)
{
    QStringList fields;
    // Empty fields are left out, and percent-encoding keeps "&", "=" and "+" inside a value from
    // being read as form syntax: access token "a+b" with provider "x.y" gives
    // "access_token=a%2Bb&providerId=x.y".
    const auto add = [&fields](const char *name, const QString &value) {
        if (!value.isEmpty())
            fields << QString(QLatin1StringView(name) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("id_token", credential.idToken);
    add("access_token", credential.accessToken);
    add("nonce", credential.rawNonce);
    add("providerId", credential.providerId);
    return fields.join(u'&');
}

} // namespace

IdentityPlugin::Endpoint IdentityPlugin::configuredEndpoint()
{
    Endpoint endpoint{QString::fromUtf8(build_settings::identityUrl), QString::fromUtf8(build_settings::identityApiKey)};
    // The environment variable replaces the URL prefix alone; the API key still comes from the
    // build settings. A blank value counts as not set.
    const QString prefix = qEnvironmentVariable(kEndpointVariable).trimmed();
    if (!prefix.isEmpty())
        endpoint.prefix = prefix;
    return endpoint;
}

IdentityPlugin::IdentityPlugin(engine::SecureStorage *storage, QObject *parent)
    : IdentityPlugin(storage, configuredEndpoint(), parent)
{
}

IdentityPlugin::IdentityPlugin(engine::SecureStorage *storage, Endpoint endpoint, QObject *parent)
    : engine::IdentityClient(parent)
    , _storage(storage)
    , _rest(std::make_unique<IdentityRestTransport>(endpoint.prefix, endpoint.apiKey))
    , _clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

IdentityPlugin::~IdentityPlugin() = default;

void IdentityPlugin::setRequestTimeout(std::chrono::milliseconds timeout)
{
    _rest->setTimeout(timeout);
}

void IdentityPlugin::setClock(Clock clock)
{
    _clock = std::move(clock);
}

QDateTime IdentityPlugin::now() const
{
    return _clock();
}

std::optional<engine::IdentityUser> IdentityPlugin::currentUser() const
{
    return _user;
}

// --- start-up -----------------------------------------------------------------------------

IdentityPlugin::SessionNote IdentityPlugin::settingsNote()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(u"identity.ini"_s);
    const QString key = QString::fromLatin1(kSessionKeptKey);
    // Both functions capture the path and key by value and open the settings anew on each call, so
    // they do not depend on the plugin's lifetime. A missing key reads as nullopt, which
    // initialize() treats differently from a stored false.
    return SessionNote{
        [path, key]() -> std::optional<bool> {
            const QSettings settings(path, QSettings::IniFormat);
            const QVariant kept = settings.value(key);
            if (!kept.isValid())
                return std::nullopt;
            return kept.toBool();
        },
        [path, key](bool kept) {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(key, kept);
        },
    };
}

void IdentityPlugin::setSessionNote(SessionNote note)
{
    _note = std::move(note);
}

void IdentityPlugin::noteSessionKept(bool kept)
{
    if (_note.write)
        _note.write(kept);
}

QCoro::Task<> IdentityPlugin::initialize()
{
    // The flag is set before the first wait, so a second call made while the store is still being
    // read returns at once.
    if (_initialized || !_storage)
        co_return;
    _initialized = true;
    // Nobody was signed in last time: the first frame does not wait for the keychain.
    if (const auto kept = _note.read ? _note.read() : std::nullopt; kept && !*kept) {
        // Only a stored false defers the read. True or no note at all leads to restoreFromStore()
        // below, since a session may then be waiting in the store.
        _storeReadDeferred = true;
        co_return;
    }
    co_await restoreFromStore();
}

QCoro::Task<> IdentityPlugin::readDeferredStore()
{
    // The flag is cleared before the wait, so overlapping calls read the store once. Nothing
    // happens unless initialize() deferred the read.
    if (!std::exchange(_storeReadDeferred, false))
        co_return;
    co_await restoreFromStore();
}

QCoro::Task<> IdentityPlugin::restoreFromStore()
{
    // The plugin or the storage can be destroyed while this coroutine waits. The guarded pointers
    // tell it so, and members must not be touched after a wait until self has been checked.
    QPointer self = this;
    QPointer<engine::SecureStorage> storage = _storage;
    std::optional<QString> refreshToken;
    std::optional<QString> record;
    try {
        refreshToken = co_await storage->read(QString::fromLatin1(kRefreshTokenKey));
        // The record is of no use without a refresh token, so the second read is skipped then.
        if (refreshToken && !refreshToken->isEmpty() && storage)
            record = co_await storage->read(QString::fromLatin1(kUserKey));
    } catch (const std::exception &error) {
        qCWarning(lcSession, "The saved session could not be read: %s", error.what());
        co_return;
    }
    if (!self)
        co_return;
    noteSessionKept(refreshToken && !refreshToken->isEmpty());
    // Nobody was signed in, or somebody signed in while we read.
    if (!refreshToken || refreshToken->isEmpty() || _user)
        co_return;

    // Only the refresh token is kept between runs; the other token fields start empty, and
    // completeRestore() fetches new ones. The new session number makes work begun earlier
    // recognise that its session is over.
    _tokens = IdentityTokens{{}, *refreshToken, {}};
    const quint64 session = ++_session;
    if (const auto user = record ? identity_user_record::fromStored(*record) : std::nullopt) {
        // Signed in at once, also offline; the tokens and the record follow in the background.
        _user = *user;
        Q_EMIT authStateChanged();
        // Not awaited, so initialize() returns without waiting for the network. The task carries
        // on by itself and uses the session number to notice a sign-out or a new sign-in.
        completeRestore(session);
        co_return;
    }
    // Without a readable record the user is known only once the service has answered.
    co_await completeRestore(session);
}

QCoro::Task<> IdentityPlugin::completeRestore(quint64 session)
{
    QPointer self = this;
    bool ends = false;
    QString code;
    // Three outcomes: the service confirms the user and the record is updated, it refuses the
    // session and the user is signed out, or another failure such as a lost connection leaves the
    // restored state for a later request to settle.
    try {
        co_await refreshTokens();
        if (!self || session != _session)
            co_return;
        const engine::IdentityUser user = co_await lookup(_tokens.idToken);
        if (!self || session != _session)
            co_return;
        applyUser(user);
        co_await syncStore();
        co_return;
    } catch (const engine::IdentityError &error) {
        ends = identity_errors::endsSession(error);
        code = error.code();
    } catch (const std::exception &) {
        code = u"unknown"_s;
    }
    if (!self || session != _session)
        co_return;   // a refused refresh has already signed the user out
    if (ends) {
        qCInfo(lcSession, "The saved session was refused by the identity service; signed out.");
        co_await endSession();
        co_return;
    }
    qCInfo(lcSession, "The saved session could not be confirmed now (%s); it stays signed in.", qPrintable(code));
}

// --- sign-in ------------------------------------------------------------------------------

QCoro::Task<engine::UserCredential> IdentityPlugin::signInWithEmailAndPassword(QString email, QString password)
{
    // The last argument says whether the account is new. Password sign-in and sign-up know it
    // beforehand; the token and provider sign-ins pass nullopt, and signIn() then reads isNewUser
    // from the answer.
    return signIn(u"signInWithPassword"_s, QJsonObject{{"email"_L1, email}, {"password"_L1, password}}, false);
}

QCoro::Task<engine::UserCredential> IdentityPlugin::createUserWithEmailAndPassword(QString email, QString password)
{
    return signIn(u"signUp"_s, QJsonObject{{"email"_L1, email}, {"password"_L1, password}}, true);
}

QCoro::Task<engine::UserCredential> IdentityPlugin::signInWithCustomToken(QString token)
{
    return signIn(u"signInWithCustomToken"_s, QJsonObject{{"token"_L1, token}}, std::nullopt);
}

QCoro::Task<engine::UserCredential> IdentityPlugin::signInWithCredential(engine::IdpCredential credential)
{
    // A provider and at least one of its two tokens are required; the check comes before any
    // request is sent.
    if (credential.providerId.isEmpty() || (credential.idToken.isEmpty() && credential.accessToken.isEmpty())) {
        throw identity_errors::withCode(u"invalid-credential"_s);
    }
    const QJsonObject body{
        {"postBody"_L1, idpPostBody(credential)},
        {"requestUri"_L1, u"http://localhost"_s},
        {"returnIdpCredential"_L1, true},
    };
    const QString operation = u"signInWithIdp"_s;
    co_return co_await signIn(operation, body, std::nullopt);
}

QCoro::Task<> IdentityPlugin::reauthenticateWithPassword(QString email, QString password)
{
    const QJsonObject body{{"email"_L1, email}, {"password"_L1, password}};
    co_await reauthenticate(u"signInWithPassword"_s, body);
}

QCoro::Task<> IdentityPlugin::reauthenticateWithCredential(engine::IdpCredential credential)
{
    if (credential.providerId.isEmpty() || (credential.idToken.isEmpty() && credential.accessToken.isEmpty()))
        throw identity_errors::withCode(u"invalid-credential"_s);
    const QJsonObject body{
        {"postBody"_L1, idpPostBody(credential)},
        {"requestUri"_L1, u"http://localhost"_s},
        {"returnIdpCredential"_L1, true},
    };
    co_await reauthenticate(u"signInWithIdp"_s, body);
}

QCoro::Task<> IdentityPlugin::reauthenticate(QString operation, QJsonObject body)
{
    if (!_user)
        throw identity_errors::noCurrentUser();
    QPointer self = this;
    // Reauthentication renews the tokens of the running session and does not start a new one, so
    // _session stays the same and authStateChanged is emitted only if the user's record differs.
    const quint64 session = _session;
    const QString uid = _user->uid;
    body.insert("returnSecureToken"_L1, true);
    // Not a request of the user's: a refusal here proves nothing about the session.
    const QJsonObject answer = co_await _rest->accounts(operation, body);
    if (!self || session != _session)
        throw identity_errors::noCurrentUser();
    // Valid details of another account must not replace this session's tokens, so the uid is
    // compared before adoptAnswer() stores anything.
    if (answer.value("needConfirmation"_L1).toBool() || answer.value("localId"_L1).toString() != uid)
        throw identity_errors::withCode(u"user-mismatch"_s);
    co_await adoptAnswer(answer, session);
}

QCoro::Task<> IdentityPlugin::adoptAnswer(QJsonObject answer, quint64 session)
{
    QPointer self = this;
    const auto tokens = identity_tokens::fromAnswer(answer, now(), _tokens.refreshToken);
    if (!tokens)
        throw unreadableAnswer();
    _tokens = *tokens;
    // Later callers of refreshTokens() then start a new request with the new refresh token instead
    // of joining one begun with the old.
    _refresh.reset();
    const engine::IdentityUser user = co_await lookup(_tokens.idToken);
    if (!self || session != _session)
        co_return;
    applyUser(user);
    co_await syncStore();
}

QCoro::Task<engine::UserCredential> IdentityPlugin::signIn(QString operation, QJsonObject body, std::optional<bool> isNewUser)
{
    QPointer self = this;
    body.insert("returnSecureToken"_L1, true);
    // No member changes until both the sign-in and the lookup have succeeded, so a failed attempt
    // leaves the earlier session untouched. For the same reason lookup() is given the new token
    // directly: _tokens still holds the old one.
    const QJsonObject answer = co_await _rest->accounts(operation, body);
    if (!self)
        co_return engine::UserCredential{};
    // A provider sign-in for an address whose account was made another way.
    if (answer.value("needConfirmation"_L1).toBool())
        throw identity_errors::withCode(u"account-exists-with-different-credential"_s);
    const auto tokens = identity_tokens::fromAnswer(answer, now());
    if (!tokens)
        throw unreadableAnswer();
    const engine::IdentityUser user = co_await lookup(tokens->idToken);
    if (!self)
        co_return engine::UserCredential{};

    startSession(user, *tokens);
    // An explicit value from the caller wins; otherwise a missing isNewUser field counts as false.
    const bool newUser = isNewUser.value_or(answer.value("isNewUser"_L1).toBool());
    co_await syncStore();
    co_return engine::UserCredential{user, newUser};
}

QCoro::Task<engine::IdentityUser> IdentityPlugin::lookup(QString idToken)
{
    const QString operation = u"lookup"_s;
    const QJsonObject body{{"idToken"_L1, idToken}};
    // Goes straight to the transport and not through userRequest(), so a refusal here does not end
    // the session by itself; the exception goes to the caller.
    const QJsonObject answer = co_await _rest->accounts(operation, body);
    const auto user = identity_user_record::fromLookup(answer);
    if (!user)
        throw unreadableAnswer();
    co_return *user;
}

// --- the signed-in user -------------------------------------------------------------------

QCoro::Task<QJsonObject> IdentityPlugin::userRequest(QString operation, QJsonObject body)
{
    // Common path for requests that carry the user's token: get a token, add it to the body, send,
    // and end the session if the service refuses the user for good. The caller still receives the
    // original exception in that case.
    if (!_user)
        throw identity_errors::noCurrentUser();
    QPointer self = this;
    const quint64 session = _session;
    const QString token = co_await idToken(false);
    // The session may have changed while the token was being refreshed. Sending then would act for
    // a user who is no longer the current one.
    if (!self || session != _session)
        throw identity_errors::noCurrentUser();
    body.insert("idToken"_L1, token);

    // C++ does not allow co_await inside a catch handler, so the exception is kept, the session is
    // ended after the try block, and the exception is thrown again last.
    std::exception_ptr failure;
    bool ends = false;
    try {
        co_return co_await _rest->accounts(operation, body);
    } catch (const engine::IdentityError &error) {
        failure = std::current_exception();
        ends = identity_errors::endsSession(error);
    }
    // Compared again because the request itself was a wait: a late refusal of the old session must
    // not sign out a user who has signed in since.
    if (ends && self && session == _session)
        co_await endSession();
    std::rethrow_exception(failure);
}

QCoro::Task<> IdentityPlugin::reloadUser()
{
    QPointer self = this;
    const quint64 session = _session;
    const QString operation = u"lookup"_s;
    const QJsonObject answer = co_await userRequest(operation, QJsonObject());
    if (!self || session != _session)
        co_return;
    const auto user = identity_user_record::fromLookup(answer);
    if (!user)
        throw unreadableAnswer();
    applyUser(*user);
    co_await syncStore();
}

QCoro::Task<QString> IdentityPlugin::idToken(bool forceRefresh)
{
    if (!_user)
        throw identity_errors::noCurrentUser();
    // The plugin's clock decides whether the token is still usable. A refresh already under way is
    // joined, not repeated.
    if (!identity_tokens::needsRefresh(_tokens, now(), forceRefresh))
        co_return QString(_tokens.idToken);   // a copy: co_return of a member would move it out
    co_return co_await refreshTokens();
}

QCoro::Task<> IdentityPlugin::sendEmailVerification()
{
    const QString operation = u"sendOobCode"_s;
    const QJsonObject body{{"requestType"_L1, u"VERIFY_EMAIL"_s}};
    co_await userRequest(operation, body);
}

QCoro::Task<> IdentityPlugin::sendPasswordResetEmail(QString email)
{
    const QString operation = u"sendOobCode"_s;
    const QJsonObject body{{"requestType"_L1, u"PASSWORD_RESET"_s}, {"email"_L1, email}};
    // Sent without a token, so it works with nobody signed in. sendEmailVerification() uses the
    // same operation but needs the user's token and goes through userRequest().
    co_await _rest->accounts(operation, body);
}

QCoro::Task<> IdentityPlugin::updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl)
{
    // Absent: leave as it is; empty: remove it.
    QJsonObject body;
    // Removals travel as a list of attribute names, new values as fields. An empty display name
    // with photo "p" gives {"deleteAttribute": ["DISPLAY_NAME"], "photoUrl": "p"}.
    QJsonArray removed;
    if (displayName) {
        if (displayName->isEmpty())
            removed << u"DISPLAY_NAME"_s;
        else
            body.insert("displayName"_L1, *displayName);
    }
    if (photoUrl) {
        if (photoUrl->isEmpty())
            removed << u"PHOTO_URL"_s;
        else
            body.insert("photoUrl"_L1, *photoUrl);
    }
    if (!removed.isEmpty())
        body.insert("deleteAttribute"_L1, removed);
    // With both arguments absent no request is made, but a missing user is still reported as it
    // would be for a real change.
    if (body.isEmpty()) {
        if (!_user)
            throw identity_errors::noCurrentUser();
        co_return;
    }
    co_await updateAccount(body);
}

QCoro::Task<> IdentityPlugin::updateEmail(QString email)
{
    const QJsonObject body{{"email"_L1, email}};
    co_await updateAccount(body);
}

QCoro::Task<> IdentityPlugin::updatePassword(QString password)
{
    const QJsonObject body{{"password"_L1, password}};
    co_await updateAccount(body);
}

QCoro::Task<> IdentityPlugin::verifyBeforeUpdateEmail(QString newEmail)
{
    const QString operation = u"sendOobCode"_s;
    const QJsonObject body{{"requestType"_L1, u"VERIFY_AND_CHANGE_EMAIL"_s}, {"newEmail"_L1, newEmail}};
    co_await userRequest(operation, body);
}

QCoro::Task<> IdentityPlugin::linkWithEmailAndPassword(QString email, QString password)
{
    if (!_user)
        throw identity_errors::noCurrentUser();
    // Linking is an account update with an e-mail address and password, the same fields that
    // updateEmail() and updatePassword() send. Without this check it would change an existing
    // password sign-in instead of adding one.
    if (_user->providerIds.contains(u"password"_s))
        throw identity_errors::withCode(u"provider-already-linked"_s);
    const QJsonObject body{{"email"_L1, email}, {"password"_L1, password}};
    co_await updateAccount(body);
}

QCoro::Task<QString> IdentityPlugin::verifyPhoneNumber(QString phoneNumber)
{
    const QString operation = u"sendVerificationCode"_s;
    const QJsonObject body{{"phoneNumber"_L1, phoneNumber}};
    const QJsonObject answer = co_await _rest->accounts(operation, body);
    // This value is the verification id that linkPhoneNumber() and updatePhoneNumber() expect back
    // together with the SMS code.
    const QString sessionInfo = answer.value("sessionInfo"_L1).toString();
    if (sessionInfo.isEmpty())
        throw unreadableAnswer();
    co_return sessionInfo;
}

QCoro::Task<> IdentityPlugin::linkPhoneNumber(QString verificationId, QString smsCode)
{
    if (!_user)
        throw identity_errors::noCurrentUser();
    // The one difference from updatePhoneNumber(): linking refuses when the account already has a
    // number, while updating replaces it.
    if (!_user->phoneNumber.isEmpty())
        throw identity_errors::withCode(u"provider-already-linked"_s);
    co_await confirmPhoneNumber(verificationId, smsCode);
}

QCoro::Task<> IdentityPlugin::updatePhoneNumber(QString verificationId, QString smsCode)
{
    co_await confirmPhoneNumber(verificationId, smsCode);
}

QCoro::Task<> IdentityPlugin::confirmPhoneNumber(QString verificationId, QString smsCode)
{
    if (!_user)
        throw identity_errors::noCurrentUser();
    QPointer self = this;
    const quint64 session = _session;
    const QString uid = _user->uid;
    // With the user's token the service attaches the number to that account.
    const QString operation = u"signInWithPhoneNumber"_s;
    const QJsonObject body{{"sessionInfo"_L1, verificationId}, {"code"_L1, smsCode}};
    const QJsonObject answer = co_await userRequest(operation, body);
    if (!self || session != _session)
        co_return;
    // The tokens in the answer are adopted only if they belong to the account that made the
    // request; otherwise the session would silently switch users.
    if (answer.value("localId"_L1).toString() != uid)
        throw identity_errors::withCode(u"user-mismatch"_s);
    co_await adoptAnswer(answer, session);
}

QCoro::Task<> IdentityPlugin::updateAccount(QJsonObject body)
{
    QPointer self = this;
    const quint64 session = _session;
    body.insert("returnSecureToken"_L1, true);
    const QString operation = u"update"_s;
    const QJsonObject answer = co_await userRequest(operation, body);
    if (!self || session != _session)
        co_return;
    // E-mail and password changes end the old tokens; the answer carries the new ones.
    if (const auto tokens = identity_tokens::fromAnswer(answer, now(), _tokens.refreshToken))
        _tokens = *tokens;
    // Runs after the tokens are replaced, because the service may no longer accept the old ID
    // token. If the answer held no tokens, the current ones are used.
    const engine::IdentityUser user = co_await lookup(_tokens.idToken);
    if (!self || session != _session)
        co_return;
    applyUser(user);
    co_await syncStore();
}

QCoro::Task<> IdentityPlugin::deleteUser()
{
    QPointer self = this;
    const quint64 session = _session;
    const QString operation = u"delete"_s;
    co_await userRequest(operation, QJsonObject());
    // Local state is cleared only once the service has confirmed the deletion; a failed request
    // throws above and leaves the user signed in.
    if (self && session == _session)
        co_await endSession();
}

QCoro::Task<> IdentityPlugin::signOut()
{
    // Purely local: no request goes to the service, so signing out also works offline.
    co_await endSession();
}

// --- tokens -------------------------------------------------------------------------------

QCoro::Task<QString> IdentityPlugin::refreshTokens()
{
    // Callers that arrive during a refresh share its result, so the refresh token is sent once.
    // The local pointer keeps the shared result alive after _refresh has been cleared.
    auto pending = _refresh;
    if (!pending) {
        pending = _refresh = std::make_shared<JoinedResult>();
        runRefresh(pending, _session, _tokens.refreshToken);
    }
    co_return co_await pending->wait();
}

QCoro::Task<> IdentityPlugin::runRefresh(std::shared_ptr<JoinedResult> pending, quint64 session, QString refreshToken)
{
    QPointer self = this;
    std::exception_ptr failure;
    bool ends = false;
    try {
        // This server code has no row in the error table, so it becomes "unknown": the waiting
        // callers get an error, but the session is not ended.
        if (refreshToken.isEmpty())
            throw identity_errors::fromServerMessage(u"MISSING_REFRESH_TOKEN"_s);
        const QJsonObject answer = co_await _rest->refresh(refreshToken);
        if (!self || session != _session)
            throw identity_errors::noCurrentUser();   // signed out (or in again) meanwhile
        const auto tokens = identity_tokens::fromAnswer(answer, now(), refreshToken);
        if (!tokens)
            throw unreadableAnswer();
        // Compared before _tokens is overwritten. The ID token is not stored, so the secure store
        // needs a write only when the refresh token changed, say from "r1" to "r2".
        const bool rotated = tokens->refreshToken != _tokens.refreshToken;
        _tokens = *tokens;
        // Cleared before the result is handed out, so whoever asks next starts a new refresh. The
        // comparison leaves alone a refresh that another session has begun in the meantime.
        if (_refresh == pending)
            _refresh.reset();
        pending->finish(_tokens.idToken);
        if (rotated)
            co_await syncStore();
        co_return;
    } catch (const engine::IdentityError &error) {
        failure = std::current_exception();
        ends = identity_errors::endsSession(error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && _refresh == pending)
        _refresh.reset();
    // Waiters get the failure even when the plugin is gone or the session has changed; only the
    // sign-out below depends on both.
    pending->fail(failure);
    if (ends && self && session == _session) {
        qCInfo(lcSession, "The identity service refused the session; signed out.");
        co_await endSession();
    }
}

// --- session state ------------------------------------------------------------------------

void IdentityPlugin::startSession(const engine::IdentityUser &user, const IdentityTokens &tokens)
{
    // User, tokens and session number are all in place before the signal, so a slot that asks for
    // the user or a token sees the new session.
    _user = user;
    _tokens = tokens;
    ++_session;
    _refresh.reset();
    Q_EMIT authStateChanged();
}

void IdentityPlugin::applyUser(const engine::IdentityUser &user)
{
    // An unchanged record stays silent, so a routine reload does not make listeners react.
    if (_user && identity_user_record::sameRecord(*_user, user))
        return;
    _user = user;
    Q_EMIT authStateChanged();
}

QCoro::Task<> IdentityPlugin::endSession()
{
    // Noted before the reset, so ending a session that has no user emits nothing. The store is
    // still synced, which removes whatever was saved.
    const bool hadUser = _user.has_value();
    _user.reset();
    _tokens = {};
    ++_session;
    _refresh.reset();
    // Taken before the signal, because a slot may delete the plugin.
    QPointer self = this;
    if (hadUser)
        Q_EMIT authStateChanged();
    if (self)
        co_await syncStore();
}

QCoro::Task<> IdentityPlugin::syncStore()
{
    // Calls made during a running sync only mark the state dirty and wait. If two more arrive
    // while the first is writing, one further round covers both.
    _storeDirty = true;
    if (auto running = _storeSync) {
        co_await running->wait();
        co_return;
    }
    auto pending = _storeSync = std::make_shared<JoinedResult>();
    QPointer self = this;
    // Each round writes the state as it is then, so the last round leaves the latest state.
    while (self && _storeDirty && _storage) {
        // Cleared before the state is copied, so a change made during the writes below sets it
        // again and causes another round.
        _storeDirty = false;
        QPointer<engine::SecureStorage> storage = _storage;
        // Token and record are copied together before the first wait, so both writes of a round
        // describe the same moment.
        const bool signedIn = _user && !_tokens.refreshToken.isEmpty();
        const QString refreshToken = signedIn ? _tokens.refreshToken : QString();
        const QString record = signedIn ? identity_user_record::toStored(*_user) : QString();
        try {
            if (signedIn) {
                // The token goes first, since restoreFromStore() can do without the record but not
                // without the token.
                co_await storage->write(QString::fromLatin1(kRefreshTokenKey), refreshToken);
                if (storage)
                    co_await storage->write(QString::fromLatin1(kUserKey), record);
            } else {
                co_await storage->remove(QString::fromLatin1(kRefreshTokenKey));
                if (storage)
                    co_await storage->remove(QString::fromLatin1(kUserKey));
            }
            // Written after the store has succeeded. A false note lets the next start skip the
            // store, so it must not appear while a saved token may remain.
            if (self)
                noteSessionKept(signedIn);
        } catch (const std::exception &error) {
            qCWarning(lcSession, "The session could not be %s in the secure store: %s",
                      signedIn ? "kept" : "removed", error.what());
        }
    }
    // Reached after storage failures too, which are logged and not thrown, so waiting callers
    // carry on; a failed round is not repeated until something calls syncStore() again.
    pending->finish({});
    if (self && _storeSync == pending)
        _storeSync.reset();
}
