// The desktop app's sign-in: the hosted page the browser opens, the provider tokens it asks
// for, the exchange of an identity token for a custom token, and the sign-in notifications.
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "identity/identity_error.h"
#include "identity/identity_service.h"
#include "server_context.h"

#include <QFile>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

const QStringList knownProviders{u"google.com"_s, u"apple.com"_s};

QString pageText(const QString &apiKey)
{
    QFile file(u":/web/desktop_sign_in.html"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw HttpError::notFound();
    return QString::fromUtf8(file.readAll()).replace(u"{{IDENTITY_API_KEY}}"_s, apiKey.toHtmlEscaped());
}

Response signInPage(const ServerContext &context)
{
    Response response = Response::html(pageText(context.apiKey));
    // Inline script and style only; the form may post to the app's loopback server and nowhere else.
    response.headers.emplaceBack("Content-Security-Policy",
                                 "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                                 "connect-src 'self'; form-action http://127.0.0.1:*; frame-ancestors 'none'; "
                                 "base-uri 'none'");
    response.headers.emplaceBack("Referrer-Policy", "no-referrer");
    response.headers.emplaceBack("Cache-Control", "no-store");
    return response;
}

// A text member that may be absent; anything else is refused.
QString optionalMember(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw HttpError::badRequest(key + u" must be text"_s);
    return value.toString();
}

QJsonObject signedInAnswer(IdentityService &identity, const AuthUser &caller)
{
    const auto user = identity.user(caller.uid);
    if (!user)
        throw HttpError::unauthorized(u"User not found"_s);
    return {{u"status"_s, u"ok"_s},
            {u"user_id"_s, user->uid},
            {u"email"_s, user->email},
            {u"display_name"_s, user->displayName}};
}

} // namespace

void registerDesktopAuthRoutes(Router &router, ServerContext &context)
{
    const auto page = [&context](RequestContext &) { return signInPage(context); };
    router.get(u"/desktop-sign-in"_s, page, Router::Access::Public);
    router.get(u"/desktop-auth.html"_s, page, Router::Access::Public);

    // A provider's token for the caller, so the app can sign in with a provider credential.
    // Only a verified address links the provider to this account; otherwise the app falls back
    // to the custom-token exchange.
    const auto providerTokenBody = BodyFields{field::name(u"provider_id"_s).required()}.refusedWith(400);
    router.post(u"/desktop-sign-in/provider-token"_s, providerTokenBody, [&context](RequestContext &request) {
        const QString provider = optionalMember(request.jsonObject(), u"provider_id"_s);
        if (!knownProviders.contains(provider))
            throw HttpError::badRequest(u"provider_id must be google.com or apple.com"_s);
        const auto user = context.identity.user(request.user().uid);
        if (!user)
            throw HttpError::unauthorized(u"User not found"_s);
        if (user->email.isEmpty() || !user->emailVerified)
            throw HttpError::conflict(u"The account's e-mail address is not verified"_s);
        const QString token = context.identity.mintIdpToken(provider, u"local-"_s + user->uid, user->email,
                                                            user->displayName);
        return Response::json(QJsonObject{{u"id_token"_s, token}});
    });

    // The caller proves who they are with the identity token in the body.
    router.post(
        u"/auth/desktop-exchange"_s, BodyFields{field::text(u"id_token"_s, 16 * 1024).required()}.refusedWith(400),
        [&context](RequestContext &request) {
            const QString idToken = optionalMember(request.jsonObject(), u"id_token"_s);
            if (idToken.isEmpty())
                throw HttpError::badRequest(u"id_token is required"_s);
            AuthUser caller;
            try {
                caller = context.identity.verifyIdToken(idToken);
            } catch (const IdentityError &) {
                throw HttpError::unauthorized(u"Invalid or expired ID token"_s);
            }
            return Response::json(QJsonObject{{u"custom_token"_s, context.identity.mintCustomToken(caller.uid)}});
        },
        Router::Access::Public);

    router.post(u"/auth/google"_s, {}, [&context](RequestContext &request) {
        return Response::json(signedInAnswer(context.identity, request.user()));
    });

    // Apple gives the name only on the first sign-in; it fills an empty display name. The
    // e-mail address in the body is never trusted over the account's own.
    const auto appleBody = BodyFields{field::name(u"display_name"_s), field::name(u"email"_s)}.refusedWith(400);
    router.post(u"/auth/apple"_s, appleBody, [&context](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        const QString displayName = optionalMember(body, u"display_name"_s).trimmed().left(256);
        optionalMember(body, u"email"_s);
        const AuthUser &caller = request.user();
        const auto user = context.identity.user(caller.uid);
        if (user && user->displayName.isEmpty() && !displayName.isEmpty()) {
            const QString token = bearerTokenOf(request.header("authorization"));
            context.identity.update(QJsonObject{{u"idToken"_s, token}, {u"displayName"_s, displayName}});
        }
        return Response::json(signedInAnswer(context.identity, caller));
    });
}

} // namespace backend
