/*
 * Draws the writing tools as gallery pictures in their idle, generating, finished and retry
 * states, with a scripted server in place of the backend. A test registers the answer for a tool's
 * path, then a builder fills in the page, starts generation and calls settle, which holds the page
 * back until it has reached the state to be shown. The kind of answer decides that state: one that
 * never comes keeps a page generating, and a job whose record goes missing leads to the retry
 * offer. The base URL, theme and poll interval are process-wide and are put back after use.
 */
#include "Components/save_to_workspace_button.h"
#include "Components/workspace_context_picker.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "TextTools/hashtag_and_repurpose_pages.h"
#include "TextTools/writing_tool_pages.h"
#include "Theme/app_theme.h"
#include "UI/Inputs/v_field.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The \n pairs stay as written in the raw string and become line breaks only when the JSON is
// parsed. The text mixes headings, a numbered list, bold, bullets, a line in capitals and
// hashtags, so one result shows how the page treats each form.
const QByteArray kScript = R"({"result": "## Hook (0-5 sec):\nStop scrolling if you bake bread at home.\n\n## Main Points:\n1. **Why** cold proofing matters\n2. The one mistake most bakers make\n- Keep the dough at 4°C\n- Score just before baking\n\nCALL TO ACTION\n#sourdough #bread\nFollow for more."})";

class TextToolsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyBaseFont();
        facilities = installFakeFacilities();
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        // The third workspace has an id but no name, so the picker and the save sheet also have to
        // show an unnamed entry.
        server.answer("GET", u"/workspaces"_s,
                      ScriptedAnswer::json(200, R"([{"id":"wa","name":"Sunrise Bakery"},{"id":"wb","name":"Crumb Club"},{"id":"wc"}])"));
        // A body of null is valid JSON and tells the page that there is no active job to pick up.
        server.answer("GET", u"/jobs/active"_s, ScriptedAnswer::json(200, "null"));
        server.answer("POST", u"/generations"_s, ScriptedAnswer::json(201, "{}"));
    }
    void TearDown() override
    {
        // The server goes away with the fixture, but the address is held statically, so it is
        // replaced before the next test.
        ApiConfig::setBaseUrlForTesting({});
        AppTheme::instance().clearForTesting();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // Runs the tool's generate step and waits until it has settled (or for a generating picture,
    // until it shows its indicator).
    template<typename Page>
    static Page *settle(Page *page, bool generating = false)
    {
        (void)waitUntil([page, generating] { return page->isGenerating() == generating; });
        // The flag can change before the widgets have caught up, so events are pumped a little
        // longer before the picture. With the default argument the wait also ends at once on a
        // page that has not started, so the generate step has to be called before settle.
        pump(50);
        return page;
    }

    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    ScriptedServer server;
};

} // namespace

TEST_F(TextToolsGallery, ScriptWriterIdleGeneratingAndResult)
{
    gallery::expectWritten(gallery::render(u"text-script-idle"_s, [] { return new ScriptGeneratorPage; }, screen(1500)));
    // The request stays open, which holds the page in its generating state for as long as the
    // picture needs.
    server.answer("POST", u"/generate/script"_s, ScriptedAnswer::never());
    gallery::expectWritten(gallery::render(u"text-script-generating"_s, [] {
        auto *page = new ScriptGeneratorPage;
        page->promptField()->setText(u"Cold proofing for beginners"_s);
        page->generateScripts();
        // Waits for generation to have started. Waiting for its end would run into the timeout, as
        // no answer is coming.
        return settle(page, true);
    }, screen(1500)));
    // Registered again for the same path, so pages built from here on receive the script.
    server.answer("POST", u"/generate/script"_s, ScriptedAnswer::json(200, kScript));
    gallery::expectWritten(gallery::render(u"text-script-result"_s, [] {
        auto *page = new ScriptGeneratorPage;
        page->promptField()->setText(u"Cold proofing for beginners"_s);
        page->generateScripts();
        return settle(page);
    }, screen(1700)));
}

TEST_F(TextToolsGallery, VariantsChipsRepurposeAndRetry)
{
    // The answer carries three variants under meta, each with its own text and style, next to a
    // one-letter result.
    server.answer("POST", u"/generate/hooks"_s, ScriptedAnswer::json(200, R"({"result":"x","meta":{"variants":[
        {"text":"Nobody is talking about cold proofing — and that is a mistake.","style":"Bold"},
        {"text":"What if everything you knew about sourdough was wrong?","style":"Question"},
        {"text":"Last year I almost quit baking. Then one trick changed everything.","style":"Story"}]}})"));
    gallery::expectWritten(gallery::render(u"text-hooks-variants"_s, [] {
        auto *page = new HookGeneratorPage;
        page->ideaField()->setText(u"Cold proofing"_s);
        page->_generate();
        return settle(page);
    }, screen(1900)));
    // Ten hashtags come back as one string separated by spaces, and the page has to split them to
    // show them as chips.
    server.answer("POST", u"/generate/hashtags"_s,
                  ScriptedAnswer::json(200, R"({"result":"#sourdough #bread #baking #homebaker #levain #crumbshot #breadmaking #realbread #slowfood #bakersofinstagram"})"));
    gallery::expectWritten(gallery::render(u"text-hashtags-chips"_s, [] {
        auto *page = new HashtagGeneratorPage;
        page->descriptionField()->setText(u"A rye loaf"_s);
        page->generateHashtags();
        return settle(page);
    }, screen(1300)));
    // Two answers for one path, given in turn: a result for the first request and a 502 for the
    // second, so a success and a failure can stand in the same picture.
    server.answerInTurn("POST", u"/generate/repurpose"_s,
                        {ScriptedAnswer::json(200, R"({"result":"Three lessons from a year of baking:\n\n- Start small\n- Stay consistent"})"),
                         ScriptedAnswer::json(502, "{}")});
    gallery::expectWritten(gallery::render(u"text-repurpose-result"_s, [] {
        auto *page = new ContentRepurposingPage(u"A year of sourdough"_s, u"Bakery launch"_s, std::nullopt);
        page->togglePlatform(u"LinkedIn"_s);
        page->togglePlatform(u"Twitter"_s);
        page->_generate();
        return settle(page);
    }, screen(1500)));
    // The answer holds a job id and no result, so the page has to follow the job. Its stream gives
    // 404, which leaves polling the job's own record as the way to learn its status.
    server.answer("POST", u"/generate/title"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, "{}"));
    // Ten milliseconds between polls keeps the wait short. The interval is static, so it is given
    // back at the end of the test.
    JobFollower::setPollIntervalForTesting(std::chrono::milliseconds(10));
    gallery::expectWritten(gallery::render(u"text-title-retry"_s, [this] {
        // Each picture's job finishes once and its record is then missing.
        server.answerInTurn("GET", u"/jobs/j1"_s,
                            {ScriptedAnswer::json(200, R"({"status":"done"})"), ScriptedAnswer::json(404, "{}")});
        auto *page = new TitleGeneratorPage;
        page->topicField()->setText(u"Cold proofing"_s);
        // The first poll reports the job as done, and the next read finds no record, so there is
        // no title to show and the page offers a retry. The builder waits for that offer before it
        // settles the page.
        page->_generate();
        (void)waitUntil([page] { return page->offersRetry(); });
        return settle(page);
    }, screen(1500)));
    JobFollower::setPollIntervalForTesting(std::nullopt);
}

TEST_F(TextToolsGallery, PickerAndSaveSheet)
{
    gallery::expectWritten(gallery::render(u"text-context-picker"_s, [] {
        auto *picker = new WorkspaceContextPicker([](std::optional<QString>) {});
        (void)waitUntil([picker] { return picker->isLoaded(); });
        // Switched on after the workspaces have loaded, so the picture shows the list and not a
        // loading state.
        picker->_setUseWorkspace(true);
        return picker;
    }, gallery::Options{}.withNarrowWidth(700).withWideWidth(1440)));
    gallery::expectWritten(gallery::render(u"text-save-sheet"_s, [] {
        auto *sheet = new _SaveToWorkspaceSheet({u"Hook one"_s, u"Generated Hooks"_s});
        (void)waitUntil([sheet] { return !sheet->isLoading(); });
        // The id is Crumb Club's from the scripted list, so the choice has to wait until that list
        // has loaded.
        sheet->select(u"wb"_s);
        return sheet;
    }, gallery::Options{}.withNarrowWidth(700).withWideWidth(1440)));
}
