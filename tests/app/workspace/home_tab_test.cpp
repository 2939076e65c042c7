#include "Routes/page_registry.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Shell/main_page.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Layout/page_navigator.h"
#include "Workspace/Detail/home_tab.h"
#include "Workspace/Projects/recents_section.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The Home tab against the scripted server, with retries a millisecond apart.
class HomeTabTest : public BackendFixture {
protected:
    // The services reset here are single instances shared by the whole process, so whatever an
    // earlier test left in them would carry over.
    void SetUp() override
    {
        BackendFixture::SetUp();
        StudioErgonomicsService::instance().resetForTesting();
        // Comes after the reset, which would otherwise be free to undo it.
        StudioErgonomicsService::instance().setReducedMotion(true);
        WorkspaceContextService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
        animations::resetForTesting();
        // Each reading moves the fake clock on by 1000, so the first gives 1'001'000 and no two
        // readings are equal.
        animations::setClockForTesting([this] { return _now += 1000; });
        HomePage::setRetryUnitForTesting(std::chrono::milliseconds(1));
        // Defaults that let Home finish loading with no workspaces or generations. The credentials
        // have no default, as each test decides how that request ends.
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
        server.answer("POST", u"/auth/google"_s, ScriptedAnswer::json(200, "{}"));
        // Counts how often the sign-in screen is built. The function captures the fixture, so it
        // has to be unregistered before the fixture is gone.
        pages::registerPage(u"LoginScreen"_s, [this](const pages::PageArgs &) -> QWidget * {
            ++loginScreens;
            return new QWidget;
        });
    }

    void TearDown() override
    {
        // The window goes first, while the services, the clock and the registered page that its
        // widgets may use are still in place.
        window.reset();
        // Widgets released with deleteLater() go when their event is delivered. Sending those
        // events now destroys them within this test and not during the next one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pages::unregisterForTesting(u"LoginScreen"_s);
        HomePage::setRetryUnitForTesting(std::nullopt);
        // The clock function captures the fixture and must not outlive it.
        animations::setClockForTesting({});
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
        BackendFixture::TearDown();
    }

    // Returns once the window is shown, without waiting for the account; call settles() for that.
    // The size is a parameter because the layout depends on the width.
    HomePage *open(QSize size = QSize(1100, 800))
    {
        window = std::make_unique<PageNavigator>();
        page = new HomePage;
        window->setRootPage(page);
        showAndWait(window.get(), size);
        return page;
    }

    // Any view other than loading ends the wait, the error view included, so callers still have to
    // check which one they got.
    bool settles() { return waitUntil([this] { return page->view() != HomePage::View::loading; }); }

    // Counts exact matches of method and path since the server of this test was set up, so
    // repeated loads add up.
    qsizetype count(const QByteArray &method, const QString &path) const
    {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const ReceivedRequest &r) { return r.method == method && r.path == path; });
    }

    QString greeting() const { return textOf(findByObjectName(window.get(), u"homeGreeting"_s)); }

    std::unique_ptr<PageNavigator> window;
    // A QPointer turns null when the page is destroyed, so it does not dangle after the window is
    // reset.
    QPointer<HomePage> page;
    int loginScreens = 0;

private:
    qint64 _now = 1'000'000;
};

} // namespace

// The plain case: one request for the credentials is enough, and no account sync is sent.
TEST_F(HomeTabTest, AFirstAnswerShowsTheContentAtOnce)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Ana"})"));
    open();
    ASSERT_TRUE(settles());
    EXPECT_EQ(page->view(), HomePage::View::content);
    EXPECT_TRUE(greeting().endsWith(u", Ana"_s));
    // The expected greeting is worked out from the present hour, so the test holds at any time of
    // day.
    EXPECT_TRUE(greeting().startsWith(HomePage::greetingFor(QTime::currentTime().hour())));
    EXPECT_EQ(textOf(findByObjectName(window.get(), u"homeSubtitle"_s)), u"Welcome to your Creator Command Center"_s);
    EXPECT_EQ(count("GET", u"/user/credentials"_s), 1);
    EXPECT_EQ(count("POST", u"/auth/google"_s), 0);
    // The header is large only once the space it is given reaches 840 pixels.
    auto *header = findByObjectName(window.get(), u"homeHeader"_s);
    pump(10);
    // Compares with the width the header really got, so the check stays valid whatever the
    // surroundings take from the window's 1100 pixels.
    EXPECT_EQ(findByObjectName(window.get(), u"homeGreeting"_s)->property("large").toBool(), header->width() >= 840);
}

TEST_F(HomeTabTest, TheSubtitleFollowsAWorkspaceMadeWhileHomeIsOpen)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Ana"})"));
    open();
    ASSERT_TRUE(settles());
    ASSERT_EQ(textOf(findByObjectName(window.get(), u"homeSubtitle"_s)), u"Welcome to your Creator Command Center"_s);

    // Replaces the empty list after Home has loaded, as if the workspace had just been made
    // elsewhere.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([{"id": "ws-1", "name": "Salt & Pine"}])"));
    // Only the shared service is refreshed and Home is not touched, so the new subtitle has to
    // come from Home following that service.
    runTask(WorkspaceContextService::instance().refresh());
    EXPECT_EQ(textOf(findByObjectName(window.get(), u"homeSubtitle"_s)), u"Ready to create \u00b7 Salt & Pine"_s);
}

// Follows a server that stays unavailable until the page gives up, and then the way back through
// the retry button.
TEST_F(HomeTabTest, TriesSixTimesWithOneSyncThenOffersARetry)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(503, R"({"detail": "starting"})"));
    open();
    ASSERT_TRUE(settles());
    EXPECT_EQ(page->view(), HomePage::View::error);
    // All six tries fail with 503, and the sync is sent once among them rather than after each
    // failure.
    EXPECT_EQ(count("GET", u"/user/credentials"_s), 6);
    EXPECT_EQ(count("POST", u"/auth/google"_s), 1);
    const ReceivedRequest sync = *std::find_if(server.requests().begin(), server.requests().end(),
                                               [](const ReceivedRequest &r) { return r.path == u"/auth/google"_s; });
    // The sync identifies the user by the bearer token alone; its body is empty.
    EXPECT_EQ(sync.header("authorization"), "Bearer token-1");
    EXPECT_TRUE(sync.body.isEmpty());
    EXPECT_TRUE(isShown(findLabel(window.get(), u"Couldn't load your account"_s)));

    // A record without a name greets the creator; a retry does the whole load again.
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"email": "a@b.c"})"));
    click(findByObjectName(window.get(), u"homeTryAgain"_s));
    // Waits for the content by name, since settles() would be met at once if the error view were
    // still showing.
    ASSERT_TRUE(waitUntil([this] { return page->view() == HomePage::View::content; }));
    EXPECT_TRUE(greeting().endsWith(u", Creator"_s));
    // Six failed tries and one that succeeds at once make seven.
    EXPECT_EQ(count("GET", u"/user/credentials"_s), 7);
}

TEST_F(HomeTabTest, AFailedFirstTrySyncsOnceAndTheSecondLoads)
{
    // The first request gets the 500 and the second the record, so a single repeat has to be
    // enough.
    server.answerInTurn("GET", u"/user/credentials"_s,
                        {ScriptedAnswer::json(500, "{}"), ScriptedAnswer::json(200, R"({"name": "Bo"})")});
    open();
    ASSERT_TRUE(settles());
    EXPECT_EQ(page->view(), HomePage::View::content);
    EXPECT_EQ(count("GET", u"/user/credentials"_s), 2);
    EXPECT_EQ(count("POST", u"/auth/google"_s), 1);
}

// The console is a widget handed in from outside, so Home must carry it along when it replaces one
// view by another.
TEST_F(HomeTabTest, TheConsoleKeepsItsSlotAcrossRebuilds)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(500, "{}"));
    open();
    auto *console = new QWidget;
    console->setObjectName(u"fakeConsole"_s);
    // Handed over right after opening, before the test has waited for the load to end, so the slot
    // must exist by then.
    page->setConsole(console);
    EXPECT_EQ(page->consoleSlot()->objectName(), u"homeConsoleSlot"_s);
    ASSERT_TRUE(settles());
    // The error view does not show the console, but the page has to keep it for later.
    EXPECT_FALSE(isShown(console));
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Cy"})"));
    click(findByObjectName(window.get(), u"homeTryAgain"_s));
    ASSERT_TRUE(waitUntil([this] { return page->view() == HomePage::View::content; }));
    pump(5);
    EXPECT_TRUE(isShown(console));
    // The same widget must sit in the slot, and the slot in the content column, so being visible
    // somewhere is not enough.
    EXPECT_TRUE(page->consoleSlot()->isAncestorOf(console));
    EXPECT_TRUE(findByObjectName(window.get(), u"homeColumn"_s)->isAncestorOf(console));
}

TEST_F(HomeTabTest, SignedOutHandsOverToTheSignInScreen)
{
    // Comes before open(), since the page decides right away: the view is checked below without a
    // wait.
    identity->setSignedOut();
    open();
    EXPECT_EQ(page->view(), HomePage::View::signingIn);
    EXPECT_NE(findLabel(page, u"Signing you in\u2026"_s), nullptr);
    ASSERT_TRUE(waitUntil([this] { return loginScreens == 1; }));
    // Without a user there is no account to ask for, so no credentials request may be sent.
    EXPECT_EQ(count("GET", u"/user/credentials"_s), 0);
}

TEST_F(HomeTabTest, RecentGenerationsShowTheFiveNewestWithText)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Di"})"));
    // The two dates also differ in form, one with milliseconds and one without, and the page has
    // to read such dates either way.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
    // Every type answers the same: an empty newest result, one dated an hour ago and one undated.
    // The dated one is in Markdown, as the tools write it; a row shows it as a reader would.
    server.answer("GET", u"/generations"_s,
                  ScriptedAnswer::json(200, QStringLiteral(R"([{"result": "", "created_at": "%1"},
                      {"result": "## Titles:\n1. An **hour** old\n2. Next", "created_at": "%2"}, {"result": "No date", "created_at": 5}])")
                                                .arg(now, hourAgo).toUtf8()));
    open();
    ASSERT_TRUE(settles());
    auto *section = findWidget<RecentsSection>(window.get());
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(waitUntil([section] { return !section->isLoading(); }));
    // One request is made for each of eight types. With three results in each answer that makes
    // 24, of which the eight dated ones with text qualify and five are shown.
    EXPECT_EQ(count("GET", u"/generations"_s), 8);
    QStringList rows, ages, excerpts;
    // One pass over all the widgets of the section collects the three columns, told apart by their
    // object names.
    for (QWidget *w : findAll(section)) {
        if (w->objectName() == u"recentRow"_s)
            rows << w->accessibleName();
        if (w->objectName() == u"recentAge"_s)
            ages << textOf(w);
        if (w->objectName() == u"recentExcerpt"_s)
            excerpts << textOf(w);
    }
    // The results shown all have the same date, so these rows also fix the order of types when
    // dates are equal.
    EXPECT_EQ(rows, (QStringList{u"Script"_s, u"Hashtags"_s, u"Ideas"_s, u"Description"_s, u"Repurpose"_s}));
    EXPECT_EQ(ages, QStringList(5, u"1h ago"_s));
    // The heading "## Titles:" is skipped, and the first list item loses its number and its
    // asterisks.
    EXPECT_EQ(excerpts, QStringList(5, u"An hour old"_s));
}

TEST_F(HomeTabTest, RecentActivityListsNewProjectResultsBesideTheGenerations)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Fy"})"));
    // An hour older than the projects, so the project has to come first in the merged list.
    const QString hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    server.answer("GET", u"/generations"_s,
                  ScriptedAnswer::json(200, QStringLiteral(R"([{"result": "An hour old", "created_at": "%1"}])")
                                                .arg(hourAgo).toUtf8()));
    // A result of the New Project wizard, and one without any name, which says nothing.
    server.answer("GET", u"/projects"_s,
                  ScriptedAnswer::json(200, QStringLiteral(R"([{"id": "p1", "project_name": "Five calm habits", "created_at": "%1"},
                      {"id": "p2", "created_at": "%1"}])").arg(now).toUtf8()));
    open();
    ASSERT_TRUE(settles());
    auto *section = findWidget<RecentsSection>(window.get());
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(waitUntil([section] { return !section->isLoading(); }));
    ASSERT_FALSE(section->items().isEmpty());
    EXPECT_EQ(section->items().first().type, u"project"_s);
    EXPECT_EQ(section->items().first().result, u"Five calm habits"_s);
    // One named project and eight generations, one for each type, make nine entries, which are cut
    // to five.
    EXPECT_EQ(section->items().size(), 5);
    QStringList rows;
    for (QWidget *w : findAll(section)) {
        if (w->objectName() == u"recentRow"_s)
            rows << w->accessibleName();
    }
    EXPECT_EQ(rows.value(0), u"Project"_s);
    // Each row opens where its result lives, and "View all" the projects.
    EXPECT_EQ(recents::pageOf(u"project"_s), u"ProjectsPage"_s);
    EXPECT_EQ(recents::pageOf(u"hashtags"_s), u"HashtagGeneratorPage"_s);
}

TEST_F(HomeTabTest, NothingGeneratedShowsTheEmptyCardUntilHomeIsShownAgainAfterAResult)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Ed"})"));
    // A 404 here means that there is nothing yet, so the empty card appears and not a failure.
    server.answer("GET", u"/generations"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    open();
    ASSERT_TRUE(settles());
    auto *section = findWidget<RecentsSection>(window.get());
    ASSERT_TRUE(waitUntil([section] { return !section->isLoading(); }));
    EXPECT_NE(findLabel(section, u"Nothing generated yet \u2014 your recent activity will show up here."_s), nullptr);
    // Taken after the first load, so that the requests of the second can be told apart from it.
    const int generationsAsked = count("GET", u"/generations"_s);

    // A page opened over Home made a project; back on Home it is listed.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    server.answer("GET", u"/projects"_s,
                  ScriptedAnswer::json(200, QStringLiteral(R"([{"id": "p1", "project_name": "Made meanwhile", "created_at": "%1"}])")
                                                .arg(now).toUtf8()));
    // Hiding and showing the page plays the part of another page opened over Home and closed
    // again.
    page->setVisible(false);
    page->setVisible(true);
    ASSERT_TRUE(waitUntil([section] { return !section->items().isEmpty(); }));
    EXPECT_EQ(section->items().first().result, u"Made meanwhile"_s);
    EXPECT_EQ(findLabel(section, u"Nothing generated yet \u2014 your recent activity will show up here."_s), nullptr);
    // Coming back asks for all eight types again, and does so once.
    EXPECT_EQ(count("GET", u"/generations"_s), generationsAsked + 8);
}

// Recent activity that could not be read is said with a Retry, not taken for nothing generated;
// the backend back, Retry lists it.
TEST_F(HomeTabTest, RecentActivityThatCouldNotBeReadSaysSoAndRetries)
{
    const QString emptyText = u"Nothing generated yet \u2014 your recent activity will show up here."_s;
    struct Case {
        const char *name;
        // When set, requests go to a closed port, so the two statuses of that case are not
        // reached.
        bool down;
        int generations, projects;   // the statuses answered
        bool failureShown;
    };
    // One failed source out of two is enough to report a failure, as "the projects only" shows. A
    // 404 from both counts as no activity.
    const Case cases[] = {
        {"refused", true, 200, 200, true},
        {"server errors", false, 500, 503, true},
        {"the projects only", false, 200, 500, true},
        {"none yet", false, 404, 404, false},
    };
    for (const Case &c : cases) {
        // Adds the name of the case to any failure inside the loop, which otherwise would not tell
        // which case it was.
        SCOPED_TRACE(c.name);
        // Set in every round, so a case does not inherit the address of the one before.
        ApiConfig::setBaseUrlForTesting(c.down ? u"http://127.0.0.1:%1"_s.arg(closedPort()) : server.baseUrl());
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(c.generations, c.generations == 200 ? "[]" : "{}"));
        server.answer("GET", u"/projects"_s, ScriptedAnswer::json(c.projects, c.projects == 200 ? "[]" : "{}"));
        // Each case gets a section of its own, shown without Home, so neither the account load nor
        // an earlier result plays a part.
        RecentsSection section;
        showAndWait(&section, QSize(600, 300));
        ASSERT_TRUE(waitUntil([&] { return !section.isLoading(); }));
        pump();   // cards added to a shown section appear from the event loop
        EXPECT_EQ(section.hasFailed(), c.failureShown);
        EXPECT_EQ(isShown(findByObjectName(&section, u"recentsFailed"_s)), c.failureShown);
        // The failure card and the empty card exclude each other, so a failed read cannot be taken
        // for an empty history.
        EXPECT_EQ(isShown(findLabel(&section, emptyText)), !c.failureShown);
        if (!c.failureShown)
            continue;

        // The address and both answers are put right before the click, because the retry sends its
        // requests to whatever is set then.
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
        server.answer("GET", u"/projects"_s,
                      ScriptedAnswer::json(200, QStringLiteral(R"([{"id": "p1", "project_name": "Back again", "created_at": "%1"}])")
                                                    .arg(now).toUtf8()));
        click(findByObjectName<QPushButton>(&section, u"recentsRetry"_s));
        // Waits for items as well, since the section may not yet be loading when first asked, and
        // would then look finished.
        ASSERT_TRUE(waitUntil([&] { return !section.isLoading() && !section.items().isEmpty(); }));
        EXPECT_FALSE(section.hasFailed());
        EXPECT_EQ(section.items().first().result, u"Back again"_s);
        EXPECT_FALSE(findByObjectName(&section, u"recentsFailed"_s));
    }
}

// Home's "View all" shows the shell's Projects tab, with the shell's rail around it, rather than a
// bare Projects page above the shell.
TEST_F(HomeTabTest, ViewAllShowsTheProjectsTabOfTheShell)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Ana"})"));
    pages::registerPage(u"HomePage"_s, [](const pages::PageArgs &) -> QWidget * { return new HomePage; });
    // A bare widget with a known name stands in for the projects page, so the test can see it
    // shown without loading real projects.
    pages::registerPage(u"ProjectsPage"_s, [](const pages::PageArgs &) -> QWidget * {
        auto *projects = new QWidget;
        projects->setObjectName(u"ProjectsStandIn"_s);
        return projects;
    });
    // Builds the window itself instead of calling open(), because here Home has to sit inside the
    // shell and not be the root page.
    window = std::make_unique<PageNavigator>();
    auto *shell = new MainPage(0);
    window->setRootPage(shell);
    showAndWait(window.get(), QSize(1100, 800));
    // Stored in the fixture's member, since settles() reads the view from there.
    page = shell->findChild<HomePage *>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(settles());
    // At a width of 1100 the shell shows its side rail, which has to be there before the click for
    // the later check to mean anything.
    ASSERT_TRUE(shell->hasSideNav());

    click(findByObjectName(window.get(), u"homeViewAll"_s));
    EXPECT_TRUE(waitUntil([&] { return shell->selectedIndex() == 1; }));
    // A depth of 1 leaves the shell as the only page, so the projects were reached by changing the
    // tab.
    EXPECT_EQ(window->depth(), 1) << "nothing was opened above the shell";
    EXPECT_TRUE(shell->hasSideNav());
    EXPECT_TRUE(isShown(shell->findChild<QWidget *>(u"ProjectsStandIn"_s)));
}
