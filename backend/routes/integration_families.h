#pragma once

// The connector stand-ins of the local backend, split by kind; registered together by
// registerIntegrationRoutes.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QDateTime;

namespace backend {

class Database;
class RequestContext;
class Router;
struct ServerContext;

void registerOAuthIntegrationRoutes(Router &router, ServerContext &context);
void registerKeyIntegrationRoutes(Router &router, ServerContext &context);

namespace integration {

// Said in answers and pages so that nobody takes the stand-in for the real service.
QString localNote();
// The workspace id of a query or a body; 422 when it is missing.
QString workspaceIdOf(const RequestContext &request);
QString workspaceIdOf(const QJsonObject &body);
// A text entry of a body: 422 when present with another type, or when required and empty.
QString textOf(const QJsonObject &body, const QString &key, bool required, qsizetype maxLength);
// The signed-in user's e-mail address, for names the stand-ins show.
QString emailOf(Database &database, const QString &uid);
// A page of the local stand-in; the title is escaped, the body must be escaped already.
QString page(const QString &title, const QString &body);
// The viral feed stand-in's local posts of a platform for a query, the same all day.
QJsonArray sampleFeed(const QString &platform, const QString &query, int count, const QDateTime &now);

} // namespace integration

} // namespace backend
