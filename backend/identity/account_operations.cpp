// Account lookup, update, out-of-band codes, password reset and deletion of IdentityService.
#include "identity/identity_service.h"

#include "clock.h"
#include "identity/identity_error.h"
#include "identity/jwt.h"
#include "store/database.h"
#include "store/signing_secret.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
const QString verifyEmail = u"VERIFY_EMAIL"_s;
const QString passwordReset = u"PASSWORD_RESET"_s;
const QString changeEmail = u"VERIFY_AND_CHANGE_EMAIL"_s;
const QString phoneProvider = u"phone"_s;
}

void IdentityService::requireRecentSignIn(const QJsonObject &claims) const
{
    // A missing claim reads as 0, which makes the sign-in as old as the clock itself and so
    // refused under any ordinary window. With a window of 300 seconds and a sign-in at 1000, a
    // request at 1300 passes and one at 1301 does not.
    const qint64 authTime = qint64(claims.value(u"auth_time"_s).toDouble());
    if (_clock.nowSecs() - authTime > qint64(_settings.recentSignInWindow.count()))
        throw IdentityError(u"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"_s);
}

QJsonObject IdentityService::lookup(const QJsonObject &request)
{
    const auto check = checkIdToken(request.value(u"idToken"_s).toString());
    return {{u"kind"_s, u"identitytoolkit#GetAccountInfoResponse"_s},
            {u"users"_s, QJsonArray{userJson(check.user)}}};
}

QJsonObject IdentityService::update(const QJsonObject &request)
{
    return stageUpdate(request).runHere();
}

// Splits an update into an optional password hashing and the step that applies it, so the hashing
// can be done apart from the store work. The apply step holds a copy of the request but only a
// pointer to this service, which therefore has to outlive the operation.
StagedOperation IdentityService::stageUpdate(const QJsonObject &request)
{
    const auto apply = [this, request](const PasswordWork::Result &hashed) {
        return applyUpdate(request, hashed.hash);
    };
    // A code takes precedence: applyUpdate() returns after handling it and ignores a password sent
    // along, so hashing one would be wasted.
    if (request.contains(u"oobCode"_s) || !request.contains(u"password"_s))
        return {std::nullopt, apply};
    // Refusals that need no hash come before the hashing.
    requireRecentSignIn(checkIdToken(request.value(u"idToken"_s).toString()).claims);
    const auto password = request.value(u"password"_s).toString();
    validatePassword(password);
    return {PasswordWork{password, {}, _settings.passwordCost}, apply};
}

QJsonObject IdentityService::applyUpdate(const QJsonObject &request, const QString &passwordHash)
{
    if (request.contains(u"oobCode"_s)) {
        const auto email = applyEmailVerification(request.value(u"oobCode"_s).toString());
        auto answer = userJson(*_users.byEmail(email));
        answer.insert(u"kind"_s, u"identitytoolkit#SetAccountInfoResponse"_s);
        return answer;
    }

    // Checked again although stageUpdate() may have done so, because the token or the account can
    // have changed during the hashing.
    auto check = checkIdToken(request.value(u"idToken"_s).toString());
    auto &user = check.user;
    const auto provider =
        check.claims.value(u"firebase"_s).toObject().value(u"sign_in_provider"_s).toString();
    bool credentialsChanged = false;

    // Whatever is raised below leaves before the commit, so address, password, profile and session
    // are stored together.
    Database::Transaction transaction(_database);
    if (request.contains(u"email"_s)) {
        const auto email = normalizedEmail(request.value(u"email"_s));
        // Sending the current address again is no change: it needs no recent sign-in, keeps the
        // verified flag and starts no session by itself.
        if (email != user.email) {
            requireRecentSignIn(check.claims);
            if (_users.byEmail(email))
                throw IdentityError(u"EMAIL_EXISTS"_s);
            user.email = email;
            user.emailVerified = false;
            credentialsChanged = true;
        }
    }
    // Comes after the address on purpose: an account without one can set both in a single request,
    // because user.email is already filled when it is tested here.
    if (request.contains(u"password"_s)) {
        const auto password = request.value(u"password"_s).toString();
        validatePassword(password);
        requireRecentSignIn(check.claims);
        if (user.email.isEmpty())
            throw IdentityError(u"INVALID_EMAIL"_s); // a password needs an address to sign in with
        setPassword(user, passwordHash);
        credentialsChanged = true;
    }
    // A missing or null value leaves the field alone, while an empty string clears it.
    if (request.value(u"displayName"_s).isString())
        user.displayName = request.value(u"displayName"_s).toString();
    if (request.value(u"photoUrl"_s).isString())
        user.photoUrl = request.value(u"photoUrl"_s).toString();
    // Runs after the assignments, so a field that is both set and listed for deletion ends up
    // empty.
    for (const auto &attribute : request.value(u"deleteAttribute"_s).toArray()) {
        if (attribute.toString() == u"DISPLAY_NAME"_s)
            user.displayName.clear();
        else if (attribute.toString() == u"PHOTO_URL"_s)
            user.photoUrl.clear();
    }
    _users.update(user);

    std::optional<Session> session;
    // Changed credentials give new tokens even when none were asked for. The session keeps the
    // provider of the presented token, or "password" when that claim is empty.
    if (credentialsChanged || request.value(u"returnSecureToken"_s).toBool())
        session = startSession(user, provider.isEmpty() ? u"password"_s : provider);
    transaction.commit();

    auto answer = userJson(user);
    answer.insert(u"kind"_s, u"identitytoolkit#SetAccountInfoResponse"_s);
    if (session) {
        const auto tokens = tokenFields(*session);
        for (auto it = tokens.begin(); it != tokens.end(); ++it)
            answer.insert(it.key(), it.value());
    }
    return answer;
}

QString IdentityService::applyEmailVerification(const QString &code)
{
    // Raises for a code that cannot be used, before anything is written. The verified flag and the
    // used mark then commit together, so the code is not spent without its effect.
    const auto row = usableCode(code, verifyEmail);
    auto user = _users.byUid(row.uid);
    Database::Transaction transaction(_database);
    user->emailVerified = true;
    _users.update(*user);
    _users.markOobCodeUsed(jwt::sha256Hex(code));
    transaction.commit();
    return user->email;
}

QString IdentityService::applyEmailChange(const QString &code)
{
    const auto row = usableCode(code, changeEmail);
    // row.email is the new address the link was sent to; user still holds the old one.
    auto user = _users.byUid(row.uid);
    // Another account may have taken the address since the link was sent.
    if (const auto holder = _users.byEmail(row.email); holder && holder->uid != user->uid)
        throw IdentityError(u"EMAIL_EXISTS"_s);
    Database::Transaction transaction(_database);
    user->email = row.email;
    user->emailVerified = true;
    // The old address's sessions end: the app asks the user to sign in with the new one.
    user->validSince = _clock.nowSecs();
    ++user->tokenGeneration;
    _users.revokeRefreshTokens(user->uid);
    _users.update(*user);
    _users.markOobCodeUsed(jwt::sha256Hex(code));
    transaction.commit();
    // Emitted after the commit, so listeners find the change already stored.
    emit signInsEnded(user->uid);
    return user->email;
}

QString IdentityService::checkPasswordResetCode(const QString &code)
{
    // Does not mark the code as used, so the reset that follows can still take it.
    return usableCode(code, passwordReset).email;
}

// Sends a code for one of three purposes. Verifying or changing an address needs an ID token; a
// password reset starts from the address alone, as its user cannot sign in. Only a change fills
// recipient, with the new address; the other two fall back to the account's own.
QJsonObject IdentityService::sendOobCode(const QJsonObject &request)
{
    const auto type = request.value(u"requestType"_s).toString();
    UserRecord user;
    QString recipient;
    if (type == verifyEmail) {
        user = checkIdToken(request.value(u"idToken"_s).toString()).user;
        if (user.email.isEmpty())
            throw IdentityError(u"INVALID_EMAIL"_s);
    } else if (type == changeEmail) {
        const auto check = checkIdToken(request.value(u"idToken"_s).toString());
        user = check.user;
        recipient = normalizedEmail(request.value(u"newEmail"_s));
        requireRecentSignIn(check.claims);
        if (_users.byEmail(recipient))
            throw IdentityError(u"EMAIL_EXISTS"_s);
    } else if (type == passwordReset) {
        const auto email = normalizedEmail(request.value(u"email"_s));
        auto found = _users.byEmail(email);
        if (!found)
            throw IdentityError(u"EMAIL_NOT_FOUND"_s);
        if (found->disabled)
            throw IdentityError(u"USER_DISABLED"_s);
        user = *found;
    } else {
        throw IdentityError(type.isEmpty() ? u"MISSING_REQ_TYPE"_s : u"INVALID_REQ_TYPE"_s);
    }
    if (recipient.isEmpty())
        recipient = user.email;
    sendCode(user, type, recipient);
    return {{u"kind"_s, u"identitytoolkit#GetOobConfirmationCodeResponse"_s},
            {u"email"_s, recipient}};
}

QJsonObject IdentityService::resetPassword(const QJsonObject &request)
{
    return stageResetPassword(request).runHere();
}

StagedOperation IdentityService::stageResetPassword(const QJsonObject &request)
{
    const auto code = request.value(u"oobCode"_s).toString();
    // An unusable code or an unacceptable password is refused here, before any hashing is paid
    // for.
    const auto row = usableCode(code, passwordReset);
    // Built once from the checked row, as both outcomes below return the same answer.
    const QJsonObject answer{{u"kind"_s, u"identitytoolkit#ResetPasswordResponse"_s},
                             {u"email"_s, row.email},
                             {u"requestType"_s, passwordReset}};
    // Without a new password this only tells whom the code is for.
    if (!request.contains(u"newPassword"_s))
        return {std::nullopt, [answer](const PasswordWork::Result &) { return answer; }};
    const auto password = request.value(u"newPassword"_s).toString();
    validatePassword(password);

    // Runs once the hash is ready. Everything read from the store is read afresh, and the new
    // password and the used mark commit together. The limiter entry is cleared only afterwards, so
    // a reset that fails leaves the counted sign-in attempts as they were.
    return {PasswordWork{password, {}, _settings.passwordCost}, [this, code, answer](const PasswordWork::Result &hashed) {
                // The code is used once: another reset may have used it while this one hashed.
                const auto row = usableCode(code, passwordReset);
                auto user = _users.byUid(row.uid);
                Database::Transaction transaction(_database);
                setPassword(*user, hashed.hash);
                _users.update(*user);
                _users.markOobCodeUsed(jwt::sha256Hex(code));
                transaction.commit();
                _limiter.clear(u"sign-in:"_s + user->email);
                // Whoever used the old password is signed out everywhere, devices included.
                emit signInsEnded(user->uid);
                return answer;
            }};
}

QJsonObject IdentityService::deleteAccount(const QJsonObject &request)
{
    const auto check = checkIdToken(request.value(u"idToken"_s).toString());
    requireRecentSignIn(check.claims);
    const auto &user = check.user;
    {
        // What the other families keep of the account goes with it or not at all.
        Database::Transaction transaction(_database);
        // Emitted inside the transaction: directly connected slots run before emit returns, so
        // what they delete on this database belongs to the same commit. A queued slot would run
        // too late for that.
        emit userDeleting(user.uid, user.email);
        _users.remove(user.uid);
        transaction.commit();
    }
    // Follows the commit, so it is not sent for a deletion that failed.
    emit userDeleted(user.uid);
    return {{u"kind"_s, u"identitytoolkit#DeleteAccountResponse"_s}};
}

// ---- phone numbers -------------------------------------------------------------------------

QString IdentityService::validPhoneNumber(const QJsonValue &value) const
{
    // A plus sign and 7 to 15 digits, the first not zero: "+4912345" is just long enough. Spaces
    // around the number are trimmed, but spaces or dashes inside it are refused.
    static const QRegularExpression e164(u"^\\+[1-9][0-9]{6,14}$"_s);
    const auto number = value.toString().trimmed();
    if (number.isEmpty())
        throw IdentityError(u"MISSING_PHONE_NUMBER"_s);
    if (!e164.match(number).hasMatch())
        throw IdentityError(u"INVALID_PHONE_NUMBER : Invalid format."_s);
    return number;
}

QJsonObject IdentityService::sendVerificationCode(const QJsonObject &request)
{
    const auto number = validPhoneNumber(request.value(u"phoneNumber"_s));
    const QString limitKey = u"sms:"_s + number;
    // Tested before recording, so refused requests do not add to the count. An accepted one is
    // counted before the message goes out, and stays counted if delivery fails.
    if (_limiter.reached(limitKey, _settings.phoneCodeLimit, _settings.phoneCodeWindow))
        throw IdentityError(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    _limiter.record(limitKey);

    // Six digits drawn evenly from the random bytes.
    const auto bytes = randomBytes(4);
    quint32 value = 0;
    // The cast matters: a char can be negative, and its sign bits would overwrite the bytes
    // gathered so far. Bytes 0, 0, 1, 2 give 258, which becomes the code "000258".
    for (char byte : bytes)
        value = (value << 8) | static_cast<unsigned char>(byte);
    const QString code = QString::number(value % 1000000).rightJustified(6, u'0');

    const QString sessionInfo = jwt::randomToken(32);
    const qint64 now = _clock.nowMs();
    // Each send sweeps out expired verifications, so those nobody completes do not pile up.
    // erase() returns the next position, hence the step forward only in the other branch.
    for (auto it = _phoneVerifications.begin(); it != _phoneVerifications.end();) {
        if (it->expiresAt <= now)
            it = _phoneVerifications.erase(it);
        else
            ++it;
    }
    // Only the hash of the code is kept here. The lifetime is in seconds and the clock in
    // milliseconds, so 300 adds 300000; the final 0 is the count of wrong codes.
    _phoneVerifications.insert(sessionInfo, {number, jwt::sha256Hex(code),
                                             now + qint64(_settings.phoneCodeLifetime.count()) * 1000, 0});
    const SentSms sms{number, code, _clock.now()};
    _smsOutbox.append(sms);
    deliverSms(sms);
    return {{u"sessionInfo"_s, sessionInfo}};
}

// Trades a session and its code for the phone number, once. The entry goes on success, on expiry,
// or when the wrong codes reach the limit; other refusals leave it for another try.
QString IdentityService::takePhoneVerification(const QJsonObject &request)
{
    const auto sessionInfo = request.value(u"sessionInfo"_s).toString();
    const auto code = request.value(u"code"_s).toString().trimmed();
    if (sessionInfo.isEmpty())
        throw IdentityError(u"MISSING_SESSION_INFO"_s);
    if (code.isEmpty())
        throw IdentityError(u"MISSING_CODE"_s);
    const auto found = _phoneVerifications.find(sessionInfo);
    if (found == _phoneVerifications.end())
        throw IdentityError(u"INVALID_SESSION_INFO"_s);
    // The moment of expiry itself already counts as expired, as in the sweep of
    // sendVerificationCode().
    if (found->expiresAt <= _clock.nowMs()) {
        _phoneVerifications.erase(found);
        throw IdentityError(u"SESSION_EXPIRED"_s);
    }
    // Hashes are compared in constant time, so the duration does not tell how much of them agreed.
    // With a limit of 3, the third wrong code removes the entry, and even the right code then gets
    // INVALID_SESSION_INFO.
    if (!jwt::constantTimeEquals(jwt::sha256Hex(code).toUtf8(), found->codeHash.toUtf8())) {
        // Guessing is bounded: after a few wrong codes the verification is void.
        if (++found->wrongCodes >= _settings.phoneCodeAttempts)
            _phoneVerifications.erase(found);
        throw IdentityError(u"INVALID_CODE"_s);
    }
    // Copied out first, because erase() invalidates found.
    const QString number = found->phoneNumber;
    _phoneVerifications.erase(found);
    return number;
}

QJsonObject IdentityService::signInWithPhoneNumber(const QJsonObject &request)
{
    const auto idToken = request.value(u"idToken"_s).toString();
    // The token is checked before the code is used up, so a bad token leaves the code usable.
    std::optional<TokenCheck> check;
    if (!idToken.isEmpty())
        check = checkIdToken(idToken);
    // From here on the code is spent: a refusal below, such as PHONE_NUMBER_EXISTS or
    // USER_DISABLED, means a new one has to be requested.
    const auto number = takePhoneVerification(request);
    const auto holder = _users.byProvider(phoneProvider, number);

    // Three cases follow: a valid ID token links the number to its account, a known number signs
    // its holder in, and an unknown number creates an account.
    Database::Transaction transaction(_database);
    UserRecord user;
    bool isNewUser = false;
    QString provider = phoneProvider;
    if (check) {
        // Linking, or replacing the number of, the signed-in account.
        user = check->user;
        if (holder && holder->uid != user.uid)
            throw IdentityError(u"PHONE_NUMBER_EXISTS"_s);
        // The old link goes first, so the account has one phone number at a time and presenting
        // the same number again works too.
        _users.unlinkProvider(user.uid, phoneProvider);
        _users.linkProvider(user.uid, {phoneProvider, number, {}, {}, {}});
        // Read back so that the session is built from the record as stored after linking.
        user = *_users.byUid(user.uid);
        provider = check->claims.value(u"firebase"_s).toObject().value(u"sign_in_provider"_s).toString(phoneProvider);
    } else if (holder) {
        if (holder->disabled)
            throw IdentityError(u"USER_DISABLED"_s);
        user = *holder;
    } else {
        user.uid = newUid();
        // createdAt is in milliseconds, validSince in seconds.
        user.createdAt = _clock.nowMs();
        user.validSince = _clock.nowSecs();
        _users.insert(user);
        _users.linkProvider(user.uid, {phoneProvider, number, {}, {}, {}});
        user = *_users.byUid(user.uid);
        isNewUser = true;
    }
    // Started before the commit, so a failure here does not leave a new account or a changed link
    // behind without a session.
    const auto session = startSession(user, provider);
    transaction.commit();

    QJsonObject answer = tokenFields(session);
    answer.insert(u"localId"_s, user.uid);
    answer.insert(u"phoneNumber"_s, number);
    answer.insert(u"isNewUser"_s, isNewUser);
    return answer;
}

} // namespace backend
