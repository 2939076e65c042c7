#pragma once

#include <optional>

class QString;

namespace backend {

class Clock;
class Database;
class Router;
struct AuthUser;
struct ServerContext;

// The families that registerDeveloperRoutes brings in with the developer applications.
void registerMcpRoutes(Router &router, ServerContext &context);
void registerBotRoutes(Router &router, ServerContext &context);
void registerConsoleRoutes(Router &router, ServerContext &context);
// The backend's own MCP endpoint and its OpenAPI description.
void registerMcpEndpoint(Router &router, ServerContext &context);
// How many MCP sessions one developer key holds open: one more ends its least recently used,
// so that an agent that opens sessions without end closes only its own.
inline constexpr int maxMcpSessionsPerKey = 100;

// The caller a developer key stands for: none when the token is no developer key; raises
// HttpError 401 for a key that is unknown, revoked or switched off.
std::optional<AuthUser> developerKeyUser(Database &database, Clock &clock, const QString &token);
// Raises HttpError 429 when spending cost credits would pass the application's daily limit.
void requireCredits(ServerContext &context, const QString &appId, int cost);
void spendCredits(ServerContext &context, const QString &appId, int cost);

} // namespace backend
