/*
 * Sends the requests of the long-video flow and turns the answers into records. Each call builds a
 * Request with plain(), awaits backend_request::send, throws an AppError with a user-facing
 * message if the status is not ok, and only then reads the body. The usual path through the calls
 * starts with questions, then creates, edits and approves a plan; progress, timeline and scene
 * calls then use the same plan id. The functions here keep no state between calls, and errors
 * reach the caller when it awaits the task.
 */
#include "LongForm/long_form_video_service.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"

#include <QJsonArray>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;

namespace {

const QString kLongFormType = u"faceless_video_long"_s;

// The start must end with an open bracket, which this closes: "Couldn't start generation (" with
// 503 gives "Couldn't start generation (503)."
QString failure(const QString &start, int status)
{
    return start + QString::number(status) + u")."_s;
}

// Plan ids and scene numbers go into the path percent-encoded, so an id can never reach
// another route.
QString planPath(const QString &planId, const QString &rest = {})
{
    // The rest is appended as it is, so it has to begin with a slash and hold nothing that needs
    // encoding: planPath("p1", "/approve") gives /content-flow/plan/p1/approve.
    return u"/content-flow/plan/"_s + backend_request::segment(planId) + rest;
}

QString scenePath(const QString &planId, int sceneNum, const QString &rest)
{
    // scenePath("p1", 3, "/trim") gives /content-flow/plan/p1/scenes/3/trim.
    return planPath(planId, u"/scenes/"_s + QString::number(sceneNum) + rest);
}

// An empty body optional means that no body is set, which differs from sending an empty object; an
// empty timeout sets no limit of its own on the request.
Request plain(QByteArray method, QString path, std::optional<QJsonValue> body, std::optional<std::chrono::milliseconds> timeout)
{
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    request.headers = HeaderSet::Plain;
    request.timeout = timeout;
    return request;
}

} // namespace

// The arguments are taken by value because a coroutine can outlive the caller's variables;
// references could dangle after the first co_await.
QCoro::Task<WizardQuestions> LongFormVideoService::getQuestions(QString description, std::optional<QString> workspaceId)
{
    QJsonObject body{{u"description"_s, description}, {u"content_type"_s, kLongFormType}};
    // Without a workspace the key is left out altogether rather than sent as null or "".
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    const Request request = plain("POST", u"/content-flow/questions"_s, body, 45s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't plan out that video ("_s, answer.status));
    co_return WizardQuestions::fromJson(answer.object());
}

QCoro::Task<VideoPlan> LongFormVideoService::createPlan(QString description, QJsonObject answers, QJsonObject aiAnswers,
                                                        std::optional<QString> workspaceId)
{
    QJsonObject body{{u"content_type"_s, kLongFormType}, {u"description"_s, description}, {u"answers"_s, answers},
                     {u"ai_answers"_s, aiAnswers}};
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    // Allows twice as long as the questions call, the longest limit in this service.
    const Request request = plain("POST", u"/content-flow/plan"_s, body, 90s);
    const Answer answer = co_await backend_request::send(request);
    // This message carries no status number, unlike the other failed-request messages here.
    if (!answer.ok())
        throw AppError(u"Couldn't write the script — please try again."_s);
    co_return VideoPlan::fromJson(answer.object());
}

// Builds a partial update: a field that is not set gets no key, while a field set to "" is sent as
// "". The caller therefore chooses between leaving a value alone and emptying it.
QJsonObject LongFormVideoService::updateBody(const PlanUpdate &update)
{
    QJsonObject body;
    if (update.title)
        body.insert(u"title"_s, *update.title);
    if (update.platformDescription)
        body.insert(u"platform_description"_s, *update.platformDescription);
    if (update.hashtags)
        body.insert(u"hashtags"_s, *update.hashtags);
    // A list that is set but empty still sends "scenes": [], which is not the same as leaving the
    // key out.
    if (update.scenes) {
        QJsonArray scenes;
        for (const auto &scene : *update.scenes)
            scenes.append(scene.toUpdateJson());
        body.insert(u"scenes"_s, scenes);
    }
    return body;
}

QCoro::Task<> LongFormVideoService::updatePlan(QString planId, PlanUpdate update)
{
    // An update with no field set is still sent, with {} as its body.
    const Request request = plain("PATCH", planPath(planId), updateBody(update), 30s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't save those changes ("_s, answer.status));
}

QCoro::Task<PlanApproval> LongFormVideoService::approvePlan(QString planId)
{
    const Request request = plain("POST", planPath(planId, u"/approve"_s), std::nullopt, 30s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't start generation ("_s, answer.status));
    // Parsing comes after the backend has accepted the approval, so an error thrown here about a
    // missing job_id or table does not mean that the approval was refused.
    co_return PlanApproval::fromJson(answer.object());
}

QCoro::Task<PlanProgress> LongFormVideoService::getProgress(QString planId)
{
    // Reads one snapshot; a caller that wants to follow the work has to call again.
    const Request request = plain("GET", planPath(planId, u"/progress"_s), std::nullopt, std::nullopt);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't check progress ("_s, answer.status));
    co_return PlanProgress::fromJson(answer.object());
}

QCoro::Task<QList<AvatarOption>> LongFormVideoService::getAvatars()
{
    const Request request = plain("GET", u"/avatar/my"_s, std::nullopt, std::nullopt);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't load avatars ("_s, answer.status));
    // Both a bare list and {"avatars": [...]} are answered by backends in use.
    const auto json = answer.json();
    // Three shapes are accepted: a bare array, an object whose "avatars" is an array, and an
    // object whose "avatars" is null, which counts as no avatars. An object without the key is an
    // error, because a missing key reads as Undefined and isNull() is false for it.
    QJsonArray list;
    if (json.isArray())
        list = json.toArray();
    else if (json.isObject() && json.toObject().value(u"avatars"_s).isArray())
        list = json.toObject().value(u"avatars"_s).toArray();
    else if (!(json.isObject() && json.toObject().value(u"avatars"_s).isNull()))
        throw AppError(u"Couldn't load avatars."_s);
    QList<AvatarOption> avatars;
    // One entry of the wrong kind fails the whole call, so the caller never gets a partial list.
    for (const auto &value : list) {
        if (!value.isObject())
            throw AppError(u"Couldn't load avatars."_s);
        avatars.append(AvatarOption::fromJson(value.toObject()));
    }
    co_return avatars;
}

QCoro::Task<TimelineData> LongFormVideoService::getTimeline(QString planId)
{
    const Request request = plain("GET", planPath(planId, u"/timeline"_s), std::nullopt, std::nullopt);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't load the timeline ("_s, answer.status));
    co_return TimelineData::fromJson(answer.object());
}

QCoro::Task<> LongFormVideoService::reorderScenes(QString planId, QList<int> sceneOrder)
{
    // The position in the array carries the new order: {3, 1, 2} is sent as "scene_order": [3, 1,
    // 2]. Duplicates and unknown numbers are not filtered out here.
    QJsonArray order;
    for (const int number : sceneOrder)
        order.append(number);
    const Request request = plain("POST", planPath(planId, u"/reorder"_s), QJsonObject{{u"scene_order"_s, order}}, 20s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't save that order ("_s, answer.status));
}

// Success means that a job was started, not that the scene is ready; the returned id names that
// job.
QCoro::Task<QString> LongFormVideoService::regenerateScene(QString planId, int sceneNum)
{
    const Request request = plain("POST", scenePath(planId, sceneNum, u"/regenerate"_s), std::nullopt, 20s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't start regeneration ("_s, answer.status));
    const auto jobId = answer.object().value(u"job_id"_s);
    // A missing key and a numeric id both fail this test, so the caller never receives an empty id
    // in place of a missing one.
    if (!jobId.isString())
        throw AppError(u"Could not read the regeneration: job_id is missing."_s);
    co_return jobId.toString();
}

QCoro::Task<> LongFormVideoService::trimScene(QString planId, int sceneNum, double durationSec)
{
    // The duration goes out in seconds as given, with no rounding or range check, so limits have
    // to be applied before the call.
    const Request request = plain("PATCH", scenePath(planId, sceneNum, u"/trim"_s),
                                  QJsonObject{{u"duration_sec"_s, durationSec}}, 20s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't save that trim ("_s, answer.status));
}

// The instruction comes before the plan id, the reverse of the other plan calls. Both are QString,
// so swapped arguments would still compile.
QCoro::Task<AskAiResult> LongFormVideoService::askAiForChanges(QString instruction, QString planId)
{
    const Request request = plain("POST", planPath(planId, u"/ask-ai"_s), QJsonObject{{u"instruction"_s, instruction}}, 45s);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(failure(u"Couldn't process that request ("_s, answer.status));
    // The result holds an explanation and the affected scene numbers but no scene texts, so a
    // caller that shows the scenes has to get their new content by another call.
    co_return AskAiResult::fromJson(answer.object());
}
