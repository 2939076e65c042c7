/*
 * Exercises the page where a content format is picked and a typed prompt goes on to the next step,
 * together with the text helpers that extend that prompt. The helpers are called directly in the
 * first case; the others use a fixture that scripts the backend, hosts the page in a navigator and
 * runs its continue coroutine. Format answers must be scripted before open(), because the page
 * asks for them while it opens. Results are then read from the page's state, from the requests the
 * server recorded and from the navigator's depth.
 */
#include "LongForm/format_picker_page.h"
#include "LongForm/long_form_wizard_page.h"
#include "Services/State/connector_permission_service.h"
#include "UI/Buttons/gradient_button.h"
#include "app/longform/long_form_fixture.h"

#include <QPlainTextEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

// Used both to script the answer and to recognise the request in open(), so the two have to stay
// the same path.
const QString kFormats = u"/content-flow/platforms/youtube/formats"_s;

// Has the same id and name as the entry in the workspace list that SetUp scripts; the id also
// appears in the connector paths of the last case.
Workspace studio()
{
    return Workspace::fromJson(QJsonDocument::fromJson(R"({"id": "w1", "name": "Studio North"})").object());
}

class FormatPicker : public Scripted {
protected:
    void SetUp() override
    {
        Scripted::SetUp();
        // The permission service is one shared instance, so a grant made in one case would still
        // hold in the next. It is cleared on both sides of each case.
        ConnectorPermissionService::instance().resetForTesting();
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([{"id": "w1", "name": "Studio North"}])"));
    }
    void TearDown() override
    {
        ConnectorPermissionService::instance().resetForTesting();
        Scripted::TearDown();
    }
    // Returns as soon as a format is selected, loading has failed or the format request has
    // reached the server, whichever comes first. Passing a workspace locks the page to it; leaving
    // it out lets the user choose one.
    FormatPickerPage *open(std::optional<Workspace> workspace = std::nullopt, std::optional<QString> prompt = std::nullopt)
    {
        auto *page = host(new FormatPickerPage(ContentPlatform{u"youtube"_s, u"YouTube"_s, 3}, workspace, prompt));
        // Only asked, not yet answered: a case that needs the preselected format waits for it itself.
        waitUntil([&] { return page->selectedFormat().has_value() || page->loadError().has_value() || !requestsTo("GET", kFormats).isEmpty(); });
        pump(20);
        return page;
    }
    // Runs the coroutine to its end, so error() can be read straight afterwards. Cases that look
    // at the page halfway start _continue() detached instead.
    void press(FormatPickerPage *page) { runTask(page->_continue()); }
    QPlainTextEdit *description(FormatPickerPage *page)
    {
        // The object name sits on a wrapping widget, so the editor is looked up as its child.
        return findByObjectName<QWidget>(page, u"descriptionField"_s)->findChild<QPlainTextEdit *>();
    }
};

} // namespace

TEST(FormatComposition, AttachmentsAndSkillsBlocks)
{
    const QList<ProjectAttachment> attachments{ProjectAttachment(u"brief.pdf"_s, u"pdf"_s, 10, u"Q3 goals"_s),
                                               ProjectAttachment(u"logo.png"_s, u"png"_s, 20)};
    // The file type is put in capitals, pdf becoming PDF. The second attachment has no text and
    // therefore gets no "Content:" part, and the numbers 10 and 20 do not show up in the result.
    EXPECT_EQ(format_picker::withAttachments(u"Launch"_s, attachments),
              u"Launch\n\n--- Attached Reference Materials ---\n"
              "\n[File: brief.pdf (PDF)]\nContent:\nQ3 goals\n"
              "\n[File: logo.png (PNG)]\n"_s);
    // Without attachments the prompt comes back unchanged, without even the heading.
    EXPECT_EQ(format_picker::withAttachments(u"Launch"_s, {}), u"Launch"_s);
    WorkspaceSkill skill;
    skill.name = u"Voice"_s;
    skill.instructions = u"Be brief."_s;
    const auto text = format_picker::withSkills(u"Launch"_s, {skill});
    // Start, skill block and ending are checked separately, which leaves the wording between them
    // free to change.
    EXPECT_TRUE(text.startsWith(u"Launch\n\n\n---\n# Active Skills & Authoritative Instructions\n"_s));
    EXPECT_TRUE(text.contains(u"\n## Skill: Voice\nBe brief.\n"_s));
    EXPECT_TRUE(text.endsWith(u"\n- Adhere to all rules defined in the attached skills above.\n"_s));
}

TEST_F(FormatPicker, OneFormatIsPreselectedAndBlankDescriptionsAreRefused)
{
    server.answer("GET", kFormats, ScriptedAnswer::json(200, R"({"formats": [{"content_type": "youtube_short", "label": "Short", "kind": "video"}]})"));
    auto *page = open();
    ASSERT_TRUE(waitUntil([&] { return page->selectedFormat().has_value(); }));
    // A format is already selected at this point, so the description is what stands in the way.
    // Three spaces count as blank.
    description(page)->setPlainText(u"   "_s);
    press(page);
    EXPECT_EQ(page->error().value_or(QString()), u"Describe what you want to create first."_s);
    // The refusal comes before anything is sent to the planner.
    EXPECT_TRUE(requestsTo("POST", u"/content-flow/questions"_s).isEmpty());
    // The workspace chips come from the user's list, "None" first.
    ASSERT_TRUE(waitUntil([&] { return findButton(page, u"Studio North"_s) != nullptr; }));
    EXPECT_TRUE(static_cast<QToolButton *>(findButton(page, u"None"_s))->isChecked());
}

TEST_F(FormatPicker, NoFormatsAndFailedQuestions)
{
    server.answer("GET", kFormats, ScriptedAnswer::json(200, R"({"formats": []})"));
    auto *page = open(std::nullopt, u"Pricing tiers"_s);
    // The prompt is filled in here, so the lack of a format is what gets reported.
    press(page);
    EXPECT_EQ(page->error().value_or(QString()), u"Pick a format first."_s);

    server.answer("GET", kFormats, ScriptedAnswer::json(200, R"({"formats": [{"content_type": "community_post", "label": "Post", "kind": "text"}, {"content_type": "faceless_video_long", "label": "Faceless Video", "kind": "video"}]})"));
    server.answer("POST", u"/content-flow/questions"_s, ScriptedAnswer::json(500, "{}"));
    auto *second = open(std::nullopt, u"Pricing tiers"_s);
    ASSERT_TRUE(waitUntil([&] { return findButton(second, u"Post"_s) != nullptr; }));
    // community_post goes through the questions request below, whereas faceless_video_long opens
    // the wizard, as the next case shows.
    click(findButton(second, u"Post"_s));
    press(second);
    EXPECT_EQ(second->error().value_or(QString()), u"Couldn't plan that out — please try again."_s);
    // The busy state has to end after a failure too, or the user could not try again.
    EXPECT_FALSE(second->continuing());
    const auto body = requestsTo("POST", u"/content-flow/questions"_s).first().jsonBody();
    // Comparing the whole object also shows that no workspace key is sent when none was chosen.
    EXPECT_EQ(body, (QJsonObject{{u"description"_s, u"Pricing tiers"_s}, {u"content_type"_s, u"community_post"_s}}));
}

TEST_F(FormatPicker, TheLongFormatOpensTheWizardWithTheComposedDescription)
{
    server.answer("GET", kFormats, ScriptedAnswer::json(200, R"({"formats": [{"content_type": "faceless_video_long", "label": "Faceless Video", "kind": "video"}]})"));
    // An answer would let the wizard move on to its question pages. Left open, the request keeps
    // the wizard at its intro, where the description field is read below.
    server.answer("POST", u"/content-flow/questions"_s, ScriptedAnswer::never());
    auto *page = open(studio(), u"Aqueducts"_s);
    ASSERT_TRUE(waitUntil([&] { return page->selectedFormat().has_value(); }));
    // A page opened for a given workspace shows its name as a label and offers no chips, hence no
    // "None" button.
    ASSERT_TRUE(page->_isWorkspaceLocked());
    EXPECT_TRUE(findLabel(page, u"Workspace"_s));
    EXPECT_TRUE(findLabel(page, u"Studio North"_s));
    EXPECT_FALSE(findButton(page, u"None"_s));
    page->setAttachments({ProjectAttachment(u"notes.txt"_s, u"txt"_s, 5, u"arches"_s)});
    detached_task::runDetached(page->_continue(), u"test"_s);
    // Depth 2 is the picker with the wizard pushed on top of it.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto *wizard = navigator->topPage()->findChild<LongFormWizardPage *>();
    ASSERT_TRUE(wizard);
    // The wizard starts from the composed text; the field here keeps what was typed.
    EXPECT_EQ(description(page)->toPlainText(), u"Aqueducts"_s);
    // Both pages name their field descriptionField, so the search has to start from the wizard.
    const auto *field = findByObjectName<QWidget>(wizard, u"descriptionField"_s)->findChild<QPlainTextEdit *>();
    EXPECT_TRUE(field->toPlainText().contains(u"[File: notes.txt (TXT)]\nContent:\narches"_s));
}

TEST_F(FormatPicker, ContinueIsBusyWhileAConnectorRuns)
{
    server.answer("GET", kFormats, ScriptedAnswer::json(200, R"({"formats": [{"content_type": "community_post", "label": "Post", "kind": "text"}]})"));
    server.answer("GET", u"/workspaces/w1/connectors"_s,
                  ScriptedAnswer::json(200, R"({"connectors": [{"id": "notion", "status": "connected"}]})"));
    // The JSON comes in two pieces 60 ms apart. That leaves a stretch in which the server has the
    // connector request but the page has no full answer, and the busy checks fall into it.
    server.answer("POST", u"/workspaces/w1/connectors/notion/execute"_s,
                  ScriptedAnswer::trickle(200, {"{\"summary\": ", "\"Brief: launch in May\"}"}, 60ms, "application/json"));
    server.answer("POST", u"/content-flow/questions"_s, ScriptedAnswer::json(200, R"({"fixed_questions": []})"));
    // The connector list is loaded and the permission granted beforehand, since nothing in this
    // case would answer a permission question.
    runTask(ConnectorPermissionService::instance().fetchConnectedConnectors(u"w1"_s));
    ConnectorPermissionService::instance().grantAlwaysAllow(u"w1"_s, u"notion"_s);
    auto *page = open(studio(), u"Use the notion brief"_s);
    ASSERT_TRUE(waitUntil([&] { return page->selectedFormat().has_value(); }));
    detached_task::runDetached(page->_continue(), u"test"_s);
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("POST", u"/workspaces/w1/connectors/notion/execute"_s).isEmpty(); }));
    EXPECT_TRUE(page->continuing());
    EXPECT_TRUE(findByObjectName<GradientButton>(page, u"continueButton"_s)->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("POST", u"/content-flow/questions"_s).isEmpty(); }));
    EXPECT_EQ(requestsTo("POST", u"/workspaces/w1/connectors/notion/execute"_s).first().jsonBody().value(u"action"_s),
              u"Fetch Workspace Briefs & Knowledge Base"_s);
    // The connector's summary is added after a blank line under a heading with the tool's name, so
    // the planner receives the typed text and the fetched brief as one description.
    EXPECT_EQ(requestsTo("POST", u"/content-flow/questions"_s).first().jsonBody().value(u"description"_s),
              u"Use the notion brief\n\n[Connected Tool: Notion]\nBrief: launch in May"_s);
    // Waits for the detached coroutine to leave its busy state before the fixture takes the page
    // down.
    ASSERT_TRUE(waitUntil([&] { return !page->continuing(); }));
}
