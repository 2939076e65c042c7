#include "workspace_switcher_fixture.h"

#include "Routes/page_registry.h"
#include "Workspace/Brand/workspace_quick_create_sheet.h"
#include "animations.h"
#include "support/hand_input.h"

#include <QAbstractButton>
#include <QScrollArea>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace workspace_testing;

namespace {

// Listed from top to bottom. The whole list is compared with the tiles as laid out, so an added,
// missing, renamed or moved tile fails the test.
const QStringList kTitles{
    u"New AI content"_s, u"Product to Video Ad"_s, u"Viral Video Remaker"_s, u"Storyboard Studio"_s,
    u"Instant Voice Cloner"_s, u"New post"_s, u"Plan my week"_s, u"Schedule on calendar"_s,
    u"Upload to knowledge base"_s,
};

} // namespace

class QuickCreateSheet : public SheetWindowFixture {
protected:
    // The order matters: the workspace must exist before refresh() reads the list, and the refresh
    // must have finished before first(), which may not be called on an empty list.
    void SetUp() override
    {
        SheetWindowFixture::SetUp();
        createWorkspace({{u"name"_s, u"Acme"_s}, {u"brand_name"_s, u"Acme Studio"_s}, {u"brand_color"_s, u"#10B981"_s}});
        runTask(WorkspaceContextService::instance().refresh());
        acme = WorkspaceContextService::instance().workspaces().first();
        showWindow();
    }

    // Returns while the sheet is still up, so the outcome is normally pending. The check for an
    // open sheet is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    std::shared_ptr<Outcome<bool>> openQuickCreate(const Workspace &workspace)
    {
        auto outcome = start(workspace_quick_create_sheet::showWorkspaceQuickCreate(homeField, workspace));
        pump(10);
        EXPECT_NE(openSheet(), nullptr);
        return outcome;
    }

    // Gives the tiles in screen order, or an empty list when no sheet is open.
    QList<QAbstractButton *> tiles() const
    {
        QList<QAbstractButton *> found;
        if (VSheet *sheet = openSheet()) {
            for (auto *button : sheet->findChildren<QAbstractButton *>()) {
                if (button->objectName().startsWith(u"quickAction:"_s))
                    found << button;
            }
        }
        // findChildren follows the object tree, not the screen, hence the sort. y() is relative to
        // the parent widget, so this order holds only while the tiles share one parent.
        std::sort(found.begin(), found.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return found;
    }
    // Null when no sheet is open or no tile has that title. Several callers dereference the result
    // at once, so they need an open sheet.
    QAbstractButton *tile(const QString &title) const
    {
        VSheet *sheet = openSheet();
        return sheet ? sheet->findChild<QAbstractButton *>(u"quickAction:"_s + title) : nullptr;
    }

    // The workspace as the service returned it, with brand name and colour set. Tests that need
    // another shape change a copy.
    Workspace acme;
};

TEST_F(QuickCreateSheet, TitleTilesAndColoursFollowTheWorkspace)
{
    Workspace plain = acme;
    // With the brand name gone the title has to fall back to the plain name: "Create in Acme"
    // instead of "Create in Acme Studio".
    plain.brandName.reset();
    // A colour that can't be parsed must give the first tile the default accent, 7C5CFC in hex,
    // rather than an invalid colour.
    plain.brandColor = u"not a colour"_s;
    struct Case { const char *name; Workspace workspace; QString title; QColor firstColour; };
    const Case cases[] = {
        {"brand name and colour", acme, u"Create in Acme Studio"_s, QColor(u"#10B981"_s)},
        {"name, colour that does not parse", plain, u"Create in Acme"_s, QColor(0x7C, 0x5C, 0xFC)},
    };
    for (const Case &c : cases) {
        auto outcome = openQuickCreate(c.workspace);
        VSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr) << c.name;
        EXPECT_EQ(sheet->width(), workspace_quick_create_sheet::kMaxWidth) << c.name;
        EXPECT_NE(findLabel(sheet, c.title), nullptr) << c.name;
        QStringList titles;
        for (QAbstractButton *button : tiles())
            titles << button->accessibleName();
        EXPECT_EQ(titles, kTitles) << c.name;
        EXPECT_EQ(tile(u"New AI content"_s)->property("accentColor").value<QColor>(), c.firstColour) << c.name;
        // This accent and the next are the same in both rounds, which shows that these tiles don't
        // follow the brand colour as the first one does.
        EXPECT_EQ(tile(u"Product to Video Ad"_s)->property("accentColor").value<QColor>(), QColor(u"#631FFE"_s));
        EXPECT_EQ(tile(u"Upload to knowledge base"_s)->property("accentColor").value<QColor>(), QColor(u"#4CAF7D"_s));
        EXPECT_NE(findLabel(tile(u"Plan my week"_s), u"Let AI build a 7-day content plan with topics."_s), nullptr);

        // Dismissed without choosing: false.
        handKey(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << c.name;
        EXPECT_FALSE(*outcome->value) << c.name;
        // The next round opens a new sheet, and openSheet() could still find this one if it had
        // not gone yet.
        ASSERT_TRUE(waitUntil([&] { return noSheetLeft(); }));
    }
}

// Runs one full round per tile: open the sheet, click, check the page and its arguments, leave the
// page, check the sheet's answer. The voice cloner is left out because it closes the sheet first
// and has its own test.
TEST_F(QuickCreateSheet, AToolOpensOverTheSheetWithTheWorkspaceAndItsAnswerCloses)
{
    // Tells whether the page also gets the workspace itself in args.extra or just its id. The id
    // is expected in both cases.
    enum class Given { workspace, id };
    struct Case {
        QString tile;
        QString page;
        // No value means the page is left without a result, which is not the same as answering
        // false. Both must end as false. The string "true" must too, although QVariant::toBool()
        // would turn it into true.
        std::optional<QVariant> answer;
        bool expected;
        Given given;
    };
    const Case cases[] = {
        {u"New AI content"_s, u"PlatformPickerPage"_s, QVariant(true), true, Given::workspace},
        {u"Product to Video Ad"_s, u"ProductToVideoPage"_s, QVariant(false), false, Given::id},
        {u"Viral Video Remaker"_s, u"ViralVideoClonerPage"_s, QVariant(true), true, Given::id},
        {u"Storyboard Studio"_s, u"StoryboardStudioPage"_s, std::nullopt, false, Given::workspace},   // back button
        {u"New post"_s, u"PlatformPublisherEntryPage"_s, QVariant(true), true, Given::workspace},
        {u"Plan my week"_s, u"ContentPlanPage"_s, QVariant(u"true"_s), false, Given::workspace},   // only true counts
        {u"Schedule on calendar"_s, u"ContentCalendarPage"_s, std::nullopt, false, Given::workspace},
        {u"Upload to knowledge base"_s, u"KnowledgeBasePage"_s, QVariant(true), true, Given::workspace},
    };
    for (const Case &c : cases)
        registerStandIn(c.page);
    for (const Case &c : cases) {
        const std::string name = c.tile.toStdString();
        auto outcome = openQuickCreate(acme);
        ASSERT_NE(tile(c.tile), nullptr) << name;
        // The window is shorter than the nine tiles: the lower ones are scrolled to first.
        openSheet()->findChild<QScrollArea *>()->ensureWidgetVisible(tile(c.tile));
        pump(10);
        handClick(tile(c.tile));
        ASSERT_TRUE(waitUntil([&] { return topStandIn(c.page) != nullptr; })) << name;
        // Depth counts from 1 and routes from 0, so depth() - 1 is the top route. An open sheet
        // adds nothing to the depth: it stays 1 while just the sheet is up.
        EXPECT_EQ(navigator->routeNameAt(navigator->depth() - 1), u"/"_s + c.page) << name;
        EXPECT_NE(openSheet(), nullptr) << "the sheet waits under the tool: " << name;
        const pages::PageArgs &args = builtWith[c.page];
        EXPECT_EQ(args.workspaceId, acme.id) << name;
        EXPECT_EQ(args.extra.contains(u"workspace"_s), c.given == Given::workspace) << name;
        if (c.given == Given::workspace) {
            EXPECT_EQ(args.extra.value(u"workspace"_s).value<Workspace>().id, acme.id) << name;
        }

        QWidget *tool = topStandIn(c.page);
        if (c.answer)
            animations::popWithResult(tool, *c.answer);
        else
            animations::safePop(tool);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << name;
        EXPECT_EQ(*outcome->value, c.expected) << name;
        // Back on the screen that opened it, not on the sheet.
        EXPECT_TRUE(waitUntil([&] { return noSheetLeft() && navigator->depth() == 1; })) << name;
    }
}

TEST_F(QuickCreateSheet, AToolThatIsNotBuiltLeavesTheSheetOpen)
{
    // Every tile's screen is built now; a build without the planner stands in for a missing one.
    pages::unregisterForTesting(u"ContentPlanPage"_s);
    auto outcome = openQuickCreate(acme);
    for (const QString &title : {u"Plan my week"_s}) {
        openSheet()->findChild<QScrollArea *>()->ensureWidgetVisible(tile(title));
        pump(10);
        handClick(tile(title));
        // Nothing is expected to happen, so there is no condition to wait for. A fixed spell of
        // the event loop gives a wrong navigation or close the time to show itself.
        pump(30);
        EXPECT_EQ(navigator->depth(), 1) << title.toStdString();
        EXPECT_NE(openSheet(), nullptr) << title.toStdString();
        EXPECT_FALSE(outcome->done) << title.toStdString();
    }
    handClick(navigator, QPoint(10, 10));   // the backdrop
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(*outcome->value);
}

// Here the answer doesn't wait for the tool: the sheet goes away and reports false while the
// cloner is still to be used. The cloner is a sheet itself, so openSheet() finds it afterwards.
TEST_F(QuickCreateSheet, TheVoiceClonerClosesTheSheetFirstAndCompletesWithFalseAtOnce)
{
    registerStandIn(u"VoiceCloningModal"_s);
    auto outcome = openQuickCreate(acme);
    handClick(tile(u"Instant Voice Cloner"_s));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(*outcome->value);
    // Between the two sheets openSheet() can be null, so it is tested before content() is called.
    ASSERT_TRUE(waitUntil([&] { return openSheet() && openSheet()->content()->objectName() == u"VoiceCloningModal"_s; }));
    // count() has to come before the subscript on the next line, which would insert an empty entry
    // and make this check pass by itself.
    EXPECT_TRUE(builtWith.count(u"VoiceCloningModal"_s));
    EXPECT_TRUE(builtWith[u"VoiceCloningModal"_s].workspaceId.isEmpty()) << "made without arguments";
    EXPECT_EQ(window->findChildren<VSheet *>().size(), 1) << "the quick-create sheet is gone";
    handKey(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return noSheetLeft(); }));
}
