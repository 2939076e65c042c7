#pragma once

#include <QJsonObject>
#include <QString>

namespace backend {

class Router;
class RequestContext;
struct ServerContext;

// The families that registerCreativeRoutes brings in beside the storyboard, shorts, brief and
// B-roll routes.
void registerVoiceCloneRoutes(Router &router, ServerContext &context);
void registerProfileBioRoutes(Router &router, ServerContext &context);

namespace creative_input {

// A text member: absent or null gives an empty text; another kind, or one longer than
// `maxLength`, is refused with 422. A required one must not be blank.
QString text(const QJsonObject &body, const QString &key, int maxLength, bool required = false);
// The brand fields of a workspace the caller may read, or {} for none / "default".
QJsonObject readableWorkspace(ServerContext &context, const RequestContext &request,
                              const QString &workspaceId);
// As readableWorkspace, for a route that declared its right on the workspace.
QJsonObject workspaceRecord(ServerContext &context, const RequestContext &request, const QString &workspaceId);

} // namespace creative_input

} // namespace backend
