/*
 * Talks to the backend about workspaces, social posts, projects, saved generations and uploads. A
 * typical method fills a Request, awaits backend_request::send and turns the Answer into JSON
 * objects, a text or an AppError. A refusal is not reported the same way throughout: getWorkspace,
 * saveGeneration and exportUserData put it in their return value, and the list reads built on
 * listUnlessRefused take a 404 as empty. Coroutine parameters are taken by value so that they
 * outlive the wait for the answer. The long timeout is the one piece of state the methods share.
 */
#include "Services/Api/api_service.h"

#include "Services/Api/api_service_support.h"

#include "Services/Backend/backend_request.h"
#include "Utils/iso_time.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::FilePart;
using backend_request::MultipartBody;
using backend_request::Request;

namespace {

// Shared by the whole process and read when a request is built, so a change reaches later requests
// and not one already under way.
std::chrono::milliseconds g_longTimeout = ApiService::defaultLongTimeout;

// A list read: 404 is how the backend says there is none yet; any other refusal is no empty
// list, or callers would show "nothing there" over a failure.
QList<QJsonObject> listUnlessRefused(const Answer &answer, const QString &fallback)
{
    if (answer.status == 404)
        return {};
    api_support::requireOk(answer, fallback);
    return answer.list();
}

} // namespace

namespace api_support {

// Gives a text for every JSON value except null and undefined, which yield nullopt so that the
// caller can choose its own fallback. Arrays and objects go through the same wording as the
// backend's error details.
std::optional<QString> textForm(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isArray() || value.isObject())
        return backend_request::detailText(value);
    return std::nullopt;
}

// Wants type/subtype with optional name=value parameters: "image/png" and "text/csv;
// charset=utf-8" pass, while "image" and "image/png;" throw. Blanks around the whole are ignored
// here, so a caller that sends the value on has to trim it as well.
void checkMediaType(const QString &mimeType)
{
    static const QRegularExpression pattern(
        u"^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(\\s*;\\s*[A-Za-z0-9!#$&^_.+-]+=[^;]*)*$"_s);
    if (!pattern.match(mimeType.trimmed()).hasMatch())
        throw AppError(u"Invalid media type: \"%1\"."_s.arg(mimeType));
}

// Accepts 200 alone. Endpoints that may answer with another success code need their own check, as
// deleteWorkspace and saveGeneration have.
void requireOk(const backend_request::Answer &answer, const QString &fallback)
{
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, fallback));
}

} // namespace api_support

using api_support::checkMediaType;
using api_support::requireOk;
using api_support::textForm;

std::chrono::milliseconds ApiService::longTimeout() { return g_longTimeout; }

void ApiService::setLongTimeoutForTesting(std::chrono::milliseconds timeout)
{
    // Zero or a negative value brings the default back, which is how a test undoes its change.
    g_longTimeout = timeout.count() > 0 ? timeout : defaultLongTimeout;
}

// An empty prompt takes the type as its title. A prompt of 40 characters stays whole; one of 41 is
// cut to 40 and gets three dots, 43 in all. The length counts UTF-16 units, as QString does.
QString ApiService::generationTitle(const QString &prompt, const QString &type)
{
    if (prompt.isEmpty())
        return type;
    if (prompt.size() <= 40)
        return prompt;
    return QString(prompt.left(40) + u"..."_s);
}

int ApiService::wordCount(const QString &text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    // Skipping empty parts keeps leading, trailing and repeated blanks from counting: "  one  two
    // " gives 2, and a text of blanks alone gives 0.
    return int(text.split(blanks, Qt::SkipEmptyParts).size());
}

// --- workspaces ---------------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getWorkspaces()
{
    const Request request{.path = u"/workspaces"_s};
    const auto answer = co_await backend_request::send(request);
    // A failed read is not an empty list: callers would offer to create a first workspace.
    requireOk(answer, u"Failed to load workspaces."_s);
    co_return answer.list();
}

// Unlike the list read above, a refusal is not thrown here: an answer other than 200 gives an
// empty object, so callers have to test for that before they use the fields.
QCoro::Task<QJsonObject> ApiService::getWorkspace(QString workspaceId)
{
    const Request request{.path = backend_request::path(u"/workspaces/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return QJsonObject();
    co_return answer.objectOrEmpty();
}

QCoro::Task<QString> ApiService::createWorkspace(QJsonObject workspace)
{
    const Request request{.method = "POST", .path = u"/workspaces/create"_s, .body = workspace};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to create workspace."_s));
    co_return answer.textAt(u"id"_s);
}

// Sends the given changes as they are; the id travels in the path, not in the body.
QCoro::Task<> ApiService::updateWorkspace(QString workspaceId, QJsonObject changes)
{
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/workspaces/%1"_s, workspaceId),
                          .body = changes};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to update workspace."_s);
}

QCoro::Task<> ApiService::deleteWorkspace(QString workspaceId)
{
    const Request request{.method = "DELETE",
                          .path = backend_request::path(u"/workspaces/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    // A server that answers a deletion with 204 has deleted it all the same.
    if (answer.status < 200 || answer.status >= 300)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to delete workspace."_s));
}

QCoro::Task<QJsonObject> ApiService::getWorkspaceSummary(QString workspaceId)
{
    const Request request{.path = backend_request::path(u"/workspaces/%1/summary"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Failed to load workspace summary (%1)."_s.arg(answer.status));
    co_return answer.objectOrEmpty();
}

QCoro::Task<QString> ApiService::uploadWorkspaceLogo(QByteArray bytes, QString mimeType,
                                                     QString fileName, QString workspaceId)
{
    // Checked before the request is built, so a malformed type fails without sending the logo.
    checkMediaType(mimeType);
    const FilePart file{.field = u"file"_s, .bytes = bytes, .fileName = fileName,
                        .contentType = mimeType.trimmed()};
    const MultipartBody body{.files = {file}};
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/workspaces/%1/logo"_s, workspaceId),
                          .multipart = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Logo upload failed (%1): %2"_s.arg(answer.status).arg(answer.text()));
    co_return answer.textAt(u"logo_url"_s);
}

// --- social posts -------------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getSocialPosts(QString workspaceId,
                                                           std::optional<QString> status)
{
    backend_request::Query query{{u"workspace_id"_s, workspaceId}};
    // Without a status the parameter is left out altogether, so the request asks for posts without
    // narrowing them by status.
    if (status)
        query.append({u"status"_s, *status});
    const Request request{.path = u"/social-posts"_s, .query = query};
    const auto answer = co_await backend_request::send(request);
    co_return listUnlessRefused(answer, u"Failed to load posts."_s);
}

QCoro::Task<QString> ApiService::createSocialPost(QJsonObject post)
{
    const Request request{.method = "POST", .path = u"/social-posts/create"_s, .body = post};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Failed to create post (%1)."_s.arg(answer.status));
    co_return answer.textAt(u"id"_s);
}

QCoro::Task<> ApiService::updateSocialPost(QString postId, QJsonObject changes)
{
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/social-posts/%1"_s, postId),
                          .body = changes};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to update post."_s);
}

QCoro::Task<> ApiService::bulkSocialPostAction(QString action, QStringList postIds,
                                               std::optional<QDateTime> scheduledAt,
                                               std::optional<QString> status)
{
    // One request carries all the ids. The optional time and status are added only when given, so
    // without them the body holds just post_ids and action, with no nulls for the server to
    // interpret.
    QJsonObject body{{u"post_ids"_s, QJsonArray::fromStringList(postIds)}, {u"action"_s, action}};
    if (scheduledAt)
        body.insert(u"scheduled_at"_s, iso_time::formatUtc(*scheduledAt));
    if (status)
        body.insert(u"status"_s, *status);
    const Request request{.method = "POST", .path = u"/social-posts/bulk"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Bulk action failed (%1)."_s.arg(answer.status));
}

// A 200 returns the server's report as an object. Any other answer ends in an AppError, made from
// the row errors when the server lists them and from the general error otherwise.
QCoro::Task<QJsonObject> ApiService::importSocialPostsCSV(QString workspaceId, QByteArray bytes,
                                                          QString fileName)
{
    const FilePart file{.field = u"file"_s, .bytes = bytes, .fileName = fileName};
    const MultipartBody body{.files = {file}};
    const Request request{
        .method = "POST",
        .path = backend_request::path(u"/workspaces/%1/social-posts/import-csv"_s, workspaceId),
        .multipart = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status == 200)
        co_return answer.object();
    // Row errors come as {"detail": {"errors": ["Row 3: ...", ...]}}.
    const auto detail = QJsonDocument::fromJson(answer.body).object().value(u"detail"_s);
    // A body that is not JSON parses to an empty document, so detail is undefined here and the
    // general error at the end applies.
    if (detail.isObject() && detail.toObject().value(u"errors"_s).isArray()) {
        QStringList rows;
        bool allText = true;
        for (const auto &item : detail.toObject().value(u"errors"_s).toArray()) {
            // One entry that is not text spoils the whole list, since toString() would turn it
            // into an empty row. Two texts such as "Row 3: no date" and "Row 5: no text" become
            // one message of two lines.
            allText = allText && item.isString();
            rows.append(item.toString());
        }
        if (allText)
            throw AppError(rows.join(u'\n'));
    }
    throw AppError(supabase_service::_errorFrom(answer, u"Failed to import CSV."_s));
}

// Returns the answer's body as text, without parsing the CSV.
QCoro::Task<QString> ApiService::exportSocialPostsCSV(QString workspaceId)
{
    const Request request{
        .path = backend_request::path(u"/workspaces/%1/social-posts/export-csv"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to export social posts CSV."_s));
    co_return answer.text();
}

QCoro::Task<QJsonObject> ApiService::generatePostContent(QString platform, QString topic,
                                                         QString workspaceId, QJsonObject answers,
                                                         bool wantsImage)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"topic"_s, topic},
                           {u"platform"_s, platform},
                           {u"answers"_s, answers},
                           {u"wants_image"_s, wantsImage}};
    // Uses the long timeout instead of the request's own default, as createProject does.
    const Request request{.method = "POST",
                          .path = u"/social-posts/generate"_s,
                          .body = body,
                          .timeout = longTimeout()};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"AI generation failed (%1)."_s.arg(answer.status));
    co_return answer.objectOrEmpty();
}

// --- projects -----------------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getProjects(std::optional<QString> workspaceId)
{
    backend_request::Query query;
    // Without a workspace the query stays empty, so the request names none.
    if (workspaceId)
        query.append({u"workspace_id"_s, *workspaceId});
    const Request request{.path = u"/projects"_s, .query = query};
    const auto answer = co_await backend_request::send(request);
    co_return listUnlessRefused(answer, u"Failed to load projects."_s);
}

// Tries at most twice. A time-out, a failure to reach the server or an answer without a usable id
// leads to the second attempt; a refusal by the server ends the call at once. If the first attempt
// times out and the second answers 200 with an id, the caller just gets that id.
QCoro::Task<QString> ApiService::createProject(QJsonObject project)
{
    // Fetched once and outside the loop, so both attempts carry the same token and a failure to
    // get one goes straight to the caller.
    const QString token = co_await session_service::_getToken();
    // One key for both attempts: a retry after a time-out answers the first creation.
    const QByteArray key = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // Built once for both attempts. Moving this or the key into the loop would give the retry a
    // new key, and the server could no longer tell it from a second project.
    const Request request{.method = "POST",
                          .path = u"/projects/create"_s,
                          .body = project,
                          .givenToken = token,
                          .extraHeaders = {{QByteArray(idempotencyHeader), key}},
                          .timeout = longTimeout()};
    constexpr int attempts = 2;
    // The loop needs no condition: each pass returns, throws or continues, and the checks of last
    // turn the second pass's continue into a throw.
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt >= attempts;
        // Stays empty when send() throws, which the code below reads as no answer.
        std::optional<Answer> answer;
        bool timedOut = false;
        try {
            answer = co_await backend_request::send(request);
        } catch (const backend_request::RequestTimeout &) {
            timedOut = true;
        } catch (const AppError &error) {
            // An error that speaks of a server error is passed on unchanged. Other AppErrors are
            // dropped here, leave the answer empty and so count as a failed connection, which is
            // worth another attempt.
            if (error.message().contains(u"Server error"_s))
                throw;
        }
        if (timedOut) {
            // A time-out on the last attempt gets its own message, since a slow server calls for
            // different advice than an unreachable one.
            if (last)
                throw AppError(u"The server is taking too long to respond. It may be starting up "
                               "\u2014 please try again in a few seconds."_s);
            continue;
        }
        // The server's own message when it gave one, not its JSON.
        if (answer && answer->status != 200)
            throw AppError(u"Server error (%1): %2"_s.arg(answer->status)
                               .arg(backend_request::detailOf(*answer).value_or(answer->text())));
        // Only a 200 or no answer at all gets this far, as other statuses have thrown above. An id
        // that cannot be read is treated like no answer: the request goes out again under the same
        // key.
        std::optional<QString> id;
        if (answer) {
            try {
                id = answer->textAt(u"id"_s);
            } catch (const AppError &) {
            }
        }
        if (!id) {
            if (last)
                throw AppError(u"Could not reach the server. Check your connection and try again."_s);
            continue;
        }
        co_return QString(*id);
    }
}

// Here the id goes in the body with the changes nested under "data", while workspaces and posts
// are updated by an id in the path.
QCoro::Task<> ApiService::updateProject(QString projectId, QJsonObject changes)
{
    const QJsonObject body{{u"project_id"_s, projectId}, {u"data"_s, changes}};
    const Request request{.method = "PATCH", .path = u"/projects/update"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to update project."_s);
}

QCoro::Task<> ApiService::deleteProject(QString projectId)
{
    const Request request{.method = "DELETE",
                          .path = backend_request::path(u"/projects/%1"_s, projectId)};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to delete project."_s);
}

// --- generation history -------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getGenerations(QString type)
{
    const backend_request::Query query{{u"type"_s, type}};
    const Request request{.path = u"/generations"_s, .query = query};
    const auto answer = co_await backend_request::send(request);
    co_return listUnlessRefused(answer, u"Failed to load generations."_s);
}

// The result has three cases: nullopt when the server did not save it, an empty string when it did
// but named no id, and the id otherwise. Callers should test for nullopt, not for an empty string,
// to learn whether the save failed.
QCoro::Task<std::optional<QString>> ApiService::saveGeneration(GenerationToSave generation)
{
    // Language, platform and content type are always present, as empty strings when unset; only
    // the duration is left out when there is none.
    QJsonObject body{{u"type"_s, generation.type},
                     {u"result"_s, generation.result},
                     {u"prompt"_s, generation.prompt},
                     {u"language"_s, generation.language.value_or(QString())},
                     {u"platform"_s, generation.platform.value_or(QString())},
                     {u"content_type"_s, generation.contentType.value_or(QString())}};
    if (generation.duration)
        body.insert(u"duration"_s, *generation.duration);
    const Request request{.method = "POST", .path = u"/generations"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    // 201 counts as saved here, so requireOk, which accepts only 200, would not do.
    if (answer.status != 200 && answer.status != 201)
        co_return std::nullopt;
    // textForm lets the id be a JSON number as well as a string.
    co_return textForm(answer.objectOrEmpty().value(u"id"_s)).value_or(QString());
}

QCoro::Task<> ApiService::deleteGeneration(QString generationId)
{
    const Request request{.method = "DELETE",
                          .path = backend_request::path(u"/generations/%1"_s, generationId)};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to delete generation."_s);
}

// Names no id and no type, so the request is not limited to the kind of generation a caller may
// have listed.
QCoro::Task<> ApiService::deleteAllGenerations()
{
    const Request request{.method = "DELETE", .path = u"/generations"_s};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to delete generations."_s);
}

// A refusal comes back as data, not as an exception: a 503 gives {"error": "Failed to export cloud
// data (503)"}. Callers that need to know whether the export worked have to look for that key.
QCoro::Task<QJsonObject> ApiService::exportUserData()
{
    const Request request{.method = "GET", .path = u"/user/export-data"_s};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return QJsonObject{{u"error"_s, u"Failed to export cloud data (%1)"_s.arg(answer.status)}};
    co_return answer.objectOrEmpty();
}

// --- ad-hoc image -------------------------------------------------------------------------

QCoro::Task<QString> ApiService::uploadAdhocImage(QString fileName, QByteArray bytes)
{
    // The part is named "image", not "file" as in the other uploads here, and no content type is
    // set for it.
    const FilePart file{.field = u"image"_s, .bytes = bytes, .fileName = fileName};
    const MultipartBody body{.files = {file}};
    const Request request{.method = "POST", .path = u"/storage/upload-image"_s, .multipart = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Image upload failed: %1"_s.arg(answer.text()));
    // A 200 is not enough: the answer must also hold "url" as a string. Without this check a
    // missing address would reach the caller as an empty string and look like a finished upload.
    const auto url = answer.objectOrEmpty().value(u"url"_s);
    if (!url.isString())
        throw AppError(u"Upload succeeded but no URL was returned."_s);
    co_return url.toString();
}
