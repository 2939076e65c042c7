#pragma once

#include "http/path_pattern.h"
#include "http/request_context.h"
#include "http/response.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace backend {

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

    static constexpr qint64 defaultMaxBodyBytes = 64 * 1024 * 1024;

    void add(Method method, const QString &pattern, Handler handler, Access access = Access::Bearer);
    void get(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void post(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void put(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void patch(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void del(const QString &pattern, Handler handler, Access access = Access::Bearer);

    void setTokenVerifier(TokenVerifier verifier) { _verifier = std::move(verifier); }
    const TokenVerifier &tokenVerifier() const { return _verifier; }
    void setApiKeyVerifier(ApiKeyVerifier verifier) { _apiKeyVerifier = std::move(verifier); }
    void setMaxBodyBytes(qint64 bytes) { _maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return _maxBodyBytes; }

    // Answers one request; never throws.
    Response dispatch(RequestContext &context) const;

private:
    struct Route {
        Method method;
        PathPattern pattern;
        Handler handler;
        Access access;
    };
    Response run(RequestContext &context) const;
    // The routes a path can match, in the order they were added.
    const std::vector<std::size_t> &candidatesFor(const QStringList &segments) const;
    std::vector<Route> _routes;
    // Routes by their literal first segment, so a request tries a handful of patterns rather
    // than all of them. Routes that start with a parameter are in every list, and in _open.
    QHash<QString, std::vector<std::size_t>> _byFirstSegment;
    std::vector<std::size_t> _open;
    TokenVerifier _verifier;
    ApiKeyVerifier _apiKeyVerifier;
    qint64 _maxBodyBytes = defaultMaxBodyBytes;
};

// The token of an "Authorization: Bearer <token>" header, or an empty text.
QString bearerTokenOf(const QByteArray &authorization);

} // namespace backend
