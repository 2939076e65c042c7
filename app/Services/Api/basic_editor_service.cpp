/*
 * Carries an edited cut to the backend and reads the answers back as records. In a full run,
 * uploadMedia turns local files into links for the clips, createProject or updateProject stores
 * the clip list, renderProject starts a job and pollStatus reports on it. Project ids tie these
 * calls together, and the caller has to keep them. Refused calls raise AppError with the server's
 * detail or a fixed text.
 */
#include "Services/Api/basic_editor_service.h"

#include "Services/Backend/backend_request.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The array keeps the order of the list, and an empty list becomes an empty array, not a missing
// key.
QJsonArray clipsJson(const QList<EditorClip> &clips)
{
    QJsonArray array;
    for (const auto &clip : clips)
        array.append(clip.toJson());
    return array;
}

// The status and the server's own explanation (its "detail"), never the raw body, which may be
// a page of markup or carry internals.
AppError failure(const QString &what, const backend_request::Answer &answer)
{
    // A 404 without detail while polling gives "Failed to get status (404): the server could not
    // complete the request."
    return AppError(what + u" ("_s + QString::number(answer.status) + u"): "_s
                    + backend_request::detailOf(answer).value_or(u"the server could not complete the request."_s));
}

} // namespace

QCoro::Task<EditorProject> BasicEditorService::createProject(QList<EditorClip> clips, QString title,
                                                             std::optional<QString> workspaceId)
{
    // A project without a workspace sends workspace_id as an explicit null. The key is present in
    // every create request, whereas updateProject leaves it out.
    const QJsonObject body{{u"workspace_id"_s, workspaceId ? QJsonValue(*workspaceId) : QJsonValue()},
                           {u"title"_s, title},
                           {u"clips"_s, clipsJson(clips)}};
    const backend_request::Request request{.method = "POST", .path = u"/editor/project"_s, .body = body,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw failure(u"Failed to create project"_s, answer);
    co_return EditorProject::fromJson(answer.object());
}

QCoro::Task<EditorProject> BasicEditorService::updateProject(QString projectId, QList<EditorClip> clips,
                                                             QString title, std::optional<QString> workspaceId)
{
    // The request carries the full clip list and the title, not just what changed, so callers must
    // pass the clips they want to keep as well.
    QJsonObject body{{u"title"_s, title}, {u"clips"_s, clipsJson(clips)}};
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    const backend_request::Request request{.method = "PUT",
                                           .path = backend_request::path(u"/editor/project/%1"_s, projectId),
                                           .body = body,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw failure(u"Failed to update project"_s, answer);
    co_return EditorProject::fromJson(answer.object());
}

QCoro::Task<QString> BasicEditorService::renderProject(QString projectId, std::optional<QString> workspaceId)
{
    // The output format is fixed, so callers cannot choose another one through this method.
    QJsonObject body{{u"output_format"_s, u"mp4"_s}};
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    const backend_request::Request request{.method = "POST",
                                           .path = backend_request::path(u"/editor/project/%1/render"_s, projectId),
                                           .body = body,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw failure(u"Failed to trigger render"_s, answer);
    // The answer names the job, but pollStatus asks by project id, so this id is not needed for
    // polling.
    co_return answer.textAt(u"job_id"_s);
}

// Makes a single request and returns. Repeating it, the pause between tries and the decision to
// stop are left to the caller.
QCoro::Task<EditorJobStatus> BasicEditorService::pollStatus(QString projectId)
{
    const backend_request::Request request{.method = "GET",
                                           .path = backend_request::path(u"/editor/project/%1/status"_s, projectId),
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw failure(u"Failed to get status"_s, answer);
    co_return EditorJobStatus::fromJson(answer.object());
}

QCoro::Task<QString> BasicEditorService::uploadMedia(QString localPath)
{
    QFile file(localPath);
    // The message names the file without its folder, so the user's full path does not show up in
    // it.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"Could not read %1."_s.arg(QFileInfo(localPath).fileName()));
    // The whole file is read into memory before the request is built, so a large video costs at
    // least its own size in memory.
    const backend_request::FilePart part{.field = u"file"_s, .bytes = file.readAll(),
                                         .fileName = QFileInfo(localPath).fileName()};
    const backend_request::Request request{.method = "POST", .path = u"/editor/media"_s,
                                           .multipart = backend_request::MultipartBody{.files = {part}}};
    const auto answer = co_await backend_request::send(request);
    // Passing both texts to one arg call fills the placeholders in a single pass. With chained
    // calls, a file named "a%2.mp4" would have its own %2 replaced by the server's detail.
    if (answer.status != 200)
        throw AppError(u"Failed to upload %1: %2"_s.arg(QFileInfo(localPath).fileName(),
                                                       backend_request::detailOf(answer).value_or(
                                                           u"the server refused the file (%1)."_s.arg(answer.status))));
    co_return answer.textAt(u"url"_s);
}
