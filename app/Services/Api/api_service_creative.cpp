/*
 * Builds requests for storyboards, shorts, B-roll, render jobs, cloned voices, briefs and profile
 * bios, awaits backend_request::send, and turns the Answer into what the caller gets. How a
 * refusal shows depends on the call: generating and saving calls raise an AppError, list calls
 * return an empty list, and cancelling or deleting returns false. Small helpers above the methods
 * decode answers and build paths. Bio generation is the longest path: it starts a job, waits for
 * its end, then reads the job's record. The only shared state is two durations, which tests set
 * before starting the call they should affect.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/api_service_support.h"
#include "Utils/json_read.h"

#include "Services/Backend/backend_request.h"
#include "Services/Backend/job_wait.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::Request;

namespace {

// Read when runBriefPipeline builds its request, so a change reaches later calls and not one
// already sent.
std::chrono::milliseconds g_briefTimeout = ApiService::defaultBriefTimeout;
// Not used as a pause between requests in this code: generateProfileBios multiplies it by
// bioPollLimit to get the total wait. With the defaults that is 60 × 3000 ms = 180000 ms, three
// minutes.
std::chrono::milliseconds g_bioPollInterval = ApiService::defaultBioPollInterval;

// Keeps the key in the body when there is no value: an absent optional becomes JSON null. A
// present but empty text still goes out as "", so the two stay distinct for the backend.
QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// The body as JSON, or none when it is no JSON at all.
std::optional<QJsonValue> jsonOf(const Answer &answer)
{
    QJsonParseError error{};
    // An empty body counts as a parse error too, so it gives none rather than an empty object.
    const auto document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    // A document that is neither object nor array gives JSON null inside a filled optional.
    // Callers therefore have to test isObject() as well as the optional itself.
    return QJsonValue();
}

// A 200 answer's object; anything else raises the detail or the fallback.
QJsonObject objectOrRaise(const Answer &answer, const QString &fallback)
{
    // A good status alone is not enough. A successful answer whose body is an array, or does not
    // parse, falls through to the same throw as a refusal, so callers never receive an empty
    // object in place of a result.
    if (answer.ok()) {
        const auto value = jsonOf(answer);
        if (value && value->isObject())
            return value->toObject();
    }
    throw AppError(supabase_service::_errorFrom(answer, fallback));
}

// The array under a key of a 200 answer's object, empty when absent; any other status gives
// an empty list.
QJsonArray arrayUnder(const Answer &answer, const QString &key)
{
    if (!answer.ok())
        return {};
    // toArray() also gives an empty array when the key holds another type. Callers cannot tell a
    // refusal from a list with no entries, so this suits only lists where showing nothing is
    // acceptable.
    return answer.object().value(key).toArray();
}

// Only the two ids go through the path template; the tail is appended as written and must bring
// its own leading slash. For example "w1", "linkedin" and "/audit" give
// "/profile/w1/linkedin/audit".
QString profilePath(const QString &workspaceId, const QString &platform, const QString &tail)
{
    return QString(backend_request::path(u"/profile/%1/%2"_s, workspaceId, platform) + tail);
}

// Strict on purpose of its callers' contract: one entry that is not an object raises and the whole
// list is lost, instead of a blank option slipping in. The message names bio generation, so other
// code should not reuse this helper unchanged.
QList<QJsonObject> objectsOf(const QJsonArray &array)
{
    QList<QJsonObject> objects;
    for (const auto &value : array) {
        if (!value.isObject())
            throw AppError(u"Unexpected response format from bio generation."_s);
        objects.append(value.toObject());
    }
    return objects;
}

// The bio options of a finished bio job.
QList<QJsonObject> biosOfJob(const QJsonObject &job, const QString &jobId)
{
    // The chained toObject() calls make a missing "meta" or "result" an undefined value, which
    // passes both checks below and ends as an empty list.
    const auto result = job.value(u"meta"_s).toObject().value(u"result"_s);
    if (result.isArray())
        return objectsOf(result.toArray());
    // A bare text becomes a single option that borrows the job's id, as it has none of its own.
    // Job "42" with the result "Hello" gives one object with text "Hello" and id "42".
    if (result.isString())
        return {QJsonObject{{u"text"_s, result.toString()}, {u"id"_s, jobId}}};
    return {};
}

} // namespace

void ApiService::setCreativeTimingForTesting(std::chrono::milliseconds briefTimeout,
                                             std::chrono::milliseconds bioPollInterval)
{
    // Zero and negative durations both restore the default. Each call sets both values, so passing
    // zero for one also undoes an earlier override of it.
    g_briefTimeout = briefTimeout.count() > 0 ? briefTimeout : defaultBriefTimeout;
    g_bioPollInterval = bioPollInterval.count() > 0 ? bioPollInterval : defaultBioPollInterval;
}

// The parameters are taken by value, as in the other coroutines here, because the body resumes
// after the caller's expression may have ended; a reference to a temporary could dangle across
// co_await.
QCoro::Task<QJsonObject> ApiService::generateStoryboard(QString aspectRatio, QString framework, QString pacing,
                                                        QString topic, std::optional<QString> voiceId,
                                                        std::optional<QString> workspaceId)
{
    // The number of scenes is fixed at 4 and is not the caller's choice. Without a voice or
    // workspace the keys remain, holding null.
    const QJsonObject body{{u"topic"_s, topic},
                           {u"framework"_s, framework},
                           {u"pacing"_s, pacing},
                           {u"aspect_ratio"_s, aspectRatio},
                           {u"voice_id"_s, textOrNull(voiceId)},
                           {u"scene_count"_s, 4},
                           {u"workspace_id"_s, textOrNull(workspaceId)}};
    const Request request{.method = "POST", .path = u"/storyboard/generate"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    co_return objectOrRaise(answer, u"Failed to generate storyboard."_s);
}

QCoro::Task<QJsonObject> ApiService::regenerateStoryboardScene(QString aspectRatio, QString currentNarration,
                                                               QString currentVisualPrompt,
                                                               std::optional<QString> narrationOverride,
                                                               std::optional<QString> promptOverride, QString role,
                                                               int sceneId, QString topic)
{
    // The scene's current texts travel with each request because the client keeps no storyboard.
    // An absent override goes out as null, and the target is fixed to "all".
    const QJsonObject body{{u"scene_id"_s, sceneId},
                           {u"role"_s, role},
                           {u"current_prompt"_s, currentVisualPrompt},
                           {u"current_narration"_s, currentNarration},
                           {u"topic"_s, topic},
                           {u"aspect_ratio"_s, aspectRatio},
                           {u"prompt_override"_s, textOrNull(promptOverride)},
                           {u"narration_override"_s, textOrNull(narrationOverride)},
                           {u"target"_s, u"all"_s}};
    const Request request{.method = "POST", .path = u"/storyboard/regenerate-scene"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    co_return objectOrRaise(answer, u"Failed to regenerate this scene."_s);
}

QCoro::Task<QJsonObject> ApiService::runShortsFactory(bool autoSaveDeliverable, int durationSeconds,
                                                      QString modelTier, QString targetPlatform, QString tone,
                                                      QString topic, QString workspaceId)
{
    const QJsonObject body{{u"topic"_s, topic},
                           {u"workspace_id"_s, workspaceId},
                           {u"tone"_s, tone},
                           {u"target_platform"_s, targetPlatform},
                           {u"duration_seconds"_s, durationSeconds},
                           {u"auto_save_deliverable"_s, autoSaveDeliverable},
                           {u"model_tier"_s, modelTier}};
    const Request request{.method = "POST", .path = u"/pipeline/shorts-factory"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    // Only the status decides here; the body's shape is left to Answer::object(), whereas the
    // storyboard calls insist on an object through objectOrRaise.
    if (!answer.ok())
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to run shorts factory."_s));
    co_return answer.object();
}

QCoro::Task<QJsonArray> ApiService::getPipelineRecipes()
{
    const Request request{.method = "GET", .path = u"/pipeline/recipes"_s};
    const auto answer = co_await backend_request::send(request);
    co_return arrayUnder(answer, u"recipes"_s);
}

QCoro::Task<QJsonObject> ApiService::assembleBRoll(QString aspectRatio, QString pacing, QString script,
                                                   QString workspaceId)
{
    // The source preference and music mood are fixed here, so changing them for one caller needs a
    // new parameter.
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"script"_s, script},
                           {u"pacing"_s, pacing},
                           {u"aspect_ratio"_s, aspectRatio},
                           {u"source_preference"_s, u"stock"_s},
                           {u"music_mood"_s, u"upbeat_energetic"_s}};
    const Request request{.method = "POST", .path = u"/b-roll/assemble"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to assemble B-roll timeline."_s));
    co_return answer.object();
}

QCoro::Task<QJsonObject> ApiService::exportBRollEdl(QString timelineId)
{
    // Sent as a POST without a body: the timeline id in the path is all the request carries.
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/b-roll/timeline/%1/export-edl"_s, timelineId)};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to export timeline EDL."_s));
    co_return answer.object();
}

QCoro::Task<QJsonArray> ApiService::getBRollTimelines(QString workspaceId)
{
    const Request request{.method = "GET", .path = backend_request::path(u"/b-roll/timelines/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    co_return arrayUnder(answer, u"timelines"_s);
}

QCoro::Task<QList<QJsonObject>> ApiService::getRenderJobs()
{
    // Asks for 50 jobs and requests no further page, so callers see only what this one answer
    // holds.
    const Request request{.method = "GET", .path = u"/jobs"_s, .query = {{u"limit"_s, u"50"_s}}};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        co_return QList<QJsonObject>();
    // Fresh copies, so callers may change them freely.
    co_return answer.listUnder(u"jobs"_s);
}

QCoro::Task<bool> ApiService::cancelRenderJob(QString jobId)
{
    const Request request{.method = "POST", .path = backend_request::path(u"/jobs/%1/cancel"_s, jobId)};
    const auto answer = co_await backend_request::send(request);
    // The answer's body is not read. True means the request got a success status; a caller that
    // needs the job's state has to fetch the jobs again.
    co_return answer.ok();
}

QCoro::Task<std::optional<QJsonObject>> ApiService::triggerTestRender(QString title)
{
    const QJsonObject body{{u"feature"_s, u"shorts_factory"_s}, {u"title"_s, title}};
    const Request request{.method = "POST", .path = u"/jobs/test-render"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    // None marks a refusal, so the caller can tell it from an accepted render whose object happens
    // to be empty.
    if (!answer.ok())
        co_return std::nullopt;
    co_return std::optional<QJsonObject>(answer.object());
}

namespace {
// A voice sample's type by its extension, so the upload says what it carries.
QString audioContentTypeOf(const QString &fileName)
{
    // Takes what follows the last dot, in lower case: "Take.1.MP3" gives "mp3" and so audio/mpeg.
    // A name without a dot is used whole, so "sample" matches nothing and falls to the generic
    // type at the end.
    const QString extension = fileName.section(u'.', -1).toLower();
    if (extension == u"mp3")
        return u"audio/mpeg"_s;
    if (extension == u"wav")
        return u"audio/wav"_s;
    if (extension == u"m4a" || extension == u"mp4" || extension == u"aac")
        return u"audio/mp4"_s;
    if (extension == u"ogg")
        return u"audio/ogg"_s;
    return u"application/octet-stream"_s;
}
} // namespace

QCoro::Task<QList<QJsonObject>> ApiService::listClonedVoices()
{
    const Request request{.method = "GET", .path = u"/voice/clones"_s};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        co_return QList<QJsonObject>();
    co_return answer.listUnder(u"voices"_s);
}

QString ApiService::clonedVoiceId(const QJsonObject &voice)
{
    // The order matters: "voice_id" wins when both keys are usable.
    for (const auto &key : {u"voice_id"_s, u"id"_s}) {
        const QJsonValue value = voice.value(key);
        // An empty text is passed over so the next key gets its turn, and a number is accepted as
        // well. With "voice_id" empty and "id" 7, the first round fails and the second returns the
        // text form of 7.
        if ((value.isString() && !value.toString().isEmpty()) || value.isDouble())
            return json_read::textForm(value);
    }
    return {};
}

QCoro::Task<QJsonObject> ApiService::cloneVoice(QByteArray sampleBytes, QString description, QString fileName,
                                                QString voiceName)
{
    backend_request::MultipartBody form;
    form.fields = {{u"name"_s, voiceName}, {u"description"_s, description}};
    backend_request::FilePart file;
    file.field = u"sample_file"_s;
    file.bytes = sampleBytes;
    // The fallback name carries an extension because the content type is derived from it.
    file.fileName = fileName.isEmpty() ? u"voice_sample.mp3"_s : fileName;
    // Reads the name just stored, not the parameter, so it must come after the fallback. An empty
    // fileName thus yields "voice_sample.mp3" and audio/mpeg rather than the generic type.
    file.contentType = audioContentTypeOf(file.fileName);
    form.files.append(file);
    const Request request{.method = "POST", .path = u"/voice/clone"_s, .multipart = form};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to clone voice."_s));
    co_return answer.object();
}

QCoro::Task<bool> ApiService::deleteClonedVoice(QString voiceId)
{
    const Request request{.method = "DELETE", .path = backend_request::path(u"/voice/clones/%1"_s, voiceId)};
    const auto answer = co_await backend_request::send(request);
    co_return answer.ok();
}

QCoro::Task<QJsonObject> ApiService::runBriefPipeline(QStringList targetPlatforms, QString topicOrBrief,
                                                      std::optional<QString> workspaceId)
{
    QJsonObject body{{u"topic_or_brief"_s, topicOrBrief}};
    // Unlike the bodies built with textOrNull, an absent or empty workspace leaves the key out
    // altogether.
    if (workspaceId && !workspaceId->isEmpty())
        body.insert(u"workspace_id"_s, *workspaceId);
    body.insert(u"target_platforms"_s, QJsonArray::fromStringList(targetPlatforms));
    const Request request{.method = "POST", .path = u"/pipeline/brief"_s, .body = body, .timeout = g_briefTimeout};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok()) {
        // Only a textual "detail" is shown to the user. If it is a list or object, or the body is
        // not JSON, the message carries the status instead: a 422 with a list of details reads
        // "Creative brief synthesis failed (422)."
        const auto decoded = jsonOf(answer);
        if (decoded && decoded->isObject() && decoded->toObject().value(u"detail"_s).isString())
            throw AppError(decoded->toObject().value(u"detail"_s).toString());
        throw AppError(u"Creative brief synthesis failed (%1)."_s.arg(answer.status));
    }
    co_return answer.objectOrEmpty();
}

QCoro::Task<QJsonObject> ApiService::auditProfile(QString workspaceId, QString platform)
{
    const Request request{.method = "GET", .path = profilePath(workspaceId, platform, u"/audit"_s)};
    const auto answer = co_await backend_request::send(request);
    co_return objectOrRaise(answer, u"Failed to audit this profile."_s);
}

QCoro::Task<QList<QJsonObject>> ApiService::generateProfileBios(QString workspaceId, QString platform,
                                                                std::optional<QString> currentBio,
                                                                std::optional<QString> extraNotes)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"current_bio"_s, textOrNull(currentBio)},
                           {u"extra_notes"_s, textOrNull(extraNotes)}};
    const Request request{.method = "POST", .path = profilePath(workspaceId, platform, u"/generate"_s), .body = body};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to generate bio options."_s));
    const auto decoded = jsonOf(answer);
    if (!decoded || !decoded->isObject())
        throw AppError(u"Unexpected response format from bio generation."_s);
    const auto started = decoded->toObject();
    const auto jobValue = started.value(u"job_id"_s);
    // The backend may answer in two ways. Without a job id, missing or null, the options are
    // already in "variants" and are returned at once; otherwise the answer only announces a job to
    // wait for.
    if (jobValue.isUndefined() || jobValue.isNull())
        co_return objectsOf(started.value(u"variants"_s).toArray());

    // A numeric id is written in fixed notation without decimals, since the default format would
    // turn 12345678 into "1.23457e+07" and break the job's path.
    const auto jobId = jobValue.isString() ? jobValue.toString() : QString::number(jobValue.toDouble(), 'f', 0);
    // A failed job counts as ended too, so its reason is reported promptly instead of after the
    // full wait. The comparison is exact and case-sensitive.
    const auto ends = [](const QString &status) {
        return status == u"done"_s || status == u"completed"_s || status == u"failed"_s;
    };
    // Followed for as long as the polls the job was given would take.
    const auto ended = co_await job_wait::untilEnded(jobId, ends, bioPollLimit * g_bioPollInterval);
    // No result means the time ran out. The job is not cancelled here, so it may still finish
    // after this error is raised.
    if (!ended)
        throw AppError(u"Bio generation timed out. Please try again."_s);
    // The options, and the reason a job failed, are in the job's record.
    const Request record{.method = "GET", .path = backend_request::path(u"/jobs/%1"_s, jobId)};
    const auto read = co_await backend_request::send(record);
    // A failed read of the record is not raised but treated as an empty record. A finished job
    // then gives an empty list, and a failed one the general message below.
    const auto job = read.ok() ? read.objectOrEmpty() : QJsonObject();
    // Success is judged by the status the wait ended with, not by the record, which may be empty
    // at this point.
    if (ended->status != u"failed"_s)
        co_return biosOfJob(job, jobId);
    const auto error = job.value(u"meta"_s).toObject().value(u"error"_s);
    throw AppError(error.isString() && !error.toString().isEmpty() ? error.toString() : u"Bio generation failed."_s);
}

QCoro::Task<QList<QJsonObject>> ApiService::getProfileBioHistory(QString workspaceId, QString platform)
{
    const Request request{.method = "GET", .path = profilePath(workspaceId, platform, u"/history"_s)};
    const auto answer = co_await backend_request::send(request);
    if (!answer.ok())
        co_return QList<QJsonObject>();
    const auto decoded = jsonOf(answer);
    // A body that is not a JSON object is treated like a refusal: the history is simply empty,
    // where generateProfileBios would raise.
    if (!decoded || !decoded->isObject())
        co_return QList<QJsonObject>();
    QList<QJsonObject> variants;
    // More lenient than objectsOf: an entry that is not an object becomes an empty object, so the
    // list keeps its length and order and nothing is raised.
    for (const auto &value : decoded->toObject().value(u"variants"_s).toArray())
        variants.append(value.toObject());
    co_return variants;
}

QCoro::Task<QJsonObject> ApiService::submitManualProfile(QString workspaceId, QString platform, QJsonObject fields)
{
    QJsonObject body{{u"workspace_id"_s, workspaceId}};
    // Fields are added after the workspace id, and insert() replaces an existing key. A field
    // named "workspace_id" therefore wins in the body, while the path keeps the argument.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body.insert(it.key(), it.value());
    const Request request{.method = "POST", .path = profilePath(workspaceId, platform, u"/manual"_s), .body = body};
    const auto answer = co_await backend_request::send(request);
    co_return objectOrRaise(answer, u"Failed to save this profile."_s);
}

QCoro::Task<QJsonObject> ApiService::applyProfileBio(QString workspaceId, QString platform, bool confirmedManually,
                                                     QString text, std::optional<QString> optionId)
{
    // The option's id goes out as "variant_id", null when there is none, and the text is sent in
    // full either way. The confirmation flag is sent even when false.
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"text"_s, text},
                           {u"variant_id"_s, textOrNull(optionId)},
                           {u"confirmed_manually"_s, confirmedManually}};
    const Request request{.method = "POST", .path = profilePath(workspaceId, platform, u"/apply"_s), .body = body};
    const auto answer = co_await backend_request::send(request);
    co_return objectOrRaise(answer, u"Failed to apply this bio."_s);
}
