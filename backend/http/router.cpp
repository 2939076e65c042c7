/*
 * Matches each request to its most specific route, checks size, credentials and body, and runs the
 * handler or its guard, turning whatever is raised into a response. Registration fills one route
 * table and an index by literal first segment, which requests only read. dispatch wraps run, where
 * size limit, match, gate, token and body check come in that order, so an early refusal spares the
 * later steps. A large JSON body leaves this path: it is checked on the worker pool, and the
 * handler runs afterwards with the request kept for it.
 */
#include "http/router.h"

#include "http/http_error.h"
#include "http/request_log.h"
#include "http/responder.h"
#include "http/worker_pool.h"
#include "log.h"
#include "store/database.h"

#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
// Route parameters whose values are secrets: a log line shows their names only.
const QStringList tokenParameters = {u"token"_s, u"link"_s, u"code"_s, u"key"_s, u"secret"_s};
}

void Router::add(Method method, const QString &pattern, Handler handler, Access access,
                 std::optional<BodyFields> body)
{
    PathPattern parsed(pattern);
    for (const auto &route : _routes) {
        // Method and shape must both coincide, so one path can be registered once for each method.
        if (route.method == method && route.pattern.shape() == parsed.shape())
            throw std::logic_error(QString(u"route registered twice: "_s + pattern).toStdString());
    }
    // Positions are stored rather than pointers, because a later add may reallocate _routes.
    const auto index = _routes.size();
    // Read before parsed is moved into the table.
    const auto first = parsed.firstLiteral();
    _routes.push_back({method, std::move(parsed), std::move(handler), access, std::move(body)});
    // Without a literal first segment the route can match under any first segment, so it joins
    // _open and each list that exists already.
    if (first.isEmpty()) {
        _open.push_back(index);
        for (auto &list : _byFirstSegment)
            list.push_back(index);
    } else {
        auto found = _byFirstSegment.find(first);
        // A new list starts as a copy of _open, so earlier routes that begin with a parameter are
        // found through it too. If route 0 begins with a parameter and route 1 with "users", the
        // list for "users" is 0, 1; a later open route 2 makes it 0, 1, 2.
        if (found == _byFirstSegment.end())
            found = _byFirstSegment.insert(first, _open);
        found->push_back(index);
    }
}

const std::vector<std::size_t> &Router::candidatesFor(const QStringList &segments) const
{
    if (segments.isEmpty())
        return _open;
    // A first segment that no route names literally can still match the open routes.
    const auto found = _byFirstSegment.constFind(segments.first());
    return found == _byFirstSegment.constEnd() ? _open : *found;
}

void Router::get(const QString &p, Handler h, Access a) { add(Method::Get, p, std::move(h), a); }
void Router::post(const QString &p, BodyFields b, Handler h, Access a)
{
    add(Method::Post, p, std::move(h), a, std::move(b));
}
void Router::put(const QString &p, BodyFields b, Handler h, Access a)
{
    add(Method::Put, p, std::move(h), a, std::move(b));
}
void Router::patch(const QString &p, BodyFields b, Handler h, Access a)
{
    add(Method::Patch, p, std::move(h), a, std::move(b));
}
void Router::del(const QString &p, Handler h, Access a) { add(Method::Delete, p, std::move(h), a); }

namespace {
QString guardKey(Method method, const QString &pattern)
{
    return QString::number(int(method)) + u' ' + pattern;
}
} // namespace

void Router::guard(Method method, const QString &pattern, Guard guard)
{
    // A second guard for the same method and pattern replaces the first. The text has to equal the
    // route's own pattern text, since run() looks the guard up by it.
    _guards.insert(guardKey(method, pattern), std::move(guard));
}

QList<Router::Entry> Router::entries() const
{
    QList<Entry> list;
    for (const auto &route : _routes)
        list.append({route.method, route.pattern.text(), route.access, route.body});
    return list;
}

Response Router::dispatch(RequestContext &context) const
{
    // Declared outside the try, so it still holds while failureAnswer() logs.
    const ContentPrivacyScope privacy(context.privacy());
    try {
        return run(context);
    } catch (...) {
        return failureAnswer(std::current_exception(), context.logLine());
    }
}

const Router::Route *Router::find(const RequestContext &context, QStringList *allowed) const
{
    const auto &segments = context.segments();
    const Route *best = nullptr;
    for (const auto index : candidatesFor(segments)) {
        const auto &route = _routes[index];
        if (!route.pattern.matches(segments))
            continue;
        // The path fits but the method does not: this is what later tells a 405 from a 404.
        if (route.method != context.method()) {
            if (allowed)
                allowed->append(methodName(route.method));
            continue;
        }
        // The comparison is strict, so between equally specific routes the one added first wins.
        if (!best || route.pattern.specificity() > best->pattern.specificity())
            best = &route;
    }
    return best;
}

qint64 Router::maxBodyBytesFor(const RequestContext &context) const
{
    const auto *route = find(context, nullptr);
    // A route can lower the general limit but not raise it: with 5000 in general, a route limit of
    // 1000 gives 1000 and one of 9000 gives 5000. Without a match or a declared body the general
    // limit stands.
    return route && route->body ? std::min(route->body->maxBytes(), _maxBodyBytes) : _maxBodyBytes;
}

Response Router::run(RequestContext &context) const
{
    if (context.body().size() > _maxBodyBytes)
        throw HttpError(413, u"Request body too large"_s);

    QStringList allowed;
    const Route *best = find(context, &allowed);
    if (!best) {
        if (allowed.isEmpty())
            throw HttpError::notFound();
        allowed.removeDuplicates();
        return Response::error(405, u"Method Not Allowed"_s)
            .withHeader("Allow", allowed.join(u", "_s).toLatin1());
    }
    // find() has already matched this pattern, so there is a value to take. The logged path is
    // built from params before they are moved away, and before the gate and the token check, so
    // that refusals there are logged with it as well.
    auto params = *best->pattern.match(context.segments());
    context.setLoggedPath(best->pattern.logged(params, tokenParameters));
    context.setParams(std::move(params));
    if (best->body && context.body().size() > best->body->maxBytes())
        throw HttpError(413, u"Request body too large"_s);
    if (_gate)
        _gate(context, best->pattern.text());

    const auto guarded = _guards.constFind(guardKey(best->method, best->pattern.text()));
    const bool takesKey = best->access == Access::Agent || guarded != _guards.constEnd();
    // Public routes skip this whole block: no token is read and no user is set, even when a guard
    // is present.
    if (best->access != Access::Public) {
        auto token = bearerTokenOf(context.header("authorization"));
        // Only a developer key may ride in the address; sign-in tokens stay in the header.
        const bool fromQuery = token.isEmpty() && takesKey;
        if (fromQuery)
            token = context.queryValue(u"key"_s);
        if (token.isEmpty())
            throw HttpError::unauthorized(u"Not authenticated"_s);
        std::optional<AuthUser> keyUser;
        // The key verifier goes first. An empty result means the token is no API key and falls
        // through to the token verifier; a bad key raises and ends the request here.
        if (takesKey && _apiKeyVerifier)
            keyUser = _apiKeyVerifier(token);
        if (keyUser) {
            context.setUser(std::move(*keyUser));
        } else {
            if (fromQuery)
                throw HttpError::unauthorized(u"The key query parameter takes a developer application's API key."_s);
            if (!_verifier)
                throw HttpError::unauthorized(u"Token verification is not available"_s);
            context.setUser(_verifier(token));
        }
    }
    // Callers refused by the gate or the token check never cost any parsing. A body of exactly
    // 262144 bytes is still checked on this thread; one byte more goes to the workers, if there
    // are any and the request can be answered later.
    if (best->body && best->body->isJson()) {
        // A body of some MB takes a good part of a second to read as JSON.
        if (_bodyWorkers && context.body().size() > bodyApartBytes && context.canAnswerLater())
            return runAfterBodyCheck(context, *best->body, best->handler,
                                     guarded != _guards.constEnd() ? &*guarded : nullptr);
        context.setJson(best->body->check(context.jsonObject()));
    }
    else if (context.declaresJson())
        context.json(); // malformed JSON is refused before any handler sees it
    if (guarded != _guards.constEnd())
        return (*guarded)(context, best->handler);
    return best->handler(context);
}

Response Router::runAfterBodyCheck(RequestContext &context, const BodyFields &body, const Handler &handler,
                                   const Guard *guard) const
{
    auto kept = context.keptForLater();
    auto checked = std::make_shared<QJsonValue>();
    // Both functions run after this call may have returned, so they capture by value. The worker
    // gets its own headers and body, not the context; checked is shared, written by the work and
    // read only in the second function.
    _bodyWorkers->run(
        [checked, body, raw = RequestContext::Raw{.headers = context.headers(), .body = context.body()}] {
            *checked = body.check(RequestContext(raw).jsonObject());
        },
        [kept, checked, handler, guard = guard ? std::optional<Guard>(*guard) : std::nullopt](std::exception_ptr failure) {
            // Nothing of the request was done yet: a client that left has it dropped.
            if (!kept->clientStillThere()) {
                request_log::write(kept->logLine(), request_log::clientClosedRequest, kept->receivedMs());
                return;
            }
            // The scope opened by dispatch() belongs to the earlier call, so the kept request
            // needs its own.
            const ContentPrivacyScope privacy(kept->privacy());
            Response response;
            try {
                // Raised again inside the try, so a refused body is answered like a handler's
                // exception.
                if (failure)
                    std::rethrow_exception(failure);
                kept->setJson(*checked);
                response = guard ? (*guard)(*kept, handler) : handler(*kept);
            } catch (...) {
                response = failureAnswer(std::current_exception(), kept->logLine());
            }
            if (kept->responderTaken())
                return;  // the handler answers on its own, now or later
            auto responder = kept->takeResponder();
            writeResponse(responder, response);
        });
    return Response::takenOver();
}

Response failureAnswer(std::exception_ptr failure, const QString &request)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &error) {
        // Specific types are caught first, as the first fitting catch wins. An HttpError reaches
        // the client as it is and is not logged here; for the others the details go to the log and
        // the client gets a general text.
        return Response::json(error.body(), error.status());
    } catch (const ConstraintError &error) {
        qCInfo(lcBackend).noquote() << "refused by a constraint on" << request << ":" << error.what();
        return Response::error(409, u"The request conflicts with the stored data."_s);
    } catch (const std::exception &error) {
        qCWarning(lcBackend).noquote() << "internal error on" << request << ":" << error.what();
    } catch (...) {
        qCWarning(lcBackend).noquote() << "internal error on" << request;
    }
    return Response::error(500, u"Internal Server Error"_s);
}

QString bearerTokenOf(const QByteArray &authorization)
{
    const auto value = authorization.trimmed();
    constexpr QByteArrayView scheme = "bearer ";
    // The scheme is compared without regard to case: "Bearer abc" has 10 characters, its first 7
    // match, and "abc" is left. A lone "Bearer " is trimmed to 6 characters and gives an empty
    // text.
    if (value.size() <= scheme.size() || !value.first(scheme.size()).toLower().startsWith(scheme))
        return {};
    return QString::fromLatin1(value.mid(scheme.size()).trimmed());
}

} // namespace backend
