/*
 * Decides which screen a location shows. go() passes a location through the guard, redirect(),
 * until it settles, stores it and emits locationChanged; match() turns a location into a
 * RouteTarget, and build() turns that into a widget through the page registry. One tool table
 * serves links, matching and name lookups, so an alias is known to all of them or to none. The
 * process-wide router holds the current location, one link waiting for the guard and the
 * subscription that calls refresh() when the sign-in state changes.
 */
#include "Routes/app_router.h"

#include "Services/Api/workspace_sharing_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Feedback/global_error_widget.h"
#include "Utils/app_error.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QUrl>

#include <array>
#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The provider id that redirect() accepts in place of a verified email address.
const QString kGoogleProvider = u"google.com"_s;

struct ToolRow {
    // Aliases are written in lower case, because findTool() lowers the id before it compares. The
    // list only refers to its elements, which live as long as the static table does.
    std::initializer_list<const char *> ids;
    const char *page;
    bool takesWorkspace;
};

// A new row means raising the size in the return type and in the table alike: too many rows do not
// compile, and a spare one would have no alias and a null page.
const std::array<ToolRow, 21> &toolTable()
{
    static const std::array<ToolRow, 21> table{{
        {{"ab-hook", "ab_hook"}, "AbHookPage", true},
        {{"b-roll", "broll"}, "BRollAssemblerPage", true},
        {{"competitor-radar", "competitor_radar"}, "CompetitorRadarPage", true},
        {{"contract-scanner"}, "ContractScannerPage", true},
        {{"digital-twin", "avatar"}, "DigitalTwinPage", true},
        {{"dubbing"}, "DubbingPage", true},
        {{"ghost-editor"}, "GhostEditorPage", true},
        {{"kinetic-captions", "captions"}, "KineticCaptionsPage", true},
        {{"pitch-deck"}, "PitchDeckPage", true},
        {{"product-to-video"}, "ProductToVideoPage", true},
        {{"publisher"}, "PublisherPage", false},
        {{"render-queue"}, "RenderQueuePage", false},
        {{"repurpose-video"}, "RepurposeVideoPage", true},
        {{"shorts-factory"}, "ShortsFactoryPage", true},
        {{"storyboard", "storyboard-studio"}, "StoryboardStudioPage", true},
        {{"teleprompter"}, "TeleprompterPage", false},
        {{"timeline", "timeline-editor", "multi-track", "nle"}, "MultiTrackTimelineEditorPage", false},
        {{"thumbnail-predictor"}, "ThumbnailPredictorPage", false},
        {{"trend-hacker"}, "TrendHackerPage", true},
        {{"viral-video-cloner"}, "ViralVideoClonerPage", true},
        {{"admin", "admin-console"}, "AdminConsolePage", false},
    }};
    return table;
}

// Ignores case and gives the first row with a matching alias, so "NLE" finds the timeline editor's
// row. The pointer leads into the static table and stays valid for the life of the process;
// nullptr means no tool has the id.
const ToolRow *findTool(const QString &toolId)
{
    const QString id = toolId.toLower();
    for (const ToolRow &row : toolTable()) {
        for (const char *alias : row.ids) {
            if (id == QLatin1String(alias))
                return &row;
        }
    }
    return nullptr;
}

QString decoded(const QString &segment)
{
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

} // namespace

AppRouter::AppRouter() = default;

// Made on first use and never deleted, so it outlasts other statics at exit. subscribe() runs
// inside the static's initialiser and therefore must not call router() itself.
AppRouter &AppRouter::router()
{
    static AppRouter *instance = [] {
        auto *created = new AppRouter;
        created->subscribe();
        return created;
    }();
    return *instance;
}

void AppRouter::subscribe()
{
    // Dropping the former connection first keeps a repeated call from running refresh() twice for
    // one change.
    QObject::disconnect(_authSubscription);
    // No identity client means no refresh events: the app behaves as signed out.
    if (auto *identity = engine::Engine::instance().find<engine::IdentityClient>())
        _authSubscription = connect(identity, &engine::IdentityClient::authStateChanged, this, &AppRouter::refresh);
}

// Signed out, "/" becomes "/onboarding" on the first hop and the second hop leaves it there. For a
// verified user "/" becomes "/home" in the same way. An empty location counts as "/".
void AppRouter::go(const QString &location)
{
    QString target = location.isEmpty() ? u"/"_s : location;
    // A redirect lands on a location the guard accepts; the bound only stops a cycle.
    for (int hop = 0; hop < 4; ++hop) {
        const auto next = redirect(target, _safeCurrentUser());
        if (!next || *next == target)
            break;
        target = *next;
    }
    // Compared after the redirects, so a request that the guard sends back to the current screen
    // emits nothing.
    if (target == _location)
        return;
    _location = target;
    Q_EMIT locationChanged(_location);
}

void AppRouter::refresh()
{
    // The identity client may have been registered after the router was made.
    if (!_authSubscription)
        subscribe();
    // A held link goes ahead of the current location once the guard lets it through. With
    // "/tools/dubbing" held, a signed-out user stays on "/onboarding"; after a verified sign-in
    // this opens the tool rather than "/home".
    if (!_heldLink.isEmpty() && !redirect(_heldLink, _safeCurrentUser())) {
        // The link is cleared before go() emits, so a slot that calls refresh() in turn does not
        // open it a second time.
        go(std::exchange(_heldLink, QString()));
        return;
    }
    go(_location);
}

void AppRouter::openLink(const QString &location)
{
    const bool held = redirect(location, _safeCurrentUser()).has_value();
    // One link is held at most: a later one replaces it, and a later one that opens at once drops
    // it.
    _heldLink = held ? location : QString();
    // A link handed again opens its screen again: the one it opened may have been closed since.
    if (!held && location == _location)
        _location.clear();
    // Runs for a held link too, which takes the user to the screen the guard asks for in the
    // meantime.
    go(location);
}

std::optional<QString> AppRouter::locationOfLink(const QString &link)
{
    const QUrl url(link.trimmed());
    // The studio's own scheme, which the desktop hands to it: vantrelai://tools/<id> and
    // vantrelai://preview/<token>, the kind in the host's place.
    const bool ownScheme = url.scheme() == QLatin1StringView(kLinkScheme);
    if (!url.isValid() || (!ownScheme && !url.scheme().isEmpty() && url.scheme() != u"http"_s && url.scheme() != u"https"_s))
        return std::nullopt;
    const QStringList segments = (ownScheme ? QString(url.host() + url.path()) : url.path()).split(u'/', Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return std::nullopt;
    // Counted from the end, so a web link may carry further segments before the kind:
    // "/app/preview/<token>" is read like "/preview/<token>".
    const QString kind = segments.at(segments.size() - 2);
    if (kind == u"tools"_s) {
        // Only ids of the tool table, so a link never names a location the router would guess at.
        const QString toolId = segments.last().toLower();
        if (!findTool(toolId))
            return std::nullopt;
        return u"/tools/"_s + toolId;
    }
    if (kind != u"preview"_s)
        return std::nullopt;
    try {
        // The check throws for a token it does not accept, which here means that the link opens
        // nothing.
        return u"/preview/"_s + WorkspaceSharingService::_checkedToken(segments.last());
    } catch (const AppError &) {
        return std::nullopt;
    }
}

// Applies one step of the guard; go() repeats it on the result. The user's state comes first: a
// signed-in but unverified user is sent to "/verify-email" even from a preview, while the public
// prefixes matter only when nobody is signed in.
std::optional<QString> AppRouter::redirect(const QString &location, const std::optional<engine::IdentityUser> &user)
{
    const bool isPublic = location.startsWith(u"/onboarding"_s) || location.startsWith(u"/preview"_s);
    if (user) {
        const bool verified = user->emailVerified || user->providerIds.contains(kGoogleProvider);
        if (verified) {
            if (location == u"/onboarding"_s || location == u"/verify-email"_s || location == u"/"_s)
                return u"/home"_s;
            return std::nullopt;
        }
        if (location != u"/verify-email"_s)
            return u"/verify-email"_s;
        return std::nullopt;
    }
    if (!isPublic)
        return u"/onboarding"_s;
    return std::nullopt;
}

RouteTarget AppRouter::match(const QString &location)
{
    RouteTarget target;
    target.location = location;
    // Query and fragment play no part in the choice of page, though target.location keeps them:
    // "/calendar?day=2" opens tab 3.
    const QString path = location.section(u'?', 0, 0).section(u'#', 0, 0);

    auto shellOn = [&](int tab) {
        target.kind = RouteTarget::Kind::Shell;
        target.shellTab = tab;
        return target;
    };
    auto page = [&](const QString &name) {
        target.kind = RouteTarget::Kind::Page;
        target.pageName = name;
        return target;
    };

    if (path == u"/"_s || path == u"/home"_s)
        return shellOn(0);
    if (path == u"/projects"_s)
        return shellOn(1);
    if (path == u"/workspaces"_s)
        return shellOn(2);
    if (path == u"/calendar"_s)
        return shellOn(3);
    if (path == u"/settings"_s) {
        // The settings hub itself, above the shell, rather than a tab the shell does not have.
        target.overlayPage = u"SettingsPage"_s;
        return shellOn(0);
    }
    if (path == u"/onboarding"_s)
        return page(u"VantrelOnboardingPage"_s);
    if (path == u"/verify-email"_s)
        return page(u"VerifyEmailScreen"_s);

    // Split before decoding, so an encoded slash (%2F) stays inside its segment. The leading slash
    // yields an empty first part, hence three parts; "/preview/a/b" has four and is not found.
    const QStringList parts = path.split(u'/');   // "", "preview", token
    if (parts.size() == 3 && parts[1] == u"preview"_s) {
        target.args.token = decoded(parts[2]);
        return page(u"PublicProjectPreviewPage"_s);
    }
    if (parts.size() == 3 && parts[1] == u"tools"_s) {
        RouteTarget tool = _resolveToolPage(decoded(parts[2]));
        // The tool's target is a new one, so the location has to be set again.
        tool.location = location;
        return tool;
    }
    return target;   // NotFound
}

// An unknown id leads to the shell's first tab, not to the not-found page. "avatar" gives
// DigitalTwinPage above Home, with the workspace id filled in because its row takes one.
RouteTarget AppRouter::_resolveToolPage(const QString &toolId)
{
    RouteTarget target;
    const ToolRow *row = findTool(toolId);
    if (!row) {
        target.kind = RouteTarget::Kind::Shell;
        target.shellTab = 0;
        return target;
    }
    target.kind = RouteTarget::Kind::Page;
    target.pageName = QString::fromLatin1(row->page);
    target.aboveHome = true;
    if (row->takesWorkspace)
        target.args.workspaceId = _effectiveWsId();
    return target;
}

QString AppRouter::toolPageName(const QString &toolId)
{
    const ToolRow *row = findTool(toolId);
    return row ? QString::fromLatin1(row->page) : QString();
}

// A tool can be in the table while its page has no factory yet, so both are checked.
bool AppRouter::hasToolPage(const QString &toolId)
{
    const QString name = toolPageName(toolId);
    return !name.isEmpty() && pages::has(name);
}

// Never empty: "default" stands in when no workspace is active or the active one has no id.
QString AppRouter::_effectiveWsId()
{
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    if (!active || active->id.isEmpty())
        return u"default"_s;
    return active->id;
}

std::optional<engine::IdentityUser> AppRouter::_safeCurrentUser()
{
    try {
        if (auto *identity = engine::Engine::instance().find<engine::IdentityClient>())
            return identity->currentUser();
    } catch (const std::exception &) {
        // an identity client that cannot answer counts as no user
    }
    return std::nullopt;
}

QWidget *AppRouter::notFoundPage(const QString &location)
{
    ErrorDetails details;
    details.error = u"RouteError"_s;
    details.text = QString(u"Route not found: "_s + location);
    return new GlobalErrorWidget(details);
}

// Acts on the kind, page name, arguments and tab only; overlayPage and aboveHome are left for the
// caller to carry out.
QWidget *AppRouter::build(const RouteTarget &target)
{
    switch (target.kind) {
    case RouteTarget::Kind::Shell: {
        pages::PageArgs args;
        args.extra.insert(u"initialIndex"_s, target.shellTab);
        if (QWidget *shell = pages::create(u"MainPage"_s, args))
            return shell;
        break;
    }
    case RouteTarget::Kind::Page:
        if (QWidget *page = pages::create(target.pageName, target.args))
            return page;
        break;
    case RouteTarget::Kind::NotFound:
        break;
    }
    // Built here, not looked up: it is what a name missing from the table shows.
    return notFoundPage(target.location);
}

void AppRouter::resetForTesting()
{
    QObject::disconnect(_authSubscription);
    // An empty connection tests false, so the next refresh() subscribes again.
    _authSubscription = {};
    _location = u"/"_s;
    _heldLink.clear();
}
