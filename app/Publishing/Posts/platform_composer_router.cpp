/*
 * Maps a platform name to the page that edits its posts, and builds that page through the page
 * registry. Names are normalised before the lookup, so short forms and stray capitals reach the
 * same screen. Both builders pass the workspace whole as well as by id; editing adds the post, and
 * the general editor is also told a platform.
 */
#include "Publishing/Posts/platform_composer_router.h"

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"

#include <QHash>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace platform_composer_router {

namespace {

// The fallback of composerPageFor(), and what both builders compare with to decide whether to add
// a platform argument.
const QString kGeneralEditor = u"DraftEditorPage"_s;

pages::PageArgs argsFor(const Workspace &workspace)
{
    pages::PageArgs args{.workspaceId = workspace.id};
    args.extra.insert(u"workspace"_s, QVariant::fromValue(workspace));
    return args;
}

} // namespace

QString normalizePlatformId(const QString &name)
{
    static const QHash<QString, QString> aliases = {
        {u"x"_s, u"twitter"_s}, {u"x (twitter)"_s, u"twitter"_s}, {u"yt"_s, u"youtube"_s},
        {u"ig"_s, u"instagram"_s}, {u"li"_s, u"linkedin"_s},
    };
    const QString key = name.trimmed().toLower();
    // The key doubles as the default, so an unlisted name comes back cleaned: " YT " gives
    // "youtube", " Reddit " gives "reddit".
    return aliases.value(key, key);
}

QString composerPageFor(const QString &platform)
{
    static const QHash<QString, QString> screens = {
        {u"instagram"_s, u"InstagramComposerPage"_s}, {u"twitter"_s, u"TwitterComposerPage"_s},
        {u"tiktok"_s, u"TikTokComposerPage"_s},       {u"reddit"_s, u"RedditSchedulerPage"_s},
        {u"youtube"_s, u"YoutubeUploadPage"_s},       {u"linkedin"_s, u"LinkedInSchedulerPage"_s},
    };
    // Normalising an id twice changes nothing, as no alias target is itself an alias.
    return screens.value(normalizePlatformId(platform), kGeneralEditor);
}

QWidget *editComposerForPost(const Workspace &workspace, const SocialPost &post)
{
    const QString page = composerPageFor(post.platform);
    pages::PageArgs args = argsFor(workspace);
    args.extra.insert(u"post"_s, QVariant::fromValue(post));
    // Only the general editor's default: it works with the platform stored on the post.
    if (page == kGeneralEditor)
        args.extra.insert(u"platform"_s, u"linkedin"_s);
    return pages::create(page, args);
}

QWidget *newComposerForPlatform(const QString &platformId, const Workspace &workspace)
{
    const QString canonical = normalizePlatformId(platformId);
    const QString page = composerPageFor(canonical);
    pages::PageArgs args = argsFor(workspace);
    if (page == kGeneralEditor)
        args.extra.insert(u"platform"_s, canonical.isEmpty() ? u"linkedin"_s : canonical);
    return pages::create(page, args);
}

} // namespace platform_composer_router
