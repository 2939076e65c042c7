#include "Components/clickable_card.h"
#include "Components/mic_input_button.h"
#include "Console/creation_console.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace pages {
void registerBuiltInPages();
}

namespace {

// The console as the Home tab shows it, with the four tool screens replaced by stand-ins that
// record what they were opened with.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animations::resetForTesting();
        facilities = installFakeFacilities();
        WorkspaceContextService::instance().resetForTesting();
        for (const QString &name : kTools) {
            pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
                opened << name;
                lastArgs = args;
                return new QWidget;
            });
        }
        // The workspace is empty in these tests, so the console works without one.
        console = new CreationConsole(nullptr, workspace);
        navigator.setRootPage(console);
        // Wide enough for the one-row bar; the narrow test starts from this size.
        navigator.resize(1280, 900);
        navigator.show();
    }
    void TearDown() override
    {
        for (const QString &name : kTools)
            pages::unregisterForTesting(name);
        pages::registerBuiltInPages();
        animations::resetForTesting();
    }
    // Submits the text and returns the name of the page that opened, or an empty string if none
    // did. The record is cleared first, so a page from an earlier send cannot be mistaken for this
    // one.
    QString send(const QString &text)
    {
        animations::resetForTesting();
        console->setPrompt(text);
        opened.clear();
        console->_handleSubmit();
        // Gives the navigation time to happen before the record is read.
        pump(20);
        return opened.value(0);
    }

    const QStringList kTools = {u"HookGeneratorPage"_s, u"ScriptGeneratorPage"_s, u"MultiTrackTimelineEditorPage"_s,
                                u"PlatformPickerPage"_s};
    FakeFacilities facilities;
    std::optional<Workspace> workspace;
    PageNavigator navigator;
    CreationConsole *console = nullptr;
    QStringList opened;
    pages::PageArgs lastArgs;
};

} // namespace

TEST_F(ConsoleTest, SendingOpensTheToolWithWhatTheUserGave)
{
    console->attachSkill(u"Brand Kit"_s);
    // "Brand Kit" has no influence on the choice, so the word "script" decides.
    EXPECT_EQ(send(u"  write a script  "_s), u"ScriptGeneratorPage"_s);
    // An upper-case video extension counts.
    console->attachFiles({u"/tmp/footage/clip.MOV"_s});
    // The text is the same as before; only the attached video changes the tool.
    EXPECT_EQ(send(u"  write a script  "_s), u"MultiTrackTimelineEditorPage"_s);
    EXPECT_EQ(lastArgs.extra.value(u"attachedFiles"_s).toStringList(), QStringList{u"/tmp/footage/clip.MOV"_s});
    // The tool gets the trimmed prompt, while the console's own text keeps its blanks.
    EXPECT_EQ(lastArgs.extra.value(u"initialPrompt"_s).toString(), u"write a script"_s);
    EXPECT_EQ(lastArgs.extra.value(u"attachedSkills"_s).toStringList(), QStringList{u"Brand Kit"_s});
    // Nothing was chosen in this test, so these are the console's starting values.
    EXPECT_EQ(lastArgs.extra.value(u"platform"_s).toString(), u"Instagram"_s);
    EXPECT_EQ(lastArgs.extra.value(u"aspect"_s).toString(), u"9:16"_s);
    // The console keeps its contents.
    EXPECT_EQ(console->prompt(), u"  write a script  "_s);
    EXPECT_EQ(console->attachedSkills(), QStringList{u"Brand Kit"_s});
}

TEST_F(ConsoleTest, EmptyRequestsAreRefusedUnlessAFileIsAttached)
{
    console->attachSkill(u"Kinetic Captions"_s);
    // A skill alone does not make a request, not even one that would steer it to the timeline.
    EXPECT_EQ(send(u"   "_s), QString());
    ASSERT_NE(currentVSnackBar(console), nullptr);
    EXPECT_EQ(currentVSnackBar(console)->message(), u"Please describe what you want to create or attach clips."_s);

    console->attachFiles({u"/media/a/logo.png"_s, u"/media/b/logo.png"_s, u"/media/intro.mp4"_s});
    // Files are told apart by name without folder, so the second logo.png is dropped. The first
    // one's full path is what the tool receives below.
    EXPECT_EQ(console->attachedFiles(), (QStringList{u"logo.png"_s, u"intro.mp4"_s}));
    EXPECT_EQ(send(QString()), u"MultiTrackTimelineEditorPage"_s);
    EXPECT_EQ(lastArgs.extra.value(u"attachedFiles"_s).toStringList(),
              (QStringList{u"/media/a/logo.png"_s, u"/media/intro.mp4"_s}));
    // With the clip and the caption skill both removed, nothing points to video any more. The logo
    // is still enough to allow an empty prompt.
    console->removeFile(u"intro.mp4"_s);
    console->removeSkill(u"Kinetic Captions"_s);
    EXPECT_EQ(send(QString()), u"PlatformPickerPage"_s);
}

TEST_F(ConsoleTest, ScreensThatDoNotExistStayClosedAndSaySo)
{
    pages::unregisterForTesting(u"HookGeneratorPage"_s);
    EXPECT_EQ(send(u"five hooks please"_s), QString());
    // A depth of 1 is the console alone, so no blank page was pushed.
    EXPECT_EQ(navigator.depth(), 1);
    const VSnackBar *snack = currentVSnackBar(console);
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->message(), animations::kNotAvailableText);
}

TEST_F(ConsoleTest, ExamplesFillTheBoxAndEachOpensTheTimeline)
{
    // The examples are also sent, so a change to their wording or to the routing rules that breaks
    // their path shows up here.
    for (int i = 0; i < CreationConsole::examples().size(); ++i) {
        console->applyExample(i);
        const auto &example = CreationConsole::examples().at(i);
        EXPECT_EQ(console->prompt(), example.prompt);
        EXPECT_EQ(console->selectedAspect(), example.aspect);
        EXPECT_EQ(console->selectedPlatform(), example.platform);
        EXPECT_EQ(send(console->prompt()), u"MultiTrackTimelineEditorPage"_s) << example.title.toStdString();
    }
    console->applyExample(0);
    // Applying an example twice must not attach its skill twice.
    console->applyExample(0);
    EXPECT_EQ(console->attachedSkills().count(u"Kinetic Captions"_s), 1);
    auto *platform = findByObjectName<QComboBox>(console, u"platformPicker"_s);
    // The visible picker has to follow the example, not just the value stored in the console.
    EXPECT_EQ(platform->currentText(), u"TikTok"_s);
}

TEST_F(ConsoleTest, ImproveWaitsThenRewritesWithTheChoicesAtThatMoment)
{
    console->setPrompt(QString());
    // The call returns while the improvement is still waiting, which gives the test time to change
    // the choices.
    auto improving = console->_handleImprovePrompt();
    EXPECT_TRUE(console->isImproving());
    console->setSelectedAspect(u"16:9"_s);
    console->setSelectedPlatform(u"YouTube"_s);
    ASSERT_TRUE(waitUntil([&] { return !console->isImproving(); }));
    // The text names 16:9 and YouTube, which were set after the start. The choices are therefore
    // read when the wait ends.
    EXPECT_TRUE(console->prompt().startsWith(u"Create a high-retention 16:9 video optimized for YouTube:"_s));
}

TEST_F(ConsoleTest, ThePlusMenuAttachesSkillsAndFiles)
{
    auto menu = console->_showPlusMenu();
    VSheet *sheet = nullptr;
    // The menu is shown by a running task, so the test waits for the sheet to appear and keeps the
    // pointer for the lookup below.
    ASSERT_TRUE(waitUntil([&] { return (sheet = findWidget<VSheet>(console->window())) != nullptr; }));
    auto *tile = findWidget<ClickableCard>(sheet, [](ClickableCard *b) {
        return b->accessibleName() == u"Viral Video Remaker"_s;
    });
    ASSERT_NE(tile, nullptr);
    tile->click();
    // The tile's label and the attached skill differ: "Viral Video Remaker" attaches "Viral
    // Remaker".
    ASSERT_TRUE(waitUntil([&] { return console->attachedSkills() == QStringList{u"Viral Remaker"_s}; }));

    facilities.fileSelector->openFilesAnswer = {u"/x/voice.wav"_s};
    auto again = console->_showPlusMenu();
    // Only an open sheet counts, as the first one may still exist while it closes.
    ASSERT_TRUE(waitUntil([&] { return (sheet = findWidget<VSheet>(console->window(), [](VSheet *s) { return s->isOpen(); })) != nullptr; }));
    findWidget<ClickableCard>(sheet, [](ClickableCard *b) { return b->accessibleName() == u"Upload Audio & Voiceover"_s; })->click();
    ASSERT_TRUE(waitUntil([&] { return console->attachedFiles() == QStringList{u"voice.wav"_s}; }));
    auto *add = findByObjectName<QToolButton>(console, u"consoleAdd"_s);
    // The add button stays checked while something is attached.
    EXPECT_TRUE(add->isChecked());
}

TEST_F(ConsoleTest, NarrowWindowsUseTheTwoRowBar)
{
    auto *mic = findWidget<MicInputButton>(console);
    EXPECT_FALSE(console->isNarrow());
    EXPECT_EQ(mic->currentTooltip(), u"Dictate prompt with AI polish"_s);
    navigator.resize(600, 900);
    // Lets the resize reach the console before its layout is read.
    pump(20);
    EXPECT_TRUE(console->isNarrow());
    // The pointer found before the resize is used again, so the same mic button must live on in
    // the new layout with a shorter tooltip.
    EXPECT_EQ(mic->currentTooltip(), u"Dictate prompt"_s);
    EXPECT_EQ(findByObjectName<QToolButton>(console, u"consoleAdd"_s)->toolTip(), u"Add"_s);
}
