/*
 * Maps the identity REST paths to calls on IdentityService. Each handler checks the API key first,
 * then runs the operation, and turns an IdentityError into an HTTP 400 with the identity error
 * body. Plain operations go through identityHandler and finish in one call. Password operations
 * are staged: a first step prepares them, the hashing runs on a worker pool when there is any, and
 * a finish step gives the answer; answerStaged joins these steps.
 */
#include "identity/identity_routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "identity/identity_error.h"
#include "identity/identity_service.h"
#include "identity/jwt.h"
#include "server_context.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

const QString toolkitPrefix = u"/identitytoolkit.googleapis.com/v1/"_s;

// Extends the ordinary error body with a status and details. toObject() returns a copy, so the
// extended `error` has to be put back into the body before it is sent.
HttpError invalidApiKey()
{
    const auto message = u"API key not valid. Please pass a valid API key."_s;
    auto body = identityErrorBody(message);
    auto error = body.value(u"error"_s).toObject();
    error.insert(u"status"_s, u"INVALID_ARGUMENT"_s);
    error.insert(u"details"_s,
                 QJsonArray{QJsonObject{{u"@type"_s, u"type.googleapis.com/google.rpc.ErrorInfo"_s},
                                        {u"reason"_s, u"API_KEY_INVALID"_s},
                                        {u"domain"_s, u"googleapis.com"_s}}});
    body.insert(u"error"_s, error);
    return HttpError::withBody(400, body);
}

// The query parameter wins; the header is read only when the parameter is missing or empty. A
// request without a key is refused before the comparison, so an empty expected key does not let it
// through.
void checkApiKey(const RequestContext &request, const QString &expected)
{
    auto key = request.queryValue(u"key"_s);
    if (key.isEmpty())
        key = QString::fromLatin1(request.header("x-goog-api-key"));
    if (key.isEmpty() || !jwt::constantTimeEquals(key.toUtf8(), expected.toUtf8()))
        throw invalidApiKey();
}

HttpError refusal(const IdentityError &error)
{
    return HttpError::withBody(400, identityErrorBody(error.message()));
}

// Runs one identity operation with Firebase's error shape.
template<typename Operation>
Router::Handler identityHandler(ServerContext &context, Operation operation)
{
    // `operation` is copied into the handler, while the context is held by reference and must
    // outlive the router. The key check stands before the try because it throws an HttpError that
    // already carries its finished body.
    return [&context, operation](RequestContext &request) {
        checkApiKey(request, context.apiKey);
        try {
            return Response::json(operation(context.identity, request));
        } catch (const IdentityError &error) {
            throw refusal(error);
        }
    };
}

using Member = QJsonObject (IdentityService::*)(const QJsonObject &);
using Staged = StagedOperation (*)(IdentityService &, const RequestContext &);

} // namespace

Response answerStaged(RequestContext &request, WorkerPool &pool, const StagedOperation &operation,
                      std::function<Response(const QJsonObject &)> answer,
                      std::function<Response(const IdentityError &)> refused)
{
    // Copies the finish step and both callbacks, so it does not depend on the caller's
    // `operation`. The try covers `answer` as well as `finish`: an IdentityError from either one
    // goes to `refused`.
    const auto respond = [finish = operation.finish, answer, refused](const PasswordWork::Result &result) {
        try {
            return answer(finish(result));
        } catch (const IdentityError &error) {
            return refused(error);
        }
    };
    // Without password work the finish step runs at once with a default-constructed result, and no
    // worker is used.
    if (!operation.work)
        return respond({});
    return answerOffThread(request, pool.memoryHard(), *operation.work, respond);
}

void registerIdentityRoutes(Router &router, ServerContext &context)
{
    const std::pair<const char *, Member> accountOperations[] = {
        {"accounts:signInWithCustomToken", &IdentityService::signInWithCustomToken},
        {"accounts:signInWithIdp", &IdentityService::signInWithIdp},
        {"accounts:lookup", &IdentityService::lookup},
        {"accounts:sendOobCode", &IdentityService::sendOobCode},
        {"accounts:delete", &IdentityService::deleteAccount},
        {"accounts:sendVerificationCode", &IdentityService::sendVerificationCode},
        {"accounts:signInWithPhoneNumber", &IdentityService::signInWithPhoneNumber},
    };
    for (const auto &[name, member] : accountOperations) {
        // The identity protocol checks its own members and answers in its own error shape.
        router.post(toolkitPrefix + QString::fromLatin1(name), BodyFields::raw(limits::formBody),
                    identityHandler(context, [member](IdentityService &identity,
                                                      const RequestContext &request) {
                        // The member pointer is captured by value, since the table it comes from
                        // is gone once registration returns.
                        return (identity.*member)(request.jsonObject());
                    }),
                    Router::Access::Public);
    }

    // Those that hash or check a password do it off the request thread.
    const std::pair<const char *, Staged> passwordOperations[] = {
        {"accounts:signUp",
         [](IdentityService &identity, const RequestContext &request) {
             return identity.stageSignUp(request.jsonObject(), request.remoteAddress().toString());
         }},
        {"accounts:signInWithPassword",
         [](IdentityService &identity, const RequestContext &request) {
             return identity.stageSignInWithPassword(request.jsonObject());
         }},
        {"accounts:update",
         [](IdentityService &identity, const RequestContext &request) { return identity.stageUpdate(request.jsonObject()); }},
        {"accounts:resetPassword",
         [](IdentityService &identity, const RequestContext &request) {
             return identity.stageResetPassword(request.jsonObject());
         }},
    };
    for (const auto &[name, stage] : passwordOperations) {
        router.post(toolkitPrefix + QString::fromLatin1(name), BodyFields::raw(limits::formBody),
                    [&context, stage](RequestContext &request) {
                        // As in identityHandler, the key is checked before the staging step
                        // touches the service.
                        checkApiKey(request, context.apiKey);
                        try {
                            // The staging call is an argument here, so what it throws reaches the
                            // catch below, while a refusal from the finish step goes to the second
                            // lambda. Both become the same HTTP error. That lambda only throws and
                            // would be deduced as returning void; the written return type lets it
                            // fit the callback's signature.
                            return answerStaged(
                                request, context.workers, stage(context.identity, request),
                                [](const QJsonObject &answer) { return Response::json(answer); },
                                [](const IdentityError &error) -> Response { throw refusal(error); });
                        } catch (const IdentityError &error) {
                            throw refusal(error);
                        }
                    },
                    Router::Access::Public);
    }

    router.post(u"/securetoken.googleapis.com/v1/token"_s, BodyFields::raw(limits::formBody),
                identityHandler(context, [](IdentityService &identity, const RequestContext &request) {
                    QHash<QString, QString> fields;
                    // Accepts a JSON object or a form and brings both to one map of strings. A
                    // JSON member that is not a string becomes an empty string: a number 5 arrives
                    // as "".
                    if (request.declaresJson()) {
                        const auto body = request.jsonObject();
                        for (auto it = body.begin(); it != body.end(); ++it)
                            fields.insert(it.key(), it.value().toString());
                    } else {
                        fields = request.form();
                    }
                    return identity.refresh(fields);
                }),
                Router::Access::Public);
}

} // namespace backend
