/*
 * Registers factories that turn page arguments into the draft composers and the publisher entry
 * page. Each factory resolves the workspace from the arguments it is called with, and the
 * composers resolve the post as well. Where no workspace is found, a composer gets a
 * default-constructed one, while the entry page gets the empty optional and deals with it itself.
 */
#include "Publishing/Posts/posts_pages.h"

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Publishing/Posts/instagram_composer_page.h"
#include "Publishing/Posts/platform_publisher_entry_page.h"
#include "Publishing/Posts/tiktok_composer_page.h"
#include "Publishing/Posts/twitter_composer_page.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace pages {

namespace {

std::optional<Workspace> workspaceFrom(const PageArgs &args)
{
    const QVariant given = args.extra.value(u"workspace"_s);
    if (given.canConvert<Workspace>()) {
        const Workspace workspace = given.value<Workspace>();
        // A workspace without an id identifies nothing, so the search goes on with the id in the
        // arguments, or with the active workspace when that is empty too.
        if (!workspace.id.isEmpty())
            return workspace;
    }
    auto &context = WorkspaceContextService::instance();
    const QString id = args.workspaceId;
    if (id.isEmpty())
        return context.activeWorkspace();
    for (const Workspace &listed : context.workspaces()) {
        if (listed.id == id)
            return listed;
    }
    // An id the service does not list still gives a workspace, with only the id filled in.
    Workspace bare;
    bare.id = id;
    return bare;
}

std::optional<SocialPost> postFrom(const PageArgs &args)
{
    const QVariant value = args.extra.value(u"post"_s);
    // A ready SocialPost is taken as it is; the JSON and map forms below are tried only for other
    // types.
    if (value.metaType() == QMetaType::fromType<SocialPost>())
        return value.value<SocialPost>();
    QJsonObject json;
    if (value.canConvert<QJsonObject>())
        json = value.toJsonObject();
    if (json.isEmpty() && value.canConvert<QVariantMap>())
        json = QJsonObject::fromVariantMap(value.toMap());
    if (json.isEmpty())
        return std::nullopt;
    try {
        return SocialPost::fromJson(json);
    } catch (const std::exception &) {
        // JSON that cannot be parsed counts as no post, so the composer opens as for a new one.
        return std::nullopt;
    }
}

template<typename Page>
Factory composer()
{
    return [](const PageArgs &args) -> QWidget * {
        return new Page(workspaceFrom(args).value_or(Workspace{}), postFrom(args));
    };
}

} // namespace

void registerPostsPages()
{
    registerPage(u"InstagramComposerPage"_s, composer<InstagramComposerPage>());
    registerPage(u"TikTokComposerPage"_s, composer<TikTokComposerPage>());
    registerPage(u"TwitterComposerPage"_s, composer<TwitterComposerPage>());
    registerPage(u"PlatformPublisherEntryPage"_s, [](const PageArgs &args) -> QWidget * {
        return new PlatformPublisherEntryPage(workspaceFrom(args));
    });
}

} // namespace pages
