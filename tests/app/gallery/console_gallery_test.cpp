/*
 * Pictures the creation console, its model selectors and prompt buttons, and the sheets opened
 * from them. Plain widgets go through gallery::render, while sheets need a live window and go
 * through shoot, which opens them over the fixture's homeField. Sheets that take a workspace id
 * rely on the workspace and skills stored beforehand; the history sheet relies on prompts recorded
 * in a shared service.
 */
#include "../workspace/workspace_switcher_fixture.h"

#include "Components/ai_attachment_button.h"
#include "Components/ai_attachment_picker.h"
#include "Components/create_skill_sheet.h"
#include "Components/magic_prompt_button.h"
#include "Components/mic_input_button.h"
#include "Components/model_selectors.h"
#include "Components/prompt_history_button.h"
#include "Console/creation_console.h"
#include "Console/voice_cloning_modal.h"
#include "Services/Api/skill_service.h"
#include "Services/State/prompt_history_service.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace workspace_testing;

namespace {

// Makes a skill in memory only, for widgets that take a skill list directly; nothing is stored.
WorkspaceSkill sampleSkill(const QString &id, const QString &name, const QString &icon)
{
    WorkspaceSkill s;
    s.id = id;
    s.name = name;
    s.icon = icon;
    return s;
}

} // namespace

// The creation console and its prompt tools, in both themes at 1440 and 700 pixels wide.
class ConsoleGallery : public SheetWindowFixture {
protected:
    void SetUp() override
    {
        SheetWindowFixture::SetUp();
        // The history is one shared instance, so it is emptied before and after each test;
        // otherwise prompts from another test would appear in the history sheet.
        PromptHistoryService::instance().resetForTesting();
        // Three accounts are marked as connected, so the connector sheet has connected entries to
        // show.
        workspaceId = createWorkspace({{u"name"_s, u"Sweet Crumbs"_s},
                                       {u"connected_accounts"_s, QJsonObject{{u"notion"_s, true}, {u"slack"_s, true},
                                                                             {u"google-drive"_s, true}}}});
        // Refresh must finish first: setActive takes its workspace from the list that refresh
        // fills, and at(0) needs that list to hold an entry.
        runTask(WorkspaceContextService::instance().refresh());
        runTask(WorkspaceContextService::instance().setActive(WorkspaceContextService::instance().workspaces().at(0)));
    }
    void TearDown() override
    {
        PromptHistoryService::instance().resetForTesting();
        AppTheme::instance().clearForTesting();
        SheetWindowFixture::TearDown();
    }
    // Takes a callback that opens the sheet, not the sheet itself, so the helper can open it anew
    // for each look.
    void shoot(const QString &name, const std::function<void()> &open) { shootSheetInEachLook(name, open, {}, 400); }
    const gallery::Options wide = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440);
    QString workspaceId;
};

TEST_F(ConsoleGallery, CreationConsole)
{
    // A filled console: example 0, one skill and two files. The paths are sample names; the test
    // creates no such files.
    const auto build = [] {
        auto *console = new CreationConsole;
        console->applyExample(0);
        console->attachSkill(u"Brand Kit"_s);
        console->attachFiles({u"/footage/product_demo_final_cut_v3.mp4"_s, u"/footage/logo.png"_s});
        return console;
    };
    // The size floor also fails on a missing file, as QFileInfo gives 0 for it.
    for (const QString &path : gallery::render(u"creation-console"_s, build, wide))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();
    for (const QString &path : gallery::render(u"creation-console-empty"_s, [] { return new CreationConsole; }, wide))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();
}

TEST_F(ConsoleGallery, SelectorsAndPromptButtons)
{
    const auto build = [] {
        // The prompt buttons are bound to this one field through PromptField, so they act on the
        // same text.
        auto *field = new QLineEdit(u"A cinematic product teaser"_s);
        // The two attachment buttons show the states without skills and with two skills.
        auto *buttons = gallery::row({field, new MagicPromptButton(PromptField(field), u"image"_s),
                                      new PromptHistoryButton(PromptField(field), u"image"_s),
                                      new MicInputButton(PromptField(field)),
                                      new AIAttachmentButton(std::nullopt, {}, {}),
                                      new AIAttachmentButton(std::nullopt, {sampleSkill(u"1"_s, u"Hooks"_s, u"🎣"_s),
                                                                            sampleSkill(u"2"_s, u"Voice"_s, u"🎙️"_s)}, {})});
        // The second skill has no icon, to show the bar with and without one.
        auto *bar = new AIAttachedSkillsBar({sampleSkill(u"1"_s, u"Hook Rules"_s, u"🎣"_s), sampleSkill(u"2"_s, u"Brand Voice"_s, QString())}, {});
        return gallery::column({gallery::caption(u"Text model"_s), AIModelSelector::text(u"claude-3.7-sonnet"_s, {}),
                                gallery::caption(u"Image model"_s), AIModelSelector::image(u"flux-dev"_s, {}),
                                VideoModelTierSelector::shortsFactory(u"draft"_s, {}),
                                VideoModelTierSelector::faceless(u"kling"_s, {}),
                                gallery::caption(u"Prompt buttons"_s), buttons, bar});
    };
    for (const QString &path : gallery::render(u"console-selectors"_s, build, wide))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();
}

TEST_F(ConsoleGallery, AttachmentSheets)
{
    // Both skills are stored before any sheet opens, because the sheets receive just the workspace
    // id and have to find them there.
    runTask(SkillService::createSkill(workspaceId, u"Hook Rules"_s, u"Open with a question and a number"_s,
                                      u"Ask a question."_s, u"🎣"_s, u"Writing"_s));
    runTask(SkillService::createSkill(workspaceId, u"Brand Voice"_s, u"Warm, witty and short"_s, u"Be warm."_s,
                                      u"🍰"_s, u"Custom"_s));
    const auto skills = runTask(SkillService::getSkills(workspaceId));
    shoot(u"console-attach-sheet"_s, [this] {
        start(VSheet::open(homeField, new UnifiedAttachmentModal(workspaceId, std::nullopt, 2), {u"Attach"_s, 600}));
    });
    shoot(u"console-skill-sheet"_s, [this, skills] {
        // One skill is passed as already selected, so the picture shows chosen and unchosen rows.
        // first() needs a non-empty list, which the two createSkill calls above provide.
        start(VSheet::open(homeField, new SkillSelectorSheet(workspaceId, {skills.first()}, {}), {u"Skills"_s, 640}));
    });
    shoot(u"console-connector-sheet"_s, [this] {
        start(VSheet::open(homeField, new ConnectorPickerModal(workspaceId, std::nullopt, [](QString, QString) {}),
                           {u"Connectors"_s, 640}));
    });
}

TEST_F(ConsoleGallery, PromptHistorySkillAndVoiceSheets)
{
    auto &history = PromptHistoryService::instance();
    // One prompt for each of three kinds; the sheet below opens with "all", so the picture can
    // show them side by side.
    runTask(history.recordPrompt(u"Cinematic tracking shot of a sourdough loaf coming out of the oven"_s, u"video"_s));
    runTask(history.recordPrompt(u"Here is the brutal truth about pricing your bakes that most creators overlook"_s, u"social_post"_s));
    runTask(history.recordPrompt(u"A flat lay of croissants, highly detailed, cinematic lighting"_s, u"image"_s));
    shoot(u"console-history-sheet"_s, [this] {
        start(VSheet::open(homeField, new PromptHistorySheet(PromptField(homeField), u"all"_s), {u"History"_s, 720}));
    });
    shoot(u"console-create-skill-sheet"_s, [this] {
        start(VSheet::open(homeField, new CreateSkillSheet(u"r1"_s, u"Founder Story Voice"_s, u"social_posts"_s, workspaceId),
                           {u"Create skill"_s, 640}));
    });
    shoot(u"console-voice-sheet"_s, [this] {
        auto *modal = new VoiceCloningModal;
        // The sample is set before the sheet opens, so the picture shows the modal with a
        // recording in place. Its content is 1536 filler bytes, not audio.
        modal->setSample(u"maya_studio_take.wav"_s, QByteArray(1536, 'x'));
        start(VSheet::open(homeField, modal, {u"Voice"_s, 680}));
    });
}
