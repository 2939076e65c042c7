/*
 * Serves the skills of a workspace over HTTP: list, create, change and delete, plus one list
 * across the caller's workspaces. The routes under a workspace are wrapped in withWorkspaceRight,
 * with Read for the list and Write for the rest, and take the workspace id from the path. Create
 * and change run checkFields before SkillStore is touched, so a refused body leaves nothing
 * stored.
 */
#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/skill_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Every skill field is text; on create the name must be there.
BodyFields skillFields(bool creating)
{
    // The same field list serves both routes; a patch may leave the name out, so it is required
    // only when creating.
    const auto name = field::text(u"name"_s, 200);
    return {creating ? name.required() : name, field::text(u"description"_s),
            field::text(u"instructions"_s), field::name(u"icon"_s), field::name(u"category"_s)};
}

// A skill's fields are never cleared: each stays text.
void checkFields(const QJsonObject &fields, bool creating)
{
    // A key missing from the body reads as undefined, not null, and passes; an explicit null is
    // refused.
    for (const auto &key : SkillStore::fieldKeys()) {
        if (fields.value(key).isNull())
            throw HttpError::unprocessable(u"%1 must be text."_s.arg(key));
    }
    // A patch without a name skips this check, but one that sends "   " is refused, since the
    // trimmed text is empty.
    const auto name = fields.value(u"name"_s);
    if ((creating || !name.isUndefined()) && name.toString().trimmed().isEmpty())
        throw HttpError::unprocessable(u"name is required."_s);
}

// With a null workspaceName the skills go out as stored. Otherwise workspace_name is inserted into
// the loop's own copy, so the list passed in stays unchanged.
QJsonArray arrayOf(const QList<QJsonObject> &skills, const QString &workspaceName = {})
{
    QJsonArray array;
    for (auto skill : skills) {
        if (!workspaceName.isNull())
            skill.insert(u"workspace_name"_s, workspaceName);
        array.append(skill);
    }
    return array;
}

} // namespace

void registerSkillRoutes(Router &router, ServerContext &context)
{
    router.get(u"/workspaces/{workspace}/skills"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        return Response::json(QJsonObject{{u"skills"_s, arrayOf(SkillStore(context.database).skills(workspaceId))}});
    }));

    router.post(u"/workspaces/{workspace}/skills"_s, skillFields(true),
                withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        const auto fields = request.jsonObject();
        checkFields(fields, true);
        return Response::json(
            SkillStore(context.database).create(workspaceId, fields, stored::isoText(context.clock.now())), 201);
    }));

    router.patch(u"/workspaces/{workspace}/skills/{skill}"_s, skillFields(false),
                 withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        const auto fields = request.jsonObject();
        checkFields(fields, false);
        const auto skillId = request.param(u"skill"_s);
        SkillStore store(context.database);
        // The store is given the workspace id along with the skill id, and a false result becomes
        // a 404.
        if (!store.update(workspaceId, skillId, fields, stored::isoText(context.clock.now())))
            throw HttpError::notFound(u"Skill not found."_s);
        // Dereferencing is sound only because the update just found this skill under the same two
        // ids; keep this after the check.
        return Response::json(*store.skill(workspaceId, skillId));
    }));

    router.del(u"/workspaces/{workspace}/skills/{skill}"_s,
               withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        if (!SkillStore(context.database).remove(workspaceId, request.param(u"skill"_s)))
            throw HttpError::notFound(u"Skill not found."_s);
        return Response::empty();
    }));

    // Every skill of every workspace the caller can see, each with its workspace's name.
    router.get(u"/skills"_s, [&context](RequestContext &request) {
        QJsonArray all;
        SkillStore store(context.database);
        // No workspace stands in the path, so access comes from listFor, which is asked with the
        // caller's uid.
        for (const auto &value : WorkspaceStore(context.database).listFor(request.user().uid)) {
            const auto workspace = value.toObject();
            const auto id = workspace.value(u"id"_s).toString();
            const auto name = workspace.value(u"name"_s).toString(u""_s);
            for (const auto &skill : arrayOf(store.skills(id), name))
                all.append(skill);
        }
        return Response::json(QJsonObject{{u"skills"_s, all}});
    });
}

} // namespace backend
