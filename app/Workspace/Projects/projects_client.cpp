/*
 * Talks to the backend for the Projects tab: it reads the list, writes the favourite flag and asks
 * for repurposed branches. Each call builds a request, awaits backend_request::send and takes any
 * status but 200 as a refusal. The two calls that return data report a refusal as an empty
 * optional, while setFavorite throws Refused. Exceptions from send are not caught here, so callers
 * can tell a lost connection from a refusal.
 */
#include "Workspace/Projects/projects_client.h"

#include "Services/Backend/backend_request.h"
#include "Utils/error_text.h"
#include "Workspace/Projects/projects_logic.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace projects_client {

// An empty list and no list are different answers: the first means the user has no projects, the
// second that the backend gave none.
QCoro::Task<std::optional<QList<QJsonObject>>> fetchProjects()
{
    const backend_request::Request request{.path = u"/projects"_s};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return std::nullopt;
    co_return answer.list();
}

QCoro::Task<> setFavorite(QString projectId, bool value)
{
    // The changed field is nested under "data" beside the id, as in {"project_id": "7", "data":
    // {"is_favorite": true}}.
    const QJsonObject body{{u"project_id"_s, projectId}, {u"data"_s, QJsonObject{{u"is_favorite"_s, value}}}};
    const backend_request::Request request{.method = "PATCH", .path = u"/projects/update"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw Refused(supabase_service::_errorFrom(answer, u"Could not update the project."_s));
}

QJsonObject branchRequestBody(const QJsonObject &project, const QString &sourceText, const QList<BranchTarget> &targets)
{
    // A missing key and a JSON null both become null in the body. An empty string is neither and
    // goes through asText like other values.
    const auto textOrNull = [&](const QString &key) -> QJsonValue {
        const QJsonValue value = project.value(key);
        if (value.isUndefined() || value.isNull())
            return QJsonValue::Null;
        return projects::asText(value);
    };
    // The title is never sent empty; a record without a name goes out as "Original Content".
    QString title = projects::asText(project.value(u"project_name"_s));
    if (title.isEmpty())
        title = u"Original Content"_s;
    QJsonArray list;
    for (const BranchTarget &target : targets)
        list.append(QJsonObject{{u"platform"_s, target.platform}, {u"format"_s, target.format}, {u"label"_s, target.label}});
    return QJsonObject{{u"project_id"_s, textOrNull(u"id"_s)},
                       {u"workspace_id"_s, textOrNull(u"workspace_id"_s)},
                       {u"source_title"_s, title},
                       {u"source_content"_s, sourceText},
                       {u"targets"_s, list}};
}

// All arguments are values, so they remain valid while the coroutine waits for the answer.
QCoro::Task<std::optional<int>> repurposeBranches(QJsonObject project, QString sourceText, QList<BranchTarget> targets)
{
    const QJsonObject body = branchRequestBody(project, sourceText, targets);
    const backend_request::Request request{.method = "POST",
                                           .path = u"/content-flow/repurpose-branch"_s,
                                           .body = body,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return std::nullopt;
    const QJsonObject result = answer.object();
    const QJsonValue created = result.value(u"branches_created"_s);
    // Only a numeric count is believed: an answer of 0 stays 0, while three targets and no number
    // in the answer give 3.
    co_return created.isDouble() ? created.toInt() : int(targets.size());
}

QString cleanError(const std::exception &error)
{
    return error_text::sentence(error);
}

} // namespace projects_client
