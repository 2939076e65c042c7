// Sign-up, the sign-in flavours and the secure-token grant of IdentityService.
#include "identity/identity_service.h"

#include "clock.h"
#include "identity/identity_error.h"
#include "identity/jwt.h"
#include "store/database.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// mintCustomToken writes this audience and signInWithCustomToken compares it exactly, so changing
// it turns away custom tokens already handed out.
const QString customTokenAudience =
    u"https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit"_s;
const QString customTokenIssuer = u"vantrel-backend-custom-token"_s;
const QString idpTokenIssuer = u"vantrel-backend-idp"_s;

// How the owner of an existing account signs in, for an answer that asks for confirmation.
QJsonArray verifiedProviders(const UserRecord &user)
{
    // An account with neither a password nor a linked provider yields an empty array.
    QJsonArray providers;
    if (!user.passwordHash.isEmpty())
        providers.append(u"password"_s);
    for (const auto &link : user.providers)
        providers.append(link.providerId);
    return providers;
}

bool isExpired(const QJsonObject &claims, qint64 now)
{
    // A missing or non-numeric exp counts as expired, and so does one equal to now: exp 1000 is
    // good at 999 and expired at 1000.
    return !claims.value(u"exp"_s).isDouble() || qint64(claims.value(u"exp"_s).toDouble()) <= now;
}

} // namespace

QString IdentityService::mintCustomToken(const QString &uid)
{
    const qint64 now = _clock.nowSecs();
    // The uid is not checked here; signInWithCustomToken refuses an empty one or one over 128
    // characters. Times are in seconds, so with the default lifetime a token minted at 1000
    // expires at 4600.
    return jwt::sign({{u"iss"_s, customTokenIssuer},
                      {u"sub"_s, customTokenIssuer},
                      {u"aud"_s, customTokenAudience},
                      {u"uid"_s, uid},
                      {u"iat"_s, now},
                      {u"exp"_s, now + qint64(_settings.customTokenLifetime.count())}},
                     _customKey);
}

QString IdentityService::mintIdpToken(const QString &providerId, const QString &subject,
                                      const QString &email, const QString &displayName,
                                      bool emailVerified)
{
    const qint64 now = _clock.nowSecs();
    QJsonObject claims{{u"iss"_s, idpTokenIssuer},
                       {u"aud"_s, _projectId},
                       {u"provider_id"_s, providerId},
                       {u"sub"_s, subject},
                       {u"iat"_s, now},
                       {u"exp"_s, now + qint64(_settings.idpTokenLifetime.count())}};
    // Without an address both claims are left out, and signInWithIdp then reads the address as
    // empty and unverified.
    if (!email.isEmpty()) {
        claims.insert(u"email"_s, email.toLower());
        claims.insert(u"email_verified"_s, emailVerified);
    }
    if (!displayName.isEmpty())
        claims.insert(u"name"_s, displayName);
    return jwt::sign(claims, _idpKey);
}

QJsonObject IdentityService::signUp(const QJsonObject &request)
{
    return stageSignUp(request, {}).runHere();
}

// Throws for whatever can be decided before the slow hash, then returns the hashing and the
// database work as two steps. The finish step holds copies of address and name, so the request may
// be gone by then, but it also holds this, so the service must still exist when it runs.
StagedOperation IdentityService::stageSignUp(const QJsonObject &request, const QString &client)
{
    if (!_settings.passwordSignInEnabled)
        throw IdentityError(u"OPERATION_NOT_ALLOWED"_s);
    const QString limitKey = u"sign-up:"_s + client;
    // With the default limit of 100, the 101st sign-up from one client within the hour is refused.
    if (!client.isEmpty() && _limiter.reached(limitKey, _settings.signUpLimit, _settings.signUpWindow))
        throw IdentityError(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    const auto email = normalizedEmail(request.value(u"email"_s));
    if (_users.byEmail(email))
        throw IdentityError(u"EMAIL_EXISTS"_s);
    const auto password = request.value(u"password"_s).toString();
    validatePassword(password);
    // Every sign-up that gets as far as hashing counts, also one that fails later.
    if (!client.isEmpty())
        _limiter.record(limitKey);

    const auto displayName = request.value(u"displayName"_s).toString();
    return {PasswordWork{password, {}, _settings.passwordCost},
            [this, email, displayName](const PasswordWork::Result &hashed) {
                // Another sign-up may have taken the address while this one was hashing.
                if (_users.byEmail(email))
                    throw IdentityError(u"EMAIL_EXISTS"_s);
                UserRecord user;
                user.uid = newUid();
                user.email = email;
                user.displayName = displayName;
                user.createdAt = _clock.nowMs();
                user.passwordHash = hashed.hash;
                user.passwordUpdatedAt = user.createdAt;
                // In seconds, while createdAt and passwordUpdatedAt are in milliseconds. refresh
                // turns away sessions whose authTime is below this value, so an equal one still
                // passes.
                user.validSince = _clock.nowSecs();
                // The commit follows startSession, so an exception while the session is made
                // leaves the new account uncommitted.
                Database::Transaction transaction(_database);
                _users.insert(user);
                const auto session = startSession(user, u"password"_s);
                transaction.commit();

                auto answer = tokenFields(session);
                answer.insert(u"kind"_s, u"identitytoolkit#SignupNewUserResponse"_s);
                answer.insert(u"email"_s, user.email);
                answer.insert(u"localId"_s, user.uid);
                return answer;
            }};
}

QJsonObject IdentityService::signInWithPassword(const QJsonObject &request)
{
    return stageSignInWithPassword(request).runHere();
}

// Looks up the account and its hash now and leaves the verdict to the finish step, which gets only
// the uid and the hash that was checked, not the record read here.
StagedOperation IdentityService::stageSignInWithPassword(const QJsonObject &request)
{
    if (!_settings.passwordSignInEnabled)
        throw IdentityError(u"OPERATION_NOT_ALLOWED"_s);
    const auto email = normalizedEmail(request.value(u"email"_s));
    const auto password = request.value(u"password"_s).toString();
    if (password.isEmpty())
        throw IdentityError(u"MISSING_PASSWORD"_s);

    const QString limitKey = u"sign-in:"_s + email;
    // The limit is per address, whichever client asks. With the default of 5, the sixth attempt
    // within the window is refused before it is recorded, so refused attempts do not prolong the
    // wait.
    if (_limiter.reached(limitKey, _settings.failedSignInLimit, _settings.failedSignInWindow))
        throw IdentityError(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    // Counted as failed until the password is known to match, so that attempts still being
    // checked count against the limit too.
    _limiter.record(limitKey);
    // The attempt is already recorded, so unknown addresses and accounts without a password use up
    // the limit as well.
    const auto user = _users.byEmail(email);
    if (!user)
        throw IdentityError(u"EMAIL_NOT_FOUND"_s);
    if (user->passwordHash.isEmpty())
        throw IdentityError(u"INVALID_PASSWORD"_s);

    return {PasswordWork{password, user->passwordHash, _settings.passwordCost},
            [this, limitKey, uid = user->uid, checked = user->passwordHash](const PasswordWork::Result &check) {
                // Read anew because the account may have changed or gone while the hash was
                // checked; going by uid still finds it if its address changed meanwhile.
                auto user = _users.byUid(uid);
                // A password changed while this one was checked against the old hash.
                if (!check.matched || !user || user->passwordHash != checked)
                    throw IdentityError(u"INVALID_PASSWORD"_s);
                // Tested only after the password matched, so a wrong password on a disabled
                // account answers INVALID_PASSWORD. The attempt stays counted, since the limiter
                // is cleared further down.
                if (user->disabled)
                    throw IdentityError(u"USER_DISABLED"_s);
                // Drops every entry for the address, earlier failures included, not just the one
                // this attempt recorded.
                _limiter.clear(limitKey);
                // The same password kept in today's form: it signs in as before.
                if (!check.hash.isEmpty())
                    user->passwordHash = check.hash;

                const auto session = startSession(*user, u"password"_s);
                auto answer = tokenFields(session);
                answer.insert(u"kind"_s, u"identitytoolkit#VerifyPasswordResponse"_s);
                answer.insert(u"localId"_s, user->uid);
                answer.insert(u"email"_s, user->email);
                answer.insert(u"displayName"_s, user->displayName);
                answer.insert(u"registered"_s, true);
                return answer;
            }};
}

QJsonObject IdentityService::signInWithCustomToken(const QJsonObject &request)
{
    if (!_settings.customTokenSignInEnabled)
        throw IdentityError(u"OPERATION_NOT_ALLOWED"_s);
    const auto claims = jwt::verify(request.value(u"token"_s).toString(), _customKey);
    // A bad signature, a foreign audience and an expired token all give the same error, so the
    // caller cannot tell them apart.
    if (!claims || claims->value(u"aud"_s).toString() != customTokenAudience
        || isExpired(*claims, _clock.nowSecs()))
        throw IdentityError(u"INVALID_CUSTOM_TOKEN"_s);
    const auto uid = claims->value(u"uid"_s).toString();
    if (uid.isEmpty() || uid.size() > 128)
        throw IdentityError(u"INVALID_CUSTOM_TOKEN"_s);

    // Opened before the lookup, so that finding no account and inserting one happen in the same
    // transaction.
    Database::Transaction transaction(_database);
    auto user = _users.byUid(uid);
    // Must be taken before the branch below fills user, after which a new account looks like an
    // existing one.
    const bool isNew = !user;
    if (isNew) {
        // The account takes the uid from the token instead of one from newUid, so the next token
        // for that uid finds it again. It starts without address or password.
        UserRecord created;
        created.uid = uid;
        created.createdAt = _clock.nowMs();
        created.validSince = _clock.nowSecs();
        _users.insert(created);
        user = created;
    } else if (user->disabled) {
        throw IdentityError(u"USER_DISABLED"_s);
    }
    const auto session = startSession(*user, u"custom"_s);
    transaction.commit();

    auto answer = tokenFields(session);
    answer.insert(u"kind"_s, u"identitytoolkit#VerifyCustomTokenResponse"_s);
    answer.insert(u"isNewUser"_s, isNew);
    return answer;
}

QJsonObject IdentityService::signInWithIdp(const QJsonObject &request)
{
    if (!_settings.idpSignInEnabled)
        throw IdentityError(u"OPERATION_NOT_ALLOWED"_s);
    // postBody is a form-encoded text inside the JSON body, such as
    // "id_token=...&providerId=google.com". The id_token field wins; access_token is read only
    // when that is empty, and either one must pass the same checks.
    const auto post = parseForm(request.value(u"postBody"_s).toString().toUtf8());
    const auto providerId = post.value(u"providerId"_s);
    auto token = post.value(u"id_token"_s);
    if (token.isEmpty())
        token = post.value(u"access_token"_s);
    const auto claims = jwt::verify(token, _idpKey);
    // Only tokens this server minted count: there is no real provider to ask.
    if (providerId.isEmpty() || !claims || claims->value(u"aud"_s).toString() != _projectId
        || claims->value(u"provider_id"_s).toString() != providerId
        || claims->value(u"sub"_s).toString().isEmpty() || isExpired(*claims, _clock.nowSecs()))
        throw IdentityError(u"INVALID_IDP_RESPONSE"_s);

    // Apart from the provider id, which was matched against its claim, the link is filled from
    // signed claims and not from the form.
    ProviderLink link;
    link.providerId = providerId;
    link.rawId = claims->value(u"sub"_s).toString();
    link.email = claims->value(u"email"_s).toString().toLower();
    link.displayName = claims->value(u"name"_s).toString();
    // A missing claim reads as false, so the address then counts as unverified.
    const bool emailVerified = claims->value(u"email_verified"_s).toBool();

    // Serves the answers only; lookup and the stored link use the plain rawId.
    const QString federatedId = providerId == u"google.com"_s
                                 ? u"https://accounts.google.com/"_s + link.rawId
                                 : link.rawId;

    Database::Transaction transaction(_database);
    // The link is tried before the address, so a known subject reaches its account even if the
    // provider now reports another e-mail. The address matters only for a subject not linked yet.
    auto user = _users.byProvider(link.providerId, link.rawId);
    bool isNew = false;
    if (!user && !link.email.isEmpty()) {
        user = _users.byEmail(link.email);
        // One account per address: a provider that does not vouch for the address may not join
        // the account that has it, so its owner is asked to sign in the existing way first.
        if (user && !emailVerified) {
            // Nothing has been written at this point, so leaving without a commit loses nothing.
            return {{u"kind"_s, u"identitytoolkit#VerifyAssertionResponse"_s},
                    {u"needConfirmation"_s, true},
                    {u"federatedId"_s, federatedId},
                    {u"providerId"_s, providerId},
                    {u"email"_s, link.email},
                    {u"verifiedProvider"_s, verifiedProviders(*user)}};
        }
        // The provider has verified the address here, as the unverified case returned above. An
        // account without a password, or with its address already verified, skips this block and
        // simply gains the link.
        if (user && !user->emailVerified && !user->passwordHash.isEmpty()) {
            // Whoever set that password never proved the address: the provider's verified
            // owner takes the account over and the unproven password stops working.
            user->passwordHash.clear();
            // refresh rejects only an authTime below validSince, so a session begun in this same
            // second would pass that test; revoking the stored refresh tokens covers it. The
            // changed record itself is saved by the update further down.
            user->validSince = _clock.nowSecs();
            ++user->tokenGeneration;
            _users.revokeRefreshTokens(user->uid);
        }
    }
    if (!user) {
        isNew = true;
        UserRecord created;
        created.uid = newUid();
        created.email = link.email;
        // A token without an address creates an account without one, which must not be marked
        // verified.
        created.emailVerified = emailVerified && !created.email.isEmpty();
        created.displayName = link.displayName;
        created.createdAt = _clock.nowMs();
        created.validSince = _clock.nowSecs();
        _users.insert(created);
        user = created;
    }
    // Tested after a possible takeover but before the commit, so for a disabled account the
    // exception leaves those changes uncommitted.
    if (user->disabled)
        throw IdentityError(u"USER_DISABLED"_s);
    // This can only raise the flag. If the account was found by its link and has a different
    // address, the provider's word says nothing about that address and the flag stays as it is.
    if (emailVerified && user->email == link.email)
        user->emailVerified = true;
    if (user->displayName.isEmpty())
        user->displayName = link.displayName;
    _users.update(*user);
    _users.linkProvider(user->uid, link);
    // linkProvider receives only the uid, so this copy lacks the new link until the record is read
    // again.
    user = _users.byUid(user->uid);
    const auto session = startSession(*user, providerId);
    transaction.commit();

    QJsonObject rawUser{{u"sub"_s, link.rawId}, {u"email"_s, link.email},
                        {u"email_verified"_s, emailVerified}, {u"name"_s, link.displayName}};
    auto answer = tokenFields(session);
    answer.insert(u"kind"_s, u"identitytoolkit#VerifyAssertionResponse"_s);
    answer.insert(u"federatedId"_s, federatedId);
    answer.insert(u"providerId"_s, providerId);
    answer.insert(u"localId"_s, user->uid);
    // The account's own address wins over the one the provider reports, which is used only when
    // the account has none.
    answer.insert(u"email"_s, user->email.isEmpty() ? link.email : user->email);
    answer.insert(u"emailVerified"_s, user->emailVerified);
    answer.insert(u"displayName"_s, user->displayName);
    // Sent as a text holding JSON, not as a nested object, so clients have to parse it a second
    // time.
    answer.insert(u"rawUserInfo"_s,
                  QString::fromUtf8(QJsonDocument(rawUser).toJson(QJsonDocument::Compact)));
    answer.insert(u"isNewUser"_s, isNew);
    return answer;
}

// Exchanges a refresh token for a new ID token without starting a session. The stored provider and
// authTime are passed on, so the ID token is made with the time of the original sign-in and not
// the time of the refresh.
QJsonObject IdentityService::refresh(const QHash<QString, QString> &fields)
{
    if (fields.value(u"grant_type"_s) != u"refresh_token"_s)
        throw IdentityError(u"INVALID_GRANT_TYPE"_s);
    const auto refreshToken = fields.value(u"refresh_token"_s);
    if (refreshToken.isEmpty())
        throw IdentityError(u"MISSING_REFRESH_TOKEN"_s);
    const auto row = _users.refreshToken(jwt::sha256Hex(refreshToken));
    if (!row)
        throw IdentityError(u"INVALID_REFRESH_TOKEN"_s);
    const auto user = _users.byUid(row->uid);
    if (!user)
        throw IdentityError(u"USER_NOT_FOUND"_s);
    if (user->disabled)
        throw IdentityError(u"USER_DISABLED"_s);
    // With validSince at 1000, a session from 999 is refused and one from 1000 continues. Raising
    // validSince thus ends older sessions without touching their rows.
    if (row->revoked || row->authTime < user->validSince)
        throw IdentityError(u"TOKEN_EXPIRED"_s);

    // The refresh token stays the same; only the ID token is new.
    const auto idToken = makeIdToken(*user, row->signInProvider, row->authTime);
    // The seconds go out as text, "3600" by default, not as a JSON number.
    const auto lifetime = QString::number(_settings.idTokenLifetime.count());
    return {{u"access_token"_s, idToken},
            {u"expires_in"_s, lifetime},
            {u"token_type"_s, u"Bearer"_s},
            {u"refresh_token"_s, refreshToken},
            {u"id_token"_s, idToken},
            {u"user_id"_s, user->uid},
            {u"project_id"_s, _projectId}};
}

} // namespace backend
