/*
 * Answers requests for storyboards, shorts packages, creative briefs and B-roll timelines by
 * filling fixed templates with a topic and a workspace's brand. Handlers read the body through
 * helpers that raise 422, then build the JSON. Where pictures are needed the builder returns a
 * Draft: picture orders plus a function that takes the links in the same order and finishes the
 * answer, run through answerWhenPainted. A shorts run answers at once instead and leaves its cover
 * to a job, whose finish step adds it to the draft saved beforehand. Storyboards, scripts and
 * scene repaints share one set of story beats.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/picture.h"
#include "generate/post_text.h"
#include "generate/timeline_export.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "log.h"
#include "routes/creative_families.h"
#include "routes/painted_answer.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/stored_values.h"
#include "store/timeline_store.h"
#include "store/workspace_store.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace backend {

namespace creative_input {

QString text(const QJsonObject &body, const QString &key, int maxLength, bool required)
{
    const auto value = body.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (required)
            throw HttpError::unprocessable(u"%1 is required."_s.arg(key));
        return {};
    }
    if (!value.isString())
        throw HttpError::unprocessable(u"%1 must be text."_s.arg(key));
    // Trimmed before both checks, so a required text of blanks counts as missing and padding does
    // not use up the allowed length.
    const auto result = value.toString().trimmed();
    if (required && result.isEmpty())
        throw HttpError::unprocessable(u"%1 is required."_s.arg(key));
    if (result.size() > maxLength)
        throw HttpError::unprocessable(u"%1 must be at most %2 characters."_s.arg(key).arg(maxLength));
    return result;
}

// Makes no access check of its own, so a route calling it directly must have settled the right
// first, as the routes here do with withWorkspaceRight. No workspace and "default" give an empty
// object, hence a brand without a name.
QJsonObject workspaceRecord(ServerContext &context, const RequestContext &request, const QString &workspaceId)
{
    if (workspaceId.isEmpty() || workspaceId == u"default"_s)
        return {};
    return WorkspaceStore(context.database).getFor(workspaceId, request.user().uid);
}

// The access check comes before the read. Its result is not used, so a refusal has to leave by
// exception.
QJsonObject readableWorkspace(ServerContext &context, const RequestContext &request, const QString &workspaceId)
{
    if (!workspaceId.isEmpty() && workspaceId != u"default"_s)
        requireWorkspaceAccess(context.database, workspaceId, request.user().uid, Need::Read);
    return workspaceRecord(context, request, workspaceId);
}

} // namespace creative_input

namespace {

using creative_input::text;

constexpr int maxTopicLength = 500;
constexpr int maxBriefLength = 10000;
constexpr int maxScriptLength = 20000;
constexpr int maxPromptLength = 2000;
constexpr int maxShortsTitleLength = 100;
constexpr int maxSubjectLength = 200;
// Also the length of the beat cycle that regeneratedScene picks from, so changing it shifts which
// camera and sound a high scene id gets.
constexpr int maxScenes = 8;
constexpr int defaultScenes = 4;
// Each cut orders a picture of its own, so this also bounds how many pictures one assemble request
// can ask for.
constexpr int maxSegments = 60;
constexpr int sceneImageWidth = 800;
constexpr int brollImageWidth = 640;
// A cut is held at least this long: three spoken words would take about 1.2 seconds and get 1.5.
constexpr double minSegmentSeconds = 1.5;

// The accepted value is handed on as text to picture::frameFor and timeline_export::frameFor, so a
// ratio added here must be one that both can size.
const QStringList aspectRatios = {u"9:16"_s, u"16:9"_s, u"1:1"_s, u"4:5"_s};
// The cut pacings of the storyboard and B-roll screens, quickest first.
const QStringList pacings = {u"fast"_s, u"dynamic"_s, u"cinematic"_s};
// "x" and "twitter" are separate ids and neither is turned into the other here. briefPlatforms is
// built from this list when the program starts, so this one must stay above it.
const QStringList knownPlatforms = {u"linkedin"_s, u"instagram"_s, u"tiktok"_s, u"x"_s, u"twitter"_s,
                                    u"youtube"_s, u"reddit"_s, u"facebook"_s};

// The stages of a shorts-factory run on the server's clock.
const QList<jobs::Stage> &shortsStages()
{
    // The planned lengths add up to 13 seconds. The recipes name their steps with these ids, so
    // renaming one here means renaming it there.
    static const QList<jobs::Stage> stages = {
        {u"queued"_s, u"Waiting for a free renderer"_s, 1000ms},
        {u"scripting"_s, u"Writing the script"_s, 3000ms},
        {u"storyboarding"_s, u"Planning the shots"_s, 3000ms},
        {u"rendering"_s, u"Painting the cover"_s, 4000ms},
        {u"packaging"_s, u"Packaging the deliverable"_s, 2000ms},
    };
    return stages;
}

// Absent, null and blank all give the fallback. The match is exact: "fast" is accepted as a
// pacing, "Fast" is refused with the list of allowed values.
QString oneOf(const QJsonObject &body, const QString &key, const QStringList &allowed, const QString &fallback)
{
    const auto value = text(body, key, 40);
    if (value.isEmpty())
        return fallback;
    if (!allowed.contains(value))
        throw HttpError::unprocessable(u"%1 must be one of: %2."_s.arg(key, allowed.join(u", "_s)));
    return value;
}

// JSON numbers are doubles, so 4.0 passes as 4, while 4.5 and the text "4" are refused. The
// fallback is not held to the range, which lets regeneratedScene pass 0 to recognise a missing id.
int integer(const QJsonObject &body, const QString &key, int low, int high, int fallback)
{
    const auto value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // The range is tested before toInt converts, so the conversion cannot overflow or lose a
    // fraction.
    if (!value.isDouble() || value.toDouble() < low || value.toDouble() > high
        || value.toDouble() != std::floor(value.toDouble()))
        throw HttpError::unprocessable(u"%1 must be a whole number from %2 to %3."_s.arg(key).arg(low).arg(high));
    return value.toInt();
}

// Rounds to whole seconds: 65.4 gives "1:05" and 2.5 gives "0:03". Minutes do not roll over into
// hours, so 3600 gives "60:00".
QString clock(double seconds)
{
    const int whole = static_cast<int>(std::lround(seconds));
    return u"%1:%2"_s.arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}

// Times are rounded as they are added up, and a scene starts at the rounded end of the one before,
// so small floating-point errors do not build up and no gap opens between scenes.
double tenths(double value)
{
    return std::round(value * 10.0) / 10.0;
}

QString brandName(const post_text::Brand &brand)
{
    return brand.name.isEmpty() ? u"your brand"_s : brand.name;
}

// The answers that ask for a caption without its tags, for an answer that hands them beside it.
QJsonObject withoutHashtags()
{
    return {{u"include_hashtags"_s, false}};
}

// ---- storyboards ----------------------------------------------------------------------

struct Beat {
    QString role;
    // Read in two ways: sceneSeconds maps 1 to 4 onto the range of a pacing, and shortsScript
    // takes a tenth of it as the share of the whole duration.
    double weight;
    QString transition;
    QString camera;
    QString sfx;
};

// The story beats of a narrative framework, in playing order: the opener, the middle beats
// (repeated when more scenes are asked for) and the closer.
struct Framework {
    Beat opener;
    // Must not be empty: beatsFor takes an index modulo its size.
    QList<Beat> middle;
    Beat closer;
};

// An id that matches none of the three named ones, the default "hook_problem_solution_cta"
// included, gets the hook, problem and solution story. The frameworks are static, so the returned
// reference stays valid.
const Framework &frameworkFor(const QString &id)
{
    // With four beats this story uses the opener, the first two middle beats and the closer, whose
    // weights 1, 2, 4 and 3 add up to 10. shortsScript divides by that 10, so changing one of
    // these weights means changing it as well.
    static const Framework hookProblemSolution{
        {u"Hook"_s, 1.0, u"zoom_in"_s, u"Fast push in"_s, u"Sub boom"_s},
        {{u"The Problem"_s, 2.0, u"cut"_s, u"Handheld tracking"_s, u"Vinyl scratch"_s},
         {u"The Solution"_s, 4.0, u"crossfade"_s, u"Smooth 60fps pan"_s, u"Riser swell"_s},
         {u"Proof"_s, 3.0, u"match_cut"_s, u"Slow dolly in"_s, u"Camera shutter"_s},
         {u"How It Works"_s, 3.0, u"slide"_s, u"Overhead top-down"_s, u"Keyboard clicks"_s}},
        {u"Call to Action"_s, 3.0, u"whip_pan"_s, u"Snap zoom out"_s, u"Bass drop"_s}};
    static const Framework productShowcase{
        {u"Unboxing Teaser"_s, 1.0, u"zoom_in"_s, u"Macro reveal"_s, u"Tape rip"_s},
        {{u"Friction Contrast"_s, 2.0, u"cut"_s, u"Split-screen lock-off"_s, u"Record scratch"_s},
         {u"Hero Feature"_s, 4.0, u"crossfade"_s, u"360 orbit"_s, u"Riser swell"_s},
         {u"Social Proof"_s, 3.0, u"slide"_s, u"Slow dolly in"_s, u"Notification pings"_s}},
        {u"Call to Action"_s, 2.0, u"whip_pan"_s, u"Snap zoom out"_s, u"Cash register"_s}};
    static const Framework storytellingArc{
        {u"Inciting Incident"_s, 1.0, u"zoom_in"_s, u"Slow push in"_s, u"Heartbeat"_s},
        {{u"The Struggle"_s, 3.0, u"cut"_s, u"Handheld close-up"_s, u"Low drone"_s},
         {u"The Breakthrough"_s, 3.0, u"crossfade"_s, u"Crane up"_s, u"Orchestral hit"_s}},
        {u"Transformation"_s, 3.0, u"crossfade"_s, u"Wide pull back"_s, u"Warm pad"_s}};
    static const Framework educationalExplainer{
        {u"The Myth"_s, 1.0, u"zoom_in"_s, u"Snap zoom"_s, u"Buzzer"_s},
        {{u"The Truth"_s, 2.0, u"cut"_s, u"Locked-off medium"_s, u"Glass ding"_s},
         {u"The Mechanism"_s, 4.0, u"slide"_s, u"Overhead top-down"_s, u"Pencil sketch"_s}},
        {u"The One Rule"_s, 3.0, u"whip_pan"_s, u"Push in to face"_s, u"Bass drop"_s}};
    if (id == u"product_showcase"_s)
        return productShowcase;
    if (id == u"storytelling_arc"_s)
        return storytellingArc;
    if (id == u"educational_explainer"_s)
        return educationalExplainer;
    return hookProblemSolution;
}

// Expects a count of at least 1. One scene is the opener alone, two are opener and closer, and
// from three on the middle beats fill the room between.
QList<Beat> beatsFor(int count, const QString &framework = {})
{
    const Framework &story = frameworkFor(framework);
    if (count == 1)
        return {story.opener};
    QList<Beat> beats{story.opener};
    // Starts over when the middle beats run out: six product_showcase scenes need four middle
    // ones, so Friction Contrast, Hero Feature and Social Proof are followed by Friction Contrast
    // again.
    for (int i = 0; i < count - 2; ++i)
        beats.append(story.middle[i % story.middle.size()]);
    beats.append(story.closer);
    return beats;
}

// The scene lengths a pacing promises on its label ("Fast (2-3s)"): a beat's weight (1 to 4)
// places its scene within the range, so heavier beats run longer without leaving it.
struct SceneRange {
    double shortest;
    double longest;
};

// The last return serves "fast"; oneOf has already refused other words by the time a pacing gets
// here.
SceneRange sceneRange(const QString &pacing)
{
    if (pacing == u"cinematic"_s)
        return {6.0, 8.0};
    if (pacing == u"dynamic"_s)
        return {4.0, 5.0};
    return {2.0, 3.0};
}

// Weight 1 gives the shortest length and weight 4 the longest. With the fast range of 2 to 3
// seconds, weight 2 is a third of the way and gives 2.3, weight 3 gives 2.7. The clamp holds a
// weight outside 1 to 4 at the nearer end.
double sceneSeconds(const SceneRange &range, double weight)
{
    const double share = std::clamp((weight - 1.0) / 3.0, 0.0, 1.0);
    return tenths(range.shortest + (range.longest - range.shortest) * share);
}

// All four values go in with one arg call, which replaces in a single pass, so a "%1" typed into
// the topic is left as it is.
QString visualPrompt(const QString &role, const QString &topic, const QString &framework, const QString &aspect)
{
    return u"%1 shot for \"%2\" (%3 framework), cinematic lighting, %4 frame"_s.arg(role, topic, framework, aspect);
}

// A line of narration for a story beat: the noun phrase of a topic reads inside it, any other
// topic (a question, a list title, a sentence) stands as a sentence of its own or is "it".
QString narrationFor(const QString &role, const QString &request, const post_text::Brand &brand)
{
    using topic_phrase::Fit;
    const auto topic = post_text::topicOf(request);
    // Offers the wording that needs a certain kind of topic first and the one marked Any last, so
    // there is a line for every topic.
    const auto line = [&topic](Fit fit, const QString &narrow, const QString &any) {
        return topic_phrase::firstFitting(topic, {{fit, narrow}, {Fit::Any, any}});
    };
    // Three wordings from the most demanding to the least. The roles are compared as text, so a
    // role renamed in a framework must be renamed here too or its scene falls through to the
    // general line at the end.
    if (role == u"Hook"_s)
        return topic_phrase::firstFitting(topic, {{Fit::Thing, u"Still doing {t} the old way? Stop scrolling."_s},
                                                  {Fit::About, u"Stop scrolling: here is {t}."_s},
                                                  {Fit::Any, u"{lead} Stop scrolling."_s}});
    if (role == u"The Problem"_s)
        return line(Fit::Thing, u"Most people hit the same wall with {t}: it takes hours and the results stay flat."_s,
                    u"Most people hit the same wall here: it takes hours and the results stay flat."_s);
    if (role == u"The Solution"_s)
        return line(Fit::Thing, u"Here is the workflow %1 uses to make {t} fast and repeatable."_s.arg(brandName(brand)),
                    u"Here is the workflow %1 uses to make it fast and repeatable."_s.arg(brandName(brand)));
    if (role == u"Call to Action"_s)
        return line(Fit::About, u"Follow for more on {t}, and grab the full guide from the link."_s,
                    u"Follow for more like this, and grab the full guide from the link."_s);
    // Serves the roles without a line of their own, such as "Proof" or "The Truth", by putting the
    // role in front. The role is filled in first and {t} is left for the topic.
    return line(Fit::Thing, u"%1: one concrete step that makes {t} easier today."_s.arg(role),
                u"%1: one concrete step that makes it easier today."_s.arg(role));
}

// The items with the link of each one's picture under `key`.
QJsonArray withLinks(QJsonArray items, const QString &key, const QStringList &links)
{
    // Items and links are paired by position, so both must be in the order in which the pictures
    // were ordered. A missing link becomes an empty text, since value(i) does not fail past the
    // end.
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto item = items.at(i).toObject();
        item.insert(key, links.value(i));
        // toObject gave a copy, so the changed item has to be put back into the array.
        items.replace(i, item);
    }
    return items;
}

// A scene of a storyboard; its picture is ordered, its link filled in once painted.
QJsonObject makeScene(QList<picture::Order> &pictures, int id, const Beat &beat, double start, double end,
                      const QString &prompt, const QString &narration, const QString &aspect)
{
    // One order is added for each scene built, so the caller must append the scenes in the order
    // of its calls; withLinks relies on the two positions being equal.
    pictures.append({prompt, picture::frameFor(aspect, sceneImageWidth)});
    return QJsonObject{
        {u"scene_id"_s, id},
        {u"role"_s, beat.role},
        {u"timing"_s, u"%1 - %2"_s.arg(clock(start), clock(end))},
        {u"start_seconds"_s, start},
        {u"end_seconds"_s, end},
        {u"duration_seconds"_s, tenths(end - start)},
        {u"visual_prompt"_s, prompt},
        {u"narration"_s, narration},
        {u"overlay_text"_s, beat.role.toUpper()},
        {u"transition"_s, beat.transition},
        {u"camera_movement"_s, beat.camera},
        {u"sfx_cue"_s, beat.sfx},
    };
}

// Builds everything but the pictures' links. The route has already settled the right on the
// workspace, which is why workspaceRecord is enough here.
Draft storyboard(ServerContext &context, RequestContext &request)
{
    const auto body = request.jsonObject();
    const auto topic = text(body, u"topic"_s, maxTopicLength, true);
    // Free text rather than a fixed choice: an unknown framework is not refused. It is answered
    // and put into the visual prompts as sent, while frameworkFor gives it the default beats.
    auto framework = text(body, u"framework"_s, 80);
    if (framework.isEmpty())
        framework = u"hook_problem_solution_cta"_s;
    const auto pacing = oneOf(body, u"pacing"_s, pacings, u"fast"_s);
    const auto aspect = oneOf(body, u"aspect_ratio"_s, aspectRatios, u"9:16"_s);
    const auto voice = text(body, u"voice_id"_s, 200);
    const int count = integer(body, u"scene_count"_s, 1, maxScenes, defaultScenes);
    const auto brand = post_text::Brand::fromWorkspace(
        creative_input::workspaceRecord(context, request, text(body, u"workspace_id"_s, 100)));

    const auto beats = beatsFor(count, framework);
    const SceneRange range = sceneRange(pacing);
    QJsonArray scenes;
    QList<picture::Order> pictures;
    // With four fast scenes the beats last 2.0, 2.3, 3.0 and 2.7 seconds, so the scenes end at
    // 2.0, 4.3, 7.3 and 10.0 and the total shown is "0:10".
    double start = 0;
    for (int i = 0; i < beats.size(); ++i) {
        const double end = tenths(start + sceneSeconds(range, beats[i].weight));
        scenes.append(makeScene(pictures, i + 1, beats[i], start, end,
                                visualPrompt(beats[i].role, topic, framework, aspect),
                                narrationFor(beats[i].role, topic, brand), aspect));
        start = end;
    }
    // After the loop start holds the end of the last scene, which is the length of the whole
    // storyboard.
    const double total = start;
    // voice_id is null when none was sent; it is handed back for the client and does not change
    // the scenes.
    QJsonObject answer{
        {u"status"_s, u"success"_s},
        {u"storyboard_id"_s, QString(u"sb_"_s + QUuid::createUuid().toString(QUuid::Id128).left(16))},
        {u"topic"_s, topic},
        {u"framework"_s, framework},
        {u"pacing"_s, pacing},
        {u"aspect_ratio"_s, aspect},
        {u"voice_id"_s, voice.isEmpty() ? QJsonValue() : QJsonValue(voice)},
        {u"scene_count"_s, count},
        {u"total_duration_seconds"_s, total},
        {u"total_duration_display"_s, clock(total)},
        {u"scenes"_s, scenes},
    };
    // The answer is captured by value because this runs after storyboard has returned. It is
    // mutable so that the links can be put into the captured copy.
    return {pictures, [answer](const QStringList &links) mutable {
                answer.insert(u"scenes"_s, withLinks(answer.value(u"scenes"_s).toArray(), u"visual_url"_s, links));
                return answer;
            }};
}

// Works from the request alone: nothing stored is read, so the client sends the current prompt and
// narration along. No brand is known either, and narration made afresh says "your brand".
Draft regeneratedScene(RequestContext &request)
{
    const auto body = request.jsonObject();
    // 0 lies outside the accepted 1 to 1000, so here it can only mean that the id was absent or
    // null.
    const int id = integer(body, u"scene_id"_s, 1, 1000, 0);
    if (id == 0)
        throw HttpError::unprocessable(u"scene_id is required."_s);
    auto role = text(body, u"role"_s, 80);
    if (role.isEmpty())
        role = u"Scene %1"_s.arg(id);
    const auto topic = text(body, u"topic"_s, maxTopicLength);
    const auto aspect = oneOf(body, u"aspect_ratio"_s, aspectRatios, u"9:16"_s);
    const auto currentPrompt = text(body, u"current_prompt"_s, maxPromptLength);
    const auto currentNarration = text(body, u"current_narration"_s, maxPromptLength);
    const auto promptOverride = text(body, u"prompt_override"_s, maxPromptLength);
    const auto narrationOverride = text(body, u"narration_override"_s, maxPromptLength);
    const auto target = oneOf(body, u"target"_s, {u"all"_s, u"visual"_s, u"narration"_s}, u"all"_s);

    // The default story at full length, used as a cycle: id 1 takes the Hook beat, id 8 the closer
    // and id 9 the Hook again.
    const auto beats = beatsFor(maxScenes);
    Beat beat = beats.value((id - 1) % beats.size());
    // The caller's role replaces the name alone; camera, transition and sound still come from the
    // beat picked by the id.
    beat.role = role;
    // "visual" leaves the narration as sent and "narration" leaves the prompt as sent; "all"
    // renews both.
    const bool newVisual = target != u"narration"_s;
    const bool newNarration = target != u"visual"_s;
    auto prompt = currentPrompt;
    if (newVisual) {
        // An override wins over everything. Without one, a missing prompt is written from the
        // topic, and an existing one is kept with the beat's camera added: scene 2 gets ", new
        // angle: handheld tracking".
        prompt = !promptOverride.isEmpty() ? promptOverride
                 : currentPrompt.isEmpty() ? visualPrompt(role, topic, u"fresh"_s, aspect)
                                           : QString(currentPrompt + u", new angle: "_s + beat.camera.toLower());
    }
    auto narration = currentNarration;
    if (newNarration) {
        // An override is taken word for word. Otherwise the current narration, or a line written
        // for the role when there is none, follows the fixed opening.
        narration = !narrationOverride.isEmpty() ? narrationOverride
                    : QString(u"Another way to say it: "_s
                              + (currentNarration.isEmpty() ? narrationFor(role, topic, {}) : currentNarration));
    }
    QList<picture::Order> pictures;
    // Start and end are given as 0 because the scene's place on the clock is not known here. The
    // picture is ordered from the prompt as it now stands, whichever target was asked for.
    auto scene = makeScene(pictures, id, beat, 0, 0, prompt, narration, aspect);
    // Without this the answer would carry a timing of "0:00 - 0:00", made from the two zeros
    // above.
    for (const auto &key : {u"timing"_s, u"start_seconds"_s, u"end_seconds"_s, u"duration_seconds"_s})
        scene.remove(key);
    scene.insert(u"status"_s, u"success"_s);
    // One picture was ordered, so its link is the first; value(0) gives an empty text if there is
    // none.
    return {pictures, [scene](const QStringList &links) mutable {
                scene.insert(u"visual_url"_s, links.value(0));
                return scene;
            }};
}

// ---- shorts factory ------------------------------------------------------------------

// On a worker thread: the painted cover, the slow part of a short.
QJsonValue paintShortsCover(const QJsonObject &input, const jobs::Workshop &workshop)
{
    // Reads nothing but the job's input and the workshop's directory and address, so it needs
    // neither the database nor the context on its thread.
    const auto topic = input.value(u"topic"_s).toString();
    // The default steps in when the member is no text at all. The route stores an empty tone as
    // "", which stays empty.
    const auto tone = input.value(u"tone"_s).toString(u"energetic"_s);
    return picture::store(workshop.uploadsDir, workshop.baseUrl, u"shorts cover "_s + topic + tone,
                          picture::frameFor(u"9:16"_s, 720));
}

// The lines of a short's script, beat by beat, on the clock of its duration.
QJsonArray shortsScript(const QString &topic, int seconds, const post_text::Brand &brand)
{
    QJsonArray script;
    const auto beats = beatsFor(4);
    double start = 0;
    for (int i = 0; i < beats.size(); ++i) {
        // For 30 seconds the shares 1, 2 and 4 tenths end at 3, 9 and 21. The last beat ends on
        // the duration itself rather than on a sum, so rounding cannot leave the script short or
        // long.
        const double end = i + 1 == beats.size() ? seconds : tenths(start + seconds * beats[i].weight / 10.0);
        script.append(QJsonObject{{u"role"_s, beats[i].role}, {u"timing"_s, u"%1 - %2"_s.arg(clock(start), clock(end))},
                                  {u"line"_s, narrationFor(beats[i].role, topic, brand)},
                                  {u"camera"_s, beats[i].camera}});
        start = end;
    }
    return script;
}

// The package the factory hands back at once: three hooks, the script as readable text with
// its B-roll cues, a title, the caption and the hashtags as one line.
QJsonObject shortsPackage(const QString &topic, const QString &platform, const QString &tone, int seconds,
                          const post_text::Brand &brand)
{
    // The same call with the same topic, duration and brand is made again in finishShorts, so the
    // script shown at once and the one in the job's result agree as long as the brand has not
    // changed.
    const auto script = shortsScript(topic, seconds, brand);
    QStringList scenes;
    for (const auto &value : script) {
        const auto beat = value.toObject();
        // One block per beat, for example "[0:00 - 0:03] Hook", then the spoken line, then
        // "B-roll: Fast push in". The blocks are joined with a blank line below.
        scenes.append(u"[%1] %2\n%3\nB-roll: %4"_s.arg(beat.value(u"timing"_s).toString(),
                                                        beat.value(u"role"_s).toString(),
                                                        beat.value(u"line"_s).toString(),
                                                        beat.value(u"camera"_s).toString()));
    }
    using topic_phrase::Fit;
    const auto subject = post_text::topicOf(topic);
    // The first hook is the script's own opening line, so picking it needs no change to the
    // script. The other two are alternatives worded to suit the kind of topic.
    const QStringList hooks{
        script.first().toObject().value(u"line"_s).toString(),
        topic_phrase::closed(topic_phrase::firstFitting(
            subject, {{Fit::About, u"Nobody tells you this about {t}"_s}, {Fit::Any, u"Nobody tells you this: {tail}"_s}})),
        topic_phrase::firstFitting(subject, {{Fit::Thing, u"I tried {t} for 30 days so you do not have to."_s},
                                             {Fit::About, u"I spent 30 days finding out {t}, so you do not have to."_s},
                                             {Fit::Any, u"I tried this for 30 days so you do not have to. {lead}"_s}}),
    };
    const auto tags = post_text::hashtags(topic, brand, post_text::rulesFor(platform).hashtags);
    QString title = subject.title();
    // Only the part before the first comma is shown: the tone "energetic, bold" adds "
    // (energetic)". It goes in before the title is fitted to its limit, so it counts towards the
    // length.
    if (!tone.isEmpty())
        title += u" (%1)"_s.arg(tone.section(u',', 0, 0).trimmed());
    // The hashtags are a field of their own, so the caption leaves them out: whoever joins the
    // two (the saved draft, the studio's copy) gets one line of them.
    return {{u"hooks"_s, QJsonArray::fromStringList(hooks)},
            {u"script"_s, scenes.join(u"\n\n"_s)},
            {u"title"_s, post_text::fitted(title, maxShortsTitleLength)},
            {u"description"_s, post_text::generate(topic, platform, brand, withoutHashtags())},
            {u"hashtags"_s, tags.join(u' ')}};
}

// Makes the job's result from its stored input and the painted cover. The package already answered
// is not at hand, so script, caption and hashtags are written again.
jobs::Outcome finishShorts(ServerContext &context, const QJsonObject &job, const QJsonValue &cover)
{
    const auto input = job.value(u"input"_s).toObject();
    const auto topic = input.value(u"topic"_s).toString();
    // The defaults here are the ones the route applies, so an input that lacks a member ends up
    // with the same values.
    const auto platform = input.value(u"target_platform"_s).toString(u"tiktok"_s);
    const auto tone = input.value(u"tone"_s).toString(u"energetic"_s);
    const int seconds = input.value(u"duration_seconds"_s).toInt(30);
    const auto workspaceId = input.value(u"workspace_id"_s).toString();
    const auto uid = input.value(u"uid"_s).toString();
    // The brand is read when the job finishes, not when it started, so the result follows changes
    // made to the workspace meanwhile.
    const auto brand = post_text::Brand::fromWorkspace(
        workspaceId.isEmpty() ? QJsonObject() : WorkspaceStore(context.database).getFor(workspaceId, uid));

    const auto script = shortsScript(topic, seconds, brand);
    const auto caption = post_text::generate(topic, platform, brand, withoutHashtags());
    QJsonObject result{
        {u"topic"_s, topic},
        {u"target_platform"_s, platform},
        {u"tone"_s, tone},
        {u"duration_seconds"_s, seconds},
        {u"hook"_s, script.first().toObject().value(u"line"_s)},
        {u"script"_s, script},
        {u"caption"_s, caption},
        {u"hashtags"_s, QJsonArray::fromStringList(post_text::hashtags(topic, brand, 5))},
        {u"cover_url"_s, cover},
        {u"deliverable_post_id"_s, QJsonValue()},
    };
    // The draft was saved when the run started; it gets its cover while it is still there
    // and the caller may still write to the workspace.
    const auto postId = input.value(u"deliverable_post_id"_s).toString();
    // The id is empty when the run saved no draft. Access is asked again because the caller may
    // have lost it while the job ran.
    if (!postId.isEmpty() && accessSatisfies(WorkspaceStore(context.database).accessOf(workspaceId, uid), Need::Write)) {
        PostStore posts(context.database);
        // The id must still lead to a post of this workspace. If not, nothing is updated and
        // deliverable_post_id stays null in the result.
        if (posts.get(postId).value(u"workspace_id"_s).toString() == workspaceId) {
            posts.update(postId, QJsonObject{{u"image_url"_s, cover}}, context.clock.now());
            result.insert(u"deliverable_post_id"_s, postId);
        }
    }
    return {result, cover.toString()};
}

// Fixed suggestions for the shorts route. Their durations and platforms lie within what that route
// accepts, 5 to 180 seconds and knownPlatforms, and a new recipe has to keep to that.
QJsonArray recipes()
{
    const auto recipe = [](const QString &id, const QString &name, const QString &description,
                           const QStringList &steps, int seconds, const QString &platform) {
        return QJsonObject{{u"id"_s, id}, {u"name"_s, name}, {u"description"_s, description},
                           {u"feature"_s, u"shorts_factory"_s}, {u"steps"_s, QJsonArray::fromStringList(steps)},
                           {u"duration_seconds"_s, seconds}, {u"target_platform"_s, platform}};
    };
    return {
        recipe(u"quick_tip"_s, u"Quick tip"_s, u"One useful tip with a hook and a follow prompt."_s,
               {u"scripting"_s, u"rendering"_s, u"packaging"_s}, 30, u"tiktok"_s),
        recipe(u"myth_buster"_s, u"Myth buster"_s, u"Name a common myth, break it, show the better way."_s,
               {u"scripting"_s, u"storyboarding"_s, u"rendering"_s, u"packaging"_s}, 45, u"instagram"_s),
        recipe(u"listicle"_s, u"Top three"_s, u"Three fast points with a strong closing call to action."_s,
               {u"scripting"_s, u"storyboarding"_s, u"rendering"_s, u"packaging"_s}, 60, u"youtube"_s),
    };
}

// ---- creative brief --------------------------------------------------------------------

// The brief takes the platforms of the studio's brief screen, which are more than a shorts run.
const QStringList briefPlatforms = knownPlatforms + QStringList{u"threads"_s, u"pinterest"_s};

// The editable packages of one platform: each with its format, a hook, a caption and the
// hashtags as one text; videos carry a script and carousels their slides. The caption leaves
// the tags out, for the studio sets the hashtags under it.
QJsonArray formatPackages(const QString &platform, const QString &subject, const post_text::Brand &brand)
{
    using topic_phrase::Fit;
    const auto topic = post_text::topicOf(subject);
    const auto tags = post_text::hashtags(subject, brand, post_text::rulesFor(platform).hashtags).join(u' ');
    const auto caption = post_text::generate(subject, platform, brand, withoutHashtags());
    const auto name = brandName(brand);
    // A title that names a noun phrase in its words, and any other topic in front of the rest.
    const auto title = [&topic](const QString &narrow, const QString &rest) {
        // A noun phrase is written into the title pattern itself. Another kind of topic, such as a
        // question, would read badly there, so it goes in front and the second text follows it.
        return topic_phrase::fits(topic, Fit::Thing) ? topic_phrase::filled(topic, narrow)
                                                     : topic_phrase::titled(topic, rest);
    };
    // The length is spoken of in the hook line, so the 45 and 30 second scripts differ in that
    // line alone. The brand name appears in the hook and again in the closing call.
    const auto script = [&](const QString &length) {
        return u"[HOOK]\n%1\n\n[BODY]\n1. Why it matters now.\n"
               "2. The one mistake to avoid.\n3. A first step you can take today.\n\n[CTA]\n"
               "Follow %2 for more."_s.arg(
                   topic_phrase::closed(topic_phrase::titled(topic, u"here is what %1 learned in %2"_s.arg(name, length))),
                   name);
    };
    // TikTok and YouTube get one video package. Instagram gets a reel, a carousel and a post,
    // LinkedIn a carousel and a post, Pinterest a single image, and the other platforms one post.
    QJsonArray list;
    // Returns at once so that a video platform does not also get the general post at the end.
    if (platform == u"tiktok"_s || platform == u"youtube"_s) {
        list.append(QJsonObject{{u"format"_s, platform == u"youtube"_s ? u"short"_s : u"short_video"_s},
                                {u"title"_s, title(u"{title} in 45 seconds"_s, u"the 45-second version"_s)},
                                {u"caption"_s, caption}, {u"hashtags"_s, tags},
                                {u"script"_s, script(u"45 seconds"_s)}});
        return list;
    }
    if (platform == u"instagram"_s) {
        list.append(QJsonObject{{u"format"_s, u"reel"_s},
                                {u"title"_s, topic_phrase::filled(topic, u"Stop scrolling: {tail}"_s)},
                                {u"caption"_s, caption}, {u"hashtags"_s, tags},
                                {u"script"_s, script(u"30 seconds"_s)}});
    }
    // Instagram passes this test as well as the one above, so its list holds the reel before the
    // carousel.
    if (platform == u"instagram"_s || platform == u"linkedin"_s) {
        list.append(QJsonObject{{u"format"_s, u"carousel"_s},
                                {u"title"_s, title(u"{title}, step by step"_s, u"step by step"_s)},
                                {u"caption"_s, caption}, {u"hashtags"_s, tags},
                                {u"slides"_s, QJsonArray{u"Why it matters now"_s,
                                                         u"The one mistake to avoid"_s,
                                                         u"What %1 does instead"_s.arg(name),
                                                         u"A first step for today"_s}}});
    }
    // The else below belongs to this test alone, so it adds the post for Instagram and LinkedIn
    // too, after the packages they already have.
    if (platform == u"pinterest"_s)
        list.append(QJsonObject{
            {u"format"_s, u"single_image_post"_s}, {u"title"_s, topic.title()},
            {u"caption"_s, caption}, {u"hashtags"_s, tags},
            {u"image_prompt"_s, topic_phrase::firstFitting(
                                    topic, {{Fit::About, u"A clean, bright flat-lay about {t} in the colours of %1"_s.arg(name)},
                                            {Fit::Any, u"A clean, bright flat-lay for \"{tail}\" in the colours of %1"_s.arg(name)}})}});
    else
        list.append(QJsonObject{{u"format"_s, u"post"_s}, {u"title"_s, topic_phrase::titled(topic, u"what %1 learned"_s.arg(name))},
                                {u"caption"_s, caption}, {u"hashtags"_s, tags}});
    return list;
}

// Puts together two views of the same brief: "packages" with one short entry per platform, and
// "platforms" with the editable formats. Both are written from the subject, not from the whole
// text sent.
QJsonObject brief(ServerContext &context, RequestContext &request)
{
    using topic_phrase::Fit;
    const auto body = request.jsonObject();
    const auto given = text(body, u"topic_or_brief"_s, maxBriefLength, true);
    const auto platformsValue = body.value(u"target_platforms"_s);
    QStringList platforms;
    if (!platformsValue.isUndefined() && !platformsValue.isNull()) {
        if (!platformsValue.isArray())
            throw HttpError::unprocessable(u"target_platforms must be a list of platform ids."_s);
        for (const auto &value : platformsValue.toArray()) {
            // One unknown id or non-text element refuses the whole request, so no platform is
            // dropped without the caller knowing.
            if (!value.isString() || !briefPlatforms.contains(value.toString()))
                throw HttpError::unprocessable(u"target_platforms may hold only: %1."_s.arg(briefPlatforms.join(u", "_s)));
            // A repeated platform is kept once, at its first place.
            if (!platforms.contains(value.toString()))
                platforms.append(value.toString());
        }
    }
    // Absent, null and an empty list all end here and are treated as a brief for LinkedIn.
    if (platforms.isEmpty())
        platforms = {u"linkedin"_s};
    const auto brand = post_text::Brand::fromWorkspace(
        creative_input::workspaceRecord(context, request, text(body, u"workspace_id"_s, 100)));
    // The first sentence of a long brief is its subject, cut only when it runs on and on.
    static const QRegularExpression sentenceEnd(u"(?<=[.!?])\\s|\\n"_s);
    // The split takes the white space and leaves the mark, so "Launch our app. It helps teams."
    // gives "Launch our app." with its point.
    auto subject = given.section(sentenceEnd, 0, 0).simplified();
    if (subject.isEmpty())
        subject = given.simplified();
    subject = post_text::fitted(subject, maxSubjectLength);
    const auto topic = post_text::topicOf(subject);
    // Like the helper in narrationFor, but passed through closed as well, for the lines of the
    // brief that stand as full sentences.
    const auto about = [&topic](Fit fit, const QString &narrow, const QString &any) {
        return topic_phrase::closed(topic_phrase::firstFitting(topic, {{fit, narrow}, {Fit::Any, any}}));
    };
    const auto audience = brand.audience.isEmpty()
                              ? topic_phrase::firstFitting(topic, {{Fit::About, u"people curious about {t}"_s},
                                                                   {Fit::Any, u"people who want to get this right"_s}})
                              : brand.audience;
    QJsonArray packages;
    QJsonObject byPlatform;
    // A JSON object does not keep the order of insertion, so a client that wants the platforms in
    // the order asked for reads "packages" or "target_platforms".
    for (const auto &platform : platforms)
        byPlatform.insert(platform, formatPackages(platform, subject, brand));
    for (const auto &platform : platforms) {
        const bool video = platform == u"tiktok"_s || platform == u"youtube"_s;
        packages.append(QJsonObject{
            {u"platform"_s, platform},
            {u"format"_s, video ? u"short_video"_s : u"post"_s},
            {u"headline"_s, topic_phrase::titled(topic, u"what %1 learned"_s.arg(brandName(brand)))},
            {u"body"_s, post_text::generate(subject, platform, brand, withoutHashtags())},
            {u"hashtags"_s, QJsonArray::fromStringList(post_text::hashtags(subject, brand, post_text::rulesFor(platform).hashtags))},
            {u"call_to_action"_s, about(Fit::Thing, u"Tell us how you handle {t}"_s, u"Tell us how you handle it"_s)},
        });
    }
    // "topic" hands back the shortened subject that the texts were written from.
    return QJsonObject{
        {u"status"_s, u"success"_s},
        {u"topic"_s, subject},
        {u"brief"_s, QJsonObject{
             {u"summary"_s, about(Fit::Thing, u"Show %1 how %2 makes {t} simpler"_s.arg(audience, brandName(brand)),
                                  u"Show %1 how %2 makes it simpler: {tail}"_s.arg(audience, brandName(brand)))},
             {u"audience"_s, audience},
             {u"tone"_s, brand.tone.isEmpty() ? u"clear and friendly"_s : brand.tone},
             {u"key_messages"_s, QJsonArray{topic_phrase::firstFitting(topic, {{Fit::Thing, u"What {t} can do for you now"_s},
                                                                              {Fit::Any, u"Why it matters now"_s}}),
                                            topic_phrase::firstFitting(topic, {{Fit::Thing, u"The one mistake to avoid with {t}"_s},
                                                                              {Fit::Any, u"The one mistake to avoid"_s}}),
                                            u"A first step anyone can take today"_s}},
         }},
        {u"target_platforms"_s, QJsonArray::fromStringList(platforms)},
        {u"packages"_s, packages},
        {u"platforms"_s, byPlatform},
    };
}

// ---- B-roll ----------------------------------------------------------------------------

// Narration is read at about this many words a second; a pacing sets how long a cut runs.
constexpr double spokenWordsPerSecond = 2.6;
// Scenes kept by the workspace id "default" belong to their maker alone.
const QString personalTimelines = u"default"_s;

// The stored workspace of a timeline: none for the personal ones.
// The history lists timelines by title: one made again from the same opening words is numbered,
// so that each entry names its own timeline.
QString distinctTitle(const QString &title, const QJsonArray &saved)
{
    // The titles are gathered once into a set, so the search for a free number does not walk the
    // saved list again for each try.
    QSet<QString> taken;
    for (const auto &entry : saved)
        taken.insert(entry.toObject().value(u"title"_s).toString());
    QString shown = title;
    // Counts on from 2 and builds from the plain title each time: with "My tips" and "My tips (2)"
    // saved, the new one becomes "My tips (3)". A finite list leaves a free number, so the loop
    // ends.
    for (int n = 2; taken.contains(shown); ++n)
        shown = u"%1 (%2)"_s.arg(title).arg(n);
    return shown;
}

// The empty result marks a timeline as personal. The export route tests for that and then compares
// the maker instead of asking for workspace access.
QString storedWorkspace(const QString &workspaceId)
{
    return workspaceId == personalTimelines ? QString() : workspaceId;
}

// A target that narrationChunks turns into words. The real length of a cut comes from its word
// count in assemble and may lie on either side of it.
double cutSeconds(const QString &pacing)
{
    if (pacing == u"cinematic"_s)
        return 5.0;
    if (pacing == u"dynamic"_s)
        return 3.0;
    return 2.0;
}

// Takes the three longest words as the subject of the shot: "Stop wasting hours on editing" gives
// "wasting editing hours". The stable sort keeps words of equal length in spoken order, so the
// same text gives the same keywords.
QString keywordsOf(const QString &sentence)
{
    auto words = sentence.toLower().split(QRegularExpression(u"[^\\p{L}\\p{N}]+"_s), Qt::SkipEmptyParts);
    std::stable_sort(words.begin(), words.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return words.mid(0, 3).join(u' ');
}

// The script's sentences cut into narration chunks of about one cut's worth of words each: a
// long sentence is cut into several, and a sentence joins the cut before it when that brings the
// cut nearer the pacing's length, so a slow pacing gives long cuts and not merely fewer of them.
QStringList narrationChunks(const QString &script, const QString &pacing)
{
    // At 2.6 words a second this gives 5 words for fast, 8 for dynamic and 13 for cinematic. The
    // floor of 3 would matter only for a shorter cut than these.
    const int perCut = qMax(3, static_cast<int>(std::lround(cutSeconds(pacing) * spokenWordsPerSecond)));
    QStringList chunks;
    // The word count of the last chunk. It must change together with that chunk, since the joining
    // test below relies on it.
    qsizetype lastWords = 0;
    for (const auto &raw : script.split(QRegularExpression(u"(?<=[.!?])\\s+|\\n+"_s), Qt::SkipEmptyParts)) {
        // The number of pieces is the word count divided by perCut and rounded: with 5 words to a
        // cut, 12 words make 2 pieces and 13 make 3, while a sentence of 2 words still makes 1.
        const auto words = raw.simplified().split(u' ', Qt::SkipEmptyParts);
        // A short remainder rides with the chunk before it instead of flashing by on its own.
        const auto pieces = std::max<qsizetype>(1, (words.size() + perCut / 2) / perCut);
        for (qsizetype i = 0; i < pieces; ++i) {
            // Spreads the words evenly instead of leaving a stub at the end: 13 words in 3 pieces
            // run 0 to 4, 4 to 8 and 8 to 13.
            const auto from = words.size() * i / pieces;
            const auto to = words.size() * (i + 1) / pieces;
            // A stretch of white space alone has no words, so its single piece is empty and must
            // not become a cut.
            if (to <= from)
                continue;
            const auto piece = words.mid(from, to - from);
            // Joins only when that lands strictly nearer the target. With 5 words to a cut, 3 and
            // 3 join, as 6 is nearer than 3; 4 and 2 stay apart, as 6 is no nearer than 4. A chunk
            // already at the target takes nothing more.
            if (!chunks.isEmpty() && std::abs(lastWords + piece.size() - perCut) < std::abs(lastWords - perCut)) {
                chunks.last() += u' ' + piece.join(u' ');
                lastWords += piece.size();
            } else {
                chunks.append(piece.join(u' '));
                lastWords = piece.size();
            }
        }
    }
    return chunks;
}

// Points at string literals, which live as long as the program, so the table can be constexpr.
// assemble makes QStrings of them as it goes.
struct Shot {
    const char16_t *type;
    const char16_t *camera;
    const char16_t *sfx;
};

constexpr Shot shots[] = {
    {u"Wide Establishing", u"Slow dolly in", u"Whoosh riser"},
    {u"Medium Close-Up", u"Handheld tracking", u"Keyboard clicks"},
    {u"Macro Detail", u"Rack focus", u"Soft click"},
    {u"Aerial Drone", u"Smooth orbit", u"Wind swell"},
    {u"Over-the-Shoulder", u"Locked-off", u"Camera shutter"},
};

// Cuts the script, times each cut by its word count and orders a picture for it. Nothing is stored
// here; that is left to the function returned with the orders.
Draft assemble(ServerContext &context, RequestContext &request)
{
    const auto body = request.jsonObject();
    const auto workspaceId = text(body, u"workspace_id"_s, 100, true);
    const auto script = text(body, u"script"_s, maxScriptLength, true);
    const auto pacing = oneOf(body, u"pacing"_s, pacings, u"fast"_s);
    const auto aspect = oneOf(body, u"aspect_ratio"_s, aspectRatios, u"9:16"_s);
    const auto source = text(body, u"source_preference"_s, 40);
    const auto mood = text(body, u"music_mood"_s, 80);

    const auto chunks = narrationChunks(script, pacing);
    if (chunks.isEmpty())
        throw HttpError::unprocessable(u"The script has no sentences to cut to."_s);
    // Refused rather than cut off, and before a picture is ordered. At the fast pacing 60 cuts
    // hold roughly 300 words.
    if (chunks.size() > maxSegments)
        throw HttpError::unprocessable(u"The script is too long for one timeline (at most %1 cuts)."_s.arg(maxSegments));
    // The size the exported timeline is given. The thumbnails are ordered separately, at
    // brollImageWidth and the same ratio.
    const auto frame = timeline_export::frameFor(aspect);
    QJsonArray scenes;
    QList<picture::Order> pictures;
    double start = 0;
    for (const auto &chunk : chunks) {
        const int words = static_cast<int>(chunk.split(u' ', Qt::SkipEmptyParts).size());
        // A first chunk of 6 words takes 6 / 2.6 seconds and ends at 2.3; a following one of 3
        // words is held for the minimum 1.5 and ends at 3.8.
        const double end = tenths(start + qMax(minSegmentSeconds, words / spokenWordsPerSecond));
        const auto keywords = keywordsOf(chunk);
        // Counted from the scenes already added, so ids start at 1 and have no gaps. The shot
        // below uses id - 1 and starts over with the sixth scene.
        const int id = static_cast<int>(scenes.size()) + 1;
        const Shot &shot = shots[(id - 1) % std::size(shots)];
        // Without a source the description says "stock". The clip name pads the id to three
        // digits, as in "broll_001_wasting_editing_hours", so the names sort in playing order.
        QJsonObject scene{
            {u"scene_id"_s, id},
            {u"timecode_in"_s, timeline_export::timecode(start)},
            {u"timecode_out"_s, timeline_export::timecode(end)},
            {u"duration"_s, tenths(end - start)},
            {u"start_sec"_s, start},
            {u"end_sec"_s, end},
            {u"shot_type"_s, QString::fromUtf16(shot.type)},
            {u"narration_chunk"_s, chunk},
            {u"visual_description"_s, u"%1 footage of %2"_s.arg(source.isEmpty() ? u"stock"_s : source, keywords)},
            {u"camera_movement"_s, QString::fromUtf16(shot.camera)},
            {u"sfx_cue"_s, QString::fromUtf16(shot.sfx)},
            {u"clip_name"_s, u"broll_%1_%2"_s.arg(id, 3, 10, QChar(u'0')).arg(QString(keywords).replace(u' ', u'_'))},
        };
        // The opening cut carries the hook on screen.
        if (id == 1)
            scene.insert(u"overlay_text"_s, chunk.section(u' ', 0, 4).toUpper());
        scenes.append(scene);
        // Appended in step with the scene above, so that withLinks can match links to scenes by
        // position.
        pictures.append({u"b-roll "_s + keywords, picture::frameFor(aspect, brollImageWidth)});
        start = end;
    }
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto now = context.clock.now();
    // The title is the script's first six words and is made distinct only on saving. created_at is
    // the time of the request, not the time the pictures were done.
    QJsonObject timeline{
        {u"id"_s, id},
        {u"workspace_id"_s, workspaceId},
        {u"title"_s, script.simplified().section(u' ', 0, 5)},
        {u"pacing"_s, pacing},
        {u"aspect_ratio"_s, aspect},
        {u"width"_s, frame.width()},
        {u"height"_s, frame.height()},
        {u"fps"_s, timeline_export::framesPerSecond},
        {u"music_mood"_s, mood},
        {u"source_preference"_s, source},
        {u"scene_count"_s, scenes.size()},
        {u"total_duration_sec"_s, tenths(start)},
        {u"scenes"_s, scenes},
        {u"created_at"_s, stored::isoText(now)},
    };
    // Stored once its pictures are painted, so a listed timeline always has them.
    return {pictures, [database = &context.database, timeline, uid = request.user().uid](const QStringList &links) mutable {
                timeline.insert(u"scenes"_s, withLinks(timeline.value(u"scenes"_s).toArray(), u"thumbnail_url"_s, links));
                TimelineStore store(*database);
                const auto workspace = storedWorkspace(timeline.value(u"workspace_id"_s).toString());
                // Read at the moment of saving, so timelines stored while the pictures were being
                // painted count when the title is chosen.
                const auto saved = workspace.isEmpty() ? store.personal(uid) : store.ofWorkspace(workspace);
                timeline.insert(u"title"_s, distinctTitle(timeline.value(u"title"_s).toString(), saved));
                // The maker's uid is stored in both cases, as it is what decides who may export a
                // personal timeline. The title has to be settled before this, since the timeline
                // is saved as it stands.
                store.add(workspace, uid, timeline);
                return QJsonObject{{u"status"_s, u"success"_s}, {u"timeline"_s, timeline}};
            }};
}

} // namespace

void registerCreativeRoutes(Router &router, ServerContext &context)
{
    // Done before the route that starts such jobs is added. The work function paints the cover on
    // a worker thread, and the finish function then receives what it returned.
    jobs::JobEngine::registerKind(u"shorts_factory"_s, jobs::Kind{.stages = shortsStages(), .work = paintShortsCover,
                                                                      .finish = finishShorts});

    const BodyFields generateBody{field::name(u"workspace_id"_s),
                                  field::text(u"topic"_s, maxTopicLength).required(),
                                  field::number(u"scene_count"_s), field::name(u"aspect_ratio"_s),
                                  field::name(u"pacing"_s), field::name(u"framework"_s),
                                  field::name(u"voice_id"_s)};
    // Reading is enough, as a storyboard is answered and not stored. The workspace supplies the
    // brand alone and may be left out or given as "default".
    router.post(u"/storyboard/generate"_s, generateBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        return answerWhenPainted(context, request, storyboard(context, request));
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));
    const BodyFields regenerateSceneBody{field::number(u"scene_id"_s), field::name(u"aspect_ratio"_s),
                                         field::name(u"target"_s),
                                         field::text(u"current_narration"_s, maxPromptLength),
                                         field::text(u"current_prompt"_s, maxPromptLength),
                                         field::text(u"narration_override"_s, maxPromptLength),
                                         field::text(u"prompt_override"_s, maxPromptLength),
                                         field::name(u"role"_s), field::text(u"topic"_s, maxTopicLength)};
    // The body names no workspace, so there is no workspace right to declare.
    router.post(u"/storyboard/regenerate-scene"_s, regenerateSceneBody, [&context](RequestContext &request) {
        return answerWhenPainted(context, request, regeneratedScene(request));
    });

    const BodyFields shortsFactoryBody{field::name(u"workspace_id"_s).required(),
                                       field::text(u"topic"_s, maxTopicLength).required(),
                                       field::flag(u"auto_save_deliverable"_s), field::name(u"tone"_s),
                                       field::name(u"target_platform"_s), field::number(u"duration_seconds"_s),
                                       field::name(u"model_tier"_s)};
    // Needs the right to write because the run may save a draft post in the workspace.
    router.post(u"/pipeline/shorts-factory"_s, shortsFactoryBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // "default" stands for no workspace: the package is made without a brand and kept nowhere.
        auto workspaceId = text(body, u"workspace_id"_s, 100, true);
        if (workspaceId == u"default"_s)
            workspaceId.clear();
        const auto topic = text(body, u"topic"_s, maxTopicLength, true);
        // Absent or null counts as false further down, so a draft is saved only on an explicit
        // true.
        const auto save = body.value(u"auto_save_deliverable"_s);
        if (!save.isUndefined() && !save.isNull() && !save.isBool())
            throw HttpError::unprocessable(u"auto_save_deliverable must be true or false."_s);
        const auto tone = text(body, u"tone"_s, 80);
        const auto platform = oneOf(body, u"target_platform"_s, knownPlatforms, u"tiktok"_s);
        const int seconds = integer(body, u"duration_seconds"_s, 5, 180, 30);
        const auto brand =
            post_text::Brand::fromWorkspace(WorkspaceStore(context.database).getFor(workspaceId, request.user().uid));
        // Written within the request, so the caller has the texts at once and waits for the job
        // only to get the cover.
        auto package = shortsPackage(topic, platform, tone, seconds, brand);
        // The draft is saved now, so the answer tells the truth about it; the job adds the cover.
        QString postId;
        // A run on "default" saves no draft even when asked to, as there is no workspace to keep
        // it in; postId then stays empty and the answer says deliverable_saved is false.
        if (save.toBool() && !workspaceId.isEmpty()) {
            const QJsonObject post{
                {u"platform"_s, platform},
                {u"text"_s, QString(package.value(u"description"_s).toString() + u"\n\n"_s
                                    + package.value(u"hashtags"_s).toString())},
                {u"status"_s, u"draft"_s},
                {u"content_pillar"_s, u"shorts"_s}};
            postId = PostStore(context.database).create(workspaceId, request.user().uid, post, context.clock.now());
        }
        // All that the job knows of the request. paintShortsCover and finishShorts look members up
        // by these names, so a renamed key has to change there too.
        const QJsonObject input{
            {u"uid"_s, request.user().uid},
            {u"workspace_id"_s, workspaceId},
            {u"topic"_s, topic},
            {u"tone"_s, tone},
            {u"target_platform"_s, platform},
            {u"duration_seconds"_s, seconds},
            {u"auto_save_deliverable"_s, save.toBool()},
            {u"deliverable_post_id"_s, postId},
            {u"model_tier"_s, text(body, u"model_tier"_s, 40)},
        };
        // Started after the draft is saved, because the input must already carry its id.
        const auto job = context.jobs.start(request.user().uid, workspaceId, u"shorts_factory"_s, topic.left(120),
                                            input);
        package.insert(u"status"_s, job.value(u"status"_s));
        package.insert(u"job_id"_s, job.value(u"id"_s));
        package.insert(u"job"_s, job);
        package.insert(u"deliverable_saved"_s, !postId.isEmpty());
        package.insert(u"deliverable_post_id"_s, postId.isEmpty() ? QJsonValue() : QJsonValue(postId));
        return Response::json(package);
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));
    router.get(u"/pipeline/recipes"_s, [](RequestContext &) {
        return Response::json(QJsonObject{{u"recipes"_s, recipes()}});
    });
    const BodyFields briefBody{field::name(u"workspace_id"_s),
                               field::text(u"topic_or_brief"_s, maxBriefLength).required(),
                               field::list(u"target_platforms"_s, 4096)};
    // Orders no pictures, so the brief is answered directly.
    router.post(u"/pipeline/brief"_s, briefBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        return Response::json(brief(context, request));
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    const BodyFields assembleBody{field::name(u"workspace_id"_s).required(),
                                  field::text(u"script"_s, maxScriptLength).required(),
                                  field::name(u"aspect_ratio"_s), field::name(u"pacing"_s),
                                  field::name(u"music_mood"_s), field::name(u"source_preference"_s)};
    // Asks for the right to write because the finished timeline is stored in the workspace;
    // "default" stores it for the caller alone.
    router.post(u"/b-roll/assemble"_s, assembleBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        return answerWhenPainted(context, request, assemble(context, request));
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));
    // The path names a timeline and no workspace, so the right cannot be declared with the route.
    // It is worked out in the handler once the timeline has been found.
    router.post(u"/b-roll/timeline/{id}/export-edl"_s, {}, [&context](RequestContext &request) {
        const auto found = TimelineStore(context.database).timeline(request.param(u"id"_s));
        if (!found)
            throw HttpError::notFound(u"Timeline not found."_s);
        // These are references into found, which stays alive until the handler returns.
        const auto &workspaceId = found->workspaceId;
        const auto &maker = found->uid;
        const auto &timeline = found->data;
        // Someone who cannot see the workspace (or, without one, is not the maker) learns
        // nothing of the timeline either.
        const bool visible = workspaceId.isEmpty()
                                 ? maker == request.user().uid
                                 : !WorkspaceStore(context.database).accessOf(workspaceId, request.user().uid).isEmpty();
        if (!visible)
            throw HttpError::notFound(u"Timeline not found."_s);
        // One stem for the three file names, so the exports of a timeline are recognisable as a
        // set.
        const auto stem = timeline_export::fileStem(timeline);
        return Response::json(QJsonObject{
            {u"timeline_id"_s, timeline.value(u"id"_s)},
            {u"edl"_s, timeline_export::edl(timeline)},
            {u"fcpxml"_s, timeline_export::fcpxml(timeline)},
            {u"premiere_xml"_s, timeline_export::premiereXml(timeline)},
            {u"filename_edl"_s, QString(stem + u".edl"_s)},
            {u"filename_fcpxml"_s, QString(stem + u".fcpxml"_s)},
            {u"filename_premiere_xml"_s, QString(stem + u"_premiere.xml"_s)},
        });
    });
    router.get(u"/b-roll/timelines/{workspace}"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.param(u"workspace"_s);
        // The personal list is looked up by the caller's uid, so two people asking for "default"
        // each get their own.
        const bool personal = workspaceId == personalTimelines;
        TimelineStore store(context.database);
        return Response::json(QJsonObject{
            {u"timelines"_s, personal ? store.personal(request.user().uid) : store.ofWorkspace(workspaceId)}});
    }, WorkspaceIn::Path, WorkspaceNamed::OptionalOrDefault));

    registerVoiceCloneRoutes(router, context);
    registerProfileBioRoutes(router, context);
}

} // namespace backend
