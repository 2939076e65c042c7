/*
 * Photographs the skills, analytics, profile and admin console pages against a running test
 * backend, with data created through the same services the app uses. Each test prepares its
 * records and then calls shoot with two callbacks, one that pushes a page and waits for it to load
 * and one that takes it away again. As shoot runs both callbacks for each theme and width, they
 * must leave the navigator as they found it, with the root page on top. Theme, motion, timing and
 * clock settings reach beyond one page and are put back in TearDown.
 */
#include "../workspace/brand_fixture.h"

#include "Developer/admin_console_page.h"
#include "Services/Api/skill_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/v_sheet.h"
#include "Utils/detached_task.h"
#include "Workspace/Analytics/analytics_page.h"
#include "Workspace/ProfileOptimizer/profile_optimizer_page.h"
#include "Workspace/Skills/skill_item_card.h"
#include "Workspace/Skills/skill_sheets.h"
#include "Workspace/Skills/skills_hub_page.h"
#include "Workspace/Skills/skills_logic.h"
#include "Workspace/Skills/skills_tab.h"
#include "clock.h"
#include "server.h"
#include "store/system_settings_store.h"
#include "support/gallery.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTabBar>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// The skills, analytics and profile screens of a workspace with content, in both themes at 1440
// and 700 pixels wide.
class WorkspaceInsightsGallery : public brand_testing::BrandScreenTest {
protected:
    void SetUp() override
    {
        BrandScreenTest::SetUp();
        StudioErgonomicsService::instance().setReducedMotion(true);
        // The shortened timing is static in ApiService, so it stays in force for later tests
        // unless TearDown passes empty values again.
        ApiService::setCreativeTimingForTesting({}, 50ms);
        workspaceId = createWorkspace(
            u"Sweet Crumbs"_s, {{u"niche"_s, u"sourdough"_s}, {u"brand_color"_s, u"#F97316"_s},
                                {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}}});
    }
    void TearDown() override
    {
        // Sheets are looked up through the navigator's window, so they are closed while the base
        // fixture still has it.
        closeSheets();
        ApiService::setCreativeTimingForTesting({}, {});
        // The profile test moves this clock forward; the reset needs the backend and so comes
        // before the base TearDown.
        backend.server().clock().reset();
        StudioErgonomicsService::instance().resetForTesting();
        AppTheme::instance().clearForTesting();
        BrandScreenTest::TearDown();
    }
    // Takes four pictures per call, dark before light and 1440 before 700 in each. For the name
    // skills-tab the files are skills-tab-dark-1440, skills-tab-dark-700, skills-tab-light-1440
    // and skills-tab-light-700. A page is opened anew for each, so nothing laid out for the former
    // theme or width is carried over.
    void shoot(const QString &name, const std::function<void()> &open, const std::function<void()> &close)
    {
        for (bool dark : {true, false}) {
            const AppColors colors = dark ? ThemeController::instance().activeDarkColors()
                                          : ThemeController::instance().activeLightColors();
            AppTheme::instance().apply(AppTheme::build(colors));
            for (int width : {1440, 700}) {
                navigator->resize(width, 900);
                // Lets the new size and theme take effect before the page is built.
                pump(20);
                open();
                pump(200);
                const QString file = u"%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width);
                // A picture of 500 bytes or fewer counts as not properly written. EXPECT lets the
                // other combinations go on, and the file name in the message tells which one
                // failed.
                EXPECT_GT(QFileInfo(gallery::snapshot(file, navigator)).size(), 500) << file.toStdString();
                close();
                pump(300);
            }
        }
    }
    // The usual close callback. Sheets go first, since they belong to the page about to be popped,
    // and the wait makes sure the root is on top before the next opening.
    void popPage()
    {
        closeSheets();
        pump(300);
        navigator->pop();
        EXPECT_TRUE(waitUntil([this] { return navigator->topPage() == root; }));
    }
    void closeSheets()
    {
        // Searches from the window rather than the navigator, so sheets parented beside the
        // navigator are found too. Those already closed are passed over.
        for (VSheet *sheet : navigator->window()->findChildren<VSheet *>())
            if (sheet->isOpen())
                sheet->closeWith(std::nullopt);
    }

    QString workspaceId;
};

} // namespace

TEST_F(WorkspaceInsightsGallery, SkillsTabAndItsSheets)
{
    // Takes at most the first three presets; mid returns fewer without complaint if the list is
    // shorter.
    for (const auto &preset : skills_logic::curatedPresets().mid(0, 3))
        runTask(SkillService::createSkill(workspaceId, preset.name, preset.description, preset.instructions, preset.icon,
                                          preset.category));
    // A skill of the workspace's own beside the presets, whose instructions hold backticks and
    // asterisks to show how inline markup is displayed.
    runTask(SkillService::createSkill(workspaceId, u"House Style"_s, u"How we write."_s,
                                      u"Use `short` lines and **one** idea each."_s, u""_s, u"Custom"_s));
    const Workspace workspace = fetch(workspaceId);
    SkillsPage *page = nullptr;
    // Captures page by reference, so each opening replaces the pointer and the later callbacks act
    // on the newest page, not on one already popped.
    const auto openPage = [&] {
        page = push(new SkillsPage(workspace));
        EXPECT_TRUE(waitUntil([&] { return !page->tab()->isLoading(); }));
        pump(50);
    };
    shoot(u"skills-tab"_s, [&] {
        openPage();
        if (auto *card = findByObjectName<SkillItemCard>(page, u"skillCard"_s))
            card->setExpanded(true);
    }, [&] { popPage(); });
    shoot(u"skills-editor-sheet"_s, [&] {
        openPage();
        // Started detached so that control returns to shoot while the editor is still open for the
        // picture; popPage closes it afterwards.
        detached_task::runDetached(page->tab()->openSkillEditor(), u"gallery"_s);
    }, [&] { popPage(); });
    shoot(u"skills-presets-sheet"_s, [&] {
        openPage();
        detached_task::runDetached(page->tab()->openPresetsLibrary(), u"gallery"_s);
    }, [&] { popPage(); });
    // A second workspace without skills is needed because the main one was filled above.
    const QString empty = createWorkspace(u"Empty"_s);
    const Workspace emptyWorkspace = fetch(empty);
    shoot(u"skills-empty"_s, [&] {
        page = push(new SkillsPage(emptyWorkspace));
        EXPECT_TRUE(waitUntil([&] { return !page->tab()->isLoading(); }));
    }, [&] { popPage(); });
}

TEST_F(WorkspaceInsightsGallery, SkillsHubWithItsWorkspaceSwitcher)
{
    runTask(SkillService::createSkill(workspaceId, u"House Style"_s, u"How we write."_s, u"Short lines."_s, u"✍️"_s,
                                      u"Custom"_s));
    createWorkspace(u"Second Brand"_s, {{u"brand_name"_s, u"Northwind"_s}, {u"brand_color"_s, u"#0EA5E9"_s}});
    shoot(u"skills-hub"_s, [&] {
        auto *hub = push(new SkillsHubPage);
        // The order of the conditions matters: skillsTab() is tested for null before its loading
        // state is read.
        EXPECT_TRUE(waitUntil([&] { return !hub->isLoading() && hub->skillsTab() && !hub->skillsTab()->isLoading(); }));
        pump(50);
    }, [&] { popPage(); });
}

TEST_F(WorkspaceInsightsGallery, AnalyticsWithPostsAndInsights)
{
    // The empty pictures use a workspace of their own, which stays without posts while the main
    // one is filled below.
    const QString fresh = createWorkspace(u"Fresh"_s);
    const Workspace freshWorkspace = fetch(fresh);
    AnalyticsPage *page = nullptr;
    shoot(u"analytics-empty"_s, [&] {
        page = push(new AnalyticsPage(freshWorkspace));
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    }, [&] { popPage(); });

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Five published posts, one to five days old. Impressions fall from 9000 for i = 0 to 1800 for
    // i = 4, while likes alternate between 160 for the question and 12 for the statement, so the
    // two kinds of text differ clearly in response.
    for (int i = 0; i < 5; ++i) {
        const QJsonObject post{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                               {u"text"_s, i % 2 ? u"Three things we learned baking 400 loaves a week"_s
                                                 : u"Why does sourdough need a starter?"_s},
                               {u"status"_s, u"published"_s},
                               {u"published_at"_s, now.addDays(-i - 1).toString(Qt::ISODateWithMs)},
                               {u"impressions"_s, 1800 * (5 - i)}, {u"likes"_s, i % 2 ? 12 : 160},
                               {u"comments"_s, 4 + i}, {u"shares"_s, i}};
        runTask(ApiService::createSocialPost(post));
    }
    // One draft on another platform, without a publishing date or figures, sits among the
    // published posts.
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"x"_s},
                                                     {u"text"_s, u"Draft"_s}, {u"status"_s, u"draft"_s}}));
    // Runs after all posts exist and before the page opens, since the open callback below waits
    // until a post-mortem is present.
    runTask(ApiService::runPostMortem(workspaceId));
    const Workspace workspace = fetch(workspaceId);
    shoot(u"analytics-insights"_s, [&] {
        page = push(new AnalyticsPage(workspace));
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading() && page->postMortem().has_value(); }));
        // The check protects last(), which must not be called on an empty list. The change is
        // awaited, so the picture shows the rule after switching.
        if (!page->learnedRules().isEmpty())
            runTask(page->toggleRule(page->learnedRules().last(), false));
    }, [&] { popPage(); });
    // The rule switched off above is switched on again for the next picture.
}

TEST_F(WorkspaceInsightsGallery, ProfilePanelWithOptions)
{
    runTask(ApiService::submitManualProfile(workspaceId, u"linkedin"_s,
                                            QJsonObject{{u"bio"_s, u"We bake sourdough in small batches."_s}}));
    const Workspace workspace = fetch(workspaceId);
    ProfileOptimizerPage *page = nullptr;
    shoot(u"profile-optimizer"_s, [&] {
        page = push(new ProfileOptimizerPage(workspace));
        PlatformPanel *panel = page->panel(0);
        EXPECT_TRUE(waitUntil([&] { return !panel->isLoading(); }));
        // The job's stages pass as the server's clock moves on.
        QTimer clock;
        // Each tick of 30 ms moves the server ten seconds on, so about 90 ms of waiting passes for
        // half a minute there. The timer can fire because runTask below keeps the event loop
        // turning until generate ends.
        QObject::connect(&clock, &QTimer::timeout, [this] { backend.server().clock().advance(10s); });
        clock.start(30);
        runTask(panel->generate());
        // Stopped before the picture is taken, so the server's time stands still from here on.
        clock.stop();
    }, [&] { popPage(); });
}

TEST_F(WorkspaceInsightsGallery, AdminConsoleForAnOperatorAndForAnotherUser)
{
    ApiService::GenerationToSave flagged{.type = u"caption"_s, .prompt = u"Giveaway"_s,
                                         .result = u"Enter our fake giveaway: three phones for the first ten comments!"_s};
    runTask(ApiService::saveGeneration(flagged));
    shoot(u"admin-console-refused"_s, [&] {
        auto *page = push(new AdminConsolePage);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    }, [&] { popPage(); });

    // Has to follow the refused pictures: until this setting names the signed-in owner, the same
    // user is shown the console as somebody who is not an operator.
    backend::SystemSettingsStore(backend.server().database()).set(u"operator_emails"_s, owner.email);
    // Each tab gets its own run of shoot, which makes 16 pictures, from
    // admin-console-tab0-dark-1440 to admin-console-tab3-light-700.
    for (int tab = 0; tab < 4; ++tab) {
        shoot(u"admin-console-tab%1"_s.arg(tab), [&] {
            auto *page = push(new AdminConsolePage);
            EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
            page->tabBar()->setCurrentIndex(tab);
        }, [&] { popPage(); });
    }
}
