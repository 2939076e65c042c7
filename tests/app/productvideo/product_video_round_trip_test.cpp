/*
 * Opens a screen from a product-video page through a real navigator, goes back with the screen's
 * own arrow, and does both again. The point is the life of the values handed over: they must
 * survive while the second screen is open, and the page must still have its own afterwards. Each
 * test fills a root page from a scripted answer, and the shared helpers make the trips.
 */
#include "ProductVideo/product_to_video_page.h"
#include "ProductVideo/storyboard_studio_page.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/workspace_context_service.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "Studios/studio_pages.h"
#include "Studios/teleprompter_page.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A product-video page as the root of a navigator, a screen opened from it, and its back arrow:
// the push holds copies of the page's values until the screen closes, and frees each once.
class ProductVideoRoundTrip : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().setReducedMotion(true);   // pushes take no time
        animations::resetForTesting();
        // Scripted for the whole fixture, so that a request for cloned voices gets an empty list.
        server.answer("GET", u"/voice/clones"_s, ScriptedAnswer::json(200, R"({"voices": []})"));
        navigator = std::make_unique<PageNavigator>();
    }
    // The navigator goes first and takes its pages with it, while the services still hold the
    // state they ran with. After that the shared clock and services are reset.
    void TearDown() override
    {
        navigator.reset();
        animations::setClockForTesting({});
        StudioErgonomicsService::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        BackendFixture::TearDown();
    }

    // The navigator takes ownership of the page; the plain pointer is kept for finding buttons and
    // for the comparison after the way back.
    void showRoot(QWidget *page)
    {
        root = page;
        navigator->setRootPage(page);
        showAndWait(navigator.get(), QSize(1100, 900));
    }

    // Presses the root page's button, waits for the screen it pushes, presses the screen's back
    // arrow and waits until the screen is gone. Twice, past the double-tap guard.
    template<typename Screen>
    void goThereAndBackTwice(const QString &button, const std::function<void(Screen *)> &onArrival = nullptr)
    {
        for (int trip = 0; trip < 2; ++trip) {
            SCOPED_TRACE(trip);
            // The first trip happens at 0 ms and the second at 10,000 ms, so the second click
            // cannot count as a double tap. The trip is captured by value because the clock stays
            // installed after this round of the loop.
            animations::setClockForTesting([trip] { return qint64(trip) * 10'000; });
            auto *open = findByObjectName<QPushButton>(root, button);
            ASSERT_TRUE(open);
            open->click();
            goThereAndBack<Screen>(onArrival);
            // A failed ASSERT in the helper leaves only the helper, so the loop has to check for
            // it and stop.
            if (HasFatalFailure())
                return;
        }
    }

    template<typename Screen>
    void goThereAndBack(const std::function<void(Screen *)> &onArrival)
    {
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2 && navigator->findChild<Screen *>(); }));
        // The guarded pointer turns null when the screen is destroyed, which the wait after the
        // back click relies on.
        QPointer<Screen> screen = navigator->findChild<Screen *>();
        if (onArrival)
            onArrival(screen);
        auto *back = findByObjectName<QToolButton>(screen, u"backButton"_s);
        ASSERT_TRUE(back);
        back->click();
        // The depth alone would not do: the page can be off the stack and still be alive. Both
        // have to hold before the trip counts as finished.
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1 && !screen; }));
        pump();
        EXPECT_EQ(navigator->topPage(), root);
    }

    std::unique_ptr<PageNavigator> navigator;
    QWidget *root = nullptr;   // owned by the navigator
};

TEST_F(ProductVideoRoundTrip, StoryboardToTheTimelineEditorAndBack)
{
    server.answer("POST", u"/storyboard/generate"_s, ScriptedAnswer::json(200, R"({"scenes": [
        {"scene_id": 1, "role": "Hook", "duration_seconds": 3, "narration": "Still scrolling?"},
        {"scene_id": 2, "role": "Close", "duration_seconds": 5}]})"));
    Workspace workspace;
    // Built at run time, so that each copy shares one count of its holders.
    workspace.id = u"w-"_s + QString::number(42);
    // A text from a literal points at static data and has no count of holders, so a copy freed
    // twice would go unnoticed with it.
    workspace.name = u"Round trip "_s + QString::number(7);
    auto *page = new StoryboardStudioPage(u"router-id"_s, workspace);
    showRoot(page);
    page->topicField()->setText(u"cold brew at home"_s);
    runTask(page->generate());
    ASSERT_EQ(page->scenes().size(), 2);

    goThereAndBackTwice<SimpleTimelineEditorPage>(u"openInEditorButton"_s);
    // The editor worked from copies, so the page still has both scenes.
    EXPECT_EQ(page->scenes().size(), 2);
}

TEST_F(ProductVideoRoundTrip, ProductToVideoToTheTeleprompterAndBack)
{
    pages::registerStudioPages();
    server.answer("POST", u"/product-video/generate"_s, ScriptedAnswer::json(200, R"({
        "ad_title": "Mug Magic", "full_script": "One. Two. Buy the mug that keeps your coffee hot.",
        "scenes": [{"scene_name": "Hook", "voiceover": "One."}]})"));
    auto *page = new ProductToVideoPage(u"w9"_s);
    showRoot(page);
    page->urlField()->setText(u"https://ember.com/products/mug"_s);
    runTask(page->_generateAdStoryboard());
    ASSERT_TRUE(page->result());

    // Runs on each trip, so the script must arrive whole both times. It is the ad's full script,
    // not the voiceover of its one scene.
    goThereAndBackTwice<TeleprompterPage>(u"teleprompterButton"_s, [](TeleprompterPage *teleprompter) {
        EXPECT_EQ(teleprompter->script(), u"One. Two. Buy the mug that keeps your coffee hot."_s);
    });
    EXPECT_TRUE(page->result());
}

} // namespace
