/*
 * Turns the link a video tool was given into job input, and job input back into the path of a
 * local file. While a request is handled, videoSourceOf writes either "sample" or "source_path";
 * later, inside the job, videoSourcePath reads the same keys, so a key renamed in one has to be
 * renamed in the other.
 */
#include "routes/video_source.h"

#include "http/body_fields.h"
#include "http/http_error.h"
#include "jobs/editor_render.h"
#include "jobs/video_tool_samples.h"
#include "routes/multipart_form.h"
#include "routes/workspace_access.h"
#include "server_context.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend {

QString renderLink(const QString &baseUrl, const QString &fileName)
{
    return baseUrl + u"/editor/renders/"_s + fileName;
}

QJsonObject videoSourceOf(const QString &link, const ServerContext &context)
{
    const auto trimmed = link.trimmed();
    if (trimmed.isEmpty())
        throw HttpError::unprocessable(u"video_url must not be empty."_s);
    if (!isWebLink(trimmed))
        throw HttpError::unprocessable(u"video_url must be an http or https link."_s);
    const QUrl url(trimmed, QUrl::StrictMode);
    // Sample links are tried before stored files because a clip need not be on disk yet: only its
    // name goes into the input, and the job makes the file.
    if (const auto sample = video_tool_samples::nameForLink(url, context.baseUrl); !sample.isEmpty())
        return {{u"sample"_s, sample}};
    const editor_render::Settings where{.baseUrl = context.baseUrl, .uploadsDir = context.uploadsDir};
    const auto path = editor_render::allowedAssetPath(trimmed, where);
    if (path.isEmpty())
        throw HttpError::unprocessable(
            u"This server reads only videos it stores or serves itself (uploads, renders and its sample clips); "
            "it does not download from other sites. Upload the video first, or use one of the sample links."_s);
    return {{u"source_path"_s, path}};
}

QString videoSourceName(const QString &link)
{
    const auto stored = QUrl(link.trimmed()).fileName();
    const auto uploaded = uploads::uploadedVideoName(stored);
    return (uploaded.isEmpty() ? stored : uploaded).left(120);
}

QString videoSourcePath(const QJsonObject &input, const QString &uploadsDir, const std::function<bool()> &stop)
{
    if (const auto sample = input.value(u"sample"_s).toString(); !sample.isEmpty())
        return video_tool_samples::ensure(sample, uploadsDir, stop);
    // video_path wins when both keys are set; videoSourceOf itself writes only source_path.
    for (const auto &key : {u"video_path"_s, u"source_path"_s})
        if (const auto path = input.value(key).toString(); !path.isEmpty())
            return path;
    throw std::runtime_error("The job names no video.");
}

QString jobWorkspace(const QString &workspaceId)
{
    return workspaceId == u"default"_s ? QString() : workspaceId;
}

QString readableWorkspace(ServerContext &context, const QString &workspaceId, const QString &uid)
{
    // "default" and an empty id both end up empty here, which skips the access check; any other id
    // is checked before it is handed back.
    const auto named = jobWorkspace(workspaceId);
    if (!named.isEmpty())
        requireWorkspaceAccess(context.database, named, uid, Need::Read);
    return named;
}

} // namespace backend
