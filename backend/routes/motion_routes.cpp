/*
 * Takes requests for two sorts of generated video, checks them and hands the work to the job
 * engine. A POST handler validates its body, builds an input object and starts a job; renderMotion
 * or buildFaceless reads that object back by the same keys, and finishVideo turns what they return
 * into a result and a link. The two feature strings tie a started job to its registered functions.
 * The motion status handler translates the engine's states into its own words.
 * registerMotionRoutes registers both job kinds before it adds the routes that start them.
 */
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "jobs/long_form_render.h"
#include "jobs/long_form_writer.h"
#include "jobs/media_voiceover.h"
#include "jobs/motion_render.h"
#include "routes/video_source.h"
#include "routes/workspace_access.h"
#include "server_context.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The same string registers the job kind, starts its jobs and lets the status route recognise
// them, so the three uses must stay in step.
const QString motionFeature = u"motion_graphics_gen"_s;
const QString facelessFeature = u"faceless_video"_s;
constexpr std::chrono::minutes renderTimeLimit{5};
constexpr std::chrono::minutes facelessBuildTimeLimit{10};
constexpr int maxTaglines = 12;
// Both ends are allowed. The refusal text in checkedProps spells out 2 and 15, so a change here
// needs the same change there.
constexpr double minDuration = 2;
constexpr double maxDuration = 15;
// buildFaceless clamps its scene count between heroClips + 2 and facelessMaxScenes, and std::clamp
// needs the lower bound not to exceed the upper. With 6 the lower bound reaches 8, under the limit
// of 12; a value above 10 here would break that.
constexpr int maxHeroClips = 6;
// The longest duration a request may ask for. buildFaceless cuts it to facelessMaxSeconds and says
// so in the notes.
constexpr int maxMinutes = 10;
constexpr qsizetype maxTopicLength = 1000;

// An id missing from the table serves as its own label, so a template the renderer knows but this
// table does not still gets a job title.
QString templateLabel(const QString &templateId)
{
    static const QHash<QString, QString> labels{
        {u"title-card"_s, u"Title Card"_s},       {u"lower-third"_s, u"Lower Third"_s},
        {u"stat-callout"_s, u"Stat Callout"_s},   {u"intro-bumper"_s, u"Intro Bumper"_s},
        {u"outro-cta"_s, u"Outro / CTA"_s},       {u"brand-showcase-loop"_s, u"Brand Showcase Loop"_s},
    };
    return labels.value(templateId, templateId);
}

// The texts each template cannot render without, as the form asks for them.
QStringList requiredTexts(const QString &templateId)
{
    if (templateId == u"title-card"_s)
        return {u"headline"_s};
    if (templateId == u"lower-third"_s)
        return {u"name"_s, u"title"_s};
    if (templateId == u"stat-callout"_s)
        return {u"label"_s};
    if (templateId == u"intro-bumper"_s)
        return {u"tagline"_s};
    if (templateId == u"outro-cta"_s)
        return {u"ctaText"_s, u"handle"_s};
    // brand-showcase-loop ends up here: it needs no text of its own beyond brandColor, which
    // checkedProps demands whatever the template.
    return {};
}

// The props as the renderer reads them; every refusal names the prop at fault.
QJsonObject checkedProps(const QString &templateId, const QJsonObject &props)
{
    // This pass judges only the props that are present, by type and size; what is missing is found
    // after the loop. A JSON null is neither text, number nor list, so it is refused here instead
    // of counting as left out.
    for (auto it = props.begin(); it != props.end(); ++it) {
        const auto &key = it.key();
        const auto value = it.value();
        if (key == u"durationInSeconds"_s || key == u"value"_s) {
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                refuse(u"props.%1 must be a number."_s.arg(key));
        } else if (key == u"taglines"_s) {
            if (!value.isArray() || value.toArray().size() > maxTaglines)
                refuse(u"props.taglines must be a list of at most %1 texts."_s.arg(maxTaglines));
            for (const auto &line : value.toArray()) {
                if (!line.isString() || line.toString().size() > limits::name)
                    refuse(u"props.taglines must be a list of short texts."_s);
            }
        } else if (key == u"logoUrl"_s) {
            if (!value.isString() || value.toString().size() > limits::url)
                refuse(u"props.logoUrl must be a link."_s);
        } else if (!value.isString() || value.toString().size() > limits::name) {
            refuse(u"props.%1 must be a short text."_s.arg(key));
        }
    }
    if (props.value(u"brandColor"_s).toString().trimmed().isEmpty())
        refuse(u"props.brandColor is required."_s);
    // A missing duration counts as 4, which lies within the limits and passes. The 4 is not
    // written back: props are returned just as they came.
    const double duration = props.value(u"durationInSeconds"_s).toDouble(4);
    if (duration < minDuration || duration > maxDuration)
        refuse(u"props.durationInSeconds must be from 2 to 15."_s);
    // Trimming makes a text of nothing but spaces count as missing. For lower-third both name and
    // title must hold something.
    for (const auto &key : requiredTexts(templateId)) {
        if (props.value(key).toString().trimmed().isEmpty())
            refuse(u"props.%1 is required for this template."_s.arg(key));
    }
    // This prop is a number, and toString() on a number gives an empty text, so listing it in
    // requiredTexts would refuse it even when present. Testing the type also lets 0 through as a
    // real value.
    if (templateId == u"stat-callout"_s && !props.value(u"value"_s).isDouble())
        refuse(u"props.value is required for this template."_s);
    return props;
}

QJsonValue renderMotion(const QJsonObject &input, const jobs::Workshop &workshop)
{
    // The lambda captures workshop by value, so the stop check works on its own copy and not on a
    // reference to the caller's argument.
    const motion_render::Settings settings{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir,
                                           .timeLimit = renderTimeLimit,
                                           .stopRequested = [workshop] { return workshop.stopRequested(); }};
    const auto rendered = motion_render::render(input.value(u"template_id"_s).toString(),
                                                input.value(u"props"_s).toObject(), settings);
    // finishVideo relies on the file_name key to build the link; the other keys reach the job's
    // result unchanged.
    return QJsonObject{{u"file_name"_s, rendered.fileName},
                       {u"duration_seconds"_s, rendered.durationSeconds},
                       {u"notes"_s, QJsonArray::fromStringList(rendered.notes)}};
}

// A faceless video runs as long as asked up to four minutes: twelve scenes of twenty seconds,
// the longest plan the scene writer makes. Its frame is the ratio at the chosen quality's
// height (720p or 1080p, the short side).
constexpr int facelessMaxSeconds = 240;
constexpr int facelessMaxScenes = 12;
constexpr int facelessMaxSceneSeconds = 20;

QSize frameSizeOf(const QString &aspectRatio, const QString &quality)
{
    // A quality without "1080" in it, the empty text included, gives 720. The long side multiplies
    // before it divides, which keeps the integers exact: 720 * 16 / 9 is 1280 and 1080 * 16 / 9 is
    // 1920, while 16 / 9 alone would be 1.
    const int shortSide = quality.contains(u"1080"_s) ? 1080 : 720;
    if (aspectRatio == u"9:16"_s)
        return {shortSide, shortSide * 16 / 9};
    if (aspectRatio == u"1:1"_s)
        return {shortSide, shortSide};
    return {shortSide * 16 / 9, shortSide};
}

// On a worker thread: scenes written from the topic, painted, narrated and assembled.
QJsonValue buildFaceless(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const int heroClips = input.value(u"hero_clips"_s).toInt(3);
    const int asked = input.value(u"duration_mins"_s).toInt(3) * 60;
    // Three minutes are 180 seconds, and (180 + 19) / 20 gives 9 scenes of 20 seconds. One minute
    // with 3 hero clips needs 3 scenes by length, is raised to 5, and they last 12 seconds. Ten
    // minutes are cut to 240 seconds, which makes 12 scenes of 20.
    const int seconds = qMin(asked, facelessMaxSeconds);
    // The fewest scenes of at most twenty seconds, and never fewer than the hero clips with an
    // intro and an outro.
    const int scenes = std::clamp((seconds + facelessMaxSceneSeconds - 1) / facelessMaxSceneSeconds, heroClips + 2,
                                  facelessMaxScenes);
    const auto mood = input.value(u"music_mood"_s).toString();
    // The scene length is rounded down to whole seconds: 60 seconds over 8 scenes gives 7. The
    // chosen mood is what fills visual_style, with Cinematic standing in when it is empty.
    const QJsonObject answers{{u"scene_count"_s, scenes},
                              {u"scene_length"_s, qMax(2, seconds / scenes)},
                              {u"visual_style"_s, mood.isEmpty() ? u"Cinematic"_s : mood}};
    const auto plan = long_form::writePlan(input.value(u"topic"_s).toString(), answers, {});
    long_form::AssembleSettings settings{
        .baseUrl = workshop.baseUrl,
        .uploadsDir = workshop.uploadsDir,
        .timeLimit = facelessBuildTimeLimit,
        .stopRequested = [workshop] { return workshop.stopRequested(); },
        .captions = true,
        .voice = media_voiceover::espeakVoice(input.value(u"voice_id"_s).toString(), u"English"_s),
        .stillSize = frameSizeOf(input.value(u"aspect_ratio"_s).toString(), input.value(u"quality"_s).toString()),
    };
    // Only the plan's scenes go into the assembly; its title is picked up again for the result
    // below.
    auto built = long_form::assemble(plan.value(u"scenes"_s).toArray(), settings);
    // QString::arg replaces both %1 markers with the same 4. The note is put in front so that it
    // comes before those from the assembly.
    if (asked > seconds)
        built.notes.prepend(u"Built the first %1 minutes: a faceless video runs at most %1 minutes here."_s.arg(
            facelessMaxSeconds / 60));
    return QJsonObject{{u"file_name"_s, built.fileName},
                       {u"duration_seconds"_s, built.durationSeconds},
                       {u"title"_s, plan.value(u"title"_s)},
                       {u"narrated"_s, built.narrated},
                       {u"notes"_s, QJsonArray::fromStringList(built.notes)}};
}

// Serves both job kinds, so both work functions must return an object with file_name. The name
// itself is taken out of the result and appears only through the link.
jobs::Outcome finishVideo(ServerContext &context, const QJsonObject &, const QJsonValue &worked)
{
    const auto built = worked.toObject();
    auto summary = built;
    summary.remove(u"file_name"_s);
    return {.result = summary, .resultUrl = renderLink(context.baseUrl, built.value(u"file_name"_s).toString())};
}

QList<jobs::Stage> motionStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued"_s, milliseconds{200}}, {u"rendering"_s, u"Rendering frames"_s, milliseconds{600}}};
}

// The order follows the work as buildFaceless does it, but nothing in that function reports which
// stage it has reached.
QList<jobs::Stage> facelessStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued in cluster"_s, milliseconds{200}},
            {u"scripting"_s, u"Writing the script"_s, milliseconds{400}},
            {u"painting"_s, u"Painting scenes"_s, milliseconds{600}},
            {u"narrating"_s, u"Recording the voice-over"_s, milliseconds{600}},
            {u"assembling"_s, u"Assembling video"_s, milliseconds{600}}};
}

// A whole number within bounds, else a refusal naming the field.
int wholeNumber(const QJsonObject &body, const QString &key, int fallback, int low, int high)
{
    // A missing field and an explicit null both mean the fallback, which is returned without a
    // bounds check.
    if (!body.contains(key) || body.value(key).isNull())
        return fallback;
    // A value that is not a number becomes NaN and is refused with the rest: 2.5 fails the floor
    // test, while 3.0 passes as 3. The bounds are tested before the cast, so the value fits an
    // int.
    const double value = body.value(key).toDouble(std::nan(""));
    if (!std::isfinite(value) || value != std::floor(value) || value < low || value > high)
        refuse(u"%1 must be a whole number from %2 to %3."_s.arg(key).arg(low).arg(high));
    return int(value);
}

} // namespace

void registerMotionRoutes(Router &router, ServerContext &context)
{
    jobs::JobEngine::registerKind(motionFeature, {.stages = motionStages(), .work = renderMotion, .finish = finishVideo});
    jobs::JobEngine::registerKind(facelessFeature,
                                  {.stages = facelessStages(), .work = buildFaceless, .finish = finishVideo});

    const BodyFields renderBody{field::name(u"template_id"_s).required(u"template_id is required."_s),
                                field::name(u"workspace_id"_s).required(u"workspace_id is required."_s),
                                field::object(u"props"_s).required(u"props is required."_s)};
    router.post(u"/motion-graphics/render"_s, renderBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto templateId = body.value(u"template_id"_s).toString();
        // This has to come before checkedProps: requiredTexts returns an empty list for an id it
        // does not know, so an unknown template would pass there without its texts.
        if (!motion_render::isKnownTemplate(templateId))
            refuse(u"template_id must be one of: %1."_s.arg(motion_render::templateIds().join(u", "_s)));
        const auto workspaceId = body.value(u"workspace_id"_s).toString();
        // A render goes to the workspace's library, so it needs the right to add to it.
        const auto props = checkedProps(templateId, body.value(u"props"_s).toObject());
        const auto job = context.jobs.start(request.user().uid, workspaceId, motionFeature, templateLabel(templateId),
                                            {{u"template_id"_s, templateId}, {u"props"_s, props}});
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body));

    router.get(u"/motion-graphics/status/{id}"_s, [&context](RequestContext &request) {
        // The lookup takes the caller's uid as well as the job id. A job of another feature, such
        // as a faceless video, gets the same answer as one that does not exist.
        const auto job = context.jobs.find(request.param(u"id"_s), request.user().uid);
        if (!job || job->value(u"feature"_s).toString() != motionFeature)
            throw HttpError::notFound(u"Job not found."_s);
        const auto status = job->value(u"status"_s).toString();
        // The render's own words: "done" and "failed" end it, anything else still runs.
        QString shown = status;
        if (status == u"completed"_s)
            shown = u"done"_s;
        else if (status == u"failed"_s || status == u"cancelled"_s)
            shown = u"failed"_s;
        QJsonObject answer{{u"job_id"_s, job->value(u"id"_s)}, {u"status"_s, shown}};
        if (shown == u"done"_s)
            answer.insert(u"result_url"_s, job->value(u"result_url"_s));
        // A cancelled job is also shown as failed, so it gets a fixed sentence here in place of
        // the job's own error field.
        if (shown == u"failed"_s)
            answer.insert(u"error"_s, status == u"cancelled"_s ? QJsonValue(u"The render was cancelled."_s)
                                                              : job->value(u"error"_s));
        return Response::json(answer);
    });

    const BodyFields facelessBody{field::text(u"topic"_s, maxTopicLength).required(u"topic is required."_s),
                                  field::name(u"voice_id"_s),
                                  field::name(u"music_mood"_s),
                                  field::number(u"duration_mins"_s),
                                  field::number(u"hero_clips"_s),
                                  field::name(u"model_tier"_s),
                                  field::name(u"video_model"_s),
                                  field::name(u"aspect_ratio"_s),
                                  field::name(u"quality"_s)};
    router.post(u"/generate/faceless-video"_s, facelessBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // simplified() trims the ends and collapses inner whitespace, so a topic of only spaces
        // becomes empty and is refused on the next line.
        const auto topic = body.value(u"topic"_s).toString().simplified();
        if (topic.isEmpty())
            refuse(u"topic is required."_s);
        // The default applies when the field is missing or not a text; an empty text is kept and
        // then refused.
        const auto ratio = body.value(u"aspect_ratio"_s).toString(u"16:9"_s);
        if (!QStringList{u"16:9"_s, u"9:16"_s, u"1:1"_s}.contains(ratio))
            refuse(u"aspect_ratio must be 16:9, 9:16 or 1:1."_s);
        const int minutes = wholeNumber(body, u"duration_mins"_s, 3, 1, maxMinutes);
        const int heroClips = wholeNumber(body, u"hero_clips"_s, 3, 1, maxHeroClips);
        const QJsonObject input{{u"topic"_s, topic},
                                {u"voice_id"_s, body.value(u"voice_id"_s).toString()},
                                {u"music_mood"_s, body.value(u"music_mood"_s).toString()},
                                {u"duration_mins"_s, minutes},
                                {u"hero_clips"_s, heroClips},
                                {u"video_model"_s, body.value(u"video_model"_s).toString()},
                                {u"aspect_ratio"_s, ratio},
                                {u"quality"_s, body.value(u"quality"_s).toString()}};
        // The topic doubles as the job's title, cut to the name limit, while the input carries it
        // whole. No workspace is given for this kind of job.
        const auto job = context.jobs.start(request.user().uid, {}, facelessFeature, topic.left(limits::name), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    });
}

} // namespace backend
