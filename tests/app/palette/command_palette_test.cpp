/*
 * Exercises the command palette in a live window: opening it over the navigator, filtering it by
 * typed text, moving the highlight, running a row and closing it again. A typical case opens a
 * palette on the window the fixture built, types a query, sends a key or a tap, and then reads the
 * result from the palette's items and rows, the navigator's page stack, the snack bar or a state
 * service. The palette stops being current within the key press or tap that runs a row, while
 * pages, messages and workspace switches may arrive later and are waited for. A palette that has
 * closed is not used again, so each further step opens a new one and takes its pointer afresh.
 */
#include "palette_fixture.h"

#include "Routes/app_router.h"
#include "Shell/main_page.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "support/hand_input.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace palette_testing;

namespace {

// Keeps the order of shownItems(), so comparing the result with a list checks the ranking as well
// as which commands matched.
QStringList shownIds(const GlobalCommandPalette *palette)
{
    QStringList ids;
    for (const auto &item : palette->shownItems())
        ids << item.id;
    return ids;
}

// Replaces the query, then types the new one key by key, so the palette filters on every prefix:
// "nike" passes through "n", "ni" and "nik". The field needs the focus first, as in real typing.
void typeQuery(GlobalCommandPalette *palette, const QString &text)
{
    palette->searchField()->setFocus();
    palette->searchField()->clear();
    QTest::keyClicks(palette->searchField(), text);
}

} // namespace

// Adds nothing to the fixture and only gives the suite its name. Each TEST_F body is a member of a
// class derived from it, which is how the cases reach the fixture's protected members.
class CommandPaletteTest : public PaletteFixture {};

TEST_F(CommandPaletteTest, OpensOverTheRootNavigatorOneAtATimeAndEscapeCloses)
{
    bool finished = false;
    // The coroutine gets its state as parameters because these are copied into its frame; captures
    // would live in the temporary lambda, which is gone after this statement while the coroutine
    // is still suspended. The flag itself is on the test's stack, so the case has to wait for it
    // before returning. A QCoro task starts at once, which is why current() can be read on the
    // next line.
    [](bool *finished, QWidget *context) -> QCoro::Task<> {
        co_await GlobalCommandPalette::show(context);
        *finished = true;
    }(&finished, homeField);
    GlobalCommandPalette *palette = GlobalCommandPalette::current();
    ASSERT_NE(palette, nullptr);
    // The palette sits in a barrier and the barrier in the navigator. The context handed to show()
    // was a field inside the page, so finding the navigator two levels up proves that show()
    // climbed to the root.
    auto *barrier = qobject_cast<ShellModalBarrier *>(palette->parentWidget());
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->parentWidget(), navigator) << "shown on the root navigator, not the page";
    EXPECT_EQ(barrier->accessibleName(), u"Command Palette"_s);
    EXPECT_EQ(palette->searchField()->placeholderText(),
              u"Type a command, tool (\"New Script\", \"Remove BG\"), or workspace (\"Nike\")..."_s);
    pump(250);
    EXPECT_TRUE(palette->searchField()->hasFocus()) << "typing filters at once";
    EXPECT_LE(palette->width(), GlobalCommandPalette::kPanelWidth);

    // A second request while open does nothing.
    GlobalCommandPalette::show(navigator);
    // findChildren() searches the whole subtree, so a second palette inside a second barrier would
    // be counted too.
    EXPECT_EQ(navigator->findChildren<GlobalCommandPalette *>().size(), 1);

    // A tap on the dimmed area beside the panel leaves it open.
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    pump(50);
    EXPECT_EQ(GlobalCommandPalette::current(), palette);

    sendKey(palette, Qt::Key_Escape);
    // The palette is no longer current as soon as the key press returns. The coroutine awaiting
    // show() may resume only in a later turn of the event loop, hence the wait before the tree is
    // searched for leftovers.
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(navigator->findChildren<GlobalCommandPalette *>().isEmpty());
}

// The page under the palette is blurred from one picture taken as it opens: the fade-in does not
// draw the page again on every frame (a live blur did, which held up the keys typed meanwhile).
// Once the palette closes the page draws itself again.
TEST_F(CommandPaletteTest, FadingInDrawsThePageUnderFromOnePicture)
{
    // Counts paint events per watched object. It is a local object, and Qt drops an event filter
    // when the filter is destroyed, so nothing has to be removed at the end of the case.
    struct Paints final : QObject {
        // Reading an object that has not painted yet inserts a zero, so the checks below need no
        // lookup first.
        std::map<const QObject *, int> count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count[watched];
            // False passes the event on; true would swallow the paint and the widgets would stop
            // drawing.
            return false;
        }
    } paints;
    GlobalCommandPalette *palette = openPalette();
    ASSERT_NE(palette, nullptr);
    auto *barrier = qobject_cast<ShellModalBarrier *>(palette->parentWidget());
    ASSERT_NE(barrier, nullptr);
    // Installed after openPalette() has returned, so the drawing caused by the opening itself, the
    // picture included, is not counted.
    homeField->installEventFilter(&paints);
    barrier->installEventFilter(&paints);
    // Two paints of the barrier show that frames really are being drawn. Without them a count of
    // zero for the page would prove nothing.
    EXPECT_TRUE(waitUntil([&] { return paints.count[barrier] >= 2; }));
    pump(250);
    EXPECT_EQ(paints.count[homeField], 0) << "the page under was drawn again while the palette faded in";
    // A live blur would sit on the page as a graphics effect and redraw it with every frame.
    EXPECT_EQ(navigator->topPage()->graphicsEffect(), nullptr);

    palette->close();
    // Also the counter-check for the zero above: the filter does see this field paint once the
    // page is live again.
    EXPECT_TRUE(waitUntil([&] { return paints.count[homeField] > 0; }));
}

TEST_F(CommandPaletteTest, ShowsEveryCommandGroupedWithWorkspaceRows)
{
    window->resize(1024, 900);   // room for the whole short list
    pump();
    GlobalCommandPalette *palette = openPalette();
    const QStringList ids = shownIds(palette);
    // Of the pages only the workspace list, the projects, the calendar, the brief engine, the post editor and the
    // LinkedIn, Reddit and YouTube publishers, the media tools, the writing tools, the video
    // studios, the teleprompter, the shorts factory, the long-form wizard, the caption, repurposing
    // and B-roll tools, the competitor radar, the contract scanner, the thumbnail predictor, the carousel builder, the hook generator, Home, the
    // chat list, the developer page, the history, the insights, the audio and safety settings and the skills hub are built here; the commands that act in place
    // (Settings among them) and the workspace rows remain.
    // Compared as text, so a failure names the ids.
    EXPECT_EQ(ids.join(u", "_s).toStdString(), (QStringList{u"copy_last_prompt"_s, u"attach_skill"_s, u"audio_voice_settings"_s, u"studio_insights"_s, u"toggle_theme"_s, u"ws_w-acme"_s, u"ws_w-nike"_s,
                                u"tool_script"_s, u"tool_remove_bg"_s, u"tool_video_ideas"_s, u"tool_captions"_s,
                                u"tool_text_to_image"_s, u"tool_voiceover"_s, u"tool_faceless_video"_s,
                                u"tool_motion_graphics"_s, u"tool_avatar_studio"_s, u"tool_storyboard_studio"_s, u"tool_viral_cloner"_s,
                                u"tool_product_to_video"_s,
                                u"tool_timeline_editor"_s, u"tool_viral_hooks"_s, u"tool_bg_music"_s,
                                u"tool_title_gen"_s, u"tool_image_to_image"_s, u"tool_aspect_ratio"_s,
                                u"tool_description"_s, u"tool_hashtags"_s, u"tool_editing_assistant"_s,
                                u"tool_teleprompter"_s, u"tool_kinetic_captions"_s, u"tool_repurpose_video"_s,
                                u"tool_competitor_radar"_s, u"tool_contract_scanner"_s, u"tool_thumbnail_predictor"_s, u"tool_b_roll_assembler"_s, u"tool_carousel_gen"_s,
                                u"tool_ab_hooks"_s, u"tool_shorts_factory"_s, u"tool_long_form"_s,
                                u"tool_content_repurposing"_s, u"tool_brief_engine"_s, u"tool_draft_composer"_s,
                                u"tool_linkedin_scheduler"_s, u"tool_reddit_scheduler"_s, u"tool_youtube_upload"_s,
                                u"nav_home"_s, u"nav_chat"_s,
                                u"nav_settings"_s, u"nav_calendar"_s, u"nav_projects"_s, u"nav_workspaces"_s,
                                u"nav_studio_safety"_s, u"nav_developer_mcp"_s, u"nav_history"_s}).join(u", "_s).toStdString());
    // The lambda runs on the spot, so the list holds the headers of the unfiltered palette
    // although the query typed below rebuilds it. Header labels are told from other labels by the
    // object name of their parent.
    const QStringList headers = [&] {
        QStringList texts;
        for (auto *label : palette->findChildren<QLabel *>()) {
            if (label->parentWidget() && label->parentWidget()->objectName() == u"paletteGroupHeader"_s
                && !label->isHidden())
                texts << label->text();
        }
        return texts;
    }();
    EXPECT_TRUE(headers.contains(u"QUICK ACTIONS"_s));
    EXPECT_TRUE(headers.contains(u"WORKSPACES"_s));
    typeQuery(palette, u"workspace"_s);
    pump(250);
    // A scroll bar maximum of 0 means the content is no taller than the viewport.
    EXPECT_EQ(palette->findChild<QScrollArea *>(u"paletteResults"_s)->verticalScrollBar()->maximum(), 0)
        << "a short list shows whole, without scrolling";

    pages::unregisterForTesting(u"StudioSafetySettingsPage"_s);
    typeQuery(palette, u"guardrails"_s);
    EXPECT_TRUE(shownIds(palette).isEmpty());
    registerStandIn(u"StudioSafetySettingsPage"_s);
    typeQuery(palette, u"guardrails"_s);
    EXPECT_EQ(shownIds(palette), QStringList{u"nav_studio_safety"_s}) << "a page registered while open shows at the next rebuild";
}

TEST_F(CommandPaletteTest, UserWithoutWorkspacesSeesNoWorkspacesHeader)
{
    // SetUp() has already loaded two workspaces. The empty answer has to be in place before
    // refresh() asks for it, and the reset drops what was loaded earlier.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
    WorkspaceContextService::instance().resetForTesting();
    runTask(WorkspaceContextService::instance().refresh());
    GlobalCommandPalette *palette = openPalette();
    for (const auto &item : palette->shownItems())
        EXPECT_NE(item.category, CommandCategory::workspaces);
    // Stricter than the header search in the case above: here even a hidden label with this text
    // fails.
    for (auto *label : palette->findChildren<QLabel *>())
        EXPECT_NE(label->text(), u"WORKSPACES"_s);
}

TEST_F(CommandPaletteTest, ArrowsWrapEnterRunsAndTypingResetsTheSelection)
{
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"switch"_s);   // the theme command and two workspace rows
    ASSERT_EQ(palette->shownItems().size(), 3);
    QWidget *target = palette->searchField();   // keys typed into the field reach the handler too

    // One key press and the index expected after it; repeat marks the events a held key produces.
    struct Step { int key; bool repeat; int expected; };
    // With three rows the index runs 0, 1, 2 and wraps to 0; Up from 0 wraps back to 2, the held
    // Down leaves it at 2, and the last Up gives 1. Each step starts where the one before ended,
    // so their order matters.
    const Step steps[] = {
        {Qt::Key_Down, false, 1}, {Qt::Key_Down, false, 2}, {Qt::Key_Down, false, 0},
        {Qt::Key_Up, false, 2}, {Qt::Key_Down, true, 2} /* held: no move */, {Qt::Key_Up, false, 1},
    };
    for (const Step &s : steps) {
        sendKey(target, s.key, Qt::NoModifier, s.repeat);
        EXPECT_EQ(palette->selectedIndex(), s.expected);
    }
    // The highlight on the row widgets is checked apart from the index, as the two could drift
    // apart.
    EXPECT_TRUE(palette->rows().at(1)->isSelected());
    EXPECT_FALSE(palette->rows().at(0)->isSelected());

    // Key-up events are ignored.
    sendKey(target, Qt::Key_Down, Qt::NoModifier, false, QEvent::KeyRelease);
    EXPECT_EQ(palette->selectedIndex(), 1);

    // A trailing space is an edit of the query like any other, so the selection goes from 1 back
    // to 0.
    QTest::keyClicks(target, u" "_s);
    EXPECT_EQ(palette->selectedIndex(), 0);

    typeQuery(palette, u"nike"_s);
    // With a single row both arrows wrap onto the same row, so the index stays 0.
    ASSERT_EQ(palette->shownItems().size(), 1);
    sendKey(target, Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 0);
    sendKey(target, Qt::Key_Up);
    EXPECT_EQ(palette->selectedIndex(), 0);

    // The keypad's Enter runs the row as the main one does.
    sendKey(target, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
    // The switch finishes some time after the palette has closed. There may be no active workspace
    // in the meantime, so the result is tested before its id is read.
    EXPECT_TRUE(waitUntil([] {
        const auto active = WorkspaceContextService::instance().activeWorkspace();
        return active && active->id == u"w-nike"_s;
    }));
}

TEST_F(CommandPaletteTest, WithNothingMatchingOnlyEscapeActs)
{
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"zzzz-nothing"_s);
    EXPECT_TRUE(palette->shownItems().isEmpty());
    // The empty state and the result list take each other's place: exactly one of them is hidden
    // here.
    EXPECT_FALSE(palette->findChild<QWidget *>(u"paletteEmptyState"_s)->isHidden());
    EXPECT_TRUE(palette->findChild<QScrollArea *>(u"paletteResults"_s)->isHidden());
    // selectedIndex() is 0 with an empty list too, so it does not prove that a row exists; look at
    // shownItems() before using it as a position. Enter has no row to run and leaves the palette
    // open.
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) {
        sendKey(palette->searchField(), key);
        EXPECT_EQ(palette->selectedIndex(), 0);
        EXPECT_EQ(GlobalCommandPalette::current(), palette);
    }
    sendKey(palette->searchField(), Qt::Key_Escape);
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
}

TEST_F(CommandPaletteTest, ArrowMovesScrollTheListToTheRow)
{
    // Registered before the palette opens, so that the commands of these pages are in its first
    // list. Together with the low window below they make the list long enough to scroll.
    for (const QString &page : {u"ScriptGeneratorPage"_s, u"RemoveBgPage"_s, u"IdeasGeneratorPage"_s, u"CaptionGeneratorPage"_s,
                                u"TextToImagePage"_s, u"VoiceoverGeneratorPage"_s, u"FacelessVideoPage"_s,
                                u"MotionGraphicsPage"_s, u"AvatarStudioPage"_s, u"StoryboardStudioPage"_s,
                                u"SettingsPage"_s, u"ProjectsPage"_s})
        registerStandIn(page);
    window->resize(900, 420);
    GlobalCommandPalette *palette = openPalette();
    pump(250);
    QScrollBar *bar = palette->findChild<QScrollArea *>(u"paletteResults"_s)->verticalScrollBar();
    // If everything fitted, value and maximum would both be 0 and the scroll checks below would
    // pass without any scrolling.
    ASSERT_GT(bar->maximum(), 0) << "the list is taller than the panel";
    const int count = int(palette->shownItems().size());
    sendKey(palette, Qt::Key_Up);   // wraps to the last row
    EXPECT_EQ(palette->selectedIndex(), count - 1);
    // The index changes with the key press, but the scroll position may follow later, so it is
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
    sendKey(palette, Qt::Key_Down);
    // Down from the last row wraps to row 0. A value of 0 is the very top of the list, so whatever
    // stands above the first row is in view as well.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == 0; }));
}

TEST_F(CommandPaletteTest, TypedKeysFilterWithThePanelKeepingItsHeightAndTheRowsShown)
{
    for (const QString &page : {u"ScriptGeneratorPage"_s, u"RemoveBgPage"_s, u"IdeasGeneratorPage"_s, u"CaptionGeneratorPage"_s,
                                u"TextToImagePage"_s, u"SettingsPage"_s, u"ProjectsPage"_s})
        registerStandIn(page);
    window->resize(1024, 560);
    homeField->setFocus();
    // Opened as the user does, with the keys of the focused page.
    handKey(homeField, Qt::Key_K, Qt::ControlModifier);
    GlobalCommandPalette *palette = GlobalCommandPalette::current();
    ASSERT_NE(palette, nullptr);
    pump(250);
    ASSERT_TRUE(palette->searchField()->hasFocus());
    // The reference for all later height checks, taken once the opening has settled. The lower
    // bound keeps a collapsed panel from counting as one that holds its height.
    const int height = palette->height();
    ASSERT_GT(height, 300);
    auto *results = palette->findChild<QScrollArea *>(u"paletteResults"_s);

    // After every key: the same height, every row shown at its height, the highlighted row in view.
    const auto expectRowsShown = [&](const char *step) {
        pump(150);
        EXPECT_EQ(palette->height(), height) << step;
        // A failed ASSERT leaves only this lambda and not the test. It has to come before the rows
        // are indexed, because with no rows the selected index of 0 would be out of range.
        ASSERT_FALSE(palette->rows().isEmpty()) << step;
        for (CommandPaletteRow *row : palette->rows()) {
            EXPECT_TRUE(row->isVisible()) << step << " " << row->item().id.toStdString();
            EXPECT_EQ(row->height(), CommandPaletteRow::kHeight) << step << " " << row->item().id.toStdString();
        }
        CommandPaletteRow *selected = palette->rows().at(palette->selectedIndex());
        EXPECT_TRUE(selected->isSelected()) << step;
        // The row's rectangle in viewport coordinates. contains() asks for the whole row: one
        // whose top lies at -1 is cut off by a pixel and fails.
        const QRect inViewport(selected->mapTo(results->viewport(), QPoint(0, 0)), selected->size());
        EXPECT_TRUE(results->viewport()->rect().contains(inViewport)) << step;
    };
    // A step either types text or, when typed is empty, sends key. In shown, -1 means that the
    // number of items is not checked.
    struct Step { const char *name; QString typed; Qt::Key key; int shown; };
    // The table is built while the query is still empty, so the size stored for "backspace to
    // nothing" is that of the full list. The query then goes "s", "sc", "s" and empty again, with
    // arrow keys in between to move the highlight off the first row.
    const Step steps[] = {
        {"typed s", u"s"_s, Qt::Key_unknown, -1},
        {"typed sc", u"c"_s, Qt::Key_unknown, -1},
        {"down", {}, Qt::Key_Down, -1},
        {"backspace", {}, Qt::Key_Backspace, -1},
        {"up", {}, Qt::Key_Up, -1},
        {"backspace to nothing", {}, Qt::Key_Backspace, int(palette->shownItems().size())},
        {"up from the top wraps to the end", {}, Qt::Key_Up, -1},
    };
    for (const Step &step : steps) {
        if (!step.typed.isEmpty())
            handType(palette, step.typed);
        else
            handKey(palette, step.key);
        if (step.shown >= 0) {
            // The full list has to come back complete, not just the part that matched the last
            // query.
            EXPECT_EQ(palette->shownItems().size(), step.shown) << step.name;
        }
        expectRowsShown(step.name);
    }

    // With nothing matching, the panel keeps its height too.
    handType(palette, u"zzzz"_s);
    pump(50);
    // The check for shown rows is not used here, since it requires at least one row.
    EXPECT_TRUE(palette->rows().isEmpty());
    EXPECT_EQ(palette->height(), height);
}

TEST_F(CommandPaletteTest, EnterRunsTheHighlightedRowOnScreen)
{
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"switch"_s);
    // The rows titled "Switch to …" first, then the theme command that says it in its subtitle.
    ASSERT_EQ(shownIds(palette), (QStringList{u"ws_w-acme"_s, u"ws_w-nike"_s, u"toggle_theme"_s}));
    // Moves the highlight from w-acme at index 0 to w-nike at index 1.
    handKey(palette, Qt::Key_Down);
    ASSERT_TRUE(palette->rows().at(1)->isSelected());
    // The workspaces change while the list is on screen: a third one comes before Nike.
    server.answer("GET", u"/workspaces"_s,
                  ScriptedAnswer::json(200, R"([{"id":"w-acme","name":"Acme"},{"id":"w-beta","name":"Beta"},{"id":"w-nike","name":"Nike"}])"));
    // In the refreshed answer index 1 is w-beta. Looking the command up by position in a fresh
    // list would switch to Beta, so Enter has to run the item of the row that is on screen.
    runTask(WorkspaceContextService::instance().refresh());
    handKey(palette, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([] {
        const auto active = WorkspaceContextService::instance().activeWorkspace();
        return active && active->id == u"w-nike"_s;
    })) << "the row the user sees highlighted";
}

TEST_F(CommandPaletteTest, RunningAToolPushesItsPageOnTheRootNavigatorAndRecordsIt)
{
    registerStandIn(u"KineticCaptionsPage"_s);
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"kinetic captions"_s);
    ASSERT_EQ(shownIds(palette), QStringList{u"tool_kinetic_captions"_s});
    sendKey(palette->searchField(), Qt::Key_Return);
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
    // Depth counts the root page: 1 is home alone, 2 is home with the tool's page above it.
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(topPageName(), u"KineticCaptionsPage"_s);
    EXPECT_EQ(builtWith[u"KineticCaptionsPage"_s].workspaceId, u"w-acme"_s) << "the first listed workspace is active";
    // The recent list holds the tool's name without the prefix of the command id:
    // tool_kinetic_captions is recorded as kinetic_captions.
    EXPECT_TRUE(waitUntil([] { return RecentToolsService::instance().tools() == QStringList{u"kinetic_captions"_s}; }));

    // Settings, run by a tap, opens the settings hub over the page and records nothing.
    now += 1000;
    // The earlier palette closed when its row ran, so the pointer has to be taken anew.
    palette = openPalette();
    typeQuery(palette, u"preferences"_s);
    ASSERT_EQ(shownIds(palette), QStringList{u"nav_settings"_s});
    click(palette->rows().first());
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 3; }));
    // Searched for below the top page, because the page comes inside a wrapper.
    EXPECT_NE(navigator->topPage()->findChild<QWidget *>(u"SettingsPage"_s), nullptr);
    EXPECT_EQ(SettingsModalDialog::current(), nullptr);
    // Something that must not happen cannot be waited for, so a wrong entry gets a little time to
    // appear before the list is compared.
    pump(50);
    EXPECT_EQ(RecentToolsService::instance().tools(), QStringList{u"kinetic_captions"_s});
}

// Keys come from the window system as fast as they are typed: Ctrl+K, the query and Enter
// arrive with nothing run in between (no fade-in finished, no turn of the event loop), each to
// whatever has the focus when it lands. Enter opens the first match of the whole query.
TEST_F(CommandPaletteTest, KeysTypedStraightAfterOpeningReachTheFieldAndEnterOpensTheFirstMatch)
{
    registerStandIn(u"KineticCaptionsPage"_s);
    homeField->setFocus(Qt::OtherFocusReason);
    // Keys sent to the native window go to whatever widget has the focus at that moment. Sent to
    // the search field directly, they would arrive even if the palette had not taken the focus.
    QWindow *handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::keyClick(handle, Qt::Key_K, Qt::ControlModifier);
    // Checked with no pump in between: the palette has to exist by the time the Ctrl+K press
    // returns, or the next letter would land in the page's field.
    ASSERT_NE(GlobalCommandPalette::current(), nullptr);
    // The query is plain ASCII, so the conversion to Latin-1 loses nothing.
    for (const QChar c : u"kinetic captions"_s)
        QTest::keyClick(handle, c.toLatin1());
    QTest::keyClick(handle, Qt::Key_Return);
    EXPECT_TRUE(homeField->text().isEmpty()) << "no key went to the page under the palette";
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(topPageName(), u"KineticCaptionsPage"_s);
}

TEST_F(CommandPaletteTest, WorkspaceRowSwitchesAndConfirmsOnTheWindow)
{
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"nike"_s);
    ASSERT_EQ(shownIds(palette), QStringList{u"ws_w-nike"_s});
    // The hint tells the rows apart: "↵ Switch" on a workspace that is not active, "Active" on the
    // one that is.
    EXPECT_EQ(palette->shownItems().first().keyHint, u"↵ Switch"_s);
    click(palette->rows().first());
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return snackText() == u"Switched to workspace \"Nike\""_s; }));
    EXPECT_EQ(WorkspaceContextService::instance().activeWorkspace()->id, u"w-nike"_s);
    // Switching a workspace is not the use of a tool, so the recent list stays empty.
    EXPECT_TRUE(RecentToolsService::instance().tools().isEmpty());

    // The row of the active workspace switches again and still confirms.
    hideVSnackBar(navigator);
    // The second confirmation has the same text as the first. The old message must be seen gone
    // here, or the wait below would pass on it at once.
    EXPECT_TRUE(snackText().isEmpty());
    closeAnyPalette();
    palette = openPalette();
    typeQuery(palette, u"nike"_s);
    EXPECT_EQ(palette->shownItems().first().keyHint, u"Active"_s);
    sendKey(palette->searchField(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return snackText() == u"Switched to workspace \"Nike\""_s; }));
    EXPECT_EQ(WorkspaceContextService::instance().activeWorkspace()->id, u"w-nike"_s);
}

TEST_F(CommandPaletteTest, CopyLastPromptCopiesTheNewestPromptWhole)
{
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"copy last"_s);
    // The history is still empty after the fixture's reset, so this first run takes the branch
    // with nothing to copy.
    sendKey(palette->searchField(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return snackText() == u"No previous prompts found in history."_s; }));

    const QString older = u"an older prompt"_s;
    // 55 letters and "tail" make 59 characters. The snack bar shows the first 55 followed by
    // "...", while the clipboard must get all 59; a copy of the shortened text would miss the
    // tail.
    const QString newest = QString(QString(55, u'x') + u"tail"_s);
    // The order of the two recordings decides which prompt is the newest.
    runTask(PromptHistoryService::instance().recordPrompt(older));
    runTask(PromptHistoryService::instance().recordPrompt(newest));
    // Emptied so that the check at the end cannot pass on text left there earlier.
    QGuiApplication::clipboard()->clear();
    palette = openPalette();
    typeQuery(palette, u"clipboard"_s);
    sendKey(palette->searchField(), Qt::Key_Return);
    // Waits on the beginning only and then compares the whole text, so a wrong shortening shows up
    // as a readable difference and not as a timeout.
    EXPECT_TRUE(waitUntil([&] { return snackText().startsWith(u"Copied prompt: "_s); }));
    EXPECT_EQ(snackText(), QString(u"Copied prompt: \""_s + QString(55, u'x') + u"...\""_s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), newest);
}

TEST_F(CommandPaletteTest, ToggleThemeAndPromptHistoryActInPlace)
{
    // The mode before and after one run of the command. Light and dark swap, and starting from
    // system ends in an explicit dark.
    struct Case { ThemeMode from; ThemeMode to; };
    for (const Case &c : {Case{ThemeMode::light, ThemeMode::dark}, Case{ThemeMode::dark, ThemeMode::light},
                          Case{ThemeMode::system, ThemeMode::dark}}) {
        ThemeController::instance().setMode(c.from);
        GlobalCommandPalette *palette = openPalette();
        typeQuery(palette, u"appearance"_s);
        sendKey(palette->searchField(), Qt::Key_Return);
        // Read without a wait: the mode has to change within the key press itself.
        EXPECT_EQ(ThemeController::instance().mode(), c.to);
        EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
        closeAnyPalette();
    }

    // The prompt history sheet opens through the page table for the "general" category.
    GlobalCommandPalette *palette = openPalette();
    typeQuery(palette, u"rollback"_s);
    EXPECT_TRUE(palette->shownItems().isEmpty()) << "not offered before the sheet is built";
    palette->close();
    closeAnyPalette();
    registerStandIn(command_catalogue::kPromptHistorySheet);
    palette = openPalette();
    typeQuery(palette, u"rollback"_s);
    ASSERT_EQ(shownIds(palette), QStringList{u"prompt_history"_s});
    sendKey(palette->searchField(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return topPageName() == command_catalogue::kPromptHistorySheet; }));
    EXPECT_EQ(builtWith[command_catalogue::kPromptHistorySheet].extra.value(u"category"_s).toString(), u"general"_s);
}

TEST_F(CommandPaletteTest, EscBadgeCloses)
{
    GlobalCommandPalette *palette = openPalette();
    // The pointer way out of the palette beside the Escape key, as a tap on the barrier does not
    // close it. The badge is found by its object name, so the two have to change together.
    auto *esc = palette->findChild<QToolButton *>(u"paletteEscBadge"_s);
    ASSERT_NE(esc, nullptr);
    click(esc);
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
}

TEST_F(CommandPaletteTest, GateOpensOnCtrlKAndMetaKOnly)
{
    struct Case { const char *name; Qt::KeyboardModifiers modifiers; bool opens; };
    // The modifiers have to match exactly: Ctrl or Meta alone opens, and an added Shift or Alt, or
    // no modifier at all, does not.
    const Case cases[] = {
        {"Ctrl+K", Qt::ControlModifier, true},
        {"Meta+K", Qt::MetaModifier, true},
        {"Ctrl+Shift+K", Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+K", Qt::ControlModifier | Qt::AltModifier, false},
        {"K", Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        homeField->setFocus();
        sendKey(homeField, Qt::Key_K, c.modifiers);
        EXPECT_EQ(GlobalCommandPalette::current() != nullptr, c.opens) << c.name;
        // The cases that must not open anything have no palette whose parent could be checked.
        if (auto *palette = GlobalCommandPalette::current()) {
            EXPECT_EQ(palette->parentWidget()->parentWidget(), navigator) << c.name;
        }
        // Without this, the palette opened by Meta+K would still be current in the Ctrl+Shift+K
        // case and count as opened by it.
        closeAnyPalette();
    }

    // Through the window system too, from a focused text field that has its own use of Ctrl+K.
    window->activateWindow();
    homeField->setFocus();
    homeField->setText(u"keep me"_s);
    // In a QLineEdit, Ctrl+K can delete from the cursor to the end of the line. From position 0
    // that would be all of "keep me", so the text surviving shows that the gate took the key
    // before the field did.
    homeField->setCursorPosition(0);
    QTest::keyClick(homeField, Qt::Key_K, Qt::ControlModifier);
    EXPECT_NE(GlobalCommandPalette::current(), nullptr);
    EXPECT_EQ(homeField->text(), u"keep me"_s);
}

// The shell's own tabs open in the shell: its side rail and Home stay in reach.
TEST_F(CommandPaletteTest, ProjectsWorkspacesAndHomeSelectTheShellsTabAboveNothing)
{
    for (const QString &name : MainPage::tabPageNames())
        registerStandIn(name);
    auto *shell = new MainPage;
    // The fixture's home page stops being the root here, so homeField is left alone in the rest of
    // the case.
    navigator->setRootPage(shell);
    registerStandIn(u"DescriptionGeneratorPage"_s);
    struct Case {
        QString query;
        int tab;
    };
    // Home comes last on purpose of the check: the two cases before it leave the shell on tabs 1
    // and 2, so arriving at 0 is a real change and not the tab the shell started with.
    for (const Case &c : {Case{u"projects"_s, 1}, Case{u"workspaces hub"_s, 2}, Case{u"home"_s, 0}}) {
        // A tool above the shell first, as after an earlier jump.
        GlobalCommandPalette *palette = openPalette();
        typeQuery(palette, u"description generator"_s);
        sendKey(palette->searchField(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 2; })) << c.query.toStdString();
        // The fixture's clock stands still unless a case moves it, and whatever animations times
        // by it would see both jumps at the same instant.
        now += 1000;
        closeAnyPalette();

        palette = openPalette();
        typeQuery(palette, c.query);
        ASSERT_FALSE(palette->shownItems().isEmpty()) << c.query.toStdString();
        sendKey(palette->searchField(), Qt::Key_Return);
        // Back to depth 1: the tool's page has to be taken off the stack, not merely covered by
        // the shell.
        EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; })) << c.query.toStdString();
        EXPECT_EQ(shell->selectedIndex(), c.tab) << c.query.toStdString();
        now += 1000;
        closeAnyPalette();
    }
}

TEST_F(CommandPaletteTest, APastedToolLinkOpensItsToolAndAnUnbuiltOneSaysSo)
{
    pages::unregisterForTesting(u"AdminConsolePage"_s);   // stands for a tool not built
    GlobalCommandPalette *palette = openPalette();
    // The whole link is typed as the query; Enter is then handled as opening the tool named by its
    // last segment.
    typeQuery(palette, u"https://studio.example/tools/admin-console"_s);
    sendKey(palette->searchField(), Qt::Key_Return);
    EXPECT_EQ(GlobalCommandPalette::current(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return snackText() == animations::kNotAvailableText; }));
    // Only the message appears: no page is pushed for a tool that has none.
    EXPECT_EQ(navigator->depth(), 1);

    registerStandIn(u"TeleprompterPage"_s);
    AppRouter::router().resetForTesting();
    // Filled by the lambda below through a reference. The router outlives this case, so the
    // connection has to be cut before the string goes out of scope.
    QString went;
    const auto connection = QObject::connect(&AppRouter::router(), &AppRouter::locationChanged,
                                             [&](const QString &location) { went = location; });
    closeAnyPalette();
    palette = openPalette();
    typeQuery(palette, u"https://studio.example/tools/teleprompter"_s);
    // The connection is cut right after this key press with no wait, so the router has to report
    // its new location while the key is being handled.
    sendKey(palette->searchField(), Qt::Key_Return);
    QObject::disconnect(connection);
    // The router guards it like any link: signed out it holds it and goes to the onboarding.
    EXPECT_FALSE(went.isEmpty());
    // Drops the link the router may be holding, so that it does not reach the next case.
    AppRouter::router().resetForTesting();
}

TEST_F(CommandPaletteTest, CtrlKOpensWithNothingFocused)
{
    // As in the host's window after the signed-in page replaced the form that had the focus.
    auto host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host.get());
    // A second navigator beside the fixture's own; the palette has to open over the one whose gate
    // got the key.
    auto *hostNavigator = new PageNavigator;
    hostNavigator->setRootPage(new QWidget);
    layout->addWidget(new GlobalCommandPaletteGate(hostNavigator));
    showAndWait(host.get());
    // Showing the window may have given some widget the focus, and the case is only valid with
    // none.
    if (QWidget *focused = host->focusWidget())
        focused->clearFocus();
    ASSERT_EQ(host->focusWidget(), nullptr);
    // The key goes to the host, which is the parent of the gate. Qt passes unhandled key events up
    // from child to parent and not down, so the gate has to notice this one by other means than
    // its own key handler.
    handKey(host.get(), Qt::Key_K, Qt::ControlModifier);
    GlobalCommandPalette *palette = GlobalCommandPalette::current();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->parentWidget()->parentWidget(), hostNavigator);
    // The palette lives inside the host, which is destroyed at the end of this scope, so it is
    // closed while its parents still exist.
    closeAnyPalette();
}

