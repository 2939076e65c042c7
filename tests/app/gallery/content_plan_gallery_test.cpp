/*
 * Draws the content plan page in its pick, configure, results, error and no-workspace states. Each
 * builder makes a new page and moves it forward with the page's own widgets and its generate task,
 * so a later picture repeats the earlier steps instead of depending on another test. The
 * publishing fixture supplies the workspace, and the theme is reset before each test.
 */
#include "Theme/theme_controller.h"
#include "UI/Buttons/gradient_button.h"
#include "Workspace/Calendar/content_plan_page.h"
#include "app/publishing/publishing_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class ContentPlanGallery : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        PublishingScreen::SetUp();
        ThemeController::instance().resetForTesting();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // Starts from the fixture's workspace and marks Instagram as connected on a copy.
    Workspace planned()
    {
        Workspace w = workspace();
        w.connectedAccounts.insert(u"instagram"_s, true);
        return w;
    }
    // Needs a page still on its first step, since it gets to the next one by clicking the
    // planContinue button.
    static void toConfigure(ContentPlanPage *page)
    {
        findByObjectName<GradientButton>(page, u"planContinue"_s)->click();
    }
};

} // namespace

TEST_F(ContentPlanGallery, Steps)
{
    const Workspace ws = planned();
    gallery::expectWritten(gallery::render(u"content-plan-pick"_s, [ws] { return new ContentPlanPage(ws); }, screen(760)), 0);
    gallery::expectWritten(gallery::render(u"content-plan-configure"_s, [ws] {
        auto *page = new ContentPlanPage(ws);
        toConfigure(page);
        auto *goal = findByObjectName<QPlainTextEdit>(page, u"planGoal"_s);
        goal->setPlainText(u"Thought leadership on hiring + team culture"_s);
        auto *pillar = findByObjectName<QLineEdit>(page, u"planPillarField"_s);
        for (const QString &text : {u"Product tips"_s, u"Founder stories"_s}) {
            pillar->setText(text);
            // Setting text does not emit returnPressed, so the signal is sent by hand for each
            // pillar. Without it the second text would just replace the first in the field.
            Q_EMIT pillar->returnPressed();
        }
        return page;
    }, screen(1000)), 0);
    gallery::expectWritten(gallery::render(u"content-plan-results"_s, [ws] {
        auto *page = new ContentPlanPage(ws);
        toConfigure(page);
        // Runs the generate task before the page is returned, so the picture shows its outcome and
        // not the form.
        runTask(page->generate());
        return page;
    }, screen(900)), 0);
}

TEST_F(ContentPlanGallery, ErrorAndNoWorkspace)
{
    Workspace elsewhere = planned();
    // Only the id differs from planned(), so the same steps as in the results picture end in the
    // error state.
    elsewhere.id = u"someone-elses"_s;
    gallery::expectWritten(gallery::render(u"content-plan-error"_s, [elsewhere] {
        auto *page = new ContentPlanPage(elsewhere);
        toConfigure(page);
        runTask(page->generate());
        return page;
    }, screen(900)), 0);
    gallery::expectWritten(gallery::render(u"content-plan-no-workspace"_s, [] { return new ContentPlanPage; }, screen(600)), 0);
}
