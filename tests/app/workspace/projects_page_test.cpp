/*
 * Drives the whole Projects page through its widgets and checks what the user sees against what
 * the backend and the local cache hold. Two fixtures supply the other side: one runs the real
 * backend in process, for flows in which data must persist, and the other a scripted server, for
 * refusals, delays and chosen answers. A test usually prepares projects or answers, opens the
 * page, acts on a card or sheet and waits for the visible result before checking requests, cache
 * or queue. Work is asynchronous throughout, so checks that follow an action wait for a condition
 * first.
 */
#include "projects_page_fixture.h"

#include "Services/Session/session_service.h"
#include "UI/Layout/page_frame.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Projects/repurpose_sheet.h"
#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace projects_testing;

namespace {

// A signed-in owner on the in-process backend.
class ProjectsLive : public ProjectsPageTest {
protected:
    // The shared set-up must run first because it resets the services; the backend address and the
    // user are chosen on top of that. The user has to exist in the backend before its token can be
    // used to sign in.
    void SetUp() override
    {
        ProjectsPageTest::SetUp();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        owner = backend.createUser(u"owner@example.test"_s);
        identity->signInAs(owner.uid, owner.idToken);
    }

    // Creates the project through the API as the user signed in at that moment and returns when
    // the call has finished. The page is not told, so an open list shows the project only after it
    // reloads.
    QString makeProject(QJsonObject fields)
    {
        return runTask(ApiService::createProject(fields));
    }

    InProcessBackend backend;
    InProcessBackend::TestUser owner;
};

// A signed-in user against the scripted server.
class ProjectsScripted : public ProjectsPageTest {
protected:
    // The user id and token are plain made-up text: this server gives scripted answers and keeps
    // no accounts.
    void SetUp() override
    {
        ProjectsPageTest::SetUp();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        identity->signInAs(u"user-1"_s, u"token-1"_s);
    }

    // A later call replaces the earlier answer, which lets a test begin with a failure and recover
    // afterwards.
    void answerList(const QByteArray &json, int status = 200)
    {
        server.answer("GET", u"/projects"_s, ScriptedAnswer::json(status, json));
    }

    ScriptedServer server;
};

} // namespace

// The list is kept locally in two forms, as cached records and as the raw text from the backend.
// Both belong to the signed-in user, and both must be gone after a sign-out.
TEST_F(ProjectsLive, TheListIsRememberedForItsUserAndForgottenOnSignOut)
{
    makeProject({{u"project_name"_s, u"Launch"_s}, {u"result_text"_s, u"Done text"_s}});
    makeProject({{u"project_name"_s, u"Teaser"_s}});
    open();
    EXPECT_EQ(page->list()->state(), ProjectsList::State::list);
    EXPECT_EQ(cardNames().size(), 2);
    EXPECT_TRUE(cardNames().contains(u"Launch"_s));
    // The tag is added to the records on this side. It tells the result page where a project came
    // from, and the raw copy checked below must not contain it.
    for (const QJsonObject &record : page->list()->projects())
        EXPECT_EQ(record.value(u"_source"_s).toString(), u"user_projects"_s);
    auto &cache = OfflineCacheService::instance();
    EXPECT_EQ(runTask(cache.getCachedProjects()).size(), 2);
    ASSERT_TRUE(cache.userProjectsText());
    EXPECT_EQ(QJsonDocument::fromJson(cache.userProjectsText()->toUtf8()).array().size(), 2);
    // The raw backend list: without the local tag.
    EXPECT_FALSE(cache.userProjectsText()->contains(u"_source"_s));

    // Another account on the same machine sees none of it.
    const auto other = backend.createUser();
    // Changing the identity alone deletes nothing: the other user sees an empty cache, and the
    // owner's two projects are back as soon as the owner is signed in again. This proves
    // separation by user before sign-out is tested.
    identity->signInAs(other.uid, other.idToken);
    EXPECT_TRUE(runTask(cache.getCachedProjects()).isEmpty());
    EXPECT_FALSE(cache.userProjectsText());

    // Signing out forgets both copies, also for the same user's next sign-in.
    identity->signInAs(owner.uid, owner.idToken);
    EXPECT_EQ(runTask(cache.getCachedProjects()).size(), 2);
    // The real session service is used here because forgetting the copies is part of its sign-out;
    // switching the fake identity would not trigger it.
    SessionService sessions;
    runTask(sessions.signOut());
    identity->signInAs(owner.uid, owner.idToken);
    EXPECT_TRUE(runTask(cache.getCachedProjects()).isEmpty());
    EXPECT_FALSE(cache.userProjectsText());
}

TEST_F(ProjectsLive, ComingBackToTheTabShowsProjectsMadeMeanwhile)
{
    makeProject({{u"project_name"_s, u"Launch"_s}});
    open();
    ASSERT_EQ(cardNames().size(), 1);
    // The second project is made while the page is hidden, so only the reload caused by showing it
    // again can bring the card in.
    page->hide();
    makeProject({{u"project_name"_s, u"Teaser"_s}});
    page->show();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(cardNames().contains(u"Teaser"_s));
}

// The shell builds its tabs when it opens: a Projects tab first shown later lists what was
// made since (a New Project result during onboarding, say), not the list it loaded then.
TEST_F(ProjectsLive, AFirstShowAfterAHiddenLoadShowsProjectsMadeMeanwhile)
{
    // Built by hand because `open()` shows the window at once. Here the load has to finish while
    // the page is still hidden and the backend has no projects, so that the later card can come
    // only from the reload on first show.
    window = std::make_unique<PageNavigator>();
    page = new ProjectsPage;
    window->setRootPage(page);
    ASSERT_TRUE(waitUntil([this] { return !page->list()->isLoading(); }));
    makeProject({{u"project_name"_s, u"Teaser"_s}});
    showAndWait(window.get(), QSize(1280, 860));
    ASSERT_TRUE(settle());
    EXPECT_EQ(cardNames(), QStringList{u"Teaser"_s});
}

// The stored description keeps the request and the attachment list together. The card cuts it at
// the attachments heading and also drops the blank line before it.
TEST_F(ProjectsLive, ACardShowsTheRequestWithoutTheAttachmentsSentWithIt)
{
    makeProject({{u"project_name"_s, u"Workshop"_s},
                 {u"description"_s, u"Announce the workshop\n\n--- Attached Reference Materials ---\n[File: a.png (PNG)]"_s}});
    open();
    auto *description = page->findChild<ClampedLabel *>(u"projectDescription"_s);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), u"Announce the workshop"_s);
}

TEST_F(ProjectsLive, ACardNamesItsKindAsAReaderSaysIt)
{
    makeProject({{u"project_name"_s, u"Workshop"_s}, {u"content_type"_s, u"linkedin_post"_s}});
    open();
    auto *pill = page->findChild<QWidget *>(u"projectTypePill"_s);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->accessibleName(), u"LinkedIn Post"_s);
    // Collects the text of all labels, so a failure can print what was shown, and so the raw id
    // can be ruled out anywhere on the page and not just in the pill.
    QStringList shown;
    for (auto *label : page->findChildren<QLabel *>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(u"LinkedIn Post"_s)) << shown.join(u" | "_s).toStdString();
    EXPECT_FALSE(shown.contains(u"linkedin_post"_s));
}

TEST_F(ProjectsScripted, AFailedListAnswerKeepsWhatIsShownAndCached)
{
    // Seeds the cache before the page opens, so there is something to show when the backend
    // answers with an error.
    const QList<QVariantMap> cached{{{u"id"_s, u"p1"_s}, {u"project_name"_s, u"Cached one"_s}}};
    runTask(OfflineCacheService::instance().cacheProjects(cached));
    answerList(R"({"detail": "Server busy"})", 503);
    open();
    // The cached card alone would not prove much, since it could be there before any request was
    // sent. Asking for at least one request as well makes sure that the server was reached.
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() >= 1 && cardNames() == QStringList{u"Cached one"_s}; }));
    // The load may already have ended by now, so the return value is not checked; the call only
    // gives a late answer time to do damage before the cards are compared again.
    settle();
    EXPECT_EQ(cardNames(), QStringList{u"Cached one"_s});
    // An error answer must not overwrite the cache with an empty list either.
    EXPECT_EQ(runTask(OfflineCacheService::instance().getCachedProjects()).size(), 1);

    // A real answer replaces both.
    answerList(R"([{"id": "p2", "project_name": "Fresh"}])");
    page->list()->reload();
    ASSERT_TRUE(waitUntil([this] { return cardNames() == QStringList{u"Fresh"_s}; }));
    EXPECT_EQ(runTask(OfflineCacheService::instance().getCachedProjects()).first().value(u"id"_s), u"p2"_s);
}

// The first load and a load that cannot reach the backend with nothing kept locally stand on the
// page frame: loading, then the failure and its retry, never "No projects yet"; a list that loads
// puts the page back; an empty answer is the list's own empty view under the search.
TEST_F(ProjectsScripted, LoadingAndAnUnreachableBackendStandOnTheFrame)
{
    // The answer is held until `releaseHeld()`, which keeps the page in its loading state long
    // enough to look at. `open()` cannot be used here because it waits for the load to end.
    server.answer("GET", u"/projects"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, "[]")));
    window = std::make_unique<PageNavigator>();
    page = new ProjectsPage;
    window->setRootPage(page);
    showAndWait(window.get(), QSize(1280, 860));
    PageFrame *frame = PageFrame::of(page->list());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::loading);
    // The search belongs to the page's normal content, which the loading state covers.
    EXPECT_FALSE(isShown(findByObjectName(window.get(), u"projectsSearchField"_s)));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return page->list()->state() == ProjectsList::State::empty; }));
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
    EXPECT_TRUE(isShown(findLabel(window.get(), u"No projects yet"_s)));
    EXPECT_TRUE(isShown(findByObjectName(window.get(), u"projectsOpenLink"_s)));

    window.reset();
    // A refused connection, unlike an error status, means no answer at all. The only earlier
    // answer was an empty list, so there are no kept projects to fall back on and the page must
    // show the failure.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    open();
    // The first frame went away with the old window, so the pointer has to be fetched again.
    frame = PageFrame::of(page->list());
    ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }));
    EXPECT_EQ(page->list()->state(), ProjectsList::State::failed);
    EXPECT_TRUE(isShown(findLabel(window.get(), u"Failed to load projects."_s)));
    EXPECT_EQ(findLabel(window.get(), u"No projects yet"_s), nullptr);

    // Address and answer are put right before the retry button is pressed, so the same page
    // recovers without being opened again.
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    answerList(R"([{"id": "p1", "project_name": "Back again"}])");
    QTest::mouseClick(qobject_cast<QPushButton *>(findByObjectName(window.get(), u"retryButton"_s)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return cardNames() == QStringList{u"Back again"_s}; }));
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
    EXPECT_TRUE(isShown(findByObjectName(window.get(), u"projectsSearchField"_s)));
}

// Covers a change that the server answers with a refusal. The star goes back, the server's own
// reason is shown as an error, and nothing is queued, because sending it again would meet the same
// refusal.
TEST_F(ProjectsScripted, ARefusedFavouriteShowsWhyAndPutsTheStarBack)
{
    answerList(R"([{"id": "p1", "project_name": "Mine"}])");
    server.answer("PATCH", u"/projects/update"_s,
                  ScriptedAnswer::json(403, R"({"detail": "You have read-only access to this project."})"));
    open();
    ProjectCard *mine = card(u"Mine"_s);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->starButton(), nullptr);
    mine->starButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), u"You have read-only access to this project."_s);
    EXPECT_TRUE(currentVSnackBar(page)->isErrorLook());
    EXPECT_FALSE(mine->isFavorite());
    // The record behind the card has to be restored as well as the star, or the next sort would
    // still treat the project as a favourite.
    EXPECT_FALSE(page->list()->projects().first().value(u"is_favorite"_s).toBool());
    EXPECT_TRUE(OfflineCacheService::instance().queuedMutations().isEmpty());
    const auto patches = std::count_if(server.requests().begin(), server.requests().end(),
                                       [](const ReceivedRequest &r) { return r.method == "PATCH"; });
    // Exactly one request: a refusal is not retried.
    EXPECT_EQ(patches, 1);
}

TEST_F(ProjectsScripted, AFavouriteWithoutConnectionWaitsInTheQueue)
{
    answerList(R"([{"id": "p1", "project_name": "Mine"}, {"id": "p2", "project_name": "Theirs", "access": "read", "is_shared": true}])");
    open();
    // The address changes only after the list has loaded, so the page has its cards and just the
    // favourite change fails to get through.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:1"_s);   // nothing listens there
    ProjectCard *mine = card(u"Mine"_s);
    bool settled = false;
    // Connected before the click, so the signal cannot be missed. Waiting for it matters because
    // the star is already set right after the click, before the outcome is known.
    QObject::connect(mine, &ProjectCard::favoriteSettled, [&settled] { settled = true; });
    mine->starButton()->click();
    EXPECT_TRUE(mine->isFavorite());
    ASSERT_TRUE(waitUntil([&settled] { return settled; }));
    EXPECT_TRUE(mine->isFavorite());
    // Unlike a refusal, a missing connection is not reported: the star stays and the change waits
    // in the queue.
    EXPECT_TRUE(snack().isEmpty());
    const auto queue = OfflineCacheService::instance().queuedMutations();
    ASSERT_EQ(queue.size(), 1);
    // The queued entry holds the kind of change, the project and the changed field, which is what
    // sending it later needs.
    EXPECT_EQ(queue.first().value(u"type"_s).toString(), u"update_project"_s);
    EXPECT_EQ(queue.first().value(u"projectId"_s).toString(), u"p1"_s);
    EXPECT_EQ(queue.first().value(u"data"_s).toMap().value(u"is_favorite"_s), QVariant(true));

    // A read-only share: the star stays as it is and nothing is sent.
    ProjectCard *theirs = card(u"Theirs"_s);
    theirs->starButton()->click();
    EXPECT_FALSE(theirs->isFavorite());
    // Still the one entry from before, so the read-only project added nothing.
    EXPECT_EQ(OfflineCacheService::instance().queuedMutations().size(), 1);
}

TEST_F(ProjectsScripted, ARefusedDeleteIsReportedAndTheCardStays)
{
    answerList(R"([{"id": "p1", "project_name": "Mine"}])");
    server.answer("DELETE", u"/projects/p1"_s, ScriptedAnswer::json(403, R"({"detail": "Only the project owner can do this."})"));
    open();
    chooseOption(card(u"Mine"_s), u"Delete Project"_s);
    // Looks the dialog up again on each call, since it does not exist before the option is chosen
    // and is gone after it is answered.
    const auto dialog = [this] { return findByObjectName(window.get(), u"confirmDialog"_s); };
    ASSERT_TRUE(waitUntil([&] { return dialog() && isShown(dialog()); }));
    findButton(dialog(), u"Delete"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), u"Only the project owner can do this."_s);
    EXPECT_EQ(cardNames(), QStringList{u"Mine"_s});
    // Counts only requests for the list itself. The one expected is the load made by `open()`; a
    // second would mean that the refused delete was treated as a change.
    const auto lists = std::count_if(server.requests().begin(), server.requests().end(),
                                     [](const ReceivedRequest &r) { return r.method == "GET" && r.path == u"/projects"_s; });
    EXPECT_EQ(lists, 1);   // no reload after a refusal
}

// One project is looked at by two users. A writer gets no QR button and may leave the share but
// not delete the project; the owner gets the preview and the delete entry instead.
TEST_F(ProjectsLive, OptionsFollowTheCallersRightAndDeleteAsksFirst)
{
    const QString workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Studio"_s}}));
    makeProject({{u"project_name"_s, u"Owned"_s}, {u"workspace_id"_s, workspace}, {u"result_text"_s, u"Body"_s}});
    const auto writer = backend.createUser();
    // The share is written straight into the backend's store, with the backend's own clock for its
    // time, so no invitation has to be sent and accepted first.
    backend::WorkspaceStore(backend.server().database()).share(workspace, writer.uid, u"write"_s, backend.server().clock().now());

    identity->signInAs(writer.uid, writer.idToken);
    open();
    ProjectCard *shared = card(u"Owned"_s);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->qrButton(), nullptr);
    EXPECT_EQ(optionEntries(shared),
              (QStringList{u"Repurpose into another format"_s, u"People with access"_s, u"Leave shared project"_s}));
    EXPECT_NE(findLabel(shared, u"Owned by owner \u00b7 Can edit"_s), nullptr);
    // The writer's page is closed before the identity changes, so the second half starts with a
    // fresh page loaded for the owner.
    window.reset();

    identity->signInAs(owner.uid, owner.idToken);
    open();
    ProjectCard *own = card(u"Owned"_s);
    ASSERT_NE(own->qrButton(), nullptr);
    EXPECT_EQ(optionEntries(own), (QStringList{u"Share preview & QR code"_s, u"Repurpose into another format"_s,
                                                u"People with access"_s, u"Delete Project"_s}));
    const auto dialog = [this] { return findByObjectName(window.get(), u"confirmDialog"_s); };
    chooseOption(own, u"Delete Project"_s);
    ASSERT_TRUE(waitUntil([&] { return dialog() && isShown(dialog()); }));
    findButton(dialog(), u"Cancel"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
    // Asks the backend and not the page, to prove that "Cancel" sent no delete.
    EXPECT_EQ(runTask(ApiService::getProjects()).size(), 1);

    chooseOption(card(u"Owned"_s), u"Delete Project"_s);
    ASSERT_TRUE(waitUntil([&] { return dialog() && isShown(dialog()); }));
    findButton(dialog(), u"Delete"_s)->click();
    // It was the only project, so a successful delete leads to the empty view and not to a shorter
    // list.
    ASSERT_TRUE(waitUntil([this] { return page->list()->state() == ProjectsList::State::empty; }));
    EXPECT_TRUE(runTask(ApiService::getProjects()).isEmpty());
    EXPECT_NE(findLabel(window.get(), u"No projects yet"_s), nullptr);
}

// Follows one page through three widths: split with the result beside the list, narrow with
// results pushed as screens, and wide again to close the selection.
TEST_F(ProjectsScripted, WideWindowsSplitAndNarrowOnesPushTheResult)
{
    answerList(R"([{"id": "p1", "project_name": "Done", "result_text": "Text", "variant_records": []},
                  {"id": "p2", "project_name": "Pending", "generation_status": "processing"}])");
    // At 720 the page splits on a tap, and at 700, further down, it does not, so the change lies
    // between these two widths.
    open(QSize(720, 800));
    auto *fab = findByObjectName(window.get(), u"projectsNewProject"_s);
    EXPECT_TRUE(isShown(fab));
    tap(card(u"Done"_s));
    ASSERT_TRUE(page->hasSelection());
    // The split opens gradually from 0 to 1; the checks below describe the fully open state, in
    // which the new-project button is hidden and the title is smaller.
    ASSERT_TRUE(waitUntil([this] { return page->splitValue() >= 1.0; }));
    EXPECT_FALSE(isShown(fab));
    EXPECT_TRUE(findByObjectName(window.get(), u"projectsTitle"_s)->styleSheet().contains(u"20px"_s));
    EXPECT_TRUE(isShown(findByObjectName(window.get(), u"standInZodezerOvudResultPage"_s)));
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.last().args.extra.value(u"variantRecords"_s).toList().isEmpty());   // an empty variant list stays empty
    EXPECT_EQ(opened.last().args.extra.value(u"source"_s).toString(), u"user_projects"_s);

    // A selection survives a narrowing window; taps then push screens.
    window->resize(700, 800);
    pump(10);
    EXPECT_TRUE(page->hasSelection());
    EXPECT_TRUE(isShown(fab));
    // Counted at this point because the resize may itself have built pages; only openings caused
    // by the taps below should matter.
    const qsizetype before = opened.size();
    tap(card(u"Pending"_s));
    ASSERT_TRUE(waitUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), u"This project is still being generated \u2014 check back shortly."_s);
    // A project still being generated has no result to push, so the tap ends with the message and
    // opens no page.
    EXPECT_EQ(opened.size(), before);
    tap(card(u"Done"_s));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == before + 1; }));
    // The project has neither type nor platform, so the default of `contentTypeFromData` is passed
    // on to the result page.
    EXPECT_EQ(opened.last().args.extra.value(u"contentType"_s).value<ZodezerOvudType>().contentTypeId, u"linkedin_post"_s);
    EXPECT_EQ(opened.last().args.extra.value(u"variantRecords"_s).toList().size(), 0);

    window->resize(1280, 800);
    pump(10);
    // Leaves the pushed result screen, so that the close button of the split view is the one on
    // top and can be clicked.
    animations::safePop(page);
    pump(10);
    click(findByObjectName(window.get(), u"projectsDetailClose"_s));
    ASSERT_TRUE(waitUntil([this] { return !page->hasSelection(); }));
    EXPECT_TRUE(isShown(fab));
}

TEST_F(ProjectsScripted, SearchAndFiltersNarrowTheList)
{
    answerList(R"([{"id": "a", "project_name": "Alpha", "content_type": "linkedin_post", "result_text": "x"},
                  {"id": "b", "project_name": "Beta", "generation_status": "processing", "is_favorite": true},
                  {"id": "c", "project_name": "Gamma"}])");
    open();
    auto *search = findByObjectName<QLineEdit>(window.get(), u"projectsSearchField"_s);
    // No project name contains "post"; Alpha is found through the label of its content type.
    typeText(search, u"post"_s);
    EXPECT_EQ(cardNames(), QStringList{u"Alpha"_s});
    search->clear();
    EXPECT_EQ(cardNames(), (QStringList{u"Beta"_s, u"Alpha"_s, u"Gamma"_s}).mid(0, 1) + cardNames().mid(1));
    EXPECT_EQ(cardNames().first(), u"Beta"_s);   // the favourite leads

    auto *filter = findByObjectName<QAbstractButton>(window.get(), u"projectsFilter"_s);
    // Searches the sheet that is open at the moment and skips chips that are not visible, so call
    // it only while the filter sheet is up.
    const auto chip = [this](const QString &label) {
        return findWidget<QAbstractButton>(sheet(), [&](QAbstractButton *b) {
            return b->objectName() == u"filterChip"_s && b->text() == label && isShown(b);
        });
    };
    click(filter);
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    EXPECT_EQ(findLabel(sheet(), u"Access"_s), nullptr);   // nobody shares a project here
    // None of the three records has a duration, so the sheet has no such section to offer.
    EXPECT_EQ(findLabel(sheet(), u"Duration"_s), nullptr);
    for (const QString &label : {u"Ready"_s, u"Draft"_s, u"Favorites only"_s}) {
        click(chip(label));
        pump(5);
    }
    click(findByObjectName(sheet(), u"filterApply"_s));
    ASSERT_TRUE(waitUntil([this] { return sheet() == nullptr; }));
    EXPECT_EQ(filter->text(), u"Filter (3)"_s);
    // Alpha is ready and Gamma a draft, but the only favourite, Beta, is still being generated.
    // The groups must all hold at once, so no card is left; "no match" is a different state from
    // "empty", since projects do exist.
    EXPECT_EQ(page->list()->state(), ProjectsList::State::noMatch);

    // Clearing without applying keeps what is in force.
    click(filter);
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    click(findByObjectName(sheet(), u"filterClearAll"_s));
    pump(5);
    // The sheet works on its own copy of the criteria: the chip is off here while the page still
    // filters by three.
    EXPECT_FALSE(chip(u"Ready"_s)->isChecked());
    sheet()->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return sheet() == nullptr; }));
    EXPECT_EQ(filter->text(), u"Filter (3)"_s);
    EXPECT_EQ(page->criteria().activeFilterCount(), 3);

    // The sort sheet leaves out the duration options when no project has one.
    click(findByObjectName(window.get(), u"projectsSort"_s));
    ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
    QStringList options;
    for (QWidget *w : findAll(sheet()))
        if (w->objectName() == u"sortOption"_s)
            options << textOf(w);
    EXPECT_EQ(options.size(), 6);
    click(findButton(sheet(), u"Name (Z-A)"_s));
    ASSERT_TRUE(waitUntil([this] { return sheet() == nullptr; }));
    // Picking a sort order closes the sheet and takes effect at once, with no separate apply step.
    EXPECT_EQ(page->criteria().sort, u"Name (Z-A)"_s);
}

TEST_F(ProjectsLive, BranchesAreCreatedFromTheChosenFormatsInTheirOrder)
{
    makeProject({{u"project_name"_s, u"Launch"_s}, {u"content_type"_s, u"linkedin_post"_s},
                 {u"description"_s, u"We shipped it. It is fast. People love it."_s}});
    makeProject({{u"project_name"_s, u"Empty"_s}});
    open();
    // The second project has no text in any field that could be repurposed, so the option ends in
    // a message and the sheet must not open.
    chooseOption(card(u"Empty"_s), u"Repurpose into another format"_s);
    ASSERT_TRUE(waitUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), u"This project has no generated text yet \u2014 generate it first, then repurpose."_s);
    EXPECT_EQ(findWidget<MultiBranchRepurposeSheet>(window.get()), nullptr);

    chooseOption(card(u"Launch"_s), u"Repurpose into another format"_s);
    MultiBranchRepurposeSheet *branches = nullptr;
    // The assignment inside the condition keeps the sheet that the wait has found, so it need not
    // be searched for again.
    ASSERT_TRUE(waitUntil([&] { return (branches = findWidget<MultiBranchRepurposeSheet>(window.get())) != nullptr; }));
    EXPECT_EQ(branches->chosenFormats(), (QStringList{u"instagram_reel"_s, u"twitter_thread"_s}));
    auto *generate = findByObjectName<QPushButton>(branches, u"repurposeGenerate"_s);
    EXPECT_EQ(generate->text(), u"Generate 2 Branch Projects"_s);
    // Boxes are found by their accessible names, which carry the format's label and not its id.
    const auto tick = [&](const QString &label) {
        return findWidget<QCheckBox>(branches, [&](QCheckBox *b) { return b->accessibleName() == label; });
    };
    // Both formats start ticked for a LinkedIn post, so these clicks untick them, which leaves
    // nothing to generate and disables the button.
    tick(u"Instagram Reel Script"_s)->click();
    tick(u"Twitter Thread"_s)->click();
    EXPECT_EQ(generate->text(), u"Select Formats"_s);
    EXPECT_FALSE(generate->isEnabled());
    tick(u"Twitter Thread"_s)->click();
    EXPECT_EQ(generate->text(), u"Generate 1 Branch Project"_s);
    tick(u"Instagram Reel Script"_s)->click();
    // The order follows the ticking: the thread was ticked first this time, so it now precedes the
    // reel, the reverse of the preselection.
    EXPECT_EQ(branches->chosenFormats(), (QStringList{u"twitter_thread"_s, u"instagram_reel"_s}));

    generate->click();
    // Two projects from the start and two new branches make four cards; the page reloads by itself
    // after the branches are created.
    ASSERT_TRUE(waitUntil([this] { return cardNames().size() == 4; }));
    EXPECT_EQ(snack(), u"Successfully created 2 project branches in your workspace!"_s);
    // The closed sheet may still exist for a while as a hidden widget, so only a visible one
    // counts.
    EXPECT_EQ(findWidget<MultiBranchRepurposeSheet>(window.get(), [](auto *s) { return isShown(s); }), nullptr);
    // A branch is named after its source with the format's label in brackets, the form that
    // `isBranch` recognises.
    ProjectCard *thread = card(u"Launch [Twitter Thread]"_s);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(findWidget<QWidget>(thread, [](QWidget *w) { return w->accessibleName() == u"Branch"_s; }), nullptr);
    EXPECT_NE(card(u"Launch [Instagram Reel Script]"_s), nullptr);
}

// Runs on the shared fixture without any backend, since a signed-out page has nothing to ask for.
TEST_F(ProjectsPageTest, SignedOutShowsOnlyTheLoginHint)
{
    identity->setSignedOut();
    window = std::make_unique<PageNavigator>();
    page = new ProjectsPage;
    window->setRootPage(page);
    showAndWait(window.get(), QSize(900, 700));
    EXPECT_TRUE(isShown(findLabel(window.get(), u"Please login to view projects"_s)));
    EXPECT_FALSE(isShown(findByObjectName(window.get(), u"projectsNewProject"_s)));
    // Calls the selection directly, as there is no card to tap. It must be refused even then, so
    // no result can open beside the login hint.
    page->_selectProject(QJsonObject{{u"id"_s, u"x"_s}}, u"x"_s);
    EXPECT_FALSE(page->hasSelection());
}

// A card follows its job to the end: running says so, a failure is shown as one, never as
// "Generating…" for good.
TEST_F(ProjectsPageTest, ACardsStatusFollowsItsJobToTheEnd)
{
    // The card has its own words for the states: "Processing" and "Generated" where
    // `kProjectStatus` says "Generating" and "Ready". A cancelled job reads as failed, and a
    // completed one offers its results even when the record holds no text.
    const struct {
        const char *name;
        QJsonObject project;
        const char *status;
        const char *next;   // empty: no "next" line
    } cases[] = {
        {"running", {{u"name"_s, u"A"_s}, {u"generation_status"_s, u"running"_s}}, "Processing", "Generating\u2026 \u203a"},
        {"failed", {{u"name"_s, u"B"_s}, {u"generation_status"_s, u"failed"_s}}, "Failed", ""},
        {"done", {{u"name"_s, u"C"_s}, {u"generation_status"_s, u"done"_s}, {u"result_text"_s, u"Hi"_s}}, "Generated",
         "View Results \u203a"},
        {"completed", {{u"name"_s, u"D"_s}, {u"generation_status"_s, u"completed"_s}}, "Generated", "View Results \u203a"},
        {"cancelled", {{u"name"_s, u"E"_s}, {u"generation_status"_s, u"cancelled"_s}}, "Failed", ""},
        // A long-form build keeps only the record's own status.
        {"build running", {{u"name"_s, u"F"_s}, {u"status"_s, u"building"_s}}, "Processing", "Generating\u2026 \u203a"},
        {"build failed", {{u"name"_s, u"G"_s}, {u"status"_s, u"failed"_s}}, "Failed", ""},
        {"no job", {{u"name"_s, u"H"_s}}, "Draft", ""},
    };
    for (const auto &c : cases) {
        ProjectCard::Inputs inputs;
        inputs.project = c.project;
        inputs.projectId = u"p"_s;
        // Built on its own, without page, list or server, so the status can come only from the
        // record passed in.
        ProjectCard card(inputs);
        QWidget *status = findByObjectName(&card, u"projectStatus"_s);
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(status->accessibleName(), QString::fromUtf8(c.status)) << c.name;
        auto *next = qobject_cast<QLabel *>(findByObjectName(&card, u"projectNext"_s));
        // A card without the line gives null here. That becomes an empty string, which equals the
        // empty text in the table, so one check covers both kinds of case.
        EXPECT_EQ(next ? next->text() : QString(), QString::fromUtf8(c.next)) << c.name;
    }
}
