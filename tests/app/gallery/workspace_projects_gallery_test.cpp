/*
 * Renders the home page, the projects page and the project sheets. The pages get their data from
 * scripted server answers, which each test registers before building a page, and a wait on the
 * page's own state decides when the picture may be taken. The sheets take their data as
 * constructor arguments and need no answer. The fixture keeps the offline cache in a temporary
 * folder and resets the shared services, so that content stored by one test does not appear in
 * another.
 */
#include "Services/State/offline_cache_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "Workspace/Detail/home_tab.h"
#include "Workspace/Projects/project_sheets.h"
#include "Workspace/Projects/projects_list.h"
#include "Workspace/Projects/projects_page.h"
#include "Workspace/Projects/recents_section.h"
#include "Workspace/Projects/repurpose_sheet.h"
#include "app/services/services_fixture.h"
#include "support/gallery.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const auto kWorkspaceProjectsScreen = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440).withFullPage(true).withHeight(1000);
// Sheets keep the default height and page mode; only the two widths are set.
const auto kSheet = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440);

// Five projects chosen for variety: a shared favorite, one still processing, a thread whose
// parent_project_id points to p1, one with three variants and an overlong title, and a failed one
// without platform that is open for reading only.
QByteArray projectList()
{
    // Times are counted back from now so that ages look the same on every run: at(26) lies 93,600
    // seconds back, a little over a day, and at(400) more than 16 days.
    const auto at = [](qint64 hours) { return QDateTime::currentDateTimeUtc().addSecs(-hours * 3600).toString(Qt::ISODate); };
    // The arg call below fills %1 to %5 in one pass, in the order of its arguments, so the third
    // value belongs to p3. A further placeholder needs a further argument.
    return QStringLiteral(R"([
      {"id": "p1", "project_name": "Spring launch announcement", "platform": "linkedin", "content_type": "linkedin_post",
       "generation_status": "done", "result_text": "We are live.", "is_favorite": true, "created_at": "%1",
       "description": "A founder story about the first year of the bakery, told in five short paragraphs with a call to visit.",
       "shared_member_count": 2, "access": "owner"},
      {"id": "p2", "project_name": "Behind the ovens reel", "platform": "instagram", "content_type": "instagram_reel",
       "generation_status": "processing", "created_at": "%2", "access": "owner"},
      {"id": "p3", "project_name": "Spring launch announcement [Twitter Thread]", "platform": "twitter",
       "content_type": "twitter_thread", "generation_status": "done", "result_text": "1/ Thread", "parent_project_id": "p1",
       "created_at": "%3", "access": "owner"},
      {"id": "p4", "project_name": "Client onboarding explainer with a title long enough to be cut at the end of the line",
       "platform": "youtube", "content_type": "youtube_short", "variant_count": 3, "video_url": "https://cdn.example.com/v.mp4",
       "created_at": "%4", "is_shared": true, "owner_name": "Maya", "access": "write"},
      {"id": "p5", "project_name": "Weekly newsletter", "platform": "", "content_type": "", "created_at": "%5",
       "is_shared": true, "owner_name": "Leo", "access": "read", "generation_status": "failed"}
    ])")
        .arg(at(2), at(5), at(26), at(80), at(400))
        .toUtf8();
}

class ProjectsGallery : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        // Follows the reset, which would otherwise undo it.
        StudioErgonomicsService::instance().setReducedMotion(true);
        OfflineCacheService::instance().resetForTesting();
        // The folder has to be set after the reset and before init, so that the cache opens its
        // storage in the temporary directory.
        OfflineCacheService::instance().setStorageFolderForTesting(_boxes.path());
        runTask(OfflineCacheService::instance().init());
        // Shrinks the unit of the waits between retries to one millisecond, so the error state is
        // reached quickly when the server keeps answering 503.
        HomePage::setRetryUnitForTesting(std::chrono::milliseconds(1));
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
        server.answer("POST", u"/auth/google"_s, ScriptedAnswer::json(200, "{}"));
    }
    void TearDown() override
    {
        HomePage::setRetryUnitForTesting(std::nullopt);
        // The cache lets go of its state first and only then of its folder. The directory itself
        // is still there, as a fixture's members are destroyed after TearDown.
        OfflineCacheService::instance().resetForTesting();
        OfflineCacheService::instance().setStorageFolderForTesting({});
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        BackendFixture::TearDown();
    }

private:
    QTemporaryDir _boxes;
};

} // namespace

TEST_F(ProjectsGallery, HomeContent)
{
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, R"({"name": "Ana"})"));
    // Three hours before now, so that the recent entry carries a steady age in the picture.
    const QString hour = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(Qt::ISODate);
    server.answer("GET", u"/generations"_s,
                  ScriptedAnswer::json(200, QStringLiteral(R"([{"result": "Five hooks for a bakery launch that make people stop scrolling and come in for a croissant before nine", "created_at": "%1"}])")
                                                .arg(hour).toUtf8()));
    gallery::expectWritten(gallery::render(u"home-content"_s, [] {
        auto *page = new HomePage;
        auto *console = new QFrame;
        style::addClass(console, u"card"_s);
        // The frame stands in for the console and has no content of its own, so a minimum height
        // is needed for it to take up room.
        console->setMinimumHeight(160);
        page->setConsole(console);
        EXPECT_TRUE(waitUntil([page] { return page->view() == HomePage::View::content; }));
        auto *section = findWidget<RecentsSection>(page);
        // The recents load separately from the page, so content view alone is not enough. The null
        // test comes first, so a section that was not found fails the expectation and is not
        // dereferenced.
        EXPECT_TRUE(waitUntil([section] { return section && !section->isLoading(); }));
        return page;
    }, kWorkspaceProjectsScreen));
}

TEST_F(ProjectsGallery, HomeLoadingAndError)
{
    // A request that is never answered holds the page in its loading state, so this picture needs
    // no wait.
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::never());
    gallery::expectWritten(gallery::render(u"home-loading"_s, [] { return new HomePage; }, kWorkspaceProjectsScreen));
    // Replaces the silent answer for the same path, and therefore must come after the loading
    // pictures are done.
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(503, "{}"));
    gallery::expectWritten(gallery::render(u"home-error"_s, [] {
        auto *page = new HomePage;
        EXPECT_TRUE(waitUntil([page] { return page->view() == HomePage::View::error; }));
        return page;
    }, kWorkspaceProjectsScreen));
}

TEST_F(ProjectsGallery, ProjectsList)
{
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, projectList()));
    gallery::expectWritten(gallery::render(u"projects-list"_s, [] {
        auto *page = new ProjectsPage;
        EXPECT_TRUE(waitUntil([page] { return !page->list()->isLoading(); }));
        return page;
    }, kWorkspaceProjectsScreen));
}

TEST_F(ProjectsGallery, ProjectsSplitView)
{
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, projectList()));
    const QStringList paths = gallery::render(u"projects-split"_s, [] {
        auto *page = new ProjectsPage;
        // Gives the page its wide size before a project is selected, so the selection is made with
        // room for both panes.
        page->resize(1440, 1000);
        EXPECT_TRUE(waitUntil([page] { return !page->list()->isLoading(); }));
        const QList<QJsonObject> list = page->list()->projects();
        // Index 1 needs at least two projects, which is why the wait for the list comes first. The
        // narrow picture of this test is 900 wide, not 700 as in the others.
        page->_selectProject(list.at(1), list.at(1).value(u"id"_s).toString());
        return page;
    }, gallery::Options{}.withNarrowWidth(900).withWideWidth(1440).withFullPage(true).withHeight(1000));
    gallery::expectWritten(paths);
}

TEST_F(ProjectsGallery, ProjectsEmpty)
{
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, "[]"));
    gallery::expectWritten(gallery::render(u"projects-empty"_s, [] {
        auto *page = new ProjectsPage;
        EXPECT_TRUE(waitUntil([page] { return !page->list()->isLoading(); }));
        return page;
    }, kWorkspaceProjectsScreen));
}

TEST_F(ProjectsGallery, Sheets)
{
    // Facets are the choices the sheet can offer, while the criteria below are those already
    // chosen: status Ready and a duration under 30 minutes. The picture thus shows the sheet with
    // filters in use.
    projects::ProjectFacets facets;
    facets.platforms = {u"instagram"_s, u"linkedin"_s, u"youtube_shorts"_s};
    facets.contentTypes = {u"linkedin_post"_s, u"instagram_reel"_s};
    facets.languages = {u"en"_s, u"de"_s};
    facets.hasDuration = true;
    facets.hasShared = true;
    projects::ListCriteria criteria;
    criteria.statuses = {u"Ready"_s};
    criteria.durationOp = u"<"_s;
    criteria.durationMinutes = 30;
    // Copies both structures into the factory, so each sheet starts from the same values.
    gallery::expectWritten(gallery::render(u"projects-filter-sheet"_s, [=] {
        return new ProjectFilterSheet(criteria, facets, {});
    }, kSheet));
    gallery::expectWritten(gallery::render(u"projects-sort-sheet"_s, [] {
        return new ProjectSortSheet(u"Name (A-Z)"_s, true, {});
    }, kSheet));
    const QJsonObject project{{u"id"_s, u"p1"_s}, {u"project_name"_s, u"Spring launch announcement"_s},
                              {u"content_type"_s, u"linkedin_post"_s}};
    gallery::expectWritten(gallery::render(u"projects-repurpose-sheet"_s, [project] {
        return new MultiBranchRepurposeSheet(project, u"We are live."_s, {});
    }, kSheet));
}
