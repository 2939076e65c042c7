// Account lookup, update, out-of-band codes, password reset and deletion of IdentityService.
#include "identity/identity_service.h"

#include "clock.h"
#include "identity/identity_error.h"
#include "identity/jwt.h"
#include "store/database.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
const QString verifyEmail = u"VERIFY_EMAIL"_s;
const QString passwordReset = u"PASSWORD_RESET"_s;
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

StagedOperation IdentityService::stageUpdate(const QJsonObject &request)
{
    const auto apply = [this, request](const PasswordWork::Result &hashed) {
        return applyUpdate(request, hashed.hash);
    };
    if (request.contains(u"oobCode"_s) || !request.contains(u"password"_s))
        return {std::nullopt, apply};
    // Refusals that need no hash come before the hashing.
    checkIdToken(request.value(u"idToken"_s).toString());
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

    auto check = checkIdToken(request.value(u"idToken"_s).toString());
    auto &user = check.user;
    const auto provider =
        check.claims.value(u"firebase"_s).toObject().value(u"sign_in_provider"_s).toString();
    bool credentialsChanged = false;

    Database::Transaction transaction(_database);
    if (request.contains(u"email"_s)) {
        const auto email = normalizedEmail(request.value(u"email"_s));
        if (email != user.email) {
            if (_users.byEmail(email))
                throw IdentityError(u"EMAIL_EXISTS"_s);
            user.email = email;
            user.emailVerified = false;
            credentialsChanged = true;
        }
    }
    if (request.contains(u"password"_s)) {
        const auto password = request.value(u"password"_s).toString();
        validatePassword(password);
        if (user.email.isEmpty())
            throw IdentityError(u"INVALID_EMAIL"_s); // a password needs an address to sign in with
        setPassword(user, passwordHash);
        credentialsChanged = true;
    }
    if (request.value(u"displayName"_s).isString())
        user.displayName = request.value(u"displayName"_s).toString();
    if (request.value(u"photoUrl"_s).isString())
        user.photoUrl = request.value(u"photoUrl"_s).toString();
    for (const auto &attribute : request.value(u"deleteAttribute"_s).toArray()) {
        if (attribute.toString() == u"DISPLAY_NAME"_s)
            user.displayName.clear();
        else if (attribute.toString() == u"PHOTO_URL"_s)
            user.photoUrl.clear();
    }
    _users.update(user);

    std::optional<Session> session;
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
    const auto row = usableCode(code, verifyEmail);
    auto user = _users.byUid(row.uid);
    Database::Transaction transaction(_database);
    user->emailVerified = true;
    _users.update(*user);
    _users.markOobCodeUsed(jwt::sha256Hex(code));
    transaction.commit();
    return user->email;
}

QString IdentityService::checkPasswordResetCode(const QString &code)
{
    return usableCode(code, passwordReset).email;
}

QJsonObject IdentityService::sendOobCode(const QJsonObject &request)
{
    const auto type = request.value(u"requestType"_s).toString();
    UserRecord user;
    if (type == verifyEmail) {
        user = checkIdToken(request.value(u"idToken"_s).toString()).user;
        if (user.email.isEmpty())
            throw IdentityError(u"INVALID_EMAIL"_s);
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
    sendCode(user, type);
    return {{u"kind"_s, u"identitytoolkit#GetOobConfirmationCodeResponse"_s},
            {u"email"_s, user.email}};
}

QJsonObject IdentityService::resetPassword(const QJsonObject &request)
{
    return stageResetPassword(request).runHere();
}

StagedOperation IdentityService::stageResetPassword(const QJsonObject &request)
{
    const auto code = request.value(u"oobCode"_s).toString();
    const auto row = usableCode(code, passwordReset);
    const QJsonObject answer{{u"kind"_s, u"identitytoolkit#ResetPasswordResponse"_s},
                             {u"email"_s, row.email},
                             {u"requestType"_s, passwordReset}};
    // Without a new password this only tells whom the code is for.
    if (!request.contains(u"newPassword"_s))
        return {std::nullopt, [answer](const PasswordWork::Result &) { return answer; }};
    const auto password = request.value(u"newPassword"_s).toString();
    validatePassword(password);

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
                return answer;
            }};
}

QJsonObject IdentityService::deleteAccount(const QJsonObject &request)
{
    const auto user = checkIdToken(request.value(u"idToken"_s).toString()).user;
    _users.remove(user.uid);
    emit userDeleted(user.uid);
    return {{u"kind"_s, u"identitytoolkit#DeleteAccountResponse"_s}};
}

} // namespace backend
