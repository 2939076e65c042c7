#pragma once

#include "http/body_fields.h"
#include "http/path_pattern.h"
#include "http/request_context.h"
#include "http/response.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace backend {

class WorkerPool;

// Method + path dispatch with bearer-token checks. Every refusal is a JSON {"detail": ...}.
class Router {
public:
    // Agent routes also take a developer application's API key as the bearer; every other
    // bearer route takes identity tokens only.
    enum class Access { Bearer, Public, Agent };
    using Handler = std::function<Response(RequestContext &)>;
    // Verifies a bearer token; raises HttpError 401 when it is not acceptable.
    using TokenVerifier = std::function<AuthUser(const QString &token)>;
    // Recognises an API key: none when the token is no API key, the key's user when it is a
    // live key; raises HttpError 401 for a key that is unknown, revoked or switched off.
    using ApiKeyVerifier = std::function<std::optional<AuthUser>(const QString &token)>;

    // No body is read beyond this, whatever the route.
    static constexpr qint64 defaultMaxBodyBytes = limits::uploadBody;

    // Writing routes declare what their body holds; the router checks it before the handler.
    void add(Method method, const QString &pattern, Handler handler, Access access = Access::Bearer,
             std::optional<BodyFields> body = {});
    void get(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void post(const QString &pattern, BodyFields body, Handler handler, Access access = Access::Bearer);
    void put(const QString &pattern, BodyFields body, Handler handler, Access access = Access::Bearer);
    void patch(const QString &pattern, BodyFields body, Handler handler, Access access = Access::Bearer);
    void del(const QString &pattern, Handler handler, Access access = Access::Bearer);

    // The registered routes, for checks that walk all of them.
    struct Entry {
        Method method;
        QString pattern;
        Access access;
        std::optional<BodyFields> body;
    };
    QList<Entry> entries() const;

    // Runs before a route's handler and decides whether and how it runs.
    using Guard = std::function<Response(RequestContext &, const Handler &route)>;
    // Puts a guard before the route of the method and pattern, added before or after: the
    // route then also takes a developer application's API key, as the bearer or the query
    // item "key", like the agent routes.
    void guard(Method method, const QString &pattern, Guard guard);

    void setTokenVerifier(TokenVerifier verifier) { _verifier = std::move(verifier); }
    const TokenVerifier &tokenVerifier() const { return _verifier; }
    void setApiKeyVerifier(ApiKeyVerifier verifier) { _apiKeyVerifier = std::move(verifier); }
    void setMaxBodyBytes(qint64 bytes) { _maxBodyBytes = bytes; }
    // Runs before the handler of every matched route, before its token is checked; raising an
    // HttpError refuses the request (the maintenance cut-off).
    using Gate = std::function<void(const RequestContext &, const QString &pattern)>;
    void setGate(Gate gate) { _gate = std::move(gate); }
    qint64 maxBodyBytes() const { return _maxBodyBytes; }
    // The largest body the route of a request takes; only its method and path are read.
    qint64 maxBodyBytesFor(const RequestContext &context) const;

    // Answers one request; never throws.
    Response dispatch(RequestContext &context) const;
    // Where JSON bodies of more than `bodyApartBytes` are read and checked before their
    // handler runs; none (the default) reads every body on the request thread.
    void setBodyWorkers(WorkerPool *workers) { _bodyWorkers = workers; }
    static constexpr qsizetype bodyApartBytes = 256 * 1024;

private:
    struct Route {
        Method method;
        PathPattern pattern;
        Handler handler;
        Access access;
        std::optional<BodyFields> body;
    };
    Response run(RequestContext &context) const;
    // Reads and checks the body on _bodyWorkers, then runs the route (through its guard, when
    // it has one) on this thread with the request kept for it.
    Response runAfterBodyCheck(RequestContext &context, const BodyFields &body, const Handler &handler,
                               const Guard *guard) const;
    // The most specific route of the path and method; the methods the path has otherwise go
    // into allowed.
    const Route *find(const RequestContext &context, QStringList *allowed) const;
    // The routes a path can match, in the order they were added.
    const std::vector<std::size_t> &candidatesFor(const QStringList &segments) const;
    std::vector<Route> _routes;
    // Routes by their literal first segment, so a request tries a handful of patterns rather
    // than all of them. Routes that start with a parameter are in every list, and in _open.
    QHash<QString, std::vector<std::size_t>> _byFirstSegment;
    std::vector<std::size_t> _open;
    TokenVerifier _verifier;
    ApiKeyVerifier _apiKeyVerifier;
    Gate _gate;
    QHash<QString, Guard> _guards;   // by method and pattern text
    qint64 _maxBodyBytes = defaultMaxBodyBytes;
    WorkerPool *_bodyWorkers = nullptr;
};

// The answer to what a handler raised: HttpError as it says, a constraint as 409, anything
// else as 500 with one log line naming the request ("METHOD /path").
Response failureAnswer(std::exception_ptr failure, const QString &request);

// The token of an "Authorization: Bearer <token>" header, or an empty text.
QString bearerTokenOf(const QByteArray &authorization);

} // namespace backend
