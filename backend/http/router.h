#pragma once

#include "http/path_pattern.h"
#include "http/request_context.h"
#include "http/response.h"

#include <functional>
#include <vector>

namespace backend {

// Method + path dispatch with bearer-token checks. Every refusal is a JSON {"detail": ...}.
class Router {
public:
    enum class Access { Bearer, Public };
    using Handler = std::function<Response(RequestContext &)>;
    // Verifies a bearer token; raises HttpError 401 when it is not acceptable.
    using TokenVerifier = std::function<AuthUser(const QString &token)>;

    static constexpr qint64 defaultMaxBodyBytes = 64 * 1024 * 1024;

    void add(Method method, const QString &pattern, Handler handler, Access access = Access::Bearer);
    void get(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void post(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void put(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void patch(const QString &pattern, Handler handler, Access access = Access::Bearer);
    void del(const QString &pattern, Handler handler, Access access = Access::Bearer);

    void setTokenVerifier(TokenVerifier verifier) { _verifier = std::move(verifier); }
    const TokenVerifier &tokenVerifier() const { return _verifier; }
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
    std::vector<Route> _routes;
    TokenVerifier _verifier;
    qint64 _maxBodyBytes = defaultMaxBodyBytes;
};

// The token of an "Authorization: Bearer <token>" header, or an empty text.
QString bearerTokenOf(const QByteArray &authorization);

} // namespace backend
