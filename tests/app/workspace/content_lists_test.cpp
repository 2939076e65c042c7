/*
 * Tests the post and project cards by themselves, then the workspace detail page that lists them
 * in its Posts, Drafts and Projects tabs. The page tests create records on a test backend, open
 * the page, act through its buttons and compare both the tabs and what the backend holds
 * afterwards. One selection spans the tabs and feeds the bulk actions: delete, move to drafts and
 * reschedule. Records must exist before open() or be followed by an explicit load, because the
 * lists show what the last load fetched. Requests and animations finish later, so most steps wait
 * on a condition before checking.
 */
#include "workspace_detail_fixture.h"

#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Inputs/v_calendar.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QTcpServer>
#include <QTimeEdit>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;
using workspace_detail_testing::DetailPageTest;

namespace {

// The callers compare the whole list, so a missing, extra or reordered chip fails the check.
QStringList chipTexts(QWidget *card)
{
    QStringList texts;
    for (auto *chip : findAll<StatusChip>(card))
        texts << chip->text();
    return texts;
}

// An empty scheduled or published argument leaves its key out, so those cases test an absent date
// and not an empty string.
QJsonObject postJson(const QString &status, const QString &scheduled, const QString &published, const QString &created)
{
    QJsonObject json{{u"id"_s, u"p"_s}, {u"workspace_id"_s, u"w"_s}, {u"platform"_s, u"x"_s},
                     {u"text"_s, u"t"_s}, {u"status"_s, status}, {u"created_at"_s, created}};
    if (!scheduled.isEmpty())
        json.insert(u"scheduled_at"_s, scheduled);
    if (!published.isEmpty())
        json.insert(u"published_at"_s, published);
    return json;
}

} // namespace

TEST(ContentListsCards, PostCardsShowStatusAndTheMostTellingDay)
{
    struct Case { const char *name; QJsonObject json; QString chip; QString day; };
    // Midday UTC: the same day in every zone the suite runs in.
    const Case cases[] = {
        {"scheduled wins", postJson(u"scheduled"_s, u"2031-03-05T12:00:00Z"_s, u"2031-04-06T12:00:00Z"_s, u"2030-01-02T12:00:00Z"_s),
         u"SCHEDULED"_s, u"5/3/2031"_s},
        {"then published", postJson(u"published"_s, {}, u"2031-11-16T12:00:00Z"_s, u"2030-01-02T12:00:00Z"_s),
         u"PUBLISHED"_s, u"16/11/2031"_s},
        {"else created", postJson(u"draft"_s, {}, {}, u"2030-01-02T12:00:00Z"_s), u"DRAFT"_s, u"2/1/2030"_s},
        {"failed", postJson(u"FAILED"_s, {}, {}, u"2030-01-02T12:00:00Z"_s), u"FAILED"_s, u"2/1/2030"_s},
        {"unknown status reads as draft", postJson(u"archived"_s, {}, {}, u"2030-01-02T12:00:00Z"_s), u"DRAFT"_s, u"2/1/2030"_s},
    };
    for (const Case &c : cases) {
        PostListItem item(SocialPost::fromJson(c.json));
        // The status is matched without regard to case, as "scheduled" and "FAILED" both show, and
        // the chip is in capitals.
        EXPECT_EQ(chipTexts(&item), QStringList{c.chip}) << c.name;
        EXPECT_EQ(findByObjectName<QLabel>(&item, u"postDate"_s)->text(), c.day) << c.name;
    }
}

TEST(ContentListsCards, PostDaysAreLocal)
{
    // A moment close to midnight UTC falls on the day the user's own clock shows.
    const QDateTime utc(QDate(2031, 3, 5), QTime(23, 30), QTimeZone::utc());
    // In a zone one hour ahead of UTC, 23:30 on 5 March is already 00:30 on 6 March. The expected
    // day is computed with toLocalTime(), so the test holds in whatever zone it runs.
    SocialPost post;
    post.scheduledAt = utc;
    const QDate localDay = utc.toLocalTime().date();
    EXPECT_EQ(workspace_content::postDate(post), u"%1/%2/%3"_s.arg(localDay.day()).arg(localDay.month()).arg(localDay.year()));
    // This timestamp names no zone and must be read as UTC to give the same local day. Projects
    // put the month first, unlike posts.
    EXPECT_EQ(workspace_content::projectDate(QJsonObject{{u"created_at"_s, u"2031-03-05T23:30:00"_s}}),
              u"%1/%2/%3"_s.arg(localDay.month()).arg(localDay.day()).arg(localDay.year()));
}

TEST(ContentListsCards, ProjectCardsReadTheirKeysTolerantly)
{
    struct Case {
        const char *name;
        QJsonObject project;
        QStringList chips;
        QString title;
        QString subtitle;   // empty: no subtitle line
        QString day;        // empty: no date
    };
    // A count of 3 adds the chip "3 versions", while a count of 1 adds none. A missing status
    // reads as PROCESSING. An empty content type drops the bullet along with the type, and
    // "linkedin_post" gets a display name while "reel" is shown as it stands.
    const Case cases[] = {
        {"everything", QJsonObject{{u"project_name"_s, u"Launch"_s}, {u"platform"_s, u"instagram"_s},
                                   {u"content_type"_s, u"reel"_s}, {u"generation_status"_s, u"Done"_s},
                                   {u"variant_count"_s, 3}, {u"created_at"_s, u"2031-03-05T12:00:00Z"_s}},
         {u"DONE"_s, u"3 versions"_s}, u"Launch"_s, u"Instagram • reel"_s, u"3/5/2031"_s},
        {"nothing", QJsonObject{}, {u"PROCESSING"_s}, u"Untitled Project"_s, {}, {}},
        {"platform alone, one version", QJsonObject{{u"platform"_s, u"linkedin"_s}, {u"content_type"_s, u""_s},
                                                   {u"variant_count"_s, 1}, {u"generation_status"_s, u"failed"_s}},
         {u"FAILED"_s}, u"Untitled Project"_s, u"LinkedIn"_s, {}},
        {"kind and platform by name", QJsonObject{{u"platform"_s, u"linkedin"_s}, {u"content_type"_s, u"linkedin_post"_s}},
         {u"PROCESSING"_s}, u"Untitled Project"_s, u"LinkedIn • LinkedIn Post"_s, {}},
        {"unreadable date", QJsonObject{{u"created_at"_s, u"yesterday"_s}, {u"content_type"_s, u"post"_s}},
         {u"PROCESSING"_s}, u"Untitled Project"_s, u"post"_s, {}},
    };
    for (const Case &c : cases) {
        ProjectListItem item(c.project);
        EXPECT_EQ(chipTexts(&item), c.chips) << c.name;
        EXPECT_EQ(findByObjectName<ClampedLabel>(&item, u"projectTitle"_s)->text(), c.title) << c.name;
        // The label may be absent altogether, so a missing one is compared as an empty string; the
        // date below is handled the same way.
        auto *subtitle = findByObjectName<QLabel>(&item, u"projectSubtitle"_s);
        EXPECT_EQ(subtitle ? subtitle->text() : QString(), c.subtitle) << c.name;
        auto *date = findByObjectName<QLabel>(&item, u"projectDate"_s);
        EXPECT_EQ(date ? date->text() : QString(), c.day) << c.name;
    }
    const AppColors colors = AppColors::darkBase();
    EXPECT_EQ(workspace_content::projectStatusColor(u"queued"_s, colors), colors.textTertiary);
    EXPECT_EQ(workspace_content::postStatusColor(PostStatus::scheduled, colors), colors.primaryDark);
}

TEST_F(DetailPageTest, TabsShowPlaceholdersThenSplitPostsFromDrafts)
{
    makePost(u"first draft"_s, u"draft"_s);
    makePost(u"second draft"_s, u"draft"_s);
    makeProject(u"Spring launch"_s);
    // With false as the last argument the loads are still running when open() returns. The
    // placeholder checks must therefore come before waitForLoads().
    open(workspaceRecord(), QSize(1280, 860), false);
    for (auto tab : {WorkspaceDetailPage::postsTab, WorkspaceDetailPage::draftsTab, WorkspaceDetailPage::projectsTab}) {
        EXPECT_EQ(page->tabView(tab)->state(), ContentTabView::State::loading) << tab;
        EXPECT_EQ(findAll<ShimmerBox>(page->tabView(tab)).size(), 4) << tab;
    }
    ASSERT_TRUE(waitForLoads());
    // Every post is a draft: the Posts tab is empty and the Drafts tab lists them.
    EXPECT_EQ(page->tabView(WorkspaceDetailPage::postsTab)->state(), ContentTabView::State::empty);
    EXPECT_EQ(texts(WorkspaceDetailPage::draftsTab).size(), 2);
    EXPECT_EQ(page->tabView(WorkspaceDetailPage::projectsTab)->cards().size(), 1);

    makePost(u"going out"_s, u"scheduled"_s);
    makePost(u"went out"_s, u"published"_s);
    // The two new posts exist on the backend but reach the page only through this load. The result
    // is sorted because the test is about which posts appear, not their order.
    runTask(page->loadPosts());
    QStringList posts = texts(WorkspaceDetailPage::postsTab);
    posts.sort();
    EXPECT_EQ(posts, (QStringList{u"going out"_s, u"went out"_s}));
}

TEST_F(DetailPageTest, ListsThatCannotBeFetchedShowTheirErrorAndTheNextLoadClearsIt)
{
    const Workspace workspace = workspaceRecord();
    // A port where nothing listens: every request fails to connect.
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. The number has to be read
    // before close(), since a closed server reports port 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(port));
    open(workspace, QSize(1280, 860), false);
    ASSERT_TRUE(waitForLoads());
    struct Case { WorkspaceDetailPage::Tab tab; QString text; };
    // Each tab reports its own failure, so each message names what that tab lists.
    for (const Case &c : {Case{WorkspaceDetailPage::postsTab, u"Failed to load posts."_s},
                          Case{WorkspaceDetailPage::draftsTab, u"Failed to load drafts."_s},
                          Case{WorkspaceDetailPage::projectsTab, u"Failed to load projects."_s}}) {
        ContentTabView *view = page->tabView(c.tab);
        EXPECT_EQ(view->state(), ContentTabView::State::error) << c.tab;
        EXPECT_NE(findLabel(view, c.text), nullptr) << c.tab;
        for (QAbstractButton *button : findAll<QAbstractButton>(view))
            EXPECT_FALSE(isShown(button)) << "no retry in the error state";
    }
    // Nothing but the tabs reports the failure.
    EXPECT_EQ(currentVSnackBar(page), nullptr);

    // The address has to be restored before the reload. A successful load of the Drafts tab
    // replaces its error with the card.
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    makePost(u"back online"_s, u"draft"_s);
    runTask(page->loadDrafts());
    EXPECT_EQ(texts(WorkspaceDetailPage::draftsTab), QStringList{u"back online"_s});
}

TEST_F(DetailPageTest, SelectionStartsFromTheMenuTogglesByTapAndEndsWithTheLastCard)
{
    makePost(u"alpha"_s);
    makePost(u"beta"_s);
    open(workspaceRecord());
    page->selectTab(WorkspaceDetailPage::postsTab);
    SelectionBar *bar = page->selectionBar();
    EXPECT_FALSE(bar->isOpen());

    // The menu button of a card starts the selection with that card already in it, hence the count
    // of 1.
    card(WorkspaceDetailPage::postsTab, u"alpha"_s)->moreButton()->click();
    EXPECT_TRUE(page->selectionMode());
    EXPECT_TRUE(bar->isOpen());
    // The bar reports itself open at once but reaches its full height later, so the height is
    // waited for.
    EXPECT_TRUE(waitUntil([bar] { return bar->height() == SelectionBar::kHeight; }));
    EXPECT_EQ(bar->countLabel()->text(), u"1 selected"_s);
    // Selection mode covers every card in the tab, chosen or not, and hides the menu buttons so
    // that a tap can only toggle.
    for (PostListItem *item : cards(WorkspaceDetailPage::postsTab)) {
        EXPECT_TRUE(item->inSelectionMode());
        EXPECT_FALSE(item->moreButton()->isVisibleTo(item));
    }
    click(card(WorkspaceDetailPage::postsTab, u"beta"_s));
    EXPECT_EQ(bar->countLabel()->text(), u"2 selected"_s);
    // Both cards are selected at this point. Tapping alpha leaves one, tapping beta leaves none,
    // and an empty selection ends the mode without Cancel.
    click(card(WorkspaceDetailPage::postsTab, u"alpha"_s));
    click(card(WorkspaceDetailPage::postsTab, u"beta"_s));
    EXPECT_FALSE(page->selectionMode());
    EXPECT_TRUE(page->selectedIds().isEmpty());
    EXPECT_FALSE(bar->isOpen());
    // isOpen() turns false at once, while the widget stays visible until it has finished closing.
    EXPECT_TRUE(waitUntil([bar] { return !bar->isVisible(); }));
    EXPECT_TRUE(card(WorkspaceDetailPage::postsTab, u"alpha"_s)->moreButton()->isVisibleTo(card(WorkspaceDetailPage::postsTab, u"alpha"_s)));

    // Cancel ends a selection at once.
    card(WorkspaceDetailPage::postsTab, u"alpha"_s)->moreButton()->click();
    bar->cancelButton()->click();
    EXPECT_FALSE(page->selectionMode());
}

TEST_F(DetailPageTest, DeleteAsksWithTheCountAcrossTabsAndRemovesOnlyWhenConfirmed)
{
    const QString post = makePost(u"scheduled one"_s);
    const QString draft = makePost(u"draft one"_s, u"draft"_s);
    makePost(u"stays"_s, u"draft"_s);
    open(workspaceRecord());
    // The selection starts in the Drafts tab and goes on in the Posts tab, so switching tabs must
    // not clear it. The ids are kept in the order they were picked, the draft first.
    card(WorkspaceDetailPage::draftsTab, u"draft one"_s)->moreButton()->click();
    page->selectTab(WorkspaceDetailPage::postsTab);
    click(card(WorkspaceDetailPage::postsTab, u"scheduled one"_s));
    EXPECT_EQ(page->selectedIds(), (QStringList{draft, post}));

    // The dialog is looked up afresh on each call, so the waits can see it appear and disappear
    // without holding a pointer to a widget that is gone.
    const auto dialog = [this] { return findByObjectName(window.get(), u"confirmDialog"_s); };
    // Cancelled: nothing is sent and the selection stays.
    page->selectionBar()->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() && isShown(dialog()); }));
    EXPECT_EQ(dialog()->accessibleName(), u"Delete 2 post(s)?"_s);
    EXPECT_NE(findLabel(dialog(), u"This cannot be undone."_s), nullptr);
    findButton(dialog(), u"Cancel"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    EXPECT_EQ(page->selectedIds().size(), 2);
    // Asking the backend itself shows that cancelling deleted nothing: all three posts are still
    // there.
    EXPECT_EQ(runTask(ApiService::getSocialPosts(workspaceId)).size(), 3);

    page->selectionBar()->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() && isShown(dialog()); }));
    findButton(dialog(), u"Delete"_s)->click();
    // The message comes after the backend has answered. By then the selection has ended and the
    // tabs show the remaining post without an explicit load from the test.
    ASSERT_TRUE(waitUntil([this] { return snack() == u"Deleted 2 post(s)."_s; }));
    EXPECT_FALSE(currentVSnackBar(page)->isErrorLook());
    EXPECT_FALSE(page->selectionMode());
    EXPECT_FALSE(page->bulkBusy());
    const auto left = runTask(ApiService::getSocialPosts(workspaceId));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().value(u"text"_s).toString(), u"stays"_s);
    EXPECT_EQ(texts(WorkspaceDetailPage::draftsTab), QStringList{u"stays"_s});
    EXPECT_EQ(page->tabView(WorkspaceDetailPage::postsTab)->state(), ContentTabView::State::empty);
}

TEST_F(DetailPageTest, MoveToDraftsRunsAtOnceAndShowsItsBusyState)
{
    makePost(u"one"_s);
    makePost(u"two"_s, u"published"_s);
    const auto member = backend.createUser();
    share(member, u"write"_s);
    // The sign-in comes before open(), so the page is opened and the action is sent as this
    // member.
    signIn(member);   // an editor may do it as well as the owner
    open(workspaceRecord());
    page->selectTab(WorkspaceDetailPage::postsTab);
    card(WorkspaceDetailPage::postsTab, u"one"_s)->moreButton()->click();
    click(card(WorkspaceDetailPage::postsTab, u"two"_s));

    SelectionBar *bar = page->selectionBar();
    // click() runs its handler before it returns, and no events are processed before the checks
    // below, so the busy state can be seen before the answer arrives.
    bar->draftsButton()->click();
    // Busy at once: a spinner instead of the actions and no Cancel.
    EXPECT_TRUE(page->bulkBusy());
    EXPECT_TRUE(bar->spinner()->isVisibleTo(bar));
    EXPECT_FALSE(bar->deleteButton()->isVisibleTo(bar));
    EXPECT_FALSE(bar->cancelButton()->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return !page->bulkBusy(); }));
    EXPECT_EQ(snack(), u"Moved to drafts."_s);
    EXPECT_TRUE(bar->cancelButton()->isEnabled());
    // Both tabs are fetched again after the action: the posts leave one list and appear in the
    // other, whatever status they had before.
    EXPECT_EQ(page->tabView(WorkspaceDetailPage::postsTab)->state(), ContentTabView::State::empty);
    QStringList drafts = texts(WorkspaceDetailPage::draftsTab);
    drafts.sort();
    EXPECT_EQ(drafts, (QStringList{u"one"_s, u"two"_s}));
}

TEST_F(DetailPageTest, RefusedBulkActionKeepsTheSelectionAndSaysWhy)
{
    const QString gone = makePost(u"about to vanish"_s);
    open(workspaceRecord());
    page->selectTab(WorkspaceDetailPage::postsTab);
    card(WorkspaceDetailPage::postsTab, u"about to vanish"_s)->moreButton()->click();
    // Someone else removes it meanwhile.
    runTask(ApiService::bulkSocialPostAction(u"delete"_s, {gone}));
    // The card is still on the page because nothing has reloaded the list, so the request names an
    // id the backend no longer has and is answered with 404.
    page->selectionBar()->draftsButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !page->bulkBusy(); }));
    EXPECT_EQ(snack(), u"Bulk action failed (404)."_s);
    EXPECT_TRUE(currentVSnackBar(page)->isErrorLook());
    // After a failure the selection stays and the action buttons return in place of the spinner,
    // so the user can choose another action or cancel.
    EXPECT_EQ(page->selectedIds(), QStringList{gone});
    EXPECT_TRUE(page->selectionBar()->deleteButton()->isVisibleTo(page->selectionBar()));
}

TEST_F(DetailPageTest, RescheduleTakesALocalTimeAheadAndRefusesThePast)
{
    const QString id = makePost(u"move me"_s, u"draft"_s);
    open(workspaceRecord());
    page->selectTab(WorkspaceDetailPage::draftsTab);
    card(WorkspaceDetailPage::draftsTab, u"move me"_s)->moreButton()->click();
    page->selectionBar()->rescheduleButton()->click();
    VDateTimePicker *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        picker = findWidget<VDateTimePicker>(window.get());
        return picker && isShown(picker);
    }));
    const QDate today = QDate::currentDate();
    // The picker proposes tomorrow at 9:00 and offers the days from today up to 365 days ahead.
    EXPECT_EQ(picker->chosen(), QDateTime(today.addDays(1), QTime(9, 0)));
    EXPECT_EQ(picker->calendar()->firstDate(), today);
    EXPECT_EQ(picker->calendar()->lastDate(), today.addDays(365));

    // An hour ago today cannot be taken.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    picker->setDate(past.date());
    picker->setTime(past.time());
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
    // A disabled button ignores click(). Events are then processed for a moment, so that a picker
    // that did accept would have the chance to close.
    picker->confirmButton()->click();
    pump(20);
    EXPECT_TRUE(isShown(picker));

    // Three days ahead is in the future at whatever hour the test runs, which 9:00 today would not
    // be.
    const QDateTime when(today.addDays(3), QTime(9, 0));
    picker->setDate(when.date());
    picker->setTime(when.time());
    ASSERT_TRUE(picker->confirmButton()->isEnabled());
    picker->confirmButton()->click();
    ASSERT_TRUE(waitUntil([this] { return snack() == u"Rescheduled 1 post(s)."_s; }));
    // Filtering by status shows that rescheduling also turned the draft into a scheduled post,
    // which is why it ends up in the Posts tab below.
    const auto scheduled = runTask(ApiService::getSocialPosts(workspaceId, u"scheduled"_s));
    ASSERT_EQ(scheduled.size(), 1);
    EXPECT_EQ(scheduled.first().value(u"id"_s).toString(), id);
    const auto sent = QDateTime::fromString(scheduled.first().value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs);
    // QDateTime compares moments, not clock readings: in a zone two hours ahead, 9:00 local equals
    // the 7:00 UTC that was sent. The check that follows makes sure the stored text really is in
    // UTC.
    EXPECT_EQ(sent, when);
    EXPECT_EQ(sent.timeSpec(), Qt::UTC);
    EXPECT_EQ(texts(WorkspaceDetailPage::postsTab), QStringList{u"move me"_s});
}

TEST_F(DetailPageTest, DismissedPickerSendsNothing)
{
    makePost(u"stay put"_s, u"draft"_s);
    open(workspaceRecord());
    card(WorkspaceDetailPage::draftsTab, u"stay put"_s)->moreButton()->click();
    page->selectionBar()->rescheduleButton()->click();
    VDateTimePicker *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        picker = findWidget<VDateTimePicker>(window.get());
        return picker != nullptr;
    }));
    picker->cancelButton()->click();
    // The picker is waited out first, so the checks below see the state after it has closed.
    ASSERT_TRUE(waitUntil([this] { return !findWidget<VDateTimePicker>(window.get()); }));
    // Dismissing the picker keeps the selection, schedules nothing on the backend and shows no
    // message.
    EXPECT_EQ(page->selectedIds().size(), 1);
    EXPECT_TRUE(runTask(ApiService::getSocialPosts(workspaceId, u"scheduled"_s)).isEmpty());
    EXPECT_EQ(snack(), QString());
}
