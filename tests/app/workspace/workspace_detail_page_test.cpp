#include "workspace_detail_fixture.h"
#include "support/scripted_server.h"

#include "UI/Feedback/v_sheet.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Detail/workspace_home_tab.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using workspace_detail_testing::DetailPageTest;

namespace {

// Null when no button has the name. visibleAction turns that into false, while tests that click
// the result directly count on the button being there.
QToolButton *action(QWidget *root, const QString &name)
{
    return findByObjectName<QToolButton>(root, name);
}

// A missing button and a hidden one give the same answer, so this fits checks on what the user
// sees, not on what was built.
bool visibleAction(QWidget *root, const QString &name)
{
    QToolButton *button = action(root, name);
    return button && isShown(button);
}

// The cards share one object name, so the accessible name, which carries the title, picks the
// right one.
QAbstractButton *toolCard(QWidget *root, const QString &title)
{
    return findWidget<QAbstractButton>(root, [&](QAbstractButton *b) {
        return b->objectName() == u"toolCard"_s && b->accessibleName() == title;
    });
}

} // namespace

TEST(WorkspaceDetailWidth, LimitFollowsTheBreakpoint)
{
    struct Case { qreal width; std::optional<int> limit; };
    // The limit changes at 640, 1024 and 1440, and each of these widths already belongs to the
    // wider range: 639 has no limit, 640 gives 900, 1023 still 900 and 1024 gives 1200.
    const Case cases[] = {{639, std::nullopt}, {640, 900}, {1023, 900}, {1024, 1200}, {1439, 1200}, {1440, 1440}};
    for (const Case &c : cases)
        EXPECT_EQ(workspace_detail::maxBodyWidth(c.width), c.limit) << c.width;
}

// Opens the same workspace under three kinds of access in turn. A writer may create but not touch
// the brand, a reader may do neither, and a record without an access is treated as the owner's
// own.
TEST_F(DetailPageTest, ControlsFollowTheCallersAccess)
{
    const auto member = backend.createUser();
    struct Case {
        const char *name;
        std::optional<QString> share;   // none: the owner's own workspace, opened without an access
        bool create, brandKit, gear, newDraft;
        QString shareTip;
    };
    const Case cases[] = {
        {"read member", u"read"_s, false, false, false, false, u"Access"_s},
        {"write member", u"write"_s, true, false, false, true, u"Access"_s},
        {"owner, access absent", std::nullopt, true, true, true, true, u"Share"_s},
    };
    // Made while the owner is signed in, before any sharing, so each case finds a draft card whose
    // three-dot button can be tried.
    makePost(u"only a draft"_s, u"draft"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workspace opened;
        if (c.share) {
            share(member, *c.share);
            signIn(member);
            opened = workspaceRecord();
            // Guards the setup: if the record did not carry the granted access, the case would be
            // testing something else.
            ASSERT_EQ(opened.access, c.share);
        } else {
            signIn(owner);
            opened = workspaceRecord();
            // Clearing the access makes the record look like one that came without the field.
            opened.access.reset();
        }
        open(opened);
        EXPECT_EQ(isShown(findByObjectName(page, u"createButton"_s)), c.create);
        EXPECT_EQ(visibleAction(page, u"brandKitAction"_s), c.brandKit);
        EXPECT_EQ(visibleAction(page, u"brandSettingsAction"_s), c.gear);
        EXPECT_EQ(action(page, u"shareAction"_s)->toolTip(), c.shareTip);
        for (const auto &always : {u"chatAction"_s, u"activityAction"_s, u"shareAction"_s, u"backupAction"_s})
            EXPECT_TRUE(visibleAction(page, always)) << always.toStdString();
        EXPECT_EQ(action(page, u"chatAction"_s)->toolTip(), u"Chat with your workspace"_s);
        EXPECT_EQ(action(page, u"activityAction"_s)->toolTip(), u"Activity"_s);
        EXPECT_EQ(action(page, u"backupAction"_s)->toolTip(), u"Export Backup"_s);
        // The tools tab shows its 16 cards in each of the three cases, readers included.
        EXPECT_EQ(findAll<QAbstractButton>(page->findChild<QWidget *>(u"toolsTab"_s)).size(), 16);
        page->selectTab(WorkspaceDetailPage::draftsTab);
        pump();
        EXPECT_EQ(isShown(findByObjectName(page, u"newDraftButton"_s)), c.newDraft);
        // A reader's three-dot button starts nothing.
        PostListItem *draft = card(WorkspaceDetailPage::draftsTab, u"only a draft"_s);
        ASSERT_NE(draft, nullptr);
        // The button is visible for a reader too; what differs is the click, which starts
        // selection mode just for those who may write.
        EXPECT_TRUE(draft->moreButton()->isVisibleTo(draft));
        draft->moreButton()->click();
        EXPECT_EQ(page->selectionMode(), c.newDraft);
        // Closes the page before the next case signs somebody else in, so the old page cannot go
        // on working under the new user.
        window.reset();
    }
}

TEST_F(DetailPageTest, ReaderWithoutDraftsStillGetsTheEmptyStatesButton)
{
    const auto member = backend.createUser();
    share(member, u"read"_s);
    signIn(member);
    open(workspaceRecord());
    ContentTabView *drafts = page->tabView(WorkspaceDetailPage::draftsTab);
    EXPECT_EQ(drafts->state(), ContentTabView::State::empty);
    page->selectTab(WorkspaceDetailPage::draftsTab);
    pump();
    // The tab's own button and the one in the empty state follow different rules: the first is not
    // there for a reader, the second is shown to a reader as well.
    EXPECT_EQ(findByObjectName(page, u"newDraftButton"_s), nullptr);
    auto *button = findByObjectName<QPushButton>(drafts, u"emptyAction"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(isShown(button));
    EXPECT_EQ(button->text(), u"New Draft"_s);
}

TEST_F(DetailPageTest, HeaderShowsTheBrandAndTheFreshCopyReplacesTheOpenedOne)
{
    // The copy handed to the page lacks values the backend has, which makes the moment of the
    // replacement visible.
    Workspace stale = workspaceRecord();
    stale.brandName.reset();
    stale.brandDescription.reset();
    stale.niche.reset();
    // Empty, not missing: a missing niche is shown as "Not set", while an empty tone is shown as a
    // blank.
    stale.tone = QString();
    // Does not wait for the lists, because the fresh copy could arrive meanwhile and the opened
    // one would no longer be on screen.
    open(stale, QSize(1280, 860), false);
    // The opened copy first: no brand name, no description, niche missing, tone empty.
    EXPECT_EQ(findLabel(page, u"Sunrise Studio"_s)->objectName(), u"workspaceTitle"_s);
    EXPECT_NE(findLabel(page, u"No brand description added yet."_s), nullptr);
    // The header gives the niche first and the tone second, and the checks below rely on that
    // order.
    auto values = findAll<ClampedLabel>(page->findChild<QWidget *>(u"workspaceHeader"_s));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0]->text(), u"Not set"_s);
    EXPECT_EQ(values[1]->text(), QString());

    // The stale copy has no brand name, so a brand name appearing means that the fresh copy has
    // arrived.
    ASSERT_TRUE(waitUntil([this] { return page->currentWorkspace().brandName.has_value(); }));
    // The brand name goes before the workspace name in the title: without it the title was Sunrise
    // Studio, with it Sunrise Bakery.
    EXPECT_EQ(page->findChild<QLabel *>(u"workspaceTitle"_s)->text(), u"Sunrise Bakery"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"brandDescription"_s)->text(), u"Bread with soul"_s);
    // Looked up again because the header may have been rebuilt for the fresh copy, which would
    // leave the earlier pointers without a widget.
    values = findAll<ClampedLabel>(page->findChild<QWidget *>(u"workspaceHeader"_s));
    EXPECT_EQ(values[0]->text(), u"artisan baking"_s);
    EXPECT_EQ(values[1]->text(), u"playful"_s);
    // The app works in this workspace now, with the fresh copy.
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->id, workspaceId);
}

TEST_F(DetailPageTest, AnUnknownWorkspaceKeepsTheOpenedCopyAndShowsEmptyTabs)
{
    Workspace ghost;
    ghost.id = u"no-such-workspace"_s;
    ghost.name = u"Ghost"_s;
    open(ghost);
    // Leaves a little more time for the read of the unknown workspace to come back, so that a late
    // failure could still disturb the title.
    pump(50);
    EXPECT_EQ(page->currentWorkspace().name, u"Ghost"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"workspaceTitle"_s)->text(), u"Ghost"_s);
    // A refused list is an empty tab, not an error.
    for (auto tab : {WorkspaceDetailPage::postsTab, WorkspaceDetailPage::draftsTab, WorkspaceDetailPage::projectsTab})
        EXPECT_EQ(page->tabView(tab)->state(), ContentTabView::State::empty) << tab;
}

// Projects the server failed to give are said as a failure, not as none generated; the
// backend back, the next load lists them.
TEST_F(DetailPageTest, ProjectsThatCouldNotBeReadAreAFailureNotAnEmptyTab)
{
    makeProject(u"Spring reel"_s);
    // Read while the API points to the backend, since the loop moves the base URL away before it
    // opens the page.
    const Workspace workspace = workspaceRecord();
    testing_support::ScriptedServer failing;
    failing.answer("GET", u"/projects"_s, testing_support::ScriptedAnswer::json(500, R"({"detail":"Store is offline"})"));
    struct Case {
        const char *name;
        QString baseUrl;
    };
    // One address has nothing listening and the other answers /projects with a 500. Both must end
    // in the same error state and message.
    const Case cases[] = {
        {"refused", u"http://127.0.0.1:%1"_s.arg(testing_support::closedPort())},
        {"server error", failing.baseUrl()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApiConfig::setBaseUrlForTesting(c.baseUrl);
        open(workspace);
        ContentTabView *projects = page->tabView(WorkspaceDetailPage::projectsTab);
        // open has waited for the lists to stop loading, so this is the final state of the failed
        // read.
        EXPECT_EQ(projects->state(), ContentTabView::State::error);
        EXPECT_NE(findLabel(projects, u"Failed to load projects."_s), nullptr);

        // The page stays open and just the address is put back, so the same view has to move from
        // the error to a list with the one project.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        testing_support::runTask(page->loadProjects());
        EXPECT_EQ(projects->state(), ContentTabView::State::list);
        EXPECT_EQ(projects->cards().size(), 1);
    }
}

TEST_F(DetailPageTest, BodyWidthIsLimitedPerBreakpoint)
{
    struct Case { int window; int body; };
    // The body takes the smaller of the window's width and the limit for that width: 1023 is held
    // at 900, 1024 lies under its limit of 1200 and stays 1024, and 1700 is cut to 1440.
    const Case cases[] = {{639, 639}, {640, 640}, {1023, 900}, {1024, 1024}, {1439, 1200}, {1440, 1440}, {1700, 1440}};
    open(workspaceRecord(), QSize(1280, 800), false);
    for (const Case &c : cases) {
        window->resize(c.window, 800);
        pump();
        EXPECT_EQ(page->bodyWidth(), c.body) << c.window;
        // The rest of the width is split evenly with integer division: a window of 1023 leaves 123
        // beside a body of 900, so the left edge is at 61.
        const int left = page->findChild<QWidget *>(u"workspaceBody"_s)->geometry().left();
        EXPECT_EQ(left, (c.window - c.body) / 2) << c.window;
    }
}

TEST_F(DetailPageTest, TabsAndTheirButtons)
{
    open(workspaceRecord());
    auto *tabs = page->findChild<QTabBar *>(u"workspaceTabBar"_s);
    ASSERT_NE(tabs, nullptr);
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    EXPECT_EQ(labels, (QStringList{u"Overview"_s, u"Posts"_s, u"Drafts"_s, u"Projects"_s, u"Tools"_s}));
    EXPECT_EQ(page->currentTab(), WorkspaceDetailPage::overviewTab);
    EXPECT_NE(page->homeTab(), nullptr);

    struct Empty { WorkspaceDetailPage::Tab tab; QString message; QString button; };
    // A new workspace has no content, so the three list tabs can be checked in their empty state
    // right after opening, with their own message and button.
    const Empty empties[] = {
        {WorkspaceDetailPage::postsTab, u"No posts in this workspace."_s, u"Create Post"_s},
        {WorkspaceDetailPage::draftsTab,
         u"No drafts yet. Run the Content Planner, start a post with AI, or create a manual draft."_s, u"New Draft"_s},
        {WorkspaceDetailPage::projectsTab, u"No projects generated for this workspace yet."_s, u"Create Project"_s},
    };
    for (const Empty &e : empties) {
        ContentTabView *view = page->tabView(e.tab);
        EXPECT_EQ(view->state(), ContentTabView::State::empty);
        EXPECT_EQ(findByObjectName<QLabel>(view, u"emptyMessage"_s)->text(), e.message);
        EXPECT_EQ(findByObjectName<QPushButton>(view, u"emptyAction"_s)->text(), e.button);
    }
    QStringList titles;
    for (auto *card : findAll<QAbstractButton>(page->findChild<QWidget *>(u"toolsTab"_s)))
        titles << card->accessibleName();
    // The titles are compared as an ordered list, so a card that was moved or renamed fails here
    // just like a missing one.
    EXPECT_EQ(titles, (QStringList{u"Product to Video Ad"_s, u"Viral Video Remaker"_s, u"Storyboard Studio"_s,
                                   u"AI Video Dubbing"_s, u"AI Ghost Editor"_s, u"Render Queue"_s,
                                   u"Digital Twin Training"_s, u"Instant Voice Cloner"_s, u"Draft Composer"_s, u"AI Content Planner"_s,
                                   u"Analytics Overview"_s, u"Chat With Your Workspace"_s, u"Knowledge Base"_s,
                                   u"Profile Glow-Up"_s, u"Workspace Skills"_s, u"Brand Deals"_s}));
}

TEST_F(DetailPageTest, ScreensOpenWithWhatTheyNeed)
{
    for (const auto &name : {u"ChatListPage"_s, u"BrandKitEditorPage"_s, u"ProductToVideoPage"_s,
                             u"StoryboardStudioPage"_s, u"AnalyticsPage"_s})
        standIn(name);
    open(workspaceRecord());

    // The order of these clicks matters, because the checks at the end read the entries by
    // position: chat, brand kit, product video, storyboard, analytics.
    action(page, u"chatAction"_s)->click();
    closeTop(std::nullopt);
    action(page, u"brandKitAction"_s)->click();
    closeTop(std::nullopt);
    for (const auto &title : {u"Product to Video Ad"_s, u"Storyboard Studio"_s, u"Analytics Overview"_s}) {
        toolCard(page, title)->click();
        closeTop(std::nullopt);
    }
    // The voice cloner is a sheet over the page, not a page of its own.
    standIn(u"VoiceCloningModal"_s);
    toolCard(page, u"Instant Voice Cloner"_s)->click();
    // This is the sixth entry. The widget must be inside a sheet while the detail page stays the
    // top page.
    ASSERT_TRUE(waitUntil([this] { return opened.size() == 6 && VSheet::of(opened.back().page) != nullptr; }));
    EXPECT_EQ(window->topPage(), page);
    // closeTop cannot serve here, as it waits for a top page other than the detail page. The sheet
    // is closed directly, and the entry's pointer turning null shows that it is gone.
    VSheet::close(opened.back().page);
    ASSERT_TRUE(waitUntil([this] { return !opened.back().page; }));
    // Removes the sheet's entry, so the count and the positions below cover the five pages alone.
    opened.pop_back();
    // Cards whose screens are not in the app open nothing.
    pages::unregisterForTesting(u"BrandDealsDashboardPage"_s);
    toolCard(page, u"Brand Deals"_s)->click();
    // Nothing signals that no page was opened, so the events get a moment to run before the top
    // page is checked.
    pump(20);
    EXPECT_EQ(window->topPage(), page);

    ASSERT_EQ(opened.size(), 5u);
    EXPECT_EQ(opened[0].name, u"ChatListPage"_s);
    EXPECT_EQ(opened[0].args.extra.value(u"workspace"_s).value<Workspace>().id, workspaceId);
    // The brand kit is given the workspace's name, never its brand name.
    EXPECT_EQ(opened[1].args.extra.value(u"workspaceId"_s).toString(), workspaceId);
    EXPECT_EQ(opened[1].args.extra.value(u"workspaceName"_s).toString(), u"Sunrise Studio"_s);
    EXPECT_EQ(opened[2].args.workspaceId, workspaceId);
    // The video tool gets the workspace's id alone, while the storyboard next to it is handed the
    // whole workspace.
    EXPECT_FALSE(opened[2].args.extra.contains(u"workspace"_s));
    EXPECT_EQ(opened[3].args.extra.value(u"workspace"_s).value<Workspace>().id, workspaceId);
    EXPECT_EQ(opened[4].name, u"AnalyticsPage"_s);

    // The back arrow closes the page.
    action(page, u"backButton"_s)->click();
    // A depth of 1 means that just the root page is left.
    EXPECT_TRUE(waitUntil([this] { return window->depth() == 1; }));
}

// The video job tools that have no other way in open from here with the workspace's id.
TEST_F(DetailPageTest, VideoToolCardsOpenTheirToolsForTheWorkspace)
{
    // Pairs the title on the card with the page name it must lead to.
    const std::pair<QString, QString> cards[] = {{u"AI Video Dubbing"_s, u"DubbingPage"_s},
                                                 {u"AI Ghost Editor"_s, u"GhostEditorPage"_s},
                                                 {u"Render Queue"_s, u"RenderQueuePage"_s},
                                                 {u"Digital Twin Training"_s, u"DigitalTwinPage"_s}};
    for (const auto &[title, name] : cards)
        standIn(name);
    open(workspaceRecord());
    for (const auto &[title, name] : cards) {
        toolCard(page, title)->click();
        // Entries of the earlier cards stay in opened, so the last one must have the expected name
        // before its arguments are read.
        ASSERT_TRUE(waitUntil([&] { return !opened.empty() && opened.back().name == name; })) << title.toStdString();
        EXPECT_EQ(opened.back().args.workspaceId, workspaceId) << title.toStdString();
        closeTop(std::nullopt);
    }
}

TEST_F(DetailPageTest, ReturnsReloadOnlyWhatTheScreenCouldHaveChanged)
{
    for (const auto &name : {u"PlatformPickerPage"_s, u"ContentPlanPage"_s, u"PlatformPublisherEntryPage"_s})
        standIn(name);
    open(workspaceRecord());
    page->selectTab(WorkspaceDetailPage::toolsTab);

    // One row holds the click, the answer the screen closes with, and which of the two lists
    // should reload because of it.
    struct Case {
        const char *name;
        std::function<void()> trigger;
        std::optional<QVariant> answer;
        bool projectsReload, draftsReload;
    };
    // The answer true from the wizard reloads the projects, and from the planner or the publisher
    // entry the drafts. Leaving without a value, or with false, reloads neither.
    const Case cases[] = {
        {"wizard finished", [this] { toolCard(page, u"Draft Composer"_s)->click(); }, QVariant(true), true, false},
        {"wizard left", [this] { toolCard(page, u"Draft Composer"_s)->click(); }, std::nullopt, false, false},
        {"planner from its results", [this] { toolCard(page, u"AI Content Planner"_s)->click(); }, QVariant(true), false, true},
        {"planner left early", [this] { toolCard(page, u"AI Content Planner"_s)->click(); }, std::nullopt, false, false},
        {"publisher entry after an import",
         [this] { findByObjectName<QPushButton>(page, u"newDraftButton"_s)->click(); }, QVariant(true), false, true},
        {"publisher entry left",
         [this] { findByObjectName<QPushButton>(page, u"newDraftButton"_s)->click(); }, QVariant(false), false, false},
    };
    int made = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tag = QString::number(++made);
        // One project and one draft are added without the page knowing. A list that reloads
        // therefore grows, and one that does not keeps its old count.
        makeProject(u"project "_s + tag);
        makePost(u"draft "_s + tag, u"draft"_s);
        const auto projectsBefore = page->tabView(WorkspaceDetailPage::projectsTab)->cards().size();
        const auto draftsBefore = cards(WorkspaceDetailPage::draftsTab).size();
        const size_t openedBefore = opened.size();
        c.trigger();
        closeTop(c.answer);
        ASSERT_EQ(opened.size(), openedBefore + 1);
        // Growth is compared with "more than", not "one more", because additions from earlier rows
        // can still be unseen. The drafts first reload in the third row and go from 0 to 3.
        const auto projectsGrew = [&] {
            return page->tabView(WorkspaceDetailPage::projectsTab)->cards().size() > projectsBefore;
        };
        const auto draftsGrew = [&] { return cards(WorkspaceDetailPage::draftsTab).size() > draftsBefore; };
        // A list that should not reload counts as done at once, so the wait depends just on the
        // lists expected to grow.
        if (c.projectsReload || c.draftsReload) {
            EXPECT_TRUE(waitUntil([&] { return (!c.projectsReload || projectsGrew()) && (!c.draftsReload || draftsGrew()); }));
        }
        // Time for a reload that should not come.
        pump(100);
        // A reload that began during the pump is allowed to finish, so its result is part of the
        // counts below.
        ASSERT_TRUE(waitForLoads());
        EXPECT_EQ(projectsGrew(), c.projectsReload);
        EXPECT_EQ(draftsGrew(), c.draftsReload);
    }
    EXPECT_EQ(opened.front().name, u"PlatformPickerPage"_s);
    EXPECT_EQ(window->routeNameAt(1), u"/WorkspaceDetailPage"_s);
}

TEST_F(DetailPageTest, BrandSettingsReturnReplacesTheWorkspaceEverywhere)
{
    standIn(u"BrandSettingsPage"_s);
    open(workspaceRecord());
    action(page, u"brandSettingsAction"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return !opened.empty(); }));
    // The settings screen is handed the whole workspace. The test changes that copy and returns
    // it, the way a finished edit comes back.
    Workspace changed = opened.back().args.extra.value(u"workspace"_s).value<Workspace>();
    // The accounts are passed through unchanged and the two named fields replaced; the id and the
    // other fields come along from the copy.
    changed = changed.copyWith(changed.connectedAccounts, {.brandName = u"Moonrise Bakery"_s, .brandColor = u"#00AA55"_s});
    closeTop(QVariant::fromValue(changed));
    // The backend still has Sunrise Bakery, since nothing was saved there, so this title has to
    // come from the returned value.
    ASSERT_TRUE(waitUntil([this] { return page->findChild<QLabel *>(u"workspaceTitle"_s)->text() == u"Moonrise Bakery"_s; }));
    EXPECT_EQ(page->currentWorkspace().brandName, u"Moonrise Bakery"_s);
    // The shared context must follow as well, or other screens would go on with the old brand
    // name.
    EXPECT_EQ(WorkspaceContextService::instance().activeWorkspace()->brandName, u"Moonrise Bakery"_s);

    // Closing without a value changes nothing.
    action(page, u"brandSettingsAction"_s)->click();
    closeTop(std::nullopt);
    EXPECT_EQ(page->currentWorkspace().brandName, u"Moonrise Bakery"_s);
}

TEST_F(DetailPageTest, WhatTheBrandKitSavedReachesTheHeaderAndTheSettings)
{
    standIn(u"BrandKitEditorPage"_s);
    standIn(u"BrandSettingsPage"_s);
    open(workspaceRecord());
    // Finds the box by its accessible name and then the value inside it. The search starts anew on
    // each call, so it still works after the header has been rebuilt.
    const auto statShows = [this](const QString &stat, const QString &text) {
        for (QFrame *box : page->findChildren<QFrame *>(u"headerStat"_s)) {
            if (box->accessibleName() != stat)
                continue;
            for (ClampedLabel *value : box->findChildren<ClampedLabel *>(u"statValue"_s))
                if (value->text() == text)
                    return true;
        }
        return false;
    };
    ASSERT_TRUE(statShows(u"Tone"_s, u"playful"_s));

    action(page, u"brandKitAction"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return !opened.empty(); }));
    EXPECT_EQ(opened.back().args.extra.value(u"workspaceName"_s).toString(), u"Sunrise Studio"_s);
    // The kit writes its three fields, as its save does, and is left without a value.
    testing_support::runTask(ApiService::updateWorkspace(
        workspaceId, QJsonObject{{u"tone"_s, u"Witty"_s}, {u"niche"_s, u"Sourdough"_s},
                                 {u"target_audience"_s, u"Home bakers"_s}}));
    // No value is handed back, so the new tone can reach the header just by reading the workspace
    // again.
    closeTop(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return statShows(u"Tone"_s, u"Witty"_s); }));
    EXPECT_TRUE(statShows(u"Niche"_s, u"Sourdough"_s));

    // The settings page starts from the saved values, so its save cannot undo the kit's.
    action(page, u"brandSettingsAction"_s)->click();
    // Until the settings open, the last entry is still the brand kit's, so the name is waited for
    // before the arguments are read.
    ASSERT_TRUE(waitUntil([this] { return opened.back().name == u"BrandSettingsPage"_s; }));
    const Workspace given = opened.back().args.extra.value(u"workspace"_s).value<Workspace>();
    EXPECT_EQ(given.tone, u"Witty"_s);
    EXPECT_EQ(given.niche, u"Sourdough"_s);
    // The third saved field is checked on the workspace handed over, which shows that the whole
    // record was refreshed and not just the two values in the header.
    EXPECT_EQ(given.targetAudience, u"Home bakers"_s);
    closeTop(std::nullopt);
}

TEST_F(DetailPageTest, ComposerOfADraftReloadsBothListsWhenItSaved)
{
    standIn(u"LinkedInSchedulerPage"_s);
    const QString draftId = makePost(u"to publish"_s, u"draft"_s);
    open(workspaceRecord());
    EXPECT_EQ(texts(WorkspaceDetailPage::draftsTab), QStringList{u"to publish"_s});
    EXPECT_TRUE(texts(WorkspaceDetailPage::postsTab).isEmpty());

    // The card is on the drafts tab, so that tab is brought up and its events processed before the
    // click.
    page->selectTab(WorkspaceDetailPage::draftsTab);
    pump();
    click(card(WorkspaceDetailPage::draftsTab, u"to publish"_s));
    ASSERT_TRUE(waitUntil([this] { return !opened.empty(); }));
    // Through the composer router, which hands the post itself.
    const SocialPost handed = opened.back().args.extra.value(u"post"_s).value<SocialPost>();
    EXPECT_EQ(handed.id, draftId);
    EXPECT_EQ(handed.text, u"to publish"_s);
    EXPECT_EQ(opened.back().args.workspaceId, workspaceId);
    // The composer publishes it, then closes with true.
    runTask(ApiService::updateSocialPost(draftId, QJsonObject{{u"status"_s, u"published"_s}}));
    closeTop(QVariant(true));
    // The one post moves from the drafts to the posts, so the first list must become empty and the
    // second filled. Reloading just one of them would not end this wait.
    EXPECT_TRUE(waitUntil([this] {
        return page->tabView(WorkspaceDetailPage::draftsTab)->state() == ContentTabView::State::empty
               && page->tabView(WorkspaceDetailPage::postsTab)->state() == ContentTabView::State::list;
    }));
    EXPECT_EQ(texts(WorkspaceDetailPage::postsTab), QStringList{u"to publish"_s});
}

TEST_F(DetailPageTest, RegisteredInThePageTable)
{
    Workspace workspace = workspaceRecord();
    pages::PageArgs args;
    // The page is built from the "workspace" entry of the arguments, which is the key the other
    // screens are handed their workspace under too.
    args.extra.insert(u"workspace"_s, QVariant::fromValue(workspace));
    ASSERT_TRUE(pages::has(u"WorkspaceDetailPage"_s));
    // The page has no parent and is not given to a navigator, so the test owns it and the pointer
    // deletes it.
    std::unique_ptr<QWidget> built(pages::create(u"WorkspaceDetailPage"_s, args));
    auto *detail = qobject_cast<WorkspaceDetailPage *>(built.get());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->currentWorkspace().id, workspaceId);
}

TEST_F(DetailPageTest, ALongTitleStaysCentredAndEndsInAnEllipsis)
{
    Workspace workspace = workspaceRecord();
    workspace.brandName = u"The Extraordinarily Long Named Artisan Sourdough and Viennoiserie Cooperative"_s;
    Workspace ghost = workspace;
    ghost.id = u"not-on-the-backend"_s;   // keeps the opened copy
    // A window of 700 is too narrow for the long name beside the buttons, which forces the title
    // to be shortened.
    open(ghost, QSize(700, 800), false);
    auto *title = page->findChild<QLabel *>(u"workspaceTitle"_s);
    EXPECT_TRUE(title->text().endsWith(u"…"_s)) << title->text().toStdString();
    // The full name stays in the accessible name, so it is not lost when the visible text is cut.
    EXPECT_EQ(title->accessibleName(), *workspace.brandName);
    const QRect onBar = title->geometry();
    // One pixel of tolerance covers the rounding when a width is halved as an integer.
    EXPECT_NEAR(onBar.center().x(), title->parentWidget()->width() / 2, 1);
    for (auto *action : title->parentWidget()->findChildren<QToolButton *>()) {
        // A hidden button takes no room on the bar and its geometry may be out of date, so just
        // the visible ones are compared.
        if (action->isVisible()) {
            EXPECT_FALSE(onBar.intersects(action->geometry())) << action->objectName().toStdString();
        }
    }
    // Widening must bring back the whole name, so the page has to keep it apart from the shortened
    // text.
    window->resize(1440, 800);
    pump();
    EXPECT_EQ(title->text(), *workspace.brandName);
}

TEST_F(DetailPageTest, LeavingTheCalendarReloadsTheListsAndTheOverviewWhateverItAnswers)
{
    standIn(u"ContentCalendarPage"_s);
    open(workspaceRecord());
    WorkspaceHomeTab *home = page->homeTab();
    ASSERT_NE(home, nullptr);
    QWidget *week = nullptr;
    // The card has to exist and be shown before it can be clicked; the assignment keeps the one
    // that ended the wait.
    ASSERT_TRUE(waitUntil([&] { return (week = findByObjectName(home, u"weekCard"_s)) && isShown(week); }));
    click(week);
    ASSERT_TRUE(waitUntil([this] { return !opened.empty(); }));
    EXPECT_EQ(opened.back().args.extra.value(u"workspace"_s).value<Workspace>().id, workspaceId);
    // The calendar moved things around meanwhile.
    makePost(u"planned in the calendar"_s);
    makePost(u"drafted in the calendar"_s, u"draft"_s);
    makeProject(u"made in the calendar"_s);
    // Created before the calendar closes, so a quick reload is not missed and loads that finished
    // earlier are not counted.
    QSignalSpy overview(home, &WorkspaceHomeTab::loadFinished);
    // Closed without a value, which reloads nothing after the wizard or the planner; here the
    // three lists and the overview must reload all the same.
    closeTop(std::nullopt);
    EXPECT_TRUE(waitUntil([&] {
        return texts(WorkspaceDetailPage::postsTab) == QStringList{u"planned in the calendar"_s}
               && texts(WorkspaceDetailPage::draftsTab) == QStringList{u"drafted in the calendar"_s}
               && page->tabView(WorkspaceDetailPage::projectsTab)->cards().size() == 1 && !overview.isEmpty();
    }));
}

TEST_F(DetailPageTest, TheOverviewsRefreshSitsInTheHeaderAndReloadsTheOverview)
{
    open(workspaceRecord(), QSize(1280, 860));
    WorkspaceHomeTab *home = page->homeTab();
    ASSERT_NE(home, nullptr);
    // No row of its own above the first card: the button stands in the workspace header,
    // and it still does so after the header was built again from the fresh copy.
    ASSERT_TRUE(waitUntil([&] { return page->currentWorkspace().brandName.has_value() && !home->isRefreshing(); }));
    // The row must not exist in the home tab at all, as a hidden one would still be found by name.
    EXPECT_EQ(findByObjectName(home, u"refreshRow"_s), nullptr);
    QToolButton *refresh = nullptr;
    // Header and button are looked up on each try, because a rebuilt header brings a new button
    // and an old pointer would be stale.
    ASSERT_TRUE(waitUntil([&] {
        auto *header = page->findChild<QWidget *>(u"workspaceHeader"_s);
        refresh = header ? action(header, u"refreshButton"_s) : nullptr;
        return refresh && isShown(refresh);
    }));

    // Starts once the first refresh is over, so a finished load seen here belongs to the click.
    QSignalSpy reloaded(home, &WorkspaceHomeTab::loadFinished);
    click(refresh);
    EXPECT_TRUE(waitUntil([&] { return !reloaded.isEmpty(); }));

    // It refreshes the Overview alone, so it shows only there.
    page->selectTab(WorkspaceDetailPage::postsTab);
    // The same button has to hide when the tab changes and come back afterwards, so the tab change
    // must not replace it.
    EXPECT_FALSE(isShown(refresh));
    page->selectTab(WorkspaceDetailPage::overviewTab);
    EXPECT_TRUE(isShown(refresh));
}
