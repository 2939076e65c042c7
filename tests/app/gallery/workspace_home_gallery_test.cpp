/*
 * Renders the workspace home tab in three states, namely a nearly untouched workspace, a busy one
 * with a linked media folder, and one whose summary request fails, and checks that the pictures
 * were written. Each test goes through the fixture's render, which first scripts the server's
 * answer for the workspace id and then builds the tab, so the request finds its answer waiting.
 * The theme and workspace context are singletons shared by the whole process, so the fixture
 * resets them around the tests.
 */
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "Workspace/Detail/workspace_home_tab.h"
#include "app/services/services_fixture.h"
#include "support/gallery.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const auto kTab = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440).withFullPage(true).withHeight(1500);

// Only the brand details step is done and every count is zero, so this drives the unfinished setup
// state together with empty lists.
const QByteArray kFresh = R"({
    "setup": {"connect_account": false, "brand_details": true, "first_content": false, "scheduled_post": false},
    "setup_complete": false,
    "counts": {"scheduled": 0, "published": 0, "draft": 0, "projects": 0, "failed": 0},
    "week": {"scheduled": 0, "published": 0, "overloaded_days": []},
    "needs_attention": [], "upcoming": []})";

// The upcoming entries differ on purpose: two have a title, one has only a long text that tests
// how lines are cut, and the last has neither a title nor any text to show. The two
// needs_attention entries agree with the failed count of 2.
const QByteArray kBusy = R"({
    "setup": {"connect_account": true, "brand_details": true, "first_content": true, "scheduled_post": true},
    "setup_complete": true,
    "counts": {"scheduled": 14, "published": 128, "draft": 9, "projects": 23, "failed": 2},
    "week": {"scheduled": 11, "published": 6, "overloaded_days": [{"date": "2026-03-12", "posts": 5}]},
    "needs_attention": [{"id": "p1"}, {"id": "p2"}],
    "upcoming": [
      {"title": "Spring launch teaser", "platform": "linkedin", "scheduled_at": "2026-03-14T09:05:00Z"},
      {"text": "Behind the scenes of our studio week, with the whole team and a few surprises along the way that we did not plan for", "platform": "instagram", "scheduled_at": "2026-03-14T17:30:00Z"},
      {"title": "How we plan a month of content in one afternoon", "platform": "youtube", "scheduled_at": "2026-03-15T12:00:00Z"},
      {"text": "", "platform": "x_twitter", "scheduled_at": "2026-03-16T08:15:00Z"}
    ]})";

// Stands in for the detail page's connections section.
QWidget *connectionsSection()
{
    auto *card = new QFrame;
    style::addClass(card, u"card"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    for (const auto &[name, state] : {std::pair{u"LinkedIn"_s, u"Connected"_s}, std::pair{u"YouTube"_s, u"Connect"_s},
                                      std::pair{u"Instagram"_s, u"Connect"_s}}) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(name);
        style::addClass(label, u"body-md-medium"_s);
        // The stretch of 1 gives the name all spare width, which pushes the status to the right
        // edge.
        row->addWidget(label, 1);
        auto *status = new QLabel(state);
        style::addClass(status, state == u"Connected"_s ? u"body-sm text-success"_s : u"body-sm text-accent"_s);
        row->addWidget(status);
        // The row and its labels have no parent until this call, which hands them to the card that
        // owns the layout.
        layout->addLayout(row);
    }
    return card;
}

class WorkspaceHomeGallery : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
    }
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        BackendFixture::TearDown();
    }

    // Renders the tab of a workspace whose summary the server answers so.
    QStringList render(const QString &name, const QString &id, std::optional<QString> brandColor, int status,
                       const QByteArray &summary)
    {
        // Must be registered before the tab is built below, because the tab's refresh asks for
        // this path.
        server.answer("GET", u"/workspaces/%1/summary"_s.arg(id), ScriptedAnswer::json(status, summary));
        Workspace workspace;
        workspace.id = id;
        workspace.name = u"Northwind Coffee"_s;
        workspace.brandColor = brandColor;
        return gallery::render(name, [workspace] {
            auto *tab = new WorkspaceHomeTab(workspace, connectionsSection(), {});
            // The picture may only be taken once the refresh has ended, whether it succeeded or
            // failed. EXPECT is used because ASSERT cannot return from a lambda that yields a
            // widget.
            EXPECT_TRUE(waitUntil([tab] { return !tab->isRefreshing(); }));
            return tab;
        }, kTab);
    }
};

} // namespace

TEST_F(WorkspaceHomeGallery, FreshWorkspace)
{
    gallery::expectWritten(render(u"workspace-home-fresh"_s, u"ws-fresh"_s, std::nullopt, 200, kFresh));
}

TEST_F(WorkspaceHomeGallery, BusyWorkspace)
{
    // Declared first so that the folder and its files outlive the rendering; the directory is
    // deleted when the test body ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LocalFolderService::setLinkedFolder(u"ws-busy"_s, folder.path());
    // Puts the last check 3,600,000 ms, one hour, in the past, relative to now so that the age is
    // the same on every run.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + u"ws-busy"_s,
                                     QDateTime::currentMSecsSinceEpoch() - 3'600'000);
    // Two videos and one image, a single byte each. Every file is flushed and closed when out
    // leaves scope, before the tab is rendered.
    for (const QString &file : {u"take-1.mp4"_s, u"take-2.mp4"_s, u"cover.png"_s}) {
        QFile out(QDir(folder.path()).filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    gallery::expectWritten(render(u"workspace-home-busy"_s, u"ws-busy"_s, u"#E4572E"_s, 200, kBusy));
}

TEST_F(WorkspaceHomeGallery, LoadError)
{
    // The shared wait in render also covers this case: after the 500 the tab has to stop
    // refreshing, or the expectation there fails.
    gallery::expectWritten(render(u"workspace-home-error"_s, u"ws-error"_s, u"#0EA5E9"_s, 500, R"({"detail": "down"})"));
}
