/*
 * Exercises the workspace list page and its cards at three levels: against the in-process backend,
 * through static card and column rules alone, and against scripted answers for failures and
 * stalled requests. Both page fixtures put a new page in a Host and normally wait until
 * loadCount() is 1 and isLoading() is false, since cards exist only after the asynchronous load.
 * Later steps compare load counts to tell a fresh fetch from the old contents. Where nothing
 * should happen, the tests pump the event loop first, so that an unwanted reload or push has time
 * to show.
 */
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "Workspace/Brand/create_workspace_page.h"
#include "Workspace/Detail/workspace_list_page.h"
#include "app/workspace/workspace_list_fixture.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace workspace_list_tests;

namespace {

QList<WorkspaceCard *> cardsOf(QWidget *page)
{
    return findAll<WorkspaceCard>(page);
}

// Titles keep the order in which findAll meets the cards, so comparing the list checks order as
// well as content.
QStringList titlesOf(QWidget *page)
{
    QStringList titles;
    for (WorkspaceCard *card : cardsOf(page))
        titles << card->accessibleName();
    return titles;
}

class WorkspaceListLive : public WorkspaceLive {
protected:
    // Builds the page on the navigator and waits for its first load.
    WorkspaceListPage *open(QSize size = QSize(1280, 860))
    {
        page = new WorkspaceListPage;
        host = std::make_unique<Host>(page, size);
        // EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a value;
        // after a timeout the test carries on.
        EXPECT_TRUE(waitUntil([&] { return page->loadCount() == 1 && !page->isLoading(); }));
        pump(20);
        return page;
    }
    // Pass the count read before the action. Both conditions matter: the count alone can rise
    // while the request is still running and the old cards are in place.
    bool reloadedAfter(int loads)
    {
        return waitUntil([&] { return page->loadCount() > loads && !page->isLoading(); });
    }

    WorkspaceListPage *page = nullptr;
    // Keeps the navigator that shows the page alive; use page only while this Host exists.
    std::unique_ptr<Host> host;
};

} // namespace

TEST_F(WorkspaceListLive, ShowsOwnAndSharedWorkspacesAsCardsInTheBackendsOrder)
{
    // QJsonObject sorts its keys, so mastodon, written last here, comes before x. The false
    // youtube entry must not appear among the labels.
    make({{u"name"_s, u"Sunrise"_s}, {u"brand_name"_s, u"Sunrise Co"_s}, {u"niche"_s, u"Coffee"_s},
          {u"tone"_s, u"Witty"_s},
          {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}, {u"x"_s, true}, {u"youtube"_s, false},
                                                {u"mastodon"_s, true}}}});
    // A map whose only entry is false must read the same as having no accounts. With no brand name
    // given, the title comes from the name.
    make({{u"name"_s, u"Plain"_s}, {u"connected_accounts"_s, QJsonObject{{u"reddit"_s, false}}}});
    sharedWithUser({{u"name"_s, u"Partner Hub"_s}}, u"write"_s);
    sharedWithUser({{u"name"_s, u"Agency"_s}, {u"brand_name"_s, u""_s}}, u"read"_s);
    open();

    EXPECT_EQ(findLabel(page, u"Your Workspaces"_s) != nullptr, true);
    EXPECT_NE(findLabel(page, u"Manage your brands, social accounts and shared workspaces."_s), nullptr);
    // Own workspaces first, then those shared with the user; an empty brand name falls back.
    EXPECT_EQ(titlesOf(page), (QStringList{u"Sunrise Co"_s, u"Plain"_s, u"Partner Hub"_s, u"Agency"_s}));

    const auto cards = cardsOf(page);
    // Stops the test before the indexing below if a card is missing.
    ASSERT_EQ(cards.size(), 4);
    EXPECT_FALSE(cards[0]->isSharedLook());
    EXPECT_EQ(findByObjectName<QWidget>(cards[0], u"workspaceSharedBadge"_s), nullptr);
    EXPECT_NE(findLabel(cards[0], u"Coffee"_s), nullptr);
    EXPECT_NE(findLabel(cards[0], u"Witty"_s), nullptr);
    // The map's order, true values only; an unknown id is its own label.
    EXPECT_EQ(cards[0]->platformLabels(), (QStringList{u"LinkedIn"_s, u"mastodon"_s, u"X"_s}));
    EXPECT_NE(findLabel(cards[1], u"No accounts connected"_s), nullptr);
    // No tone was given for this workspace, so the element must be absent altogether, not present
    // with empty text.
    EXPECT_EQ(findByObjectName<QWidget>(cards[1], u"workspaceTone"_s), nullptr);

    EXPECT_TRUE(cards[2]->isSharedLook());
    EXPECT_NE(findLabel(cards[2], u"SHARED · CAN EDIT"_s), nullptr);
    auto *owner = findByObjectName<QLabel>(cards[2], u"workspaceOwner"_s);
    ASSERT_NE(owner, nullptr);
    // Both shared workspaces belong to the one account kept in other, which sharedWithUser creates
    // on its first call.
    EXPECT_EQ(owner->toolTip(), u"by "_s + other->email);
    EXPECT_NE(findLabel(cards[3], u"SHARED · VIEW ONLY"_s), nullptr);
}

TEST(WorkspaceListCard, BadgeWordsPlatformsAndColumns)
{
    struct Access {
        std::optional<QString> access;
        QString badge;
    };
    // "owner" and a missing access both give no badge, while "admin" is worded as owner. The empty
    // braces make a null QString, which compares equal to an empty one.
    const Access accesses[] = {
        {u"write"_s, u"SHARED · CAN EDIT"_s}, {u"read"_s, u"SHARED · VIEW ONLY"_s},
        {u"admin"_s, u"SHARED · OWNER"_s},    {u"owner"_s, {}},
        {std::nullopt, {}},
    };
    for (const Access &c : accesses) {
        Workspace workspace;
        workspace.access = c.access;
        EXPECT_EQ(WorkspaceCard::badgeText(workspace), c.badge) << c.access.value_or(u"none"_s).toStdString();
    }
    // A shared workspace without an owner name shows the badge alone.
    Workspace shared;
    shared.access = u"read"_s;
    WorkspaceCard card(shared, {});
    EXPECT_NE(findByObjectName<QWidget>(&card, u"workspaceSharedBadge"_s), nullptr);
    EXPECT_EQ(findByObjectName<QWidget>(&card, u"workspaceOwner"_s), nullptr);

    struct Platform {
        QString id, label;
        AppIcon icon;
    };
    // Capitals in the id do not matter, and twitter and x share one entry. An id without its own
    // entry, such as bluesky, is returned unchanged as the label and gets the link icon.
    const Platform platforms[] = {
        {u"LinkedIn"_s, u"LinkedIn"_s, AppIcon::business}, {u"twitter"_s, u"X"_s, AppIcon::hashTag},
        {u"x"_s, u"X"_s, AppIcon::hashTag},                {u"tiktok"_s, u"TikTok"_s, AppIcon::musicNote},
        {u"pinterest"_s, u"Pinterest"_s, AppIcon::star},   {u"bluesky"_s, u"bluesky"_s, AppIcon::link},
    };
    for (const Platform &p : platforms) {
        EXPECT_EQ(WorkspaceCard::_labelForPlatform(p.id), p.label);
        EXPECT_EQ(WorkspaceCard::_iconForPlatform(p.id), p.icon) << p.id.toStdString();
    }

    // The pairs sit on both sides of each threshold: two columns start at 640 and three at 1100. A
    // width of 0 still yields one column.
    const std::pair<int, int> widths[] = {{639, 1}, {640, 2}, {1099, 2}, {1100, 3}, {2000, 3}, {0, 1}};
    for (const auto &[width, columns] : widths)
        EXPECT_EQ(WorkspaceListPage::columnsFor(width), columns) << width;
}

TEST_F(WorkspaceListLive, CardsShareRowsOnWideWindowsAndStackOnNarrowOnes)
{
    for (int i = 0; i < 3; ++i)
        make({{u"name"_s, u"Brand %1"_s.arg(i)}});
    struct Case {
        QSize window;
        int rows;
    };
    // Three cards fill one row in three columns, two rows in two columns (2 + 1), and three rows
    // in a single column.
    for (const Case &c : {Case{QSize(1500, 900), 1}, Case{QSize(900, 900), 2}, Case{QSize(560, 900), 3}}) {
        open(c.window);
        const auto cards = cardsOf(page);
        ASSERT_EQ(cards.size(), 3);
        // Cards in one row share the same y, so the number of distinct values is the number of
        // rows.
        QSet<int> rows;
        for (WorkspaceCard *card : cards)
            rows << card->y();
        EXPECT_EQ(rows.size(), c.rows) << c.window.width();
        // A card 440 wide must be at least 199 high: 440 / 2.2 is 200, less one pixel for
        // rounding. Single-column cards are exempt.
        if (c.rows < 3) {
            // Grid cards keep at least the 2.2 aspect.
            EXPECT_GE(cards[0]->height(), int(cards[0]->width() / 2.2) - 1);
        }
        // Without this, the assignment in open() would build the next Host before destroying the
        // old one, and two navigators would exist at once.
        host.reset();
    }
}

TEST_F(WorkspaceListLive, EmptyListOffersTheFirstWorkspace)
{
    open();
    // The first half checks that a list was loaded at all, the second that it has no entries; a
    // missing list would not count as empty.
    EXPECT_TRUE(page->workspaces() && page->workspaces()->isEmpty());
    EXPECT_TRUE(isShown(findLabel(page, u"No Workspaces Yet"_s)));
    auto *create = findByObjectName<GradientButton>(page, u"createFirstWorkspace"_s);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->label(), u"Create Your First Workspace"_s);
    EXPECT_NE(findLabel(page, u"Create a workspace to define your brand,\nconnect social accounts, and start posting."_s), nullptr);
    create->click();
    ASSERT_TRUE(waitUntil([&] { return host->topRoute() == u"/CreateWorkspacePage"_s; }));
}

TEST_F(WorkspaceListLive, CreatingReloadsAndSaysSoButGoingBackChangesNothing)
{
    open();
    auto *fab = findByObjectName<QPushButton>(page, u"newWorkspaceButton"_s);
    ASSERT_NE(fab, nullptr);
    EXPECT_EQ(fab->text(), u"New Workspace"_s);

    // Back without a result: no reload, no message.
    fab->click();
    ASSERT_TRUE(waitUntil([&] { return host->topRoute() == u"/CreateWorkspacePage"_s; }));
    auto *create = findWidget<CreateWorkspacePage>(host->navigator.topPage());
    ASSERT_NE(create, nullptr);
    // Waits for the page's own request to finish, so that going back is tested without a load
    // still under way.
    ASSERT_TRUE(waitUntil([&] { return !create->isLoadingConnections(); }));
    findByObjectName<QToolButton>(create, u"createWorkspaceBack"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return host->navigator.depth() == 1; }));
    // Proving that nothing happened takes time: a wrongly started reload or message gets the
    // chance to appear before the checks.
    pump(50);
    EXPECT_EQ(page->loadCount(), 1);
    EXPECT_EQ(currentVSnackBar(page), nullptr);

    // Clears the push guard left by the first visit, so that the second click is free to open the
    // page again.
    animations::resetForTesting();
    fab->click();
    ASSERT_TRUE(waitUntil([&] { return host->topRoute() == u"/CreateWorkspacePage"_s; }));
    // Looked up again because this is a new page; the pointer from the first visit belongs to the
    // one already closed.
    create = findWidget<CreateWorkspacePage>(host->navigator.topPage());
    findByObjectName<VField>(create, u"workspaceName"_s)->setText(u"Fresh Brand"_s);
    findByObjectName<GradientButton>(create, u"createWorkspaceButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return host->navigator.depth() == 1; }));
    ASSERT_TRUE(reloadedAfter(1));
    EXPECT_EQ(titlesOf(page), QStringList{u"Fresh Brand"_s});
    ASSERT_NE(currentVSnackBar(page), nullptr);
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Workspace created"_s);
    EXPECT_TRUE(currentVSnackBar(page)->isSuccessLook());
}

TEST_F(WorkspaceListLive, LeavingTheDetailPageAlwaysReloads)
{
    const QString id = make({{u"name"_s, u"Sunrise"_s}});
    QList<Workspace> opened;
    pages::registerPage(u"WorkspaceDetailPage"_s, [&](const pages::PageArgs &args) -> QWidget * {
        opened << args.extra.value(u"workspace"_s).value<Workspace>();
        return new QLabel(u"detail"_s);
    });
    open();
    ASSERT_EQ(cardsOf(page).size(), 1);
    click(cardsOf(page).first());
    ASSERT_TRUE(waitUntil([&] { return host->topRoute() == u"/WorkspaceDetailPage"_s; }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().id, id);
    EXPECT_EQ(opened.first().name, u"Sunrise"_s);

    // Nothing changed there, and the list is fetched again all the same.
    host->navigator.pop();
    // The pop carries no result, unlike a deletion, so the reload cannot depend on what the detail
    // page returns.
    EXPECT_TRUE(reloadedAfter(1));
    EXPECT_EQ(titlesOf(page), QStringList{u"Sunrise"_s});
}

TEST_F(WorkspaceListLive, WithoutADetailScreenATapOpensNothing)
{
    // An entry registered elsewhere would give the tap a page to open, so it is removed before the
    // list is built.
    pages::unregisterForTesting(u"WorkspaceDetailPage"_s);
    make({{u"name"_s, u"Sunrise"_s}});
    open();
    click(cardsOf(page).first());
    pump(50);
    EXPECT_EQ(host->navigator.depth(), 1);
    EXPECT_EQ(page->loadCount(), 1);
}

TEST_F(WorkspaceListLive, JoiningReloadsOnlyWhenAWorkspaceWasJoined)
{
    // The comma operator runs open() first; page is not set until then, so the search must come
    // second.
    auto *join = (open(), findByObjectName<QToolButton>(page, u"openSharedWorkspace"_s));
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->toolTip(), u"Open shared workspace"_s);
    join->click();   // no sheet installed: nothing happens
    pump(20);
    EXPECT_EQ(page->loadCount(), 1);

    bool answer = false;
    // The sheet reads answer by reference, so changing the variable changes what the next click
    // gets without installing another sheet.
    WorkspaceListPage::setJoinSheet([&](QWidget *) -> QCoro::Task<bool> { co_return answer; });
    join->click();
    pump(50);
    EXPECT_EQ(page->loadCount(), 1);
    answer = true;
    join->click();
    EXPECT_TRUE(reloadedAfter(1));
    // The sheet is set on the class, not on this page, so it would outlast the test and keep a
    // reference to the local answer.
    WorkspaceListPage::setJoinSheet({});
}

// --- answers the in-process backend does not give -------------------------------------------

class WorkspaceListScripted : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        WorkspaceContextService::instance().resetForTesting();
    }
    void TearDown() override
    {
        // The page goes first, while the context service and the scripted server it may still be
        // using are in place.
        host.reset();
        WorkspaceContextService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    void open()
    {
        page = new WorkspaceListPage;
        host = std::make_unique<Host>(page, QSize(1000, 800));
        ASSERT_TRUE(waitUntil([&] { return page->loadCount() == 1 && !page->isLoading(); }));
        pump(20);
    }
    WorkspaceListPage *page = nullptr;
    std::unique_ptr<Host> host;
};

TEST_F(WorkspaceListScripted, AnEmptyListIsEmptyButAFailedOneOffersARetry)
{
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([])"));
    open();
    EXPECT_FALSE(page->error());
    EXPECT_TRUE(isShown(findLabel(page, u"No Workspaces Yet"_s)));

    // A server error or a body that is not a list is a failure: the error view, whose retry loads again.
    for (const ScriptedAnswer &failed : {ScriptedAnswer::json(500, R"({"detail":"down"})"),
                                         ScriptedAnswer::json(200, R"({"items":[]})")}) {
        // The answer has to be set before the load starts. The second body is valid JSON with
        // status 200, yet fails because it is an object instead of an array.
        server.answer("GET", u"/workspaces"_s, failed);
        // Calls the load directly and runs it to its end, so the error view can be checked without
        // pressing a button.
        runTask(page->_load());
        pump(20);
        EXPECT_EQ(page->error(), u"Could not load workspaces."_s);
        EXPECT_TRUE(isShown(findLabel(page, u"Could not load workspaces."_s)));
        EXPECT_EQ(findLabel(page, u"No Workspaces Yet"_s), nullptr);
    }

    server.answer("GET", u"/workspaces"_s,
                  ScriptedAnswer::json(200, R"([{"id":"w1","name":"Back Again","access":"owner"}])"));
    // Read at this point because the direct loads above may have raised the count beyond 1.
    const int loads = page->loadCount();
    findButton(page, u"Try again"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return page->loadCount() > loads && !page->isLoading(); }));
    EXPECT_FALSE(page->error());
    EXPECT_EQ(titlesOf(page), QStringList{u"Back Again"_s});
}

TEST_F(WorkspaceListScripted, ShowsThePlaceholderWhileLoadingAndNothingAfterClosing)
{
    // Does not use open(), which waits for loading to end and would time out on an answer that
    // never comes.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::never());
    page = new WorkspaceListPage;
    host = std::make_unique<Host>(page, QSize(1000, 800));
    // The count already reaches 1 while the request is outstanding, which is why other waits also
    // check isLoading().
    ASSERT_TRUE(waitUntil([&] { return page->loadCount() == 1; }));
    EXPECT_TRUE(page->isLoading());
    auto *placeholder = findByObjectName<QWidget>(page, u"workspaceListLoading"_s);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(findAll<ShimmerBox>(placeholder).size(), 3);
    // Closing while the answer is outstanding is harmless.
    host.reset();
    // Lets events left over from the destroyed page run inside the test, where a late use of it
    // would surface.
    pump(20);
}
