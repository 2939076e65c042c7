/*
 * Pictures the cadence list page, its edit sheet and its run history sheet. The list test saves
 * real records through RecurringTemplateService and lets the page load them, while the sheet tests
 * pass in templates built in memory. Builders that load data wait for isLoading to turn false
 * before returning the widget, so the picture shows the loaded state.
 */
#include "Services/Api/recurring_template_service.h"
#include "Theme/theme_controller.h"
#include "Workspace/Templates/cadence_editor_sheet.h"
#include "Workspace/Templates/cadence_history_sheet.h"
#include "Workspace/Templates/cadence_logic.h"
#include "Workspace/Templates/recurring_templates_page.h"
#include "app/publishing/publishing_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class CadencesGallery : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        PublishingScreen::SetUp();
        ThemeController::instance().resetForTesting();
    }
    // Forces the fixture's workspace id onto the record and returns what the service hands back.
    // Callers must keep that returned value, because the pause and toggle calls need its id.
    RecurringTemplate save(RecurringTemplate cadence)
    {
        cadence.workspaceId = workspaceId;
        return runTask(RecurringTemplateService::saveTemplate(cadence));
    }
};

} // namespace

TEST_F(CadencesGallery, Screen)
{
    // The first cadence starts from preset 0 with its own timezone and lead time; the second
    // starts from preset 1 and is set to publish automatically. Together with the switched-off one
    // below, the list shows three different states.
    RecurringTemplate founder =
        cadence_logic::toTemplate(cadence_logic::CadenceDraft::fromPreset(RecurringPreset::all().at(0)), workspaceId,
                                  std::nullopt, QDateTime::currentDateTime());
    founder.timezone = u"Europe/Berlin"_s;
    founder.leadTimeHours = 6;
    founder = save(founder);
    RecurringTemplate saas =
        cadence_logic::toTemplate(cadence_logic::CadenceDraft::fromPreset(RecurringPreset::all().at(1)), workspaceId,
                                  std::nullopt, QDateTime::currentDateTime());
    saas.automationLevel = u"auto_publish"_s;
    saas = save(saas);
    // The end of the pause is counted from now, so it lies nine days ahead whenever the test runs.
    runTask(RecurringTemplateService::pauseCadenceUntil(workspaceId, saas.id, QDateTime::currentDateTime().addDays(9)));
    // Built by hand instead of from a preset. It is saved first and switched off afterwards, since
    // toggleActive needs the id that comes back from the save.
    RecurringTemplate off;
    off.title = u"Daily tips"_s;
    off.cadenceType = CadenceType::daily;
    off.daysOfWeek = {1, 2, 3, 4, 5};
    off = save(off);
    runTask(RecurringTemplateService::toggleActive(workspaceId, off.id, false));
    const Workspace shown = workspace();
    gallery::expectWritten(gallery::render(u"cadences-screen"_s, [shown] {
        auto *page = new RecurringTemplatesPage(shown);
        // Runs the event loop until the page has finished its own load; without it the picture
        // could catch the loading state.
        waitUntil([page] { return !page->isLoading(); });
        return page;
    }, gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(1500)), 0);
    // No cadence is saved under this workspace id, so the load comes back with nothing to list and
    // the empty state is drawn.
    gallery::expectWritten(gallery::render(u"cadences-empty"_s, [] {
        Workspace empty;
        empty.id = u"no-such-workspace"_s;
        auto *page = new RecurringTemplatesPage(empty);
        waitUntil([page] { return !page->isLoading(); });
        return page;
    }, gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(1000)), 0);
}

// The sheet takes an optional template and an optional preset, and each picture fills just one of
// them: a preset alone for a new cadence, a template alone for editing. The edited template is
// never saved; its id is a fixed text.
TEST_F(CadencesGallery, EditorSheet)
{
    const Workspace shown = workspace();
    gallery::expectWritten(gallery::render(u"cadence-editor-recipe"_s, [shown] {
        return new RecurringTemplateEditSheet(shown, std::nullopt, RecurringPreset::all().at(2));
    }, gallery::Options{}.withNarrowWidth(420).withWideWidth(760)), 0);
    RecurringTemplate pillars;
    pillars.id = u"c-1"_s;
    pillars.title = u"Founder frameworks"_s;
    pillars.contentSource.mode = u"pillar_rotation"_s;
    pillars.visualType = u"ai_image"_s;
    pillars.automationLevel = u"auto_publish"_s;
    pillars.cadenceType = CadenceType::monthly;
    gallery::expectWritten(gallery::render(u"cadence-editor-edit"_s, [shown, pillars] {
        return new RecurringTemplateEditSheet(shown, pillars, std::nullopt);
    }, gallery::Options{}.withNarrowWidth(420).withWideWidth(760)), 0);
}

TEST_F(CadencesGallery, HistorySheet)
{
    RecurringTemplate cadence;
    cadence.id = u"c-1"_s;
    cadence.title = u"Founder frameworks"_s;
    const Workspace shown = workspace();
    gallery::expectWritten(gallery::render(u"cadence-history"_s, [shown, cadence] {
        auto *sheet = new CadenceHistorySheet(shown, cadence, {});
        // The sample runs go in after the sheet's own load has ended, so that load cannot finish
        // later and replace them.
        waitUntil([sheet] { return !sheet->isLoading(); });
        // One run per outcome: the success carries a topic, text and a linked post, the failure
        // just an error message. Fixed run_at values keep the input the same on every run.
        sheet->showRuns({
            QJsonObject{{u"status"_s, u"success"_s}, {u"run_at"_s, u"2030-01-05T08:15:00.000Z"_s},
                        {u"topic_used"_s, u"Actionable Framework & Tactical How-To"_s},
                        {u"generated_text"_s, u"Most founders think distribution is a channel problem. It is a "
                                              "habit problem: three posts a week, every week, for a year."_s},
                        {u"social_posts"_s, QJsonObject{{u"id"_s, u"p-1"_s}}}},
            QJsonObject{{u"status"_s, u"failed"_s}, {u"run_at"_s, u"2030-01-03T08:15:00.000Z"_s},
                        {u"error_message"_s, u"The LinkedIn account is not connected."_s}},
        });
        return sheet;
    }, gallery::Options{}.withNarrowWidth(420).withWideWidth(760)), 0);
    gallery::expectWritten(gallery::render(u"cadence-history-empty"_s, [shown, cadence] {
        auto *sheet = new CadenceHistorySheet(shown, cadence, {});
        sheet->showRuns({});
        return sheet;
    }, gallery::Options{}.withNarrowWidth(420).withWideWidth(760)), 0);
}
