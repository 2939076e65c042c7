/*
 * Translates refusals of the identity service into IdentityError values in two table steps: server
 * code to code text, then code text to an English message. fromResponse() digs the server's
 * message out of an HTTP body and passes it to fromServerMessage(), which runs both steps. Errors
 * raised on this side enter at the second step through withCode() or networkFailure(). The
 * functions keep no state, so they can be called in any order.
 */
#include "identity_errors.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace identity_errors {

namespace {

// One row from server code to code text. Several server codes may share a code text, so the
// mapping cannot be reversed: TOKEN_EXPIRED, USER_NOT_FOUND and INVALID_REFRESH_TOKEN all give
// "user-token-expired", which endsSession() acts on.
struct Mapping {
    const char *serverCode;
    const char *code;
    bool prefix = false;   // the server adds detail to these ("WEAK_PASSWORD : ...")
};

// Server codes of the identity REST protocol and the code texts the SDK gives them.
constexpr Mapping kMappings[] = {
    {"EMAIL_NOT_FOUND", "user-not-found"},
    {"INVALID_PASSWORD", "wrong-password"},
    {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
    {"INVALID_IDP_RESPONSE", "invalid-credential"},
    {"INVALID_EMAIL", "invalid-email"},
    {"USER_DISABLED", "user-disabled"},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests", true},
    {"RESET_PASSWORD_EXCEED_LIMIT", "too-many-requests"},
    {"EMAIL_EXISTS", "email-already-in-use"},
    {"WEAK_PASSWORD", "weak-password", true},
    {"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
    {"PASSWORD_LOGIN_DISABLED", "operation-not-allowed"},
    {"INVALID_ID_TOKEN", "invalid-user-token"},
    {"TOKEN_EXPIRED", "user-token-expired"},
    {"USER_NOT_FOUND", "user-token-expired"},
    {"INVALID_REFRESH_TOKEN", "user-token-expired"},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
    {"INVALID_CUSTOM_TOKEN", "invalid-custom-token", true},
    {"CREDENTIAL_MISMATCH", "custom-token-mismatch"},
    {"INVALID_OOB_CODE", "invalid-action-code"},
    {"EXPIRED_OOB_CODE", "expired-action-code"},
    {"MISSING_PASSWORD", "missing-password"},
    {"MISSING_EMAIL", "missing-email"},
    {"FEDERATED_USER_ID_ALREADY_LINKED", "credential-already-in-use"},
    {"PHONE_NUMBER_EXISTS", "credential-already-in-use"},
    {"INVALID_PHONE_NUMBER", "invalid-phone-number", true},
    {"MISSING_PHONE_NUMBER", "missing-phone-number"},
    {"INVALID_CODE", "invalid-verification-code"},
    {"MISSING_CODE", "missing-verification-code"},
    {"INVALID_SESSION_INFO", "invalid-verification-id"},
    {"MISSING_SESSION_INFO", "missing-verification-id"},
    {"SESSION_EXPIRED", "code-expired"},
    {"PROVIDER_ALREADY_LINKED", "provider-already-linked"},
};

struct Message {
    const char *code;
    const char *text;
};

// Keyed by code text, not by server code. It also holds codes that no row of kMappings produces,
// such as "user-mismatch", "no-current-user" and "internal-error", because the client raises those
// itself through withCode(). A code added to kMappings without a row here gets the general refusal
// text of messageForCode().
constexpr Message kMessages[] = {
    {"user-not-found", "There is no account with this e-mail address."},
    {"wrong-password", "The password is not correct."},
    {"invalid-credential", "The sign-in details are not correct or have expired."},
    {"invalid-email", "The e-mail address is not valid."},
    {"user-disabled", "This account has been disabled."},
    {"too-many-requests", "Too many attempts. Please try again later."},
    {"email-already-in-use", "An account with this e-mail address already exists."},
    {"weak-password", "The password is too weak."},
    {"operation-not-allowed", "This way of signing in is not enabled."},
    {"invalid-user-token", "The session is no longer valid. Please sign in again."},
    {"user-token-expired", "The session has expired. Please sign in again."},
    {"requires-recent-login", "Please sign in again before making this change."},
    {"invalid-custom-token", "The sign-in token is not valid."},
    {"custom-token-mismatch", "The sign-in token belongs to another project."},
    {"invalid-action-code", "The link is not valid or has already been used."},
    {"expired-action-code", "The link has expired."},
    {"missing-password", "Please enter a password."},
    {"missing-email", "Please enter an e-mail address."},
    {"credential-already-in-use", "This sign-in is already linked to another account."},
    {"invalid-phone-number", "The phone number is not valid."},
    {"missing-phone-number", "Please enter a phone number."},
    {"invalid-verification-code", "The verification code is not correct."},
    {"missing-verification-code", "Please enter the verification code."},
    {"invalid-verification-id", "This verification is no longer valid. Please ask for a new code."},
    {"missing-verification-id", "This verification is no longer valid. Please ask for a new code."},
    {"code-expired", "The verification code has expired. Please ask for a new one."},
    {"provider-already-linked", "This sign-in is already linked to the account."},
    {"user-mismatch", "These sign-in details belong to another account."},
    {"account-exists-with-different-credential",
     "An account already exists with this e-mail address. Sign in the way you signed up first."},
    {"network-request-failed", "The identity service could not be reached. Check your connection and try again."},
    {"no-current-user", "Nobody is signed in."},
    {"internal-error", "The identity service sent an answer that could not be read."},
};

// The code part of a server message: "WEAK_PASSWORD : Password should be..." → "WEAK_PASSWORD".
QString serverCodeOf(const QString &serverMessage)
{
    // Without a colon the whole trimmed text is the code. The second trim removes the space that
    // stands before the colon.
    QString code = serverMessage.trimmed();
    const qsizetype colon = code.indexOf(u':');
    if (colon >= 0)
        code.truncate(colon);
    return code.trimmed();
}

} // namespace

QString codeForServerError(const QString &serverMessage)
{
    const QString serverCode = serverCodeOf(serverMessage);
    for (const auto &mapping : kMappings) {
        const QLatin1StringView known(mapping.serverCode);
        // The detail after a colon is already cut off here, so the prefix flag matters for detail
        // that follows without one: "WEAK_PASSWORD (too short)" still matches WEAK_PASSWORD. Rows
        // without the flag need an exact match, which keeps longer codes from being taken for
        // shorter ones.
        if (serverCode == known || (mapping.prefix && serverCode.startsWith(known)))
            return QString::fromLatin1(mapping.code);
    }
    return u"unknown"_s;
}

QString messageForCode(const QString &code)
{
    for (const auto &message : kMessages) {
        if (code == QLatin1StringView(message.code))
            return QString::fromLatin1(message.text);
    }
    return u"The identity service refused the request."_s;
}

engine::IdentityError fromServerMessage(const QString &serverMessage)
{
    const QString code = codeForServerError(serverMessage);
    if (code == u"unknown"_s) {
        // The server's text is the only clue left for a code that is not in the table, so it is
        // appended to the message; a blank text gives the general sentence alone.
        const QString text = serverMessage.trimmed();
        return engine::IdentityError(code, text.isEmpty() ? messageForCode(code)
                                                          : QString(u"The identity service refused the request: "_s + text));
    }
    return engine::IdentityError(code, messageForCode(code));
}

engine::IdentityError fromResponse(int httpStatus, const QByteArray &body)
{
    // A body that is not JSON parses to an empty object, so error is undefined and both lookups
    // below find nothing. An empty body with status 503 thus ends in the last return, with the
    // code "unknown" and 503 in the message.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue error = object.value(u"error"_s);
    // {"error": {"code": 400, "message": "EMAIL_EXISTS"}}, or OAuth's {"error": "invalid_grant", ...}
    QString serverMessage = error.isObject() ? error.toObject().value(u"message"_s).toString() : QString();
    // In the OAuth form the description is preferred and the short error string stands in when
    // there is none: {"error": "invalid_grant"} alone gives "invalid_grant", which is not in the
    // table and so becomes "unknown" with that text kept.
    if (serverMessage.isEmpty() && error.isString())
        serverMessage = object.value(u"error_description"_s).toString(error.toString());
    if (!serverMessage.isEmpty())
        return fromServerMessage(serverMessage);
    return engine::IdentityError(u"unknown"_s,
                                 u"The identity service answered with status %1."_s.arg(httpStatus));
}

engine::IdentityError networkFailure(const QString &detail)
{
    const QString code = u"network-request-failed"_s;
    QString message = messageForCode(code);
    // The detail follows the fixed sentence in brackets, so "timed out" adds " (timed out)"; the
    // code stays the same whatever the detail says.
    if (!detail.isEmpty())
        message += u" ("_s + detail + u")"_s;
    return engine::IdentityError(code, message);
}

engine::IdentityError withCode(const QString &code)
{
    return engine::IdentityError(code, messageForCode(code));
}

engine::IdentityError noCurrentUser()
{
    return withCode(u"no-current-user"_s);
}

bool endsSession(const engine::IdentityError &error)
{
    // Callers sign the user out when this is true, so a code belongs here only if trying again
    // cannot help. A network failure or an "unknown" code gives false and leaves the session in
    // place.
    return error.code() == u"user-token-expired"_s || error.code() == u"user-disabled"_s;
}

} // namespace identity_errors

