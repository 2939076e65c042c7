/*
 * Turns the loosely typed arguments of a page request into the typed constructor arguments of the
 * publishing screens. Each registered factory collects its texts, workspace and post through the
 * helpers above it and returns a new page without a parent. The draft editor and the LinkedIn page
 * are always given a workspace, if need be one that holds only an id, while the Reddit and YouTube
 * pages may get none.
 */
#include "Publishing/publishing_pages.h"

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Publishing/draft_editor_page.h"
#include "Publishing/linkedin_scheduler_page.h"
#include "Publishing/reddit_scheduler_page.h"
#include "Publishing/youtube_upload_page.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace pages {

namespace {

// Keys are tried in the order given, and the first one present wins even when its text is empty.
// Callers that treat empty as absent test for it themselves.
std::optional<QString> textArg(const PageArgs &args, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        const QVariant value = args.extra.value(key);
        if (value.isValid() && !value.isNull())
            return value.toString();
    }
    return std::nullopt;
}

// Sources from the fullest to the barest: the workspace handed over, the active one, the listed
// ones, then a record with just the id. A handed-over workspace without an id is passed over.
Workspace workspaceFrom(const PageArgs &args)
{
    const QVariant given = args.extra.value(u"workspace"_s);
    if (given.canConvert<Workspace>()) {
        const Workspace workspace = given.value<Workspace>();
        if (!workspace.id.isEmpty())
            return workspace;
    }
    const QString id = args.workspaceId;
    auto &context = WorkspaceContextService::instance();
    // Without a requested id the active workspace is taken whatever its id; with one, the ids must
    // agree.
    if (const auto active = context.activeWorkspace(); active && (id.isEmpty() || active->id == id))
        return *active;
    for (const Workspace &listed : context.workspaces()) {
        if (listed.id == id)
            return listed;
    }
    Workspace bare;
    bare.id = id;
    return bare;
}

// Reddit and YouTube may open without a workspace (the post-this sheet passes none).
std::optional<Workspace> optionalWorkspaceFrom(const PageArgs &args)
{
    const QVariant given = args.extra.value(u"workspace"_s);
    // This test has to come first, because workspaceFrom() would answer an empty request with the
    // active workspace and never with none.
    if (args.workspaceId.isEmpty() && !(given.canConvert<Workspace>() && !given.value<Workspace>().id.isEmpty()))
        return std::nullopt;
    return workspaceFrom(args);
}

std::optional<SocialPost> postFrom(const PageArgs &args)
{
    const QVariant value = args.extra.value(u"post"_s);
    // The composer router hands the record itself.
    if (value.metaType() == QMetaType::fromType<SocialPost>())
        return value.value<SocialPost>();
    QJsonObject json;
    // The post may come as a JSON object or as a variant map; the map is tried when the first
    // attempt yields nothing. An empty result from both means there is no post to edit.
    if (value.canConvert<QJsonObject>())
        json = value.toJsonObject();
    if (json.isEmpty() && value.canConvert<QVariantMap>())
        json = QJsonObject::fromVariantMap(value.toMap());
    if (json.isEmpty())
        return std::nullopt;
    // A record that cannot be parsed opens the page as for a new post instead of letting the
    // exception leave the factory.
    try {
        return SocialPost::fromJson(json);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

void registerPublishingPages()
{
    registerPage(u"DraftEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        DraftEditorPage::Options options;
        options.suggestedText = textArg(args, {u"suggestedText"_s, u"text"_s});
        options.resultUrl = textArg(args, {u"resultUrl"_s, u"mediaUrl"_s});
        const QByteArray bytes = args.extra.value(u"imageBytes"_s).toByteArray();
        // A missing key also reads as an empty array, so the option stays unset unless there are
        // real bytes.
        if (!bytes.isEmpty())
            options.imageBytes = bytes;
        options.imageFileName = textArg(args, {u"imageFileName"_s});
        options.imageMimeType = textArg(args, {u"imageMimeType"_s});
        // A missing or empty platform leaves the default of Options in place.
        if (const auto platform = textArg(args, {u"platform"_s}); platform && !platform->isEmpty())
            options.platform = *platform;
        return new DraftEditorPage(workspaceFrom(args), postFrom(args), options);
    });
    registerPage(u"LinkedInSchedulerPage"_s, [](const PageArgs &args) -> QWidget * {
        return new LinkedInSchedulerPage(workspaceFrom(args), postFrom(args));
    });
    registerPage(u"RedditSchedulerPage"_s, [](const PageArgs &args) -> QWidget * {
        RedditSchedulerPage::Prefill prefill;
        prefill.url = textArg(args, {u"prefillUrl"_s, u"url"_s});
        // An empty link must become none here: the Reddit page switches to a link post as soon as
        // a URL is present, whatever its text.
        if (prefill.url && prefill.url->isEmpty())
            prefill.url.reset();
        prefill.title = textArg(args, {u"prefillTitle"_s, u"title"_s});
        return new RedditSchedulerPage(optionalWorkspaceFrom(args), postFrom(args), prefill);
    });
    registerPage(u"YoutubeUploadPage"_s, [](const PageArgs &args) -> QWidget * {
        YoutubeUploadPage::Prefill prefill;
        // prefillUrl goes before videoUrl, and that before the general url.
        prefill.videoUrl = textArg(args, {u"prefillUrl"_s, u"videoUrl"_s, u"url"_s});
        if (prefill.videoUrl && prefill.videoUrl->isEmpty())
            prefill.videoUrl.reset();
        prefill.title = textArg(args, {u"prefillTitle"_s, u"title"_s});
        return new YoutubeUploadPage(optionalWorkspaceFrom(args), postFrom(args), prefill);
    });
}

} // namespace pages
