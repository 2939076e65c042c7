/*
 * Builds HTTP requests for developer applications, custom MCP servers, messaging bots, the
 * operators' console and the account, and turns each answer into JSON objects, a bool or nothing.
 * A method fills a Request, awaits backend_request::send and reads the Answer, often through the
 * small helpers at the top, which settle what a failure looks like. sendForObject raises AppError,
 * okOrFalse swallows every standard exception into false, and objectOrNone gives an empty optional
 * for a bad status or body. Choosing the helper therefore chooses what the caller has to handle.
 * Success means status 200 exactly throughout, so a 201 or 204 counts as failure.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/api_service_support.h"

#include "Services/Backend/backend_request.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::Request;
using backend_request::TokenSource;

namespace {

// Every element that is a map; anything else is left out.
QList<QJsonObject> mapsOf(const QJsonArray &array)
{
    // Order is kept, and an empty map counts as a map: [{"a":1}, 5, null, {}] gives two entries,
    // the second one empty.
    QList<QJsonObject> maps;
    for (const auto &item : array) {
        if (item.isObject())
            maps.append(item.toObject());
    }
    return maps;
}

// The list under a key of an object answer, or the answer itself when it is a list.
QList<QJsonObject> listUnderOrBare(const Answer &answer, const QString &key)
{
    // Text that does not parse gives a null document, which is neither array nor object, so it
    // ends in the empty list below instead of an exception.
    const auto document = QJsonDocument::fromJson(answer.body);
    if (document.isArray())
        return mapsOf(document.array());
    // The key has to hold an array. A missing key or a value of another kind falls through to the
    // empty list, so callers can't tell it from a list without entries.
    if (document.isObject() && document.object().value(key).isArray())
        return mapsOf(document.object().value(key).toArray());
    return {};
}

// The object of a success whose body may be anything; a body of another shape gives none.
std::optional<QJsonObject> objectIfOk(const Answer &answer)
{
    // The status is tested before parsing, so the body of an error answer is never mistaken for a
    // result, even when it is a valid object.
    if (answer.status != 200)
        return std::nullopt;
    const auto document = QJsonDocument::fromJson(answer.body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// An absent id and an empty one both become JSON null, so the backend never receives "" as a
// workspace id.
QJsonValue workspaceOrNull(const std::optional<QString> &workspaceId)
{
    // Both branches are spelled as QJsonValue because the conditional operator needs one common
    // type.
    return workspaceId && !workspaceId->isEmpty() ? QJsonValue(*workspaceId) : QJsonValue(QJsonValue::Null);
}

// The tail is added after the id has been filled in, so it is taken literally and has to bring its
// own slash: id a1 with tail /toggle gives /developer/apps/a1/toggle. Without a tail the path
// names the application itself.
QString appPath(const QString &appId, const QString &tail = {})
{
    return QString(backend_request::path(u"/developer/apps/%1"_s, appId) + tail);
}

// Same scheme as appPath for one MCP server: id s1 with tail /sync gives /api/custom-mcps/s1/sync.
QString mcpPath(const QString &serverId, const QString &tail = {})
{
    return QString(backend_request::path(u"/api/custom-mcps/%1"_s, serverId) + tail);
}

// The shared route for calls whose failure the user should read about. Both parameters are taken
// by value, so the coroutine frame owns them while it is suspended in send. The fallback is handed
// to _errorFrom along with the answer, and exceptions from send pass through untouched.
QCoro::Task<QJsonObject> sendForObject(Request request, QString fallback)
{
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, fallback));
    co_return answer.object();
}

// Guarded yes-or-no actions: any failure, being signed out included, answers false.
QCoro::Task<bool> okOrFalse(Request request)
{
    // The co_await has to stay inside the try block, since an exception from send surfaces when
    // the task is awaited, not when it is created.
    try {
        const auto answer = co_await backend_request::send(request);
        co_return answer.status == 200;
    } catch (const std::exception &) {
        co_return false;
    }
}

// Only the status and the shape of the body are softened to an empty optional. Unlike okOrFalse
// there is no catch, so an exception from send still reaches the caller.
QCoro::Task<std::optional<QJsonObject>> objectOrNone(Request request)
{
    const auto answer = co_await backend_request::send(request);
    co_return objectIfOk(answer);
}

} // namespace

// --- developer applications ---------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getDeveloperApps()
{
    const Request request{.method = "GET", .path = u"/developer/apps"_s};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to load developer applications."_s));
    co_return answer.list();
}

// Name and description are both QString, so swapping arguments of the same type compiles without a
// warning; the keys in the body show which is which.
QCoro::Task<QJsonObject> ApiService::createDeveloperApp(bool approvalRequired, int dailyCreditLimit,
                                                        QString description,
                                                        std::optional<QString> lockedWorkspaceId,
                                                        QString name, QStringList scopes)
{
    // Every key is sent, whatever its value: an empty scopes list goes out as [] and a missing
    // workspace lock as null.
    const QJsonObject body{
        {u"name"_s, name},
        {u"daily_credit_limit"_s, dailyCreditLimit},
        {u"description"_s, description},
        {u"scopes"_s, QJsonArray::fromStringList(scopes)},
        {u"locked_workspace_id"_s, workspaceOrNull(lockedWorkspaceId)},
        {u"approval_required"_s, approvalRequired},
    };
    const Request request{.method = "POST", .path = u"/developer/apps"_s, .body = body};
    co_return co_await sendForObject(request, u"Failed to create developer application."_s);
}

// Name and description are not part of this body, so a call here sends only scopes, approval,
// credit limit and workspace lock.
QCoro::Task<QJsonObject> ApiService::updateDeveloperApp(QString appId, bool approvalRequired,
                                                        int dailyCreditLimit,
                                                        std::optional<QString> lockedWorkspaceId,
                                                        QStringList scopes)
{
    // The lock is always sent, so that choosing no workspace lifts it.
    const QJsonObject body{{u"scopes"_s, QJsonArray::fromStringList(scopes)},
                           {u"approval_required"_s, approvalRequired},
                           {u"daily_credit_limit"_s, dailyCreditLimit},
                           {u"locked_workspace_id"_s, workspaceOrNull(lockedWorkspaceId)}};
    const Request request{.method = "PATCH", .path = appPath(appId), .body = body};
    co_return co_await sendForObject(request, u"Failed to update developer application."_s);
}

// The result says whether the request succeeded, not whether the application is now active:
// switching it off successfully returns true.
QCoro::Task<bool> ApiService::toggleDeveloperApp(QString appId, bool active)
{
    const QJsonObject body{{u"is_active"_s, active}};
    const Request request{.method = "PATCH", .path = appPath(appId, u"/toggle"_s), .body = body};
    co_return co_await okOrFalse(request);
}

// False covers every kind of failure, from a refused status to an exception in send, so the caller
// has no reason to show.
QCoro::Task<bool> ApiService::deleteDeveloperApp(QString appId)
{
    const Request request{.method = "DELETE", .path = appPath(appId)};
    co_return co_await okOrFalse(request);
}

// --- custom MCP servers ---------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getCustomMcpTemplates()
{
    // Templates are requested with TokenSource::None, so this call does not depend on a signed-in
    // user, unlike the server list below, which keeps the default token source.
    const Request request{.method = "GET", .path = u"/api/custom-mcps/templates"_s, .token = TokenSource::None};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to load MCP server templates."_s));
    co_return answer.listUnder(u"templates"_s);
}

QCoro::Task<QList<QJsonObject>> ApiService::getCustomMcpServers()
{
    const Request request{.method = "GET", .path = u"/api/custom-mcps"_s};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to load custom MCP servers."_s));
    co_return answer.listUnder(u"servers"_s);
}

// All seven parameters are QString, so the compiler can't catch a wrong order. Check calls against
// this signature, where the authentication values come first and the name comes fifth.
QCoro::Task<QJsonObject> ApiService::createCustomMcpServer(QString authHeaderName, QString authToken,
                                                           QString authType, QString description,
                                                           QString name, QString serverUrl,
                                                           QString transport)
{
    // The workspace and custom headers are fixed to null and the server starts active; callers
    // have no parameter for changing these three.
    const QJsonObject body{
        {u"name"_s, name},
        {u"server_url"_s, serverUrl},
        {u"description"_s, description},
        {u"workspace_id"_s, QJsonValue::Null},
        {u"transport"_s, transport},
        {u"auth_type"_s, authType},
        {u"auth_header_name"_s, authHeaderName},
        {u"auth_token"_s, authToken},
        {u"custom_headers"_s, QJsonValue::Null},
        {u"is_active"_s, true},
    };
    const Request request{.method = "POST", .path = u"/api/custom-mcps"_s, .body = body};
    co_return co_await sendForObject(request, u"Failed to save custom MCP server."_s);
}

// Tries connection settings without a server id, so nothing has to be created first. The body
// repeats the connection fields of createCustomMcpServer and leaves out name, description,
// workspace and active state; a new connection field has to be added in both places.
QCoro::Task<QJsonObject> ApiService::testCustomMcpDraft(QString authHeaderName, QString authToken,
                                                        QString authType, QString serverUrl,
                                                        QString transport)
{
    const QJsonObject body{
        {u"server_url"_s, serverUrl},
        {u"transport"_s, transport},
        {u"auth_type"_s, authType},
        {u"auth_header_name"_s, authHeaderName},
        {u"auth_token"_s, authToken},
        {u"custom_headers"_s, QJsonValue::Null},
    };
    const Request request{.method = "POST", .path = u"/api/custom-mcps/test-connection"_s, .body = body};
    co_return co_await sendForObject(request, u"Connection test failed."_s);
}

// Although the verb is PUT, the body carries the active flag alone, so no other property of the
// server can be changed through this method.
QCoro::Task<QJsonObject> ApiService::updateCustomMcpServer(QString serverId, bool active)
{
    const QJsonObject body{{u"is_active"_s, active}};
    const Request request{.method = "PUT", .path = mcpPath(serverId), .body = body};
    co_return co_await sendForObject(request, u"Failed to update custom MCP server."_s);
}

QCoro::Task<bool> ApiService::deleteCustomMcpServer(QString serverId)
{
    const Request request{.method = "DELETE", .path = mcpPath(serverId)};
    co_return co_await okOrFalse(request);
}

// The request has no body; the server id in the path is the only input. Any status but 200 raises.
QCoro::Task<QJsonObject> ApiService::syncCustomMcpServer(QString serverId)
{
    const Request request{.method = "POST", .path = mcpPath(serverId, u"/sync"_s)};
    co_return co_await sendForObject(request, u"Failed to sync tools from MCP server."_s);
}

// The arguments object is nested under its own key, so its members can't collide with tool_name.
// For tool t and {"x":1} the body is {"tool_name":"t","arguments":{"x":1}}.
QCoro::Task<QJsonObject> ApiService::callCustomMcpTool(QString serverId, QJsonObject arguments,
                                                       QString toolName)
{
    const QJsonObject body{{u"tool_name"_s, toolName}, {u"arguments"_s, arguments}};
    const Request request{.method = "POST", .path = mcpPath(serverId, u"/call"_s), .body = body};
    co_return co_await sendForObject(request, u"Tool execution failed."_s);
}

// --- messaging bots -------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>> ApiService::getMessagingBotSettings(QString workspaceId)
{
    const Request request{.method = "GET", .path = backend_request::path(u"/bot-webhooks/settings/%1"_s, workspaceId)};
    co_return co_await objectOrNone(request);
}

// The settings object is sent as it stands, with no key added or checked here. An empty optional
// means that no object came back with a 200, so it covers a 200 with another kind of body too.
QCoro::Task<std::optional<QJsonObject>> ApiService::updateMessagingBotSettings(QString workspaceId,
                                                                               QJsonObject settings)
{
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/bot-webhooks/settings/%1"_s, workspaceId),
                          .body = settings};
    co_return co_await objectOrNone(request);
}

// Unlike the other bot calls, a failed status or an unexpected body yields an empty list, which
// looks the same as a history without events. Exceptions from send still propagate.
QCoro::Task<QList<QJsonObject>> ApiService::getMessagingBotHistory(QString workspaceId)
{
    const Request request{.method = "GET", .path = backend_request::path(u"/bot-webhooks/history/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    const auto object = objectIfOk(answer);
    // The optional is tested first because the second half dereferences it; a missing events key
    // reads as undefined and so fails isArray.
    if (!object || !object->value(u"events"_s).isArray())
        co_return QList<QJsonObject>();
    co_return mapsOf(object->value(u"events"_s).toArray());
}

QCoro::Task<std::optional<QJsonObject>> ApiService::simulateMessagingBotIncoming(QJsonObject message)
{
    const Request request{.method = "POST", .path = u"/bot-webhooks/simulate-incoming"_s, .body = message};
    co_return co_await objectOrNone(request);
}

QCoro::Task<std::optional<QJsonObject>> ApiService::dispatchMessagingBotReview(QJsonObject review)
{
    const Request request{.method = "POST", .path = u"/bot-webhooks/dispatch-review"_s, .body = review};
    co_return co_await objectOrNone(request);
}

// --- operators' console ---------------------------------------------------------------------

namespace {

// The console's reads raise on a refusal or a failure, so that it never shows an empty queue
// or list for an answer it did not get.
void requireAdminAnswer(const Answer &answer, const QString &fallback)
{
    // These two codes have to come before the general test, which would match them as well and use
    // the error built from the answer in place of the fixed text.
    if (answer.status == 401 || answer.status == 403)
        throw AppError(QString::fromLatin1(ApiService::notAuthorisedText));
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, fallback));
}

} // namespace

// requireAdminAnswer has to run before the body is read here and in the two reads below, since it
// is the only status check they make.
QCoro::Task<QJsonObject> ApiService::getAdminStats()
{
    const Request request{.method = "GET", .path = u"/admin/dashboard/stats"_s};
    const auto answer = co_await backend_request::send(request);
    requireAdminAnswer(answer, u"Failed to load the dashboard figures."_s);
    co_return answer.object();
}

QCoro::Task<QList<QJsonObject>> ApiService::getAdminUsers(QString search)
{
    backend_request::Query query;
    // With an empty search the q parameter is left out entirely instead of being sent blank.
    if (!search.isEmpty())
        query.append({u"q"_s, search});
    const Request request{.method = "GET", .path = u"/admin/users"_s, .query = query};
    const auto answer = co_await backend_request::send(request);
    requireAdminAnswer(answer, u"Failed to load the users."_s);
    // The answer may be a bare array or an object with the list under users; [{"id":1}] and
    // {"users":[{"id":1}]} give the same result. The flags below are read the same way.
    co_return listUnderOrBare(answer, u"users"_s);
}

QCoro::Task<QList<QJsonObject>> ApiService::getAdminFlags()
{
    const Request request{.method = "GET", .path = u"/admin/content/flags"_s};
    const auto answer = co_await backend_request::send(request);
    requireAdminAnswer(answer, u"Failed to load the moderation queue."_s);
    co_return listUnderOrBare(answer, u"flags"_s);
}

// Healthy needs both a 200 and a status field equal to "ok", case included; the body is looked at
// only after the code has passed. An exception from send is not turned into false here.
QCoro::Task<bool> ApiService::checkHealth()
{
    const Request request{.method = "GET", .path = u"/health"_s, .token = TokenSource::None};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status == 200 && answer.object().value(u"status"_s).toString() == u"ok"_s;
}

// Sends directly instead of through okOrFalse: a refused status gives false, but an exception from
// send reaches the caller. toggleAdminMaintenance and updateCredentialsSaved behave alike.
QCoro::Task<bool> ApiService::resolveAdminFlag(QString flagId, QString action)
{
    const QJsonObject body{{u"action"_s, action}};
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/admin/content/flags/%1/resolve"_s, flagId),
                          .body = body};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status == 200;
}

QCoro::Task<bool> ApiService::toggleAdminMaintenance(bool cutoff, std::optional<QString> reason)
{
    QJsonObject body{{u"cutoff"_s, cutoff}};
    // Only an absent reason drops the key; an empty string that is present is still sent as "".
    if (reason)
        body.insert(u"reason"_s, *reason);
    const Request request{.method = "POST", .path = u"/admin/maintenance/cutoff"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status == 200;
}

// --- account --------------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonObject>> ApiService::getCredentials()
{
    const Request request{.method = "GET", .path = u"/user/credentials"_s};
    co_return co_await objectOrNone(request);
}

// Drops the bool, so a status other than 200 passes unnoticed here. A caller that has to know the
// outcome should await updateCredentialsSaved itself.
QCoro::Task<> ApiService::updateCredentials(QJsonObject fields)
{
    co_await updateCredentialsSaved(std::move(fields));
}

QCoro::Task<bool> ApiService::updateCredentialsSaved(QJsonObject fields)
{
    const Request request{.method = "PATCH", .path = u"/user/credentials"_s, .body = fields};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status == 200;
}
