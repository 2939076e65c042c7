/*
 * Serves the project endpoints: listing, creating, updating and deleting projects, and branching
 * one text into a project per format. Routes that name a workspace are wrapped in a workspace
 * check, while routes that name a project go through projectFor, which loads it and checks the
 * caller's right before anything is changed. Handlers then work through a ProjectStore on the
 * shared database, and the create and update routes answer with the project read back from it.
 * Failures leave a handler as a thrown HttpError, so code after a check can rely on it.
 */
#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "generate/branch_text.h"
#include "routes/project_access.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/project_store.h"
#include "store/sharing_store.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr qsizetype maxIdempotencyKey = 200;

// What a new project takes: its own fields and its document.
BodyFields projectFields()
{
    return {{field::name(u"workspace_id"_s),
             field::name(u"name"_s),
             field::name(u"project_name"_s),
             field::name(u"content_type"_s),
             field::name(u"status"_s),
             field::name(u"platform"_s),
             field::name(u"time_duration"_s),
             field::text(u"description"_s),
             field::text(u"script"_s),
             field::url(u"video_url"_s),
             field::url(u"thumbnail_url"_s),
             field::list(u"image_urls"_s),
             field::object(u"data"_s, limits::document)},
            limits::documentBody};
}

// The project, after checking that the caller has the needed right on it.
QJsonObject projectFor(ServerContext &context, const QString &projectId, const QString &uid, Need need)
{
    const auto project = ProjectStore(context.database).get(projectId);
    // The store answers an unknown id with an empty object. Its error text matches the one for a
    // project out of the caller's reach, so the two cases look the same from outside.
    if (project.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    // The returned right is dropped on purpose: the call is here for the exception it throws when
    // the right is missing or too weak.
    requireProjectRight(context.database, project, uid, need);
    return project;
}

// What the caller's list shows beside each project: the caller's right, whether someone else
// shares it with the caller, its owner's name and how many people joined it.
QJsonArray withAccess(Database &database, const QJsonArray &projects, const QString &uid)
{
    QJsonArray list;
    // Each project costs its own lookups for the right, the owner and the members, so the work
    // grows with the length of the list.
    for (const QJsonValue &value : projects) {
        QJsonObject project = value.toObject();
        const auto owner = project.value(u"owner_uid"_s).toString();
        const bool shared = owner != uid;
        project.insert(u"access"_s, projectAccessOf(database, project, uid));
        project.insert(u"is_shared"_s, shared);
        // The owner_name key is present just on projects owned by someone else; a reader must
        // expect it to be missing on the caller's own.
        if (shared)
            project.insert(u"owner_name"_s, userSummary(database, owner).value(u"display_name"_s));
        project.insert(u"shared_member_count"_s,
                       ProjectSharingStore(database).members(project.value(u"id"_s).toString()).size());
        list.append(project);
    }
    return list;
}

// The refusal text in the branch route spells this number out, so the two must change together.
constexpr int kMaxBranchTargets = 9;

BodyFields branchTargetFields()
{
    return {field::name(u"platform"_s), field::name(u"format"_s).required(u"Each target needs a format."_s),
            field::name(u"label"_s)};
}

} // namespace

void registerProjectRoutes(Router &router, ServerContext &context)
{
    router.get(u"/projects"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        // An absent workspace_id leaves this unset, while one that is present but empty is passed
        // on as an empty string, so the store can tell the two apart.
        std::optional<QString> only;
        if (request.hasQuery(u"workspace_id"_s))
            only = request.queryValue(u"workspace_id"_s);
        return Response::json(withAccess(context.database, ProjectStore(context.database).list(uid, only), uid));
    }, WorkspaceIn::Query, WorkspaceNamed::Optional));

    router.post(u"/projects/create"_s, projectFields(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto fields = request.jsonObject();
        const auto uid = request.user().uid;
        const auto key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
        // The length is measured after trimming, so spaces around the key do not count: 200
        // characters pass and 201 are refused.
        if (key.size() > maxIdempotencyKey)
            throw HttpError::badRequest(u"The idempotency key is too long."_s);
        const auto workspace = fields.value(u"workspace_id"_s).toString();
        ProjectStore store(context.database);
        // The answer is read back by the id that create returns, so it shows what the store holds
        // and not an echo of the request.
        const auto id = store.create(uid, workspace, fields, context.clock.now(), key);
        return Response::json(store.get(id));
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    const BodyFields updateBody{{field::name(u"project_id"_s).required(),
                                 field::object(u"data"_s, limits::document).required()},
                                limits::documentBody};
    router.patch(u"/projects/update"_s, updateBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto id = body.value(u"project_id"_s).toString();
        if (id.isEmpty())
            throw HttpError::unprocessable(u"project_id is required."_s);
        if (!body.value(u"data"_s).isObject())
            throw HttpError::unprocessable(u"data must be an object."_s);
        // The check must come before the update, which is given no user and so cannot judge the
        // caller itself.
        projectFor(context, id, request.user().uid, Need::Write);
        ProjectStore store(context.database);
        store.update(id, body.value(u"data"_s).toObject(), context.clock.now());
        return Response::json(store.get(id));
    });

    router.del(u"/projects/{project}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"project"_s);
        // Deleting asks for the owner's right, where an update is content with the right to write.
        projectFor(context, id, request.user().uid, Need::Owner);
        ProjectStore(context.database).remove(id);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    // One finished text branched into new projects, one per destination format.
    const BodyFields branchBody{{field::name(u"project_id"_s), field::name(u"workspace_id"_s),
                                 field::name(u"source_title"_s),
                                 field::text(u"source_content"_s).required(u"source_content is required."_s),
                                 field::list(u"targets"_s).of(branchTargetFields()).required(u"targets is required."_s)}};
    router.post(u"/content-flow/repurpose-branch"_s, branchBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        const auto source = body.value(u"source_content"_s).toString().trimmed();
        if (source.isEmpty())
            throw HttpError::unprocessable(u"source_content is required."_s);
        QString parent;
        // The parent is optional: a missing or null project_id skips the lookup and gives branches
        // without a parent. Reading it is enough, because the parent is just referred to and the
        // text comes from the request.
        if (body.value(u"project_id"_s).isString()) {
            parent = body.value(u"project_id"_s).toString();
            projectFor(context, parent, uid, Need::Read);
        }
        const auto workspace = body.value(u"workspace_id"_s).toString();
        QString title = body.value(u"source_title"_s).toString().trimmed();
        if (title.isEmpty())
            title = u"Original Content"_s;
        const QJsonArray targets = body.value(u"targets"_s).toArray();
        if (targets.isEmpty())
            throw HttpError::unprocessable(u"Choose at least one format."_s);
        // Repeated formats count towards this limit, since duplicates are dropped later, in the
        // creating loop.
        if (targets.size() > kMaxBranchTargets)
            throw HttpError::unprocessable(u"At most 9 formats at once."_s);
        QSet<QString> seen;
        // Every format is checked before the first project is created, so an unknown one at the
        // end of the list does not leave the earlier branches behind.
        for (const QJsonValue &target : targets) {
            const auto format = target.toObject().value(u"format"_s).toString();
            // The echoed name is cut to the limit for names, which keeps an overlong format from
            // filling the error text.
            if (!branch_text::isFormat(format))
                throw HttpError::unprocessable(QString(u"Unknown format: "_s + format.left(limits::name)));
        }
        ProjectStore store(context.database);
        QJsonArray created;
        for (const QJsonValue &value : targets) {
            const auto target = value.toObject();
            const auto format = target.value(u"format"_s).toString();
            // The first target of a format wins, along with its label. Targets with formats A, B,
            // A create two projects, and the third target's label is ignored.
            if (seen.contains(format))
                continue;
            seen.insert(format);
            auto label = target.value(u"label"_s).toString().trimmed();
            if (label.isEmpty())
                label = format;
            // With the title "Launch" and the label "Thread" the project is called "Launch
            // [Thread]"; without a label the format itself stands in the brackets.
            QJsonObject fields{{u"project_name"_s, QString(title + u" ["_s + label + u"]"_s)},
                               {u"content_type"_s, format},
                               {u"platform"_s, branch_text::platformOf(format)},
                               {u"generation_status"_s, u"done"_s},
                               {u"result_text"_s, branch_text::rewrite(format, title, source)},
                               {u"description"_s, QString(u"Branched from "_s + title)}};
            if (!parent.isEmpty())
                fields.insert(u"parent_project_id"_s, parent);
            created.append(store.create(uid, workspace, fields, context.clock.now()));
        }
        // The count is of projects created, so it is smaller than the number of targets when
        // formats repeat.
        return Response::json(QJsonObject{{u"branches_created"_s, created.size()}, {u"project_ids"_s, created}});
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));
}

} // namespace backend
