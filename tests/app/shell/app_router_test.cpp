#include "Routes/app_router.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Shell/main_page.h"
#include "UI/Feedback/global_error_widget.h"
#include "engine/identity_client.h"
#include "support/fake_identity_client.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Makes a password account unless told otherwise, because the provider changes the outcome:
// user(false) is held at /verify-email, while the same unverified user with google.com as provider
// goes on to /home.
engine::IdentityUser user(bool verified, QStringList providers = {u"password"_s})
{
    engine::IdentityUser u;
    u.uid = u"user-1"_s;
    u.email = u"ada@example.com"_s;
    u.emailVerified = verified;
    u.providerIds = std::move(providers);
    return u;
}

// Registers a stand-in page under a name for one test; it remembers what it was given.
class RecordingStandInPage final : public QWidget {
public:
    // Takes the arguments by value and moves them into the member, so the page holds its own copy
    // that a test can read after build has returned.
    explicit RecordingStandInPage(pages::PageArgs args) : given(std::move(args)) {}
    pages::PageArgs given;
};

// The registration stays in the page table after this returns, so the factory captures nothing.
// Each page it makes has no parent, which is why the tests hold the result of build in a
// unique_ptr.
void registerStandIn(const QString &name)
{
    pages::registerPage(name, [](const pages::PageArgs &args) { return new RecordingStandInPage(args); });
}

// Callers join the list with newlines and search the whole, so a test finds a message without
// depending on which label carries it.
QStringList texts(QWidget *root)
{
    QStringList found;
    for (QLabel *label : findAll<QLabel>(root))
        found << label->text();
    return found;
}

} // namespace

TEST(AppRouterGuard, RedirectsByUserStateAndLocation)
{
    enum class Who { SignedOut, Unverified, Verified, GoogleUnverified };
    struct Case {
        Who who;
        const char *location;
        // An empty optional means the user may stay at the location; a string is the place the
        // guard sends them instead.
        std::optional<QString> expected;
    };
    // The rows also pin how a query counts. A verified user leaves /onboarding for /home but stays
    // on /onboarding?step=2, and an unverified one on /verify-email?x=1 is sent to the bare
    // /verify-email. An unknown place such as /nowhere is no concern of the guard, so a verified
    // user gets no redirect there.
    const Case cases[] = {
        {Who::SignedOut, "/", u"/onboarding"_s},
        {Who::SignedOut, "/home", u"/onboarding"_s},
        {Who::SignedOut, "/tools/dubbing", u"/onboarding"_s},
        {Who::SignedOut, "/verify-email", u"/onboarding"_s},
        {Who::SignedOut, "/onboarding", std::nullopt},
        {Who::SignedOut, "/onboarding?step=2", std::nullopt},
        {Who::SignedOut, "/preview/abc", std::nullopt},
        {Who::Unverified, "/", u"/verify-email"_s},
        {Who::Unverified, "/preview/abc", u"/verify-email"_s},
        {Who::Unverified, "/onboarding", u"/verify-email"_s},
        {Who::Unverified, "/verify-email", std::nullopt},
        {Who::Unverified, "/verify-email?x=1", u"/verify-email"_s},
        {Who::Verified, "/", u"/home"_s},
        {Who::Verified, "/onboarding", u"/home"_s},
        {Who::Verified, "/verify-email", u"/home"_s},
        {Who::Verified, "/onboarding?step=2", std::nullopt},
        {Who::Verified, "/home", std::nullopt},
        {Who::Verified, "/nowhere", std::nullopt},
        {Who::Verified, "/tools/dubbing", std::nullopt},
        {Who::GoogleUnverified, "/", u"/home"_s},
        {Who::GoogleUnverified, "/calendar", std::nullopt},
    };
    for (const Case &c : cases) {
        std::optional<engine::IdentityUser> who;
        switch (c.who) {
        // Leaves the optional empty, which is how redirect is told that nobody is signed in.
        case Who::SignedOut: break;
        case Who::Unverified: who = user(false); break;
        case Who::Verified: who = user(true); break;
        // The verified flag is false here just as for Unverified, so any difference between the
        // two groups of rows comes from the provider alone.
        case Who::GoogleUnverified: who = user(false, {u"google.com"_s}); break;
        }
        // A failed row doesn't stop the loop, so the message has to name the row. The enum class
        // is cast to int because it has no stream output of its own.
        EXPECT_EQ(AppRouter::redirect(QString::fromLatin1(c.location), who), c.expected)
            << c.location << " for case " << int(c.who);
    }
}

TEST(AppRouterGuard, FollowsSignInStateChanges)
{
    ScopedFakeIdentity identity;
    AppRouter &router = AppRouter::router();
    router.resetForTesting();
    // Attached after the reset, so that nothing the reset may emit is counted below.
    QSignalSpy changes(&router, &AppRouter::locationChanged);

    router.refresh();
    EXPECT_EQ(router.location(), u"/onboarding"_s);

    identity->signInAs();   // the fake's user is verified
    EXPECT_EQ(router.location(), u"/home"_s) << "a sign-in refreshes the guard";

    identity->setSignedOut();
    EXPECT_EQ(router.location(), u"/onboarding"_s);
    // Onboarding, home and onboarding again make three changes. The check is a lower bound, so an
    // additional signal doesn't fail it.
    EXPECT_GE(changes.size(), 3);
    router.resetForTesting();
}

TEST(AppRouterGuard, AToolLinkOpenedSignedOutOpensAfterSignInOnce)
{
    ScopedFakeIdentity identity;
    AppRouter &router = AppRouter::router();
    router.resetForTesting();
    router.refresh();

    // Signed out, the guard wins and the router shows /onboarding, but the link has to be
    // remembered for the sign-in that follows.
    router.openLink(u"/tools/teleprompter"_s);
    EXPECT_EQ(router.location(), u"/onboarding"_s);

    identity->signInAs();
    EXPECT_EQ(router.location(), u"/tools/teleprompter"_s) << "the link waits through the sign-in";

    // A second round of signing out and in shows that the remembered link was used up: this time
    // the router lands on /home.
    identity->setSignedOut();
    identity->signInAs();
    EXPECT_EQ(router.location(), u"/home"_s) << "the link is opened once, not at every sign-in";
    router.resetForTesting();
}

TEST(AppRouterRoutes, MatchesEveryRoute)
{
    struct Case {
        const char *location;
        RouteTarget::Kind kind;
        const char *page;
        int tab;
    };
    // /tools/a/b has one segment too many and matches no route, unlike /tools/ with a single
    // unknown id, which opens the shell. A query, as in /calendar?view=week, doesn't affect the
    // match.
    const Case cases[] = {
        {"/", RouteTarget::Kind::Shell, "", 0},
        {"/home", RouteTarget::Kind::Shell, "", 0},
        {"/projects", RouteTarget::Kind::Shell, "", 1},
        {"/workspaces", RouteTarget::Kind::Shell, "", 2},
        {"/calendar?view=week", RouteTarget::Kind::Shell, "", 3},
        {"/onboarding?step=2", RouteTarget::Kind::Page, "VantrelOnboardingPage", 0},
        {"/verify-email", RouteTarget::Kind::Page, "VerifyEmailScreen", 0},
        {"/preview/abc%20d", RouteTarget::Kind::Page, "PublicProjectPreviewPage", 0},
        {"/tools/dubbing", RouteTarget::Kind::Page, "DubbingPage", 0},
        {"/nowhere", RouteTarget::Kind::NotFound, "", 0},
        {"/tools/a/b", RouteTarget::Kind::NotFound, "", 0},
    };
    for (const Case &c : cases) {
        const RouteTarget target = AppRouter::match(QString::fromLatin1(c.location));
        EXPECT_EQ(target.kind, c.kind) << c.location;
        EXPECT_EQ(target.pageName, QString::fromLatin1(c.page)) << c.location;
        // The tab has meaning for shell targets only; the 0 in the other rows is filler and isn't
        // compared.
        if (c.kind == RouteTarget::Kind::Shell) {
            EXPECT_EQ(target.shellTab, c.tab) << c.location;
        }
    }
    // The token reaches the page percent-decoded: abc%20d in the location becomes "abc d" in the
    // arguments.
    EXPECT_EQ(AppRouter::match(u"/preview/abc%20d"_s).args.token, u"abc d"_s);
}

TEST(AppRouterRoutes, SettingsOpensTheHubAboveTheShell)
{
    // Settings is not a tab of its own. The target is the shell on its first tab, with the
    // settings page named separately as an overlay.
    const RouteTarget target = AppRouter::match(u"/settings"_s);
    EXPECT_EQ(target.kind, RouteTarget::Kind::Shell);
    EXPECT_EQ(target.shellTab, 0);
    EXPECT_EQ(target.overlayPage, u"SettingsPage"_s);
}

TEST(AppRouterRoutes, UnknownLocationShowsTheErrorPageWithTheLocation)
{
    // The caller owns what build returns, and the unique_ptr deletes it even when the assertion
    // below ends the test early.
    std::unique_ptr<QWidget> page(AppRouter::build(AppRouter::match(u"/nowhere"_s)));
    ASSERT_NE(qobject_cast<GlobalErrorWidget *>(page.get()), nullptr);
    EXPECT_TRUE(texts(page.get()).join(u"\n"_s).contains(u"Route not found: /nowhere"_s));
}

TEST(AppRouterRoutes, TheShellIsBuiltByItsPageNameOnTheLocationsTab)
{
    const std::pair<const char *, int> cases[] = {
        {"/home", 0}, {"/projects", 1}, {"/workspaces", 2}, {"/calendar?view=week", 3}, {"/settings", 0},
    };
    for (const auto &[location, tab] : cases) {
        std::unique_ptr<QWidget> page(AppRouter::build(AppRouter::match(QString::fromLatin1(location))));
        auto *shell = qobject_cast<MainPage *>(page.get());
        ASSERT_NE(shell, nullptr) << location;
        EXPECT_EQ(shell->selectedIndex(), tab) << location;
    }

    registerStandIn(u"MainPage"_s);
    std::unique_ptr<QWidget> standIn(AppRouter::build(AppRouter::match(u"/calendar"_s)));
    ASSERT_NE(dynamic_cast<RecordingStandInPage *>(standIn.get()), nullptr) << "the shell comes from the page table";

    // With no entry under the name, build falls back to the error page, which still quotes the
    // location that was asked for.
    pages::unregisterForTesting(u"MainPage"_s);
    std::unique_ptr<QWidget> missing(AppRouter::build(AppRouter::match(u"/projects"_s)));
    ASSERT_NE(qobject_cast<GlobalErrorWidget *>(missing.get()), nullptr) << "a build without the shell";
    EXPECT_TRUE(texts(missing.get()).join(u"\n"_s).contains(u"Route not found: /projects"_s));
}

TEST(AppRouterTools, ResolvesIdsCaseAndAliases)
{
    struct Case {
        const char *id;
        const char *page;
    };
    // Ids ignore case and treat an underscore like a hyphen: ab_hook and Ab-Hook both give
    // AbHookPage. Several ids may also share a page, as nle and multi-track do.
    const Case cases[] = {
        {"DUBBING", "DubbingPage"},
        {"ab_hook", "AbHookPage"},
        {"Ab-Hook", "AbHookPage"},
        {"broll", "BRollAssemblerPage"},
        {"avatar", "DigitalTwinPage"},
        {"captions", "KineticCaptionsPage"},
        {"nle", "MultiTrackTimelineEditorPage"},
        {"multi-track", "MultiTrackTimelineEditorPage"},
        {"storyboard-studio", "StoryboardStudioPage"},
        {"admin-console", "AdminConsolePage"},
        {"teleprompter", "TeleprompterPage"},
        {"viral-video-cloner", "ViralVideoClonerPage"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppRouter::toolPageName(QString::fromLatin1(c.id)), QString::fromLatin1(c.page)) << c.id;
        const RouteTarget target = AppRouter::_resolveToolPage(QString::fromLatin1(c.id));
        EXPECT_EQ(target.kind, RouteTarget::Kind::Page) << c.id;
        EXPECT_EQ(target.pageName, QString::fromLatin1(c.page)) << c.id;
    }
    // Spaces are not forgiven: "dubbing " with a trailing blank is as unknown as "nowhere". An
    // unknown id has an empty page name and resolves to the shell's first tab, not to an error.
    for (const char *unknown : {"", "ab hook", "nowhere", "dubbing "}) {
        EXPECT_TRUE(AppRouter::toolPageName(QString::fromLatin1(unknown)).isEmpty()) << unknown;
        const RouteTarget target = AppRouter::_resolveToolPage(QString::fromLatin1(unknown));
        EXPECT_EQ(target.kind, RouteTarget::Kind::Shell) << unknown;
        EXPECT_EQ(target.shellTab, 0) << unknown;
    }
}

TEST(AppRouterTools, PassesTheEffectiveWorkspaceOnlyToToolsThatTakeOne)
{
    WorkspaceContextService::instance().resetForTesting();
    // An assertion, because the expectations below compare against this id and would mean nothing
    // if the reset left another workspace active.
    ASSERT_EQ(AppRouter::_effectiveWsId(), u"default"_s);
    EXPECT_EQ(AppRouter::_resolveToolPage(u"dubbing"_s).args.workspaceId, u"default"_s);
    EXPECT_EQ(AppRouter::_resolveToolPage(u"publisher"_s).args.workspaceId, QString());
    EXPECT_EQ(AppRouter::_resolveToolPage(u"timeline"_s).args.workspaceId, QString());

    registerStandIn(u"DubbingPage"_s);
    std::unique_ptr<QWidget> page(AppRouter::build(AppRouter::match(u"/tools/Dubbing"_s)));
    auto *standIn = dynamic_cast<RecordingStandInPage *>(page.get());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->given.workspaceId, u"default"_s);
}

TEST(AppRouterTools, AnUnbuiltToolIsNotOfferedAndShowsNotFound)
{
    // Two cases are kept apart in this test. An id the router knows but whose page isn't
    // registered ends at the error page, while an id it doesn't know at all opens the shell.
    pages::unregisterForTesting(u"GhostEditorPage"_s);
    EXPECT_FALSE(AppRouter::hasToolPage(u"ghost-editor"_s));
    std::unique_ptr<QWidget> missing(AppRouter::build(AppRouter::match(u"/tools/ghost-editor"_s)));
    ASSERT_NE(qobject_cast<GlobalErrorWidget *>(missing.get()), nullptr);
    EXPECT_TRUE(texts(missing.get()).join(u"\n"_s).contains(u"Route not found: /tools/ghost-editor"_s));

    registerStandIn(u"GhostEditorPage"_s);
    EXPECT_TRUE(AppRouter::hasToolPage(u"GHOST-EDITOR"_s));
    EXPECT_FALSE(AppRouter::hasToolPage(u"nowhere"_s));

    std::unique_ptr<QWidget> shell(AppRouter::build(AppRouter::match(u"/tools/nowhere"_s)));
    auto *main = qobject_cast<MainPage *>(shell.get());
    ASSERT_NE(main, nullptr) << "an id outside the table opens the shell";
    EXPECT_EQ(main->selectedIndex(), 0);
}

TEST(AppRouterGuard, TheSameToolLinkHandedAgainOpensItAgain)
{
    ScopedFakeIdentity identity;
    AppRouter &router = AppRouter::router();
    router.resetForTesting();
    identity->signInAs();
    router.refresh();
    // The spy starts after sign-in and refresh, so the move to /home isn't among the changes
    // counted.
    QSignalSpy changes(&router, &AppRouter::locationChanged);
    router.openLink(u"/tools/teleprompter"_s);
    // Nothing tells the router that a tool's screen was closed, so openLink must signal again even
    // though the location is the same. Calling go with that location, as below, stays silent.
    router.openLink(u"/tools/teleprompter"_s);
    ASSERT_EQ(changes.size(), 2) << "the screen closed after the first link opens for the second";
    EXPECT_EQ(changes.last().first().toString(), u"/tools/teleprompter"_s);
    router.go(u"/tools/teleprompter"_s);
    EXPECT_EQ(changes.size(), 2) << "going where the router already is stays quiet";
    router.resetForTesting();
}

TEST(AppRouterRoutes, APreviewOrToolLinkHandedToTheAppOpensItsScreen)
{
    struct Case { QString link; std::optional<QString> location; };
    // Accepted links come out as a bare location: the /projects prefix, query, fragment and outer
    // blanks are dropped, and a tool id is lower-cased. An empty token, an encoded slash, an
    // unknown tool or another scheme gives no location. In the app's own scheme the word after the
    // two slashes plays the part of the first path segment, and the scheme's case doesn't matter.
    const QList<Case> cases{
        {u"http://127.0.0.1:8080/projects/preview/Ab-1_x.y~z"_s, u"/preview/Ab-1_x.y~z"_s},
        {u"https://app.example/preview/tok?utm=1#top"_s, u"/preview/tok"_s},
        {u"  https://app.example/preview/tok  "_s, u"/preview/tok"_s},
        {u"https://app.example/invite/tok"_s, std::nullopt},
        {u"https://app.example/preview/"_s, std::nullopt},
        {u"https://app.example/preview/bad%2F..%2Fpath"_s, std::nullopt},
        {u"file:///home/u/preview/tok"_s, std::nullopt},
        {u"--verbose"_s, std::nullopt},
        {u"https://app.example/tools/Digital-Twin"_s, u"/tools/digital-twin"_s},
        {u"/tools/teleprompter"_s, u"/tools/teleprompter"_s},
        {u"https://app.example/tools/nowhere"_s, std::nullopt},
        {u"https://app.example/tools/..%2Fpreview"_s, std::nullopt},
        {u"vantrelai://tools/teleprompter"_s, u"/tools/teleprompter"_s},
        {u"VantrelAI://preview/tok"_s, u"/preview/tok"_s},
        {u"vantrelai://tools/nowhere"_s, std::nullopt},
        {u"vantrelai://invite/tok"_s, std::nullopt},
        {u"other://tools/teleprompter"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppRouter::locationOfLink(c.link), c.location) << c.link.toStdString();
}
