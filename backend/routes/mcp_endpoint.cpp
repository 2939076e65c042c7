/*
 * Offers a set of existing REST routes as agent tools over JSON-RPC at /mcp, and applies the same
 * developer-key rules when those routes are called directly. One static table of tools drives the
 * tool list, argument checks, OpenAPI description, guide page and route guards. A posted message
 * passes the origin, key and session checks and, for a tool call, the scope, workspace and credit
 * checks; then it runs as a second request through the router. That inner request carries a
 * one-time pass, which the wrapped token verifier turns back into the key's user. Sessions and
 * passes are held in memory, each behind its own mutex.
 */
#include "routes/developer_families.h"

#include "http/http_error.h"
#include "http/router.h"
#include "identity/identity_service.h"
#include "rag/url_fetch.h"
#include "routes/integration_families.h"
#include "server_context.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Newest first: an initialize that asks for none of these is answered with the first.
const QStringList supportedVersions = {u"2025-06-18"_s, u"2025-03-26"_s, u"2024-11-05"_s};
// What a request after initialize without the version header is taken to speak.
const QString assumedVersion = u"2025-03-26"_s;

namespace rpc {
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
// JSON-RPC leaves this range to servers for errors of their own. callTool pairs the code with HTTP
// status 429.
constexpr int limitReached = -32000;
} // namespace rpc

// Tells runRoute where a value goes: into the JSON body, the query string or a braced segment of
// the path. rest reads it back from the same place.
enum class Place { Body, Query, Path };

// The table fills this by position, so the order of the members matters. An entry that stops after
// the description is an optional body argument.
struct Argument {
    QString name;
    // matchesType knows string, integer and number. An argument declared with another type would
    // have every value refused in a tool call.
    QString type;  // JSON Schema type
    QString description;
    bool required = false;
    Place place = Place::Body;
};

// One advertised tool and the REST route it runs.
struct Tool {
    QString name;
    QString description;
    Method method;
    // Must equal the router's pattern to the letter, because the OpenAPI lookup compares the two
    // and the guard is registered under it.
    QString path;
    QString scope;
    // Checked before the route runs and spent after a 2xx answer; zero skips both steps.
    int credits = 0;
    bool gated = false;  // its item waits for the owner's approval when the app asks for that
    QList<Argument> arguments;
};

// runAsKey recognises the argument by the name workspace_id when it applies a key's workspace
// lock, so a tool that takes a workspace under another name would escape that step.
Argument workspaceArgument(Place place = Place::Body, bool required = false)
{
    return {u"workspace_id"_s, u"string"_s, u"The workspace to work in."_s, required, place};
}

// Each row fills Tool by position. A row added here is listed, described, callable and guarded
// without further code, but its path has to match a registered route and its path arguments the
// names inside the braces.
QList<Tool> makeTools()
{
    const Argument platform{u"platform"_s, u"string"_s, u"Target platform, such as youtube or tiktok."_s};
    return {
        {u"generate_script"_s, u"Write a video script from a prompt."_s, Method::Post, u"/generate/script"_s,
         u"generate"_s, 5, false,
         {{u"prompt"_s, u"string"_s, u"What the video is about."_s, true}, platform,
          {u"duration"_s, u"number"_s, u"Length in minutes."_s}, {u"language"_s, u"string"_s, u"Language code."_s},
          workspaceArgument()}},
        {u"generate_ideas"_s, u"Brainstorm content ideas."_s, Method::Post, u"/generate/ideas"_s, u"generate"_s, 3,
         false,
         {{u"content_type"_s, u"string"_s, u"The kind of content, such as short video."_s, true},
          {u"niche"_s, u"string"_s, u"The creator's niche."_s}, {u"audience"_s, u"string"_s, u"Who it is for."_s},
          platform, workspaceArgument()}},
        {u"generate_titles"_s, u"Suggest titles for a topic."_s, Method::Post, u"/generate/title"_s, u"generate"_s, 1,
         false,
         {{u"topic"_s, u"string"_s, u"The video's topic."_s, true}, platform,
          {u"variant_count"_s, u"integer"_s, u"How many extra variants to write."_s}, workspaceArgument()}},
        {u"generate_hashtags"_s, u"Suggest hashtags for a post."_s, Method::Post, u"/generate/hashtags"_s,
         u"generate"_s, 1, false,
         {{u"prompt"_s, u"string"_s, u"What the post is about."_s, true}, platform,
          {u"count"_s, u"integer"_s, u"How many hashtags."_s}, workspaceArgument()}},
        {u"get_job"_s, u"Where a job this key started stands, with its result once it is completed."_s, Method::Get,
         u"/jobs/{id}"_s, u"generate"_s, 0, false,
         {{u"job_id"_s, u"string"_s, u"The job_id a generate tool answered."_s, true, Place::Path}}},
        {u"list_workspaces"_s, u"List the workspaces this key may see."_s, Method::Get, u"/workspaces"_s,
         u"read:workspace"_s, 0, false, {}},
        {u"list_projects"_s, u"List content projects."_s, Method::Get, u"/projects"_s, u"read:workspace"_s, 0, false,
         {workspaceArgument(Place::Query)}},
        {u"create_project"_s, u"Create a draft content project."_s, Method::Post, u"/projects/create"_s,
         u"write:drafts"_s, 0, true,
         {{u"name"_s, u"string"_s, u"The project's name."_s, true},
          {u"content_type"_s, u"string"_s, u"The kind of content."_s},
          {u"description"_s, u"string"_s, u"Notes on the project."_s},
          {u"script"_s, u"string"_s, u"The script, when there is one."_s}, workspaceArgument()}},
        {u"list_brand_deals"_s, u"List the sponsorship deals of a workspace."_s, Method::Get, u"/brand-deals"_s,
         u"finance:deals"_s, 0, false,
         {workspaceArgument(Place::Query, true), {u"status"_s, u"string"_s, u"Only deals in this stage."_s, false,
                                                  Place::Query}}},
        {u"get_optimal_posting_times"_s, u"The best times to post, from the workspace's past posts."_s, Method::Get,
         u"/analytics/workspace/{workspace}/best-times"_s, u"read:workspace"_s, 0, false,
         {workspaceArgument(Place::Path, true)}},
    };
}

// Built on first use and then left unchanged. toolNamed hands out pointers into this list and the
// route guards hold references to its elements, so it must not be rebuilt or altered while the
// server runs.
const QList<Tool> &tools()
{
    static const QList<Tool> all = makeTools();
    return all;
}

// The comparison is exact and case-sensitive. A missing name arrives as an empty string, matches
// no row and gives nullptr, which callers have to test.
const Tool *toolNamed(const QString &name)
{
    for (const auto &tool : tools()) {
        if (tool.name == name)
            return &tool;
    }
    return nullptr;
}

// The routes name their workspace and job segments without the prefix and suffix the tools'
// arguments carry.
QString pathParameterOf(const Argument &argument)
{
    // For example, workspace_id becomes workspace, which fills {workspace} in the best-times path.
    // The OpenAPI text, rest and runRoute all go through this mapping, so the three agree on the
    // segment's name.
    if (argument.name == u"workspace_id"_s)
        return u"workspace"_s;
    return argument.name == u"job_id"_s ? u"id"_s : argument.name;
}

QString schemaTypeOf(Field::Type type)
{
    switch (type) {
    case Field::Type::Text: return u"string"_s;
    case Field::Type::Number: return u"number"_s;
    case Field::Type::Boolean: return u"boolean"_s;
    case Field::Type::Object: return u"object"_s;
    case Field::Type::Array: return u"array"_s;
    // Any falls out of the switch to the empty string, and operationOf then leaves the type out,
    // which in JSON Schema admits every type.
    case Field::Type::Any: break;
    }
    return {};
}

// The empty schema for detail admits any value, so the description holds whether a route answers
// with a text or with something structured.
QJsonObject errorResponse(const QString &description)
{
    const QJsonObject detail{{u"type"_s, u"object"_s},
                             {u"properties"_s, QJsonObject{{u"detail"_s, QJsonObject{}}}}};
    return {{u"description"_s, description},
            {u"content"_s, QJsonObject{{u"application/json"_s, QJsonObject{{u"schema"_s, detail}}}}}};
}

// One operation per tool, its body read from what the router checks on that route.
QJsonObject operationOf(const Tool &tool, const Router::Entry &entry)
{
    QJsonArray parameters;
    for (const auto &argument : tool.arguments) {
        // Body arguments are described further down from the route's own field rules, so they are
        // left out of the parameter list.
        if (argument.place == Place::Body)
            continue;
        const bool inPath = argument.place == Place::Path;
        // A path parameter takes the name inside the braces and is marked required whatever the
        // table says, as OpenAPI demands. A query parameter keeps the tool's name and its own
        // flag.
        parameters.append(QJsonObject{{u"name"_s, inPath ? pathParameterOf(argument) : argument.name},
                                      {u"in"_s, inPath ? u"path"_s : u"query"_s},
                                      {u"required"_s, inPath || argument.required},
                                      {u"description"_s, argument.description},
                                      {u"schema"_s, QJsonObject{{u"type"_s, argument.type}}}});
    }
    QJsonObject operation{{u"operationId"_s, tool.name}, {u"summary"_s, tool.description}};
    if (!parameters.isEmpty())
        operation.insert(u"parameters"_s, parameters);
    // A route without a declared JSON body gets no requestBody at all.
    if (entry.body && entry.body->isJson()) {
        QJsonObject properties;
        QJsonArray required;
        for (const auto &field : entry.body->fields()) {
            QJsonObject schema;
            if (const auto type = schemaTypeOf(field.type); !type.isEmpty())
                schema.insert(u"type"_s, type);
            if (field.type == Field::Type::Text)
                schema.insert(u"maxLength"_s, qint64(field.maxSize));
            properties.insert(field.name, schema);
            // A field counts as required when either the route or the tool demands it. A field the
            // tool does not list is judged by the route's rule alone, and it still appears in the
            // description.
            const auto argument = std::find_if(tool.arguments.begin(), tool.arguments.end(),
                                               [&](const Argument &a) { return a.name == field.name; });
            if (field.isRequired || (argument != tool.arguments.end() && argument->required))
                required.append(field.name);
        }
        QJsonObject schema{{u"type"_s, u"object"_s}, {u"properties"_s, properties}};
        if (!required.isEmpty())
            schema.insert(u"required"_s, required);
        operation.insert(u"requestBody"_s,
                         QJsonObject{{u"required"_s, true},
                                     {u"content"_s, QJsonObject{{u"application/json"_s,
                                                                 QJsonObject{{u"schema"_s, schema}}}}}});
    }
    // The refusals match what a direct REST call with a key can meet: 403 and 429 come out of
    // runAsKey, and 422 is what rest makes of a missing argument.
    operation.insert(u"responses"_s,
                     QJsonObject{{u"200"_s, QJsonObject{{u"description"_s, u"The route's answer."_s},
                                                         {u"content"_s, QJsonObject{{u"application/json"_s,
                                                                                     QJsonObject{{u"schema"_s, QJsonObject{}}}}}}}},
                                 {u"401"_s, errorResponse(u"No key, or a key that is revoked or switched off."_s)},
                                 {u"403"_s, errorResponse(u"The key lacks the scope or the workspace."_s)},
                                 {u"422"_s, errorResponse(u"A member of the request is not acceptable."_s)},
                                 {u"429"_s, errorResponse(u"The application's daily credit limit is spent."_s)}});
    return operation;
}

QJsonObject openApiDocument(const Router &router, const QString &baseUrl)
{
    const auto entries = router.entries();
    QJsonObject paths;
    for (const auto &tool : tools()) {
        // The routes are looked up when the document is requested, so ones registered after this
        // endpoint are found too. A tool whose method and path match no route is left out.
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Router::Entry &e) {
            return e.method == tool.method && e.pattern == tool.path;
        });
        if (entry == entries.end())
            continue;
        // JSON objects are values here, so the path's item is read, extended and stored again. Two
        // tools that share a path but differ in method therefore end up side by side in one item.
        auto item = paths.value(tool.path).toObject();
        item.insert(methodName(tool.method).toLower(), operationOf(tool, *entry));
        paths.insert(tool.path, item);
    }
    // These are the two ways keyUser accepts a key. They stand as separate entries in the security
    // list below, which means that either one is enough.
    const QJsonObject schemes{
        {u"apiKey"_s, QJsonObject{{u"type"_s, u"apiKey"_s}, {u"in"_s, u"query"_s}, {u"name"_s, u"key"_s}}},
        {u"bearer"_s, QJsonObject{{u"type"_s, u"http"_s}, {u"scheme"_s, u"bearer"_s}}},
    };
    return {
        {u"openapi"_s, u"3.1.0"_s},
        {u"info"_s, QJsonObject{{u"title"_s, u"Vantrel AI agent tools"_s}, {u"version"_s, u"1.0.0"_s},
                                {u"description"_s, u"The routes behind the MCP endpoint's tools."_s}}},
        {u"servers"_s, QJsonArray{QJsonObject{{u"url"_s, baseUrl}}}},
        {u"security"_s, QJsonArray{QJsonObject{{u"apiKey"_s, QJsonArray{}}}, QJsonObject{{u"bearer"_s, QJsonArray{}}}}},
        {u"components"_s, QJsonObject{{u"securitySchemes"_s, schemes}}},
        {u"paths"_s, paths},
    };
}

// The schema forbids additional properties because callTool refuses an argument that the table
// does not name. The two have to stay in step, or clients would be told of calls that fail.
QJsonObject inputSchemaOf(const Tool &tool)
{
    QJsonObject properties;
    QJsonArray required;
    for (const auto &argument : tool.arguments) {
        properties.insert(argument.name, QJsonObject{{u"type"_s, argument.type},
                                                     {u"description"_s, argument.description}});
        if (argument.required)
            required.append(argument.name);
    }
    QJsonObject schema{{u"type"_s, u"object"_s}, {u"properties"_s, properties}, {u"additionalProperties"_s, false}};
    if (!required.isEmpty())
        schema.insert(u"required"_s, required);
    return schema;
}

bool matchesType(const QJsonValue &value, const QString &type)
{
    if (type == u"string"_s)
        return value.isString();
    // JSON has one number type, so a whole number is recognised by surviving the trip through
    // qint64: 3.0 comes back as 3.0 and passes, while 3.5 comes back as 3.0 and is refused.
    if (type == u"integer"_s)
        return value.isDouble() && value.toDouble() == double(qint64(value.toDouble()));
    if (type == u"number"_s)
        return value.isDouble();
    return false;
}

// A JSON-RPC failure of the request, answered as an error object.
struct RpcError {
    int code;
    QString message;
    // The HTTP status of the reply. It stays 200 for bad parameters, since the failure is told in
    // the error object, and becomes 429 for a spent credit limit.
    int status = 200;
};

// Pass a null id when the message's own id could not be read, as after a parse error.
QJsonObject errorMessage(const QJsonValue &id, int code, const QString &message)
{
    return {{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, id},
            {u"error"_s, QJsonObject{{u"code"_s, code}, {u"message"_s, message}}}};
}

QJsonObject resultMessage(const QJsonValue &id, const QJsonObject &result)
{
    return {{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, id}, {u"result"_s, result}};
}

// structuredContent has to be an object, so an array is wrapped: [1, 2] becomes {"items": [1, 2]}.
// Any other value, such as the empty one passed with errors, leaves the member out and the text
// stands alone.
QJsonObject toolResult(const QString &text, const QJsonValue &structured, bool isError)
{
    QJsonObject result{{u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}}},
                       {u"isError"_s, isError}};
    if (structured.isObject())
        result.insert(u"structuredContent"_s, structured);
    else if (structured.isArray())
        result.insert(u"structuredContent"_s, QJsonObject{{u"items"_s, structured}});
    return result;
}

QString detailOf(const QByteArray &body)
{
    // A body that is not a JSON object yields an empty object here, so detail is undefined and the
    // raw text is used, cut to 500 characters. A detail that is not a string, such as a list of
    // problems, takes the same way.
    const auto detail = QJsonDocument::fromJson(body).object().value(u"detail"_s);
    if (detail.isString())
        return detail.toString();
    return QString::fromUtf8(body).left(500);
}

struct Session {
    // A session belongs to the application whose key opened it, and requests are matched on this
    // id. The uid is kept beside it so that deleting an account can end its sessions.
    QString appId;
    QString uid;
    QString version;
    bool initialized = false;
    quint64 lastUse = 0;  // the endpoint's count of uses when it was last used
};

// Callers that a tool call runs its route as, each for the one dispatch it was made for.
// The route sees an ordinary signed-in caller; the key's own rights were checked before.
class Passes {
public:
    QString issue(const AuthUser &user)
    {
        // The 24 bytes from the system's generator become 48 hex digits after the prefix. Whoever
        // holds the token is taken for the user, so it has to be impossible to guess.
        QByteArray bytes(24, Qt::Uninitialized);
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        const auto token = prefix + QString::fromLatin1(bytes.toHex());
        QMutexLocker lock(&_mutex);
        _users.insert(token, user);
        return token;
    }
    void retire(const QString &token)
    {
        QMutexLocker lock(&_mutex);
        _users.remove(token);
    }
    // Returns a copy, so the user stays valid after the lock is released and the pass is retired.
    std::optional<AuthUser> find(const QString &token)
    {
        QMutexLocker lock(&_mutex);
        const auto it = _users.constFind(token);
        if (it == _users.constEnd())
            return std::nullopt;
        return *it;
    }
    // Marks a token as a pass. The token verifier uses it to choose its lookup, and rest uses it
    // to recognise a request that runRoute made.
    static inline const QString prefix = u"vmcp_pass_"_s;

private:
    QMutex _mutex;
    QHash<QString, AuthUser> _users;
};

class Endpoint {
public:
    // The context is held by reference and must outlive the endpoint. The passes are shared with
    // the token verifier, which resolves what runRoute issues.
    Endpoint(ServerContext &context, std::shared_ptr<Passes> passes) : _context(context), _passes(std::move(passes)) {}

    Response post(RequestContext &request);
    Response remove(RequestContext &request);
    // Ends the sessions of a deleted account's keys.
    void endSessionsOf(const QString &uid);

private:
    AuthUser keyUser(const RequestContext &request) const;
    void checkOrigin(const RequestContext &request) const;
    Response answer(const QJsonObject &message, const AuthUser &user, const QString &sessionId);
    QJsonObject initialize(const QJsonValue &id, const QJsonObject &params, const AuthUser &user, QString *sessionId);
    QJsonObject callTool(const QJsonObject &params, const AuthUser &user);
    // Runs the tool's route for a key after its scope, workspace lock and credits; a refusal is
    // an HttpError (403, 429). A REST call's own body goes along under the arguments.
    Response runAsKey(const Tool &tool, QJsonObject arguments, const AuthUser &user, const QJsonObject &body);
    Response runRoute(const Tool &tool, const QJsonObject &arguments, const AuthUser &user, QJsonObject body);

public:
    // A REST call of a tool's route: with a developer key it runs as the tool would.
    Response rest(const Tool &tool, RequestContext &request, const Router::Handler &route);

private:

    ServerContext &_context;
    std::shared_ptr<Passes> _passes;
    // Guards _sessions and _uses. It is not recursive and is not held while a route runs, so a
    // method that holds it must not call another that locks it.
    QMutex _mutex;
    QHash<QString, Session> _sessions;
    // Serves as a clock for lastUse. It grows by one under the lock at each use, so no two
    // sessions carry the same value and the least recently used one is unambiguous.
    quint64 _uses = 0;
};

AuthUser Endpoint::keyUser(const RequestContext &request) const
{
    // The query parameter wins when a request carries both. The claims of the returned user hold
    // the application id, scopes, locked workspace and approval switch that the later checks read.
    auto key = request.queryValue(u"key"_s);
    if (key.isEmpty())
        key = bearerTokenOf(request.header("authorization"));
    if (key.isEmpty())
        throw HttpError::unauthorized(u"An API key is required: the key query parameter or a bearer token."_s);
    auto user = developerKeyUser(_context.database, _context.clock, key);
    if (!user)
        throw HttpError::unauthorized(u"This endpoint takes a developer application's API key."_s);
    return *user;
}

// Browsers send their page's origin; only pages of this machine or of this server may call in,
// so that a web site cannot drive a key that a local agent holds.
void Endpoint::checkOrigin(const RequestContext &request) const
{
    const auto origin = request.header("origin");
    // Clients that are not browsers usually send no Origin, so a missing header passes here. The
    // key is still required.
    if (origin.isEmpty())
        return;
    const QUrl url(QString::fromLatin1(origin));
    const auto host = url.host().toLower();
    if (host == u"localhost"_s || host == u"127.0.0.1"_s || host == u"::1"_s)
        return;
    const QUrl own(_context.baseUrl);
    // Ports are compared as written, with -1 for none: both addresses must leave the port out or
    // give the same number.
    if (url.scheme() == own.scheme() && host == own.host().toLower() && url.port(-1) == own.port(-1))
        return;
    throw HttpError::forbidden(u"Requests from this origin are not accepted."_s);
}

Response Endpoint::post(RequestContext &request)
{
    // The origin is judged before the key, so a page from elsewhere gets 403 whether or not its
    // key is good.
    checkOrigin(request);
    const auto user = keyUser(request);
    const auto accept = request.header("accept").toLower();
    // Replies are plain JSON, so a client that names only other types gets 406. A missing Accept
    // header counts as accepting anything.
    if (!accept.isEmpty() && !accept.contains("application/json") && !accept.contains("*/*"))
        throw HttpError(406, u"The client must accept application/json."_s);

    QJsonParseError parseError;
    const auto document = QJsonDocument::fromJson(request.body(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Response::json(errorMessage(QJsonValue::Null, rpc::parseError, u"Parse error"_s), 400);
    // One message per request: a JSON array, the form of a JSON-RPC batch, is refused here.
    if (!document.isObject())
        return Response::json(errorMessage(QJsonValue::Null, rpc::invalidRequest, u"Invalid Request: send one JSON-RPC message."_s), 400);
    const auto message = document.object();

    // Has to come before the session check, because initialize is what creates a session. A
    // session id sent along with it is ignored.
    if (message.value(u"method"_s).toString() == u"initialize"_s)
        return answer(message, user, {});

    const auto sessionId = QString::fromLatin1(request.header("mcp-session-id"));
    if (sessionId.isEmpty())
        return Response::json(errorMessage(message.value(u"id"_s), rpc::invalidRequest,
                                           u"Bad Request: Mcp-Session-Id header is required."_s), 400);
    {
        // The lock lives in this inner block so that it is released before answer runs. answer
        // locks the same mutex for some messages and would otherwise wait for itself.
        QMutexLocker lock(&_mutex);
        const auto it = _sessions.find(sessionId);
        // Another key's session is as unknown to this caller as one that never was.
        if (it == _sessions.end() || it->appId != user.claims.value(u"developer_app_id"_s).toString())
            return Response::json(errorMessage(message.value(u"id"_s), rpc::invalidRequest, u"Session not found."_s), 404);
        // Marks the session as the most recently used, which puts it last in line when initialize
        // has to drop one.
        it->lastUse = ++_uses;
    }
    const auto version = request.header("mcp-protocol-version");
    if (!version.isEmpty() && !supportedVersions.contains(QString::fromLatin1(version)))
        return Response::json(errorMessage(message.value(u"id"_s), rpc::invalidRequest,
                                           u"Bad Request: unsupported MCP-Protocol-Version."_s), 400);
    // The log line names the tool and the route it ran, as a REST call's line names its route.
    if (message.value(u"method"_s).toString() == u"tools/call"_s) {
        // An unknown tool leaves no note here; callTool reports it to the client.
        if (const auto *tool = toolNamed(message.value(u"params"_s).toObject().value(u"name"_s).toString()))
            request.setLogNote(tool->name + u": "_s + methodName(tool->method) + u' ' + tool->path);
    }
    return answer(message, user, sessionId);
}

Response Endpoint::remove(RequestContext &request)
{
    checkOrigin(request);
    const auto user = keyUser(request);
    const auto sessionId = QString::fromLatin1(request.header("mcp-session-id"));
    // A DELETE carries no JSON-RPC message to reply to, so failures here are plain HTTP errors,
    // unlike those in post.
    if (sessionId.isEmpty())
        throw HttpError::badRequest(u"Mcp-Session-Id header is required."_s);
    QMutexLocker lock(&_mutex);
    const auto it = _sessions.find(sessionId);
    if (it == _sessions.end() || it->appId != user.claims.value(u"developer_app_id"_s).toString())
        throw HttpError::notFound(u"Session not found."_s);
    _sessions.erase(it);
    return Response::empty(204);
}

void Endpoint::endSessionsOf(const QString &uid)
{
    QMutexLocker lock(&_mutex);
    // Matching on uid rather than appId ends the sessions of different applications under one
    // account together.
    _sessions.removeIf([&uid](QHash<QString, Session>::iterator it) { return it->uid == uid; });
}

Response Endpoint::answer(const QJsonObject &message, const AuthUser &user, const QString &sessionId)
{
    // The presence of an id, not its value, separates a request from a notification. An explicit
    // null id is therefore a malformed request, answered 400, and not a notification.
    const bool hasId = message.contains(u"id"_s);
    const auto id = message.value(u"id"_s);
    const auto method = message.value(u"method"_s);
    // Notifications and the client's answers to us need no reply.
    if (!method.isString() && (message.contains(u"result"_s) || message.contains(u"error"_s)))
        return Response::empty(202);
    if (message.value(u"jsonrpc"_s).toString() != u"2.0"_s || !method.isString()
        || (hasId && !id.isString() && !id.isDouble()))
        return Response::json(errorMessage(hasId && (id.isString() || id.isDouble()) ? id : QJsonValue::Null,
                                           rpc::invalidRequest, u"Invalid Request"_s),
                              400);
    const auto name = method.toString();
    const auto paramsValue = message.value(u"params"_s);
    // Missing params read as an empty object below. A positional array is refused, since the
    // methods look their parameters up by name.
    if (!paramsValue.isUndefined() && !paramsValue.isObject())
        return Response::json(errorMessage(id, rpc::invalidParams, u"params must be an object."_s));
    const auto params = paramsValue.toObject();

    // Any notification is accepted with 202, known or not. An initialize sent without an id also
    // ends here and opens no session.
    if (!hasId) {
        if (name == u"notifications/initialized"_s && !sessionId.isEmpty()) {
            QMutexLocker lock(&_mutex);
            // The session is looked up again because post has released the lock, and another
            // request may have removed it in between.
            if (auto it = _sessions.find(sessionId); it != _sessions.end())
                it->initialized = true;
        }
        return Response::empty(202);
    }

    if (name == u"initialize"_s) {
        QString newSession;
        const auto reply = initialize(id, params, user, &newSession);
        // The client learns its session id from this header alone and has to send it with every
        // later message.
        return Response::json(reply).withHeader("Mcp-Session-Id", newSession.toLatin1());
    }
    if (name == u"ping"_s)
        return Response::json(resultMessage(id, {}));
    if (name == u"tools/list"_s) {
        // Every tool fits one page; a cursor can only be one this server never gave out.
        if (params.contains(u"cursor"_s))
            return Response::json(errorMessage(id, rpc::invalidParams, u"Unknown cursor."_s));
        QJsonArray list;
        for (const auto &tool : tools())
            list.append(QJsonObject{{u"name"_s, tool.name}, {u"description"_s, tool.description},
                                    {u"inputSchema"_s, inputSchemaOf(tool)}});
        return Response::json(resultMessage(id, QJsonObject{{u"tools"_s, list}}));
    }
    if (name == u"tools/call"_s) {
        // Only RpcError becomes a JSON-RPC error here. A route's failure already arrives as a
        // result with isError set, and an HttpError that callTool rethrows passes on out of this
        // function.
        try {
            return Response::json(resultMessage(id, callTool(params, user)));
        } catch (const RpcError &error) {
            return Response::json(errorMessage(id, error.code, error.message), error.status);
        }
    }
    return Response::json(errorMessage(id, rpc::methodNotFound, u"Method not found: %1"_s.arg(name)));
}

QJsonObject Endpoint::initialize(const QJsonValue &id, const QJsonObject &params, const AuthUser &user,
                                 QString *sessionId)
{
    const auto asked = params.value(u"protocolVersion"_s).toString();
    // A client that asks for 2024-11-05 gets it back; one that asks for an unlisted version, or
    // names none, is offered 2025-06-18 and may decide whether to go on.
    const auto version = supportedVersions.contains(asked) ? asked : supportedVersions.first();
    *sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto appId = user.claims.value(u"developer_app_id"_s).toString();
    {
        QMutexLocker lock(&_mutex);
        auto oldest = _sessions.end();
        qsizetype open = 0;
        // Counts this application's open sessions and finds the one with the lowest lastUse in the
        // same pass. Sessions of other applications are neither counted nor dropped.
        for (auto it = _sessions.begin(); it != _sessions.end(); ++it) {
            if (it->appId != appId)
                continue;
            ++open;
            if (oldest == _sessions.end() || it->lastUse < oldest->lastUse)
                oldest = it;
        }
        // Each initialize adds one session, so dropping one at the cap keeps the count within it.
        // With a cap of 3 and last uses 4, 9 and 7, the session at 4 goes. The cap must be at
        // least 1, or oldest could be end(). Erasing comes before the insert because inserting may
        // invalidate the iterator.
        if (open >= maxMcpSessionsPerKey)
            _sessions.erase(oldest);
        _sessions.insert(*sessionId, Session{appId, user.uid, version, false, ++_uses});
    }
    return resultMessage(id, QJsonObject{
                                 {u"protocolVersion"_s, version},
                                 {u"capabilities"_s, QJsonObject{{u"tools"_s, QJsonObject{{u"listChanged"_s, false}}}}},
                                 {u"serverInfo"_s, QJsonObject{{u"name"_s, u"vantrel-backend"_s}, {u"version"_s, u"1.0"_s}}},
                             });
}

QJsonObject Endpoint::callTool(const QJsonObject &params, const AuthUser &user)
{
    const auto *tool = toolNamed(params.value(u"name"_s).toString());
    if (!tool)
        throw RpcError{rpc::invalidParams, u"Unknown tool: %1"_s.arg(params.value(u"name"_s).toString())};
    const auto argumentsValue = params.value(u"arguments"_s);
    // A null arguments member counts as absent, and both read as an empty object. Whether
    // something required is missing is left to runAsKey, which may first fill in a workspace.
    if (!argumentsValue.isUndefined() && !argumentsValue.isNull() && !argumentsValue.isObject())
        throw RpcError{rpc::invalidParams, u"arguments must be an object."_s};
    auto arguments = argumentsValue.toObject();
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const auto known = std::find_if(tool->arguments.begin(), tool->arguments.end(),
                                        [&](const Argument &argument) { return argument.name == it.key(); });
        if (known == tool->arguments.end())
            throw RpcError{rpc::invalidParams, u"Unknown argument: %1"_s.arg(it.key())};
        // A null value matches no type, so an optional argument has to be left out rather than
        // sent as null.
        if (!matchesType(it.value(), known->type))
            throw RpcError{rpc::invalidParams, u"%1 must be of type %2."_s.arg(it.key(), known->type)};
    }

    QJsonValue structured;
    try {
        const auto response = runAsKey(*tool, arguments, user, {});
        // A refusal by the route becomes a tool result rather than a protocol error, so that the
        // agent can read the reason and try again.
        if (response.status < 200 || response.status >= 300)
            return toolResult(detailOf(response.body), {}, true);
        // A body that is not JSON ends up as an empty object, so the call still succeeds with {}
        // as its content.
        structured = QJsonDocument::fromJson(response.body).isArray()
                         ? QJsonValue(QJsonDocument::fromJson(response.body).array())
                         : QJsonValue(QJsonDocument::fromJson(response.body).object());
    } catch (const HttpError &error) {
        const auto detail = error.body().value(u"detail"_s).toString();
        // A spent limit is reported as an error of the request with HTTP 429, while a missing
        // scope or a foreign workspace (403) becomes a failed tool result. Other statuses are
        // passed on unchanged.
        if (error.status() == 429)
            throw RpcError{rpc::limitReached, detail, 429};
        if (error.status() == 403)
            return toolResult(detail, {}, true);
        throw;
    }
    // The text is written from the parsed value, so it carries the same data as the structured
    // content. An array stays bare here, though toolResult wraps it under items.
    const auto text = structured.isArray() ? QJsonDocument(structured.toArray()).toJson(QJsonDocument::Compact)
                                           : QJsonDocument(structured.toObject()).toJson(QJsonDocument::Compact);
    return toolResult(QString::fromUtf8(text), structured, false);
}

Response Endpoint::runAsKey(const Tool &tool, QJsonObject arguments, const AuthUser &user, const QJsonObject &body)
{
    const auto scopes = user.claims.value(u"scopes"_s).toArray();
    if (!scopes.contains(QJsonValue(tool.scope)))
        throw HttpError::forbidden(u"This API key lacks the scope %1."_s.arg(tool.scope));

    // A locked key works in its workspace only: it fills the workspace in and refuses another.
    const auto locked = user.claims.value(u"locked_workspace_id"_s).toString();
    const bool takesWorkspace = std::any_of(tool.arguments.begin(), tool.arguments.end(), [](const Argument &a) {
        return a.name == u"workspace_id"_s;
    });
    // Runs before the check for required arguments, so a locked key may leave out even a required
    // workspace_id, as with list_brand_deals. A value that is not a string reads as empty here and
    // is replaced by the locked id.
    if (!locked.isEmpty() && takesWorkspace) {
        const auto asked = arguments.value(u"workspace_id"_s).toString();
        if (!asked.isEmpty() && asked != locked)
            throw HttpError::forbidden(u"This API key is locked to another workspace."_s);
        arguments.insert(u"workspace_id"_s, locked);
    }
    for (const auto &argument : tool.arguments) {
        if (argument.required && !arguments.contains(argument.name))
            throw RpcError{rpc::invalidParams, u"Missing required argument: %1"_s.arg(argument.name)};
    }
    // Set after callTool's argument check, which would refuse status because create_project does
    // not declare it. runRoute copies it over whatever status a REST body brought along.
    if (tool.gated && user.claims.value(u"approval_required"_s).toBool())
        arguments.insert(u"status"_s, u"awaiting_approval"_s);

    const auto appId = user.claims.value(u"developer_app_id"_s).toString();
    // The balance is checked before the work and charged after it. generate_script needs 5 credits
    // to start, and a route that answers 500 or 422 costs none.
    if (tool.credits > 0)
        requireCredits(_context, appId, tool.credits);

    auto response = runRoute(tool, arguments, user, body);
    if (response.status < 200 || response.status >= 300)
        return response;
    if (tool.credits > 0)
        spendCredits(_context, appId, tool.credits);
    // This tool takes no workspace argument, so the lock could not be applied going in. The answer
    // is filtered instead, down to the locked workspace or an empty list.
    if (tool.name == u"list_workspaces"_s && !locked.isEmpty()) {
        QJsonArray visible;
        for (const auto &workspace : QJsonDocument::fromJson(response.body).array()) {
            if (workspace.toObject().value(u"id"_s).toString() == locked)
                visible.append(workspace);
        }
        response = Response::json(visible, response.status);
    }
    return response;
}

Response Endpoint::rest(const Tool &tool, RequestContext &request, const Router::Handler &route)
{
    // Identity tokens, and the passes a tool call runs its route with, reach the route as ever.
    const auto bearer = bearerTokenOf(request.header("authorization"));
    // The user behind a pass still carries the developer claims. Without the prefix test, the
    // request that runRoute dispatches would be sent back into runAsKey again and again.
    if (!request.user().claims.contains(u"developer_app_id"_s) || bearer.startsWith(Passes::prefix))
        return route(request);
    checkOrigin(request);
    QJsonObject arguments;
    // The whole body is kept beside the declared arguments, so fields the tool does not name still
    // reach the route.
    const QJsonObject body = request.declaresJson() ? request.jsonObject() : QJsonObject{};
    for (const auto &argument : tool.arguments) {
        QJsonValue value;
        switch (argument.place) {
        case Place::Path:
            value = request.param(pathParameterOf(argument));
            break;
        case Place::Query:
            // An empty query value counts as absent, so it fails the check for a required
            // argument.
            if (const auto text = request.queryValue(argument.name); !text.isEmpty())
                value = text;
            break;
        case Place::Body:
            value = body.value(argument.name);
            break;
        }
        // Null counts as missing too, which turns a required argument sent as null into a 422.
        if (!value.isUndefined() && !value.isNull())
            arguments.insert(argument.name, value);
    }
    try {
        // The given route is not called here. runAsKey dispatches a fresh request with a pass,
        // which comes back through the guard and takes the early return above.
        return runAsKey(tool, arguments, request.user(), body);
    } catch (const RpcError &error) {
        throw HttpError::unprocessable(error.message);
    }
}

Response Endpoint::runRoute(const Tool &tool, const QJsonObject &arguments, const AuthUser &user,
                            QJsonObject body)
{
    RequestContext::Raw raw;
    raw.method = tool.method;
    QString path = tool.path;
    for (const auto &argument : tool.arguments) {
        if (!arguments.contains(argument.name))
            continue;
        const auto value = arguments.value(argument.name);
        switch (argument.place) {
        case Place::Path:
            // Encoding keeps the value inside its segment: a/b becomes a%2Fb and cannot add
            // another. toString gives an empty text for a number, so path and query arguments have
            // to be declared as string, as the table does.
            path.replace(u'{' + pathParameterOf(argument) + u'}',
                         QString::fromLatin1(QUrl::toPercentEncoding(value.toString())));
            break;
        case Place::Query:
            raw.query.addQueryItem(argument.name, QString::fromLatin1(QUrl::toPercentEncoding(value.toString())));
            break;
        case Place::Body:
            // Arguments overwrite body fields of the same name, so a workspace filled in from a
            // key's lock wins over the one the caller wrote.
            body.insert(argument.name, value);
            break;
        }
    }
    // status is not among a gated tool's declared arguments, so the loop above misses it and it is
    // copied here. The test for gated keeps another tool's own status argument, such as the query
    // filter of list_brand_deals, out of the body.
    if (arguments.contains(u"status"_s) && tool.gated)
        body.insert(u"status"_s, arguments.value(u"status"_s));
    raw.encodedPath = path;
    // The inner request signs in with the pass instead of the key. The pass has to exist before
    // the dispatch, since the token verifier looks it up during it.
    const auto pass = _passes->issue(user);
    raw.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + pass.toLatin1()));
    // The route keeps of the content what the caller's own switches allow.
    const auto privacy = ContentPrivacy::current();
    if (privacy.incognito)
        raw.headers.append(qMakePair(QByteArray("x-incognito-mode"), QByteArray("true")));
    if (privacy.noAiRetention)
        raw.headers.append(qMakePair(QByteArray("x-ai-data-retention"), QByteArray("none")));
    // A GET sends no body, so an argument of such a tool has to be placed in the path or the query
    // to arrive.
    if (tool.method != Method::Get) {
        raw.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        raw.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    raw.remoteAddress = QHostAddress::LocalHost;
    RequestContext inner(std::move(raw));
    // Goes through the router rather than straight to the handler, so the route is reached the way
    // an outside request reaches it.
    auto response = _context.router.dispatch(inner);
    _passes->retire(pass);
    return response;
}

// The guide the studio links to: how an agent reaches this endpoint, what it may call, and what
// the backend accepts of the user's own servers.
QString guidePage(const QString &baseUrl)
{
    // Text put into the page goes through HTML escaping, here or at its own place below; the
    // surrounding markup is literal.
    const auto code = [](const QString &text) -> QString { return u"<code>"_s + text.toHtmlEscaped() + u"</code>"_s; };
    QString listed;
    for (const auto &tool : tools()) {
        // A free tool shows its scope alone, while generate_script reads "scope generate, 5
        // credits".
        listed += u"<li>"_s + code(tool.name) + u" — "_s + tool.description.toHtmlEscaped() + u" (scope "_s
                 + code(tool.scope) + (tool.credits > 0 ? u", %1 credits"_s.arg(tool.credits) : QString()) + u")</li>"_s;
    }
    const QString ownServers = rag::privateFetchAllowed()
                                   ? u"Addresses must use https; plain http is accepted only for this machine."_s
                                   : u"Addresses must use https and a public host: this backend does not fetch "
                                     "addresses of this machine or of a private network."_s;
    return integration::page(
        u"Vantrel AI MCP server"_s,
        u"<h2 id=\"connect\">Connect an agent</h2><p>Create a developer application on the Developer page of the "
        "studio and copy its one-time key. Point your agent at "_s
            + code(baseUrl + u"/mcp"_s)
            + u" (streamable HTTP) and send the key as a bearer token, or add it as the "_s + code(u"key"_s)
            + u" query parameter. The REST description of the same tools is at "_s
            + code(baseUrl + u"/mcp/openapi.json"_s) + u".</p><h2 id=\"tools\">Tools</h2><ul>"_s + listed
            + u"</ul><h2 id=\"client-mode\">Your own MCP servers</h2><p>Servers added on the Custom MCP page are "
              "called by this backend, with the token you give, to discover and run their tools. "_s
            + ownServers.toHtmlEscaped() + u"</p>"_s);
}

} // namespace

void registerMcpEndpoint(Router &router, ServerContext &context)
{
    auto passes = std::make_shared<Passes>();
    // The verifier in place at this moment is captured and wrapped, so the identity verifier has
    // to be set on the router before this function is called.
    auto identity = router.tokenVerifier();
    router.setTokenVerifier([passes, identity](const QString &token) -> AuthUser {
        if (token.startsWith(Passes::prefix)) {
            // A token with the pass prefix is settled here: one that is unknown or already retired
            // gets 401 and is not handed on to the identity verifier.
            if (auto user = passes->find(token))
                return *user;
            throw HttpError::unauthorized(u"Not authenticated"_s);
        }
        if (!identity)
            throw HttpError::unauthorized(u"Token verification is not available"_s);
        return identity(token);
    });

    auto endpoint = std::make_shared<Endpoint>(context, passes);
    // Naming the identity service as the context object ends the connection when that service is
    // destroyed. The captured pointer keeps the endpoint alive until then.
    QObject::connect(&context.identity, &IdentityService::userDeleted, &context.identity,
                     [endpoint](const QString &uid) { endpoint->endSessionsOf(uid); });
    // Public to the router because post checks the developer key itself. The body is taken raw, up
    // to 256 * 1024 = 262144, so that post can answer malformed JSON with a JSON-RPC parse error.
    router.add(Method::Post, u"/mcp"_s, [endpoint](RequestContext &request) { return endpoint->post(request); },
               Router::Access::Public, BodyFields::raw(256 * 1024));
    router.add(Method::Delete, u"/mcp"_s, [endpoint](RequestContext &request) { return endpoint->remove(request); },
               Router::Access::Public);
    router.add(Method::Get, u"/mcp/openapi.json"_s, [&context](RequestContext &) {
        return Response::json(openApiDocument(context.router, context.baseUrl));
    }, Router::Access::Public);
    router.add(Method::Get, u"/docs/mcp"_s, [&context](RequestContext &) {
        return Response::html(guidePage(context.baseUrl));
    }, Router::Access::Public);
    for (const auto &tool : tools()) {
        // The reference to tool stays valid because it points into the static list, not at a copy
        // owned by the loop. Each guard receives the route's own handler, which rest calls for
        // callers without a developer key and for passes.
        router.guard(tool.method, tool.path, [endpoint, &tool](RequestContext &request, const Router::Handler &route) {
            return endpoint->rest(tool, request, route);
        });
    }
    // This server sends nothing unasked, so there is no stream to open.
    router.add(Method::Get, u"/mcp"_s, [](RequestContext &) {
        return Response::error(405, u"Method Not Allowed"_s).withHeader("Allow", "POST, DELETE");
    }, Router::Access::Public);
}

} // namespace backend
