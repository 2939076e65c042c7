/*
 * Sends a product ad brief to the backend and folds what comes back into one Outcome: the
 * storyboard object on status 200, otherwise a message ready to show. The remaining functions are
 * pure readers of that storyboard JSON, deriving a workspace project from the whole and clipboard
 * text from a single scene. They tolerate absent fields by falling back to defaults or empty text,
 * so a partial answer still gives usable output.
 */
#include "ProductVideo/product_video_client.h"

#include "Services/Backend/backend_request.h"
#include "Services/State/workspace_context_service.h"
#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

namespace product_video {

namespace {

// A missing key, a null and a value of another type all read as empty text: the number 5 gives "",
// not "5".
QString textOf(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// The brief is taken by value so that the coroutine owns its copy while it is suspended in the
// request.
QCoro::Task<Outcome> generate(Brief brief)
{
    const QJsonObject body{{u"workspace_id"_s, brief.workspaceId},
                           {u"url"_s, brief.url},
                           {u"target_platform"_s, brief.targetPlatform},
                           {u"ad_style"_s, brief.adStyle},
                           {u"duration_seconds"_s, brief.durationSeconds}};
    const backend_request::Request request{.method = "POST", .path = u"/product-video/generate"_s, .body = body,
                                           .headers = backend_request::HeaderSet::Plain};
    try {
        const auto answer = co_await backend_request::send(request);
        // Only 200 counts as success, so even a 201 ends here. A 500 without a detail reads
        // "Failed to generate product ad (Status 500)."
        if (answer.status != 200) {
            const auto detail = backend_request::detailOf(answer);
            co_return Outcome{std::nullopt, detail.value_or(
                                                u"Failed to generate product ad (Status %1)."_s.arg(answer.status))};
        }
        co_return Outcome{answer.object(), {}};
    } catch (const AppError &error) {
        // The case is recognised by its exact message text; if that wording changes, the error
        // falls through to the network message below.
        if (error.message() == u"Not authenticated"_s)
            co_return Outcome{std::nullopt, u"Please sign in to generate product ads."_s};
        co_return Outcome{std::nullopt, u"Network error: "_s + error.message()};
    }
}

QJsonObject projectFor(const QJsonObject &result, const QString &workspaceId, const QString &platform,
                       int durationSeconds)
{
    QString title = textOf(result, u"ad_title"_s);
    if (title.isEmpty())
        title = textOf(result.value(u"product"_s).toObject(), u"title"_s);
    if (title.isEmpty())
        title = u"Product Ad"_s;
    QJsonObject project{{u"project_name"_s, QString(u"Ad: "_s + title)},
                        {u"description"_s, textOf(result, u"full_script"_s)},
                        {u"platform"_s, platform},
                        {u"content_type"_s, u"product_ad"_s},
                        {u"time_duration"_s, u"%1 s"_s.arg(durationSeconds)}};
    // "default" names no workspace the backend knows: such a project is the user's own.
    if (workspaceId != WorkspaceContextService::defaultWorkspaceId)
        project.insert(u"workspace_id"_s, workspaceId);
    return project;
}

QString sceneNumber(const QJsonObject &scene, int index)
{
    const auto value = scene.value(u"scene_number"_s);
    // Only an absent or null number falls back to the position, so index 0 gives "1"; a number 0
    // in the JSON is kept.
    if (value.isUndefined() || value.isNull())
        return QString::number(index + 1);
    return json_read::textForm(value);
}

QString sceneName(const QJsonObject &scene, int index)
{
    const auto value = scene.value(u"scene_name"_s);
    if (value.isUndefined() || value.isNull())
        return u"Scene "_s + sceneNumber(scene, index);
    return json_read::textForm(value);
}

QString sceneText(const QJsonObject &scene, int index)
{
    // All five values go into one arg() call, which substitutes in a single pass. With chained
    // calls, a "%2" inside a scene's text would be taken for a placeholder.
    return u"[%1 - %2]\nVoiceover: %3\nOn-Screen Text: %4\nVisual Direction: %5"_s.arg(
        textOf(scene, u"time_range"_s), sceneName(scene, index), textOf(scene, u"voiceover"_s),
        textOf(scene, u"caption_overlay"_s), textOf(scene, u"visual_direction"_s));
}

} // namespace product_video
