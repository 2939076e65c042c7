#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/held_records.h"
#include "jobs/job_engine.h"
#include "jobs/long_form_render.h"
#include "jobs/long_form_writer.h"
#include "routes/avatar_catalogue.h"
#include "routes/result_record.h"
#include "routes/video_source.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/long_form_store.h"
#include "store/project_store.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

const QString longFormType = u"faceless_video_long"_s;
const QString buildFeature = u"long_form_build"_s;
const QString sceneFeature = u"long_form_scene"_s;
constexpr double minSceneSeconds = 0.5;
constexpr double maxSceneSeconds = 120;
constexpr int maxInstructionLength = 2000;
constexpr std::chrono::minutes buildTimeLimit{10};

QList<jobs::Stage> buildStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued"_s, milliseconds{200}},
            {u"painting"_s, u"Painting scenes"_s, milliseconds{600}},
            {u"narrating"_s, u"Recording narration"_s, milliseconds{600}},
            {u"assembling"_s, u"Assembling video"_s, milliseconds{600}}};
}

// On a worker thread: the whole video from the scenes the job was started with.
QJsonValue assembleScenes(const QJsonObject &input, const jobs::Workshop &workshop)
{
    long_form::AssembleSettings settings{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir,
                                         .timeLimit = buildTimeLimit,
                                         .stopRequested = [workshop] { return workshop.stopRequested(); },
                                         .captions = input.value(u"captions"_s).toBool(true)};
    QList<int> repaint;
    if (input.contains(u"scene_num"_s))
        repaint.append(input.value(u"scene_num"_s).toInt());
    const auto built = long_form::assemble(input.value(u"scenes"_s).toArray(), settings, repaint);
    return QJsonObject{{u"file_name"_s, built.fileName},
                       {u"duration_seconds"_s, built.durationSeconds},
                       {u"scenes"_s, built.scenes},
                       {u"narrated"_s, built.narrated},
                       {u"notes"_s, QJsonArray::fromStringList(built.notes)}};
}

double totalOf(const QJsonArray &scenes)
{
    double total = 0;
    for (const auto &scene : scenes)
        total += scene.toObject().value(u"duration_sec"_s).toDouble(6.0);
    return total;
}

// Where a plan's build stands, in the words every project record uses for its job.
QString generationStatusOf(const QString &planStatus)
{
    if (planStatus == u"done"_s || planStatus == u"failed"_s)
        return planStatus;
    return u"running"_s;
}

// An incognito plan is stored nowhere: the server holds it in memory while the studio works
// on it, its builds make no project record, and its files go with it.
std::optional<QJsonObject> findPlan(ServerContext &context, const QString &planId, const QString &uid)
{
    if (auto plan = LongFormStore(context.database).find(planId, uid))
        return plan;
    return context.held.find(planId, uid);
}

bool isHeld(const QJsonObject &plan)
{
    return plan.value(u"held"_s).toBool();
}

void save(ServerContext &context, const QJsonObject &plan)
{
    const auto id = plan.value(u"plan_id"_s).toString();
    if (isHeld(plan)) {
        context.held.replace(id, plan);
        return;
    }
    LongFormStore(context.database).save(id, plan.value(u"status"_s).toString(), plan, context.clock.now());
}

// The jobs of a held plan keep nothing of it, whatever the switches of the request that
// starts them.
QJsonObject startJob(ServerContext &context, const QJsonObject &plan, const QString &feature, const QString &title,
                     const QJsonObject &input)
{
    const auto uid = input.value(u"uid"_s).toString();
    const auto workspaceId = plan.value(u"workspace_id"_s).toString();
    if (!isHeld(plan))
        return context.jobs.start(uid, workspaceId, feature, title, input);
    auto privacy = ContentPrivacy::current();
    privacy.incognito = true;
    const ContentPrivacyScope scope(privacy);
    return context.jobs.start(uid, workspaceId, feature, title, input);
}

// The stored record of the video follows the plan's latest video.
void updateRecord(ServerContext &context, const QJsonObject &plan)
{
    const auto recordId = plan.value(u"record_id"_s).toString();
    if (recordId.isEmpty() || ProjectStore(context.database).get(recordId).isEmpty())
        return;
    const auto status = plan.value(u"status"_s).toString();
    result_record::update(context.database, plan.value(u"record_table"_s).toString(), recordId,
                          {{u"video_url"_s, plan.value(u"video_url"_s)},
                           {u"title"_s, plan.value(u"title"_s)},
                           {u"duration_sec"_s, totalOf(plan.value(u"scenes"_s).toArray())}},
                          {{u"status"_s, status}, {u"generation_status"_s, generationStatusOf(status)}},
                          context.clock.now());
}

// The stored scenes take the stills of the built ones, matched by number, so that a reorder or
// trim made while a job ran is kept.
QJsonArray mergeBuilt(const QJsonArray &stored, const QJsonArray &built)
{
    QHash<int, QJsonObject> byNumber;
    for (const auto &scene : built)
        byNumber.insert(scene.toObject().value(u"scene_num"_s).toInt(), scene.toObject());
    QJsonArray merged;
    for (const auto &value : stored) {
        auto scene = value.toObject();
        const auto done = byNumber.value(scene.value(u"scene_num"_s).toInt());
        if (!done.isEmpty()) {
            scene.insert(u"asset_url"_s, done.value(u"asset_url"_s));
            scene.insert(u"status"_s, u"done"_s);
        }
        merged.append(scene);
    }
    return merged;
}

jobs::Outcome finishAssembly(ServerContext &context, const QJsonObject &job, const QJsonValue &worked)
{
    const auto input = job.value(u"input"_s).toObject();
    const auto built = worked.toObject();
    const auto link = renderLink(context.baseUrl, built.value(u"file_name"_s).toString());
    auto plan = findPlan(context, input.value(u"plan_id"_s).toString(), input.value(u"uid"_s).toString());
    if (plan) {
        plan->insert(u"scenes"_s, mergeBuilt(plan->value(u"scenes"_s).toArray(), built.value(u"scenes"_s).toArray()));
        plan->insert(u"video_url"_s, link);
        plan->insert(u"narrated"_s, built.value(u"narrated"_s));
        plan->insert(u"status"_s, u"done"_s);
        save(context, *plan);
        updateRecord(context, *plan);
    }
    // The plan names the video and its stills; a held plan takes them with it.
    return {.result = QJsonObject{{u"duration_seconds"_s, built.value(u"duration_seconds"_s)},
                                  {u"notes"_s, built.value(u"notes"_s)}},
            .resultUrl = link,
            .filesRecorded = plan.has_value()};
}

// A build that did not finish leaves the plan failed; a scene job that failed leaves the last
// good video in place.
void recordBuildEnd(ServerContext &context, const QJsonObject &job)
{
    if (job.value(u"status"_s).toString() == u"completed"_s)
        return;
    const auto input = job.value(u"input"_s).toObject();
    auto plan = findPlan(context, input.value(u"plan_id"_s).toString(), input.value(u"uid"_s).toString());
    if (!plan || plan->value(u"status"_s).toString() != u"building"_s)
        return;
    plan->insert(u"status"_s, u"failed"_s);
    save(context, *plan);
    updateRecord(context, *plan);
}

QJsonObject ownPlan(ServerContext &context, const RequestContext &request)
{
    static const QRegularExpression pattern(u"^[0-9a-f-]{36}$"_s);
    const auto id = request.param(u"plan_id"_s);
    // Another user's plan answers exactly as a missing one.
    std::optional<QJsonObject> plan;
    if (pattern.match(id).hasMatch())
        plan = findPlan(context, id, request.user().uid);
    if (!plan)
        throw HttpError::notFound(u"Plan not found."_s);
    // A plan written in a workspace stays changeable only while the user may write there.
    const auto workspaceId = plan->value(u"workspace_id"_s).toString();
    if (!workspaceId.isEmpty() && request.method() != Method::Get)
        requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Write);
    return *plan;
}

int sceneNumberOf(const RequestContext &request, const QJsonArray &scenes, qsizetype *index = nullptr)
{
    bool ok = false;
    const int number = request.param(u"scene_num"_s).toInt(&ok);
    if (ok) {
        for (qsizetype i = 0; i < scenes.size(); ++i) {
            if (scenes.at(i).toObject().value(u"scene_num"_s).toInt() == number) {
                if (index)
                    *index = i;
                return number;
            }
        }
    }
    throw HttpError::notFound(u"Scene not found."_s);
}

void requireBuilt(const QJsonObject &plan)
{
    const auto status = plan.value(u"status"_s).toString();
    if (status != u"done"_s)
        throw HttpError::conflict(status == u"building"_s ? u"The video is still being built."_s
                                                          : u"The video has not been built yet."_s);
}

// The plan as the review reads it.
QJsonObject planAnswer(const QJsonObject &plan)
{
    QJsonArray scenes;
    for (const auto &value : plan.value(u"scenes"_s).toArray()) {
        auto scene = value.toObject();
        scene.remove(u"version"_s);
        scenes.append(scene);
    }
    return {{u"plan_id"_s, plan.value(u"plan_id"_s)},
            {u"title"_s, plan.value(u"title"_s)},
            {u"platform_description"_s, plan.value(u"platform_description"_s)},
            {u"hashtags"_s, plan.value(u"hashtags"_s)},
            {u"thumbnail_prompt"_s, plan.value(u"thumbnail_prompt"_s)},
            {u"status"_s, plan.value(u"status"_s)},
            {u"scenes"_s, scenes}};
}

// A scene job's input: the current scenes, the one to repaint at its next version.
QJsonObject sceneJobInput(ServerContext &context, QJsonObject &plan, qsizetype index, const QString &uid)
{
    auto scenes = plan.value(u"scenes"_s).toArray();
    auto scene = scenes.at(index).toObject();
    scene.insert(u"version"_s, scene.value(u"version"_s).toInt(0) + 1);
    scenes.replace(index, scene);
    plan.insert(u"scenes"_s, scenes);
    save(context, plan);
    return {{u"plan_id"_s, plan.value(u"plan_id"_s)}, {u"uid"_s, uid}, {u"scene_num"_s, scene.value(u"scene_num"_s)},
            {u"scenes"_s, scenes}, {u"captions"_s, plan.value(u"captions"_s).toBool(true)}};
}

void registerContentFlow(Router &router, ServerContext &context)
{
    const BodyFields polishBody{field::text(u"description"_s).required(u"description is required."_s),
                                field::name(u"content_type"_s), field::name(u"workspace_id"_s)};
    router.post(u"/content-flow/polish-prompt"_s, polishBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        if (!workspaceId.isEmpty())
            requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Read);
        auto text = body.value(u"description"_s).toString().simplified();
        if (text.isEmpty())
            refuse(u"description is required."_s);
        text[0] = text[0].toUpper();
        if (!QStringLiteral(".!?").contains(text.back()))
            text += u'.';
        text += u" Open with a strong hook, keep every point concrete, and close with one clear takeaway."_s;
        return Response::json(QJsonObject{{u"polished_description"_s, text}});
    });

    const BodyFields questionsBody{field::text(u"description"_s).required(u"description is required."_s),
                                   field::name(u"content_type"_s).required(u"content_type is required."_s),
                                   field::name(u"workspace_id"_s)};
    router.post(u"/content-flow/questions"_s, questionsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        if (!workspaceId.isEmpty())
            requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Read);
        const auto description = body.value(u"description"_s).toString();
        if (description.trimmed().isEmpty())
            refuse(u"description is required."_s);
        if (body.value(u"content_type"_s).toString() == longFormType)
            return Response::json(long_form::questionsFor(description));
        // Other formats ask the questions that every post shares.
        const QJsonArray fixed{
            QJsonObject{{u"id"_s, u"tone"_s}, {u"label"_s, u"Tone"_s}, {u"type"_s, u"choice"_s},
                        {u"options"_s, QJsonArray{u"Friendly"_s, u"Professional"_s, u"Bold"_s}},
                        {u"default"_s, u"Friendly"_s}},
            QJsonObject{{u"id"_s, u"include_hashtags"_s}, {u"label"_s, u"Add hashtags"_s}, {u"type"_s, u"toggle"_s},
                        {u"default"_s, true}},
        };
        return Response::json(QJsonObject{{u"fixed_questions"_s, fixed},
                                          {u"ai_questions"_s, QJsonArray{u"Who is this for?"_s}}});
    });

    router.get(u"/avatar/my"_s, [&context](RequestContext &request) {
        return Response::json(QJsonObject{{u"avatars"_s, avatarList(context, request.user().uid)}});
    });
}

void registerPlans(Router &router, ServerContext &context)
{
    const BodyFields createBody{field::name(u"content_type"_s),
                                field::text(u"description"_s).required(u"description is required."_s),
                                field::object(u"answers"_s), field::object(u"ai_answers"_s),
                                field::name(u"workspace_id"_s)};
    router.post(u"/content-flow/plan"_s, createBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto type = body.value(u"content_type"_s).toString();
        if (!type.isEmpty() && type != longFormType)
            refuse(u"content_type must be \"faceless_video_long\"."_s);
        const auto description = body.value(u"description"_s).toString().trimmed();
        if (description.isEmpty())
            refuse(u"description is required."_s);
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        if (!workspaceId.isEmpty())
            requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Write);
        const auto answers = body.value(u"answers"_s).toObject();
        const auto aiAnswers = body.value(u"ai_answers"_s).toObject();
        for (auto it = aiAnswers.begin(); it != aiAnswers.end(); ++it) {
            if (!it.value().isString())
                refuse(u"ai_answers must map each question to a text."_s);
        }
        auto plan = long_form::writePlan(description, answers, aiAnswers);
        plan.insert(u"description"_s, description);
        plan.insert(u"answers"_s, answers);
        plan.insert(u"captions"_s, !answers.value(u"captions"_s).isBool() || answers.value(u"captions"_s).toBool());
        const auto uid = request.user().uid;
        const bool saved = !request.privacy().incognito;
        QString id;
        if (saved) {
            id = LongFormStore(context.database).create(uid, workspaceId, plan, context.clock.now());
        } else {
            id = stored::newId();
            plan.insert(u"held"_s, true);
            plan.insert(u"workspace_id"_s, workspaceId.isEmpty() ? QJsonValue() : QJsonValue(workspaceId));
        }
        plan.insert(u"plan_id"_s, id);
        plan.insert(u"status"_s, u"draft"_s);
        if (!saved)
            context.held.hold(id, uid, plan);
        auto answer = planAnswer(plan);
        answer.insert(u"saved"_s, saved);
        return Response::json(answer);
    });

    const BodyFields sceneEdit{field::number(u"scene_num"_s).required(u"scene_num is required."_s),
                               field::text(u"narration"_s, 5000), field::text(u"visual_prompt"_s, 5000),
                               field::name(u"visual_type"_s)};
    const BodyFields updateBody{field::text(u"title"_s, 500), field::text(u"platform_description"_s),
                                field::text(u"hashtags"_s, 2000), field::list(u"scenes"_s).of(sceneEdit)};
    router.patch(u"/content-flow/plan/{plan_id}"_s, updateBody, [&context](RequestContext &request) {
        auto plan = ownPlan(context, request);
        const auto body = request.jsonObject();
        for (const auto &key : {u"title"_s, u"platform_description"_s, u"hashtags"_s}) {
            if (body.contains(key))
                plan.insert(key, body.value(key).toString());
        }
        auto scenes = plan.value(u"scenes"_s).toArray();
        for (const auto &value : body.value(u"scenes"_s).toArray()) {
            const auto edit = value.toObject();
            const int number = static_cast<int>(edit.value(u"scene_num"_s).toDouble());
            qsizetype at = -1;
            for (qsizetype i = 0; i < scenes.size(); ++i) {
                if (scenes.at(i).toObject().value(u"scene_num"_s).toInt() == number)
                    at = i;
            }
            if (at < 0)
                refuse(u"The plan has no scene %1."_s.arg(number));
            auto scene = scenes.at(at).toObject();
            for (const auto &key : {u"narration"_s, u"visual_prompt"_s, u"visual_type"_s}) {
                if (edit.contains(key) && edit.value(key).isString())
                    scene.insert(key, edit.value(key).toString());
            }
            scenes.replace(at, scene);
        }
        plan.insert(u"scenes"_s, scenes);
        save(context, plan);
        updateRecord(context, plan);
        return Response::json(planAnswer(plan));
    });

    router.post(u"/content-flow/plan/{plan_id}/approve"_s, {}, [&context](RequestContext &request) {
        auto plan = ownPlan(context, request);
        const auto status = plan.value(u"status"_s).toString();
        if (status == u"building"_s)
            throw HttpError::conflict(u"This plan is already being built."_s);
        if (status == u"done"_s)
            throw HttpError::conflict(u"This plan has already been built."_s);
        const auto scenes = plan.value(u"scenes"_s).toArray();
        if (scenes.isEmpty())
            refuse(u"The plan has no scenes to build."_s);
        const auto uid = request.user().uid;
        const auto workspaceId = plan.value(u"workspace_id"_s).toString();
        auto recordId = plan.value(u"record_id"_s).toString();
        auto table = plan.value(u"record_table"_s).toString();
        // The draft shows the video under its title, as a YouTube post of the workspace.
        const QJsonObject fields{{u"title"_s, plan.value(u"title"_s)},
                                 {u"project_name"_s, plan.value(u"title"_s)},
                                 {u"text"_s, plan.value(u"title"_s)},
                                 {u"content_type"_s, longFormType},
                                 {u"platform"_s, u"youtube"_s},
                                 {u"plan_id"_s, plan.value(u"plan_id"_s)},
                                 {u"description"_s, plan.value(u"platform_description"_s)},
                                 {u"hashtags"_s, plan.value(u"hashtags"_s)},
                                 {u"video_url"_s, QJsonValue()}};
        const QJsonObject projectOnly{{u"status"_s, u"building"_s},
                                      {u"generation_status"_s, generationStatusOf(u"building"_s)}};
        const bool held = isHeld(plan);
        QJsonObject record;
        if (held) {
            // The answer carries the only copy of the record.
            table = result_record::tableFor(workspaceId);
            QJsonObject unsaved = fields;
            for (auto it = projectOnly.begin(); it != projectOnly.end(); ++it)
                unsaved.insert(it.key(), it.value());
            record = ProjectStore::unsaved(uid, workspaceId, unsaved, context.clock.now());
        } else if (recordId.isEmpty() || ProjectStore(context.database).get(recordId).isEmpty()) {
            table = result_record::tableFor(workspaceId);
            recordId = result_record::create(context.database, uid, workspaceId, fields, projectOnly,
                                             context.clock.now());
        }
        QJsonArray pending;
        for (const auto &value : scenes) {
            auto scene = value.toObject();
            scene.insert(u"status"_s, u"pending"_s);
            pending.append(scene);
        }
        plan.insert(u"scenes"_s, pending);
        plan.insert(u"status"_s, u"building"_s);
        if (!held) {
            plan.insert(u"record_id"_s, recordId);
            plan.insert(u"record_table"_s, table);
            record = result_record::read(context.database, table, recordId);
        }
        const QJsonObject input{{u"plan_id"_s, plan.value(u"plan_id"_s)}, {u"uid"_s, uid}, {u"scenes"_s, pending},
                                {u"captions"_s, plan.value(u"captions"_s).toBool(true)}};
        const auto title = plan.value(u"title"_s).toString();
        const auto job = startJob(context, plan, buildFeature, title.isEmpty() ? u"Faceless video"_s : title, input);
        plan.insert(u"job_id"_s, job.value(u"id"_s));
        save(context, plan);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)},
                                          {u"table"_s, table},
                                          {u"saved"_s, !held},
                                          {u"records"_s, QJsonArray{record}}});
    });

    router.get(u"/content-flow/plan/{plan_id}/progress"_s, [&context](RequestContext &request) {
        const auto plan = ownPlan(context, request);
        const auto status = plan.value(u"status"_s).toString();
        const auto scenes = plan.value(u"scenes"_s).toArray();
        const auto total = static_cast<int>(scenes.size());
        int done = 0;
        if (status == u"done"_s) {
            done = total;
        } else if (status == u"building"_s) {
            // The build is one assembly; its stages stand for the scenes it works through.
            const auto job = context.jobs.find(plan.value(u"job_id"_s).toString(), request.user().uid);
            const int progress = job ? job->value(u"progress"_s).toInt() : 0;
            done = qMin(total - 1, progress * total / 100);
        }
        QJsonArray rows;
        for (int i = 0; i < total; ++i) {
            QString state = u"pending"_s;
            if (status == u"done"_s || i < done)
                state = u"done"_s;
            else if (status == u"building"_s && i == done)
                state = u"rendering"_s;
            else if (status == u"failed"_s)
                state = u"failed"_s;
            rows.append(QJsonObject{{u"scene_num"_s, scenes.at(i).toObject().value(u"scene_num"_s)}, {u"status"_s, state}});
        }
        return Response::json(QJsonObject{{u"plan_status"_s, status}, {u"scenes_done"_s, done},
                                          {u"scenes_total"_s, total}, {u"scenes"_s, rows}});
    });

    router.get(u"/content-flow/plan/{plan_id}/timeline"_s, [&context](RequestContext &request) {
        const auto plan = ownPlan(context, request);
        QJsonArray scenes;
        for (const auto &value : plan.value(u"scenes"_s).toArray()) {
            auto scene = value.toObject();
            scene.insert(u"id"_s, u"%1-%2"_s.arg(plan.value(u"plan_id"_s).toString())
                                      .arg(scene.value(u"scene_num"_s).toInt()));
            scene.remove(u"version"_s);
            scenes.append(scene);
        }
        return Response::json(QJsonObject{{u"plan_status"_s, plan.value(u"status"_s)},
                                          {u"total_duration_sec"_s, totalOf(scenes)},
                                          {u"video_url"_s, plan.value(u"video_url"_s)},
                                          {u"scenes"_s, scenes}});
    });

    const BodyFields reorderBody{field::list(u"scene_order"_s).required(u"scene_order is required."_s)};
    router.post(u"/content-flow/plan/{plan_id}/reorder"_s, reorderBody, [&context](RequestContext &request) {
        auto plan = ownPlan(context, request);
        const auto order = request.jsonObject().value(u"scene_order"_s).toArray();
        const auto scenes = plan.value(u"scenes"_s).toArray();
        QHash<int, QJsonObject> byNumber;
        for (const auto &scene : scenes)
            byNumber.insert(scene.toObject().value(u"scene_num"_s).toInt(), scene.toObject());
        QJsonArray reordered;
        QSet<int> seen;
        for (const auto &value : order) {
            const double number = value.toDouble(-1);
            if (!value.isDouble() || number != std::floor(number) || !byNumber.contains(int(number))
                || seen.contains(int(number)))
                refuse(u"scene_order must list every scene number of the plan once."_s);
            seen.insert(int(number));
            reordered.append(byNumber.value(int(number)));
        }
        if (reordered.size() != scenes.size())
            refuse(u"scene_order must list every scene number of the plan once."_s);
        plan.insert(u"scenes"_s, reordered);
        save(context, plan);
        return Response::json(QJsonObject{{u"ok"_s, true}});
    });

    const BodyFields trimBody{field::number(u"duration_sec"_s).required(u"duration_sec is required."_s)};
    router.patch(u"/content-flow/plan/{plan_id}/scenes/{scene_num}/trim"_s, trimBody, [&context](RequestContext &request) {
        auto plan = ownPlan(context, request);
        auto scenes = plan.value(u"scenes"_s).toArray();
        qsizetype index = 0;
        sceneNumberOf(request, scenes, &index);
        const double seconds = request.jsonObject().value(u"duration_sec"_s).toDouble();
        if (!(seconds >= minSceneSeconds && seconds <= maxSceneSeconds))
            refuse(u"duration_sec must be from %1 to %2 seconds."_s.arg(minSceneSeconds).arg(maxSceneSeconds));
        auto scene = scenes.at(index).toObject();
        scene.insert(u"duration_sec"_s, seconds);
        scenes.replace(index, scene);
        plan.insert(u"scenes"_s, scenes);
        save(context, plan);
        return Response::json(QJsonObject{{u"ok"_s, true}, {u"total_duration_sec"_s, totalOf(scenes)}});
    });

    // Re-assembles the whole video with the scene painted anew, so the stored record's link
    // always plays the current order, lengths and pictures.
    router.post(u"/content-flow/plan/{plan_id}/scenes/{scene_num}/regenerate"_s, {}, [&context](RequestContext &request) {
        auto plan = ownPlan(context, request);
        requireBuilt(plan);
        qsizetype index = 0;
        sceneNumberOf(request, plan.value(u"scenes"_s).toArray(), &index);
        const auto uid = request.user().uid;
        const auto input = sceneJobInput(context, plan, index, uid);
        const auto job = startJob(context, plan, sceneFeature, u"Scene %1"_s.arg(input.value(u"scene_num"_s).toInt()),
                                  input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    });

    const BodyFields askBody{field::text(u"instruction"_s, maxInstructionLength).required(u"instruction is required."_s)};
    router.post(u"/content-flow/plan/{plan_id}/ask-ai"_s, askBody, [&context](RequestContext &request) {
        auto plan = ownPlan(context, request);
        requireBuilt(plan);
        const auto instruction = request.jsonObject().value(u"instruction"_s).toString().trimmed();
        if (instruction.isEmpty())
            refuse(u"instruction is required."_s);
        auto scenes = plan.value(u"scenes"_s).toArray();
        QList<int> numbers;
        for (const auto &scene : scenes)
            numbers.append(scene.toObject().value(u"scene_num"_s).toInt());
        const auto affected = long_form::scenesNamedIn(instruction, numbers);
        if (affected.isEmpty())
            return Response::json(QJsonObject{
                {u"explanation"_s, u"Name the scene to change, for example \"make scene 2 brighter\"."_s},
                {u"affected_scenes"_s, QJsonArray()}});
        // The instruction steers the picture of each affected scene.
        for (qsizetype i = 0; i < scenes.size(); ++i) {
            auto scene = scenes.at(i).toObject();
            if (!affected.contains(scene.value(u"scene_num"_s).toInt()))
                continue;
            auto prompt = scene.value(u"visual_prompt"_s).toString();
            prompt = prompt.section(u" — "_s, 0, 0) + u" — "_s + instruction;
            scene.insert(u"visual_prompt"_s, prompt.left(5000));
            // And its words, where the instruction is about how the scene speaks.
            scene.insert(u"narration"_s, long_form::reworkedNarration(scene.value(u"narration"_s).toString(), instruction));
            scenes.replace(i, scene);
        }
        plan.insert(u"scenes"_s, scenes);
        save(context, plan);
        QJsonArray list;
        QStringList names;
        for (const int number : affected) {
            list.append(number);
            names << QString::number(number);
        }
        const auto explanation = affected.size() == 1
                                     ? u"Scene %1 will be reworked: \"%2\"."_s.arg(names.first(), instruction)
                                     : u"Scenes %1 will be reworked: \"%2\"."_s.arg(names.join(u", "_s), instruction);
        return Response::json(QJsonObject{{u"explanation"_s, explanation}, {u"affected_scenes"_s, list}});
    });
}

} // namespace

void registerLongFormRoutes(Router &router, ServerContext &context)
{
    const jobs::Kind assembly{.stages = buildStages(), .work = assembleScenes, .finish = finishAssembly,
                              .ended = recordBuildEnd};
    jobs::JobEngine::registerKind(buildFeature, assembly);
    jobs::JobEngine::registerKind(sceneFeature, assembly);
    registerContentFlow(router, context);
    registerPlans(router, context);
}

} // namespace backend
