/*
 * Pictures workspace sheets over a filled page, and the switcher chip by itself. Setup creates
 * four workspaces, loads them into the shared WorkspaceContextService and makes the third one
 * active; the switcher, the quick create sheet and the chip are then shown against that state.
 * Sheet tests only say how to open a sheet and what to change once it is open, and the fixture
 * takes the pictures. The chip test later replaces the user and the loaded list, in that order, to
 * picture a user with no workspaces.
 */
#include "../workspace/workspace_switcher_fixture.h"

#include "Components/workspace_switcher.h"
#include "Components/workspace_switcher_chip.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Inputs/v_field.h"
#include "Workspace/Brand/workspace_quick_create_sheet.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QFrame>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace workspace_testing;

namespace {

// Sample content of a plain sheet: a heading, some text, a field and two actions.
QWidget *sampleSheetContent()
{
    // Returned without a parent for the caller to hand to a sheet. The labels, field and buttons
    // get content as their parent through the layouts, so they are deleted with it.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 6, 20, 20);
    layout->setSpacing(12);
    auto *title = new QLabel(u"Share this draft"_s);
    style::addClass(title, u"heading-sm"_s);
    auto *body = new QLabel(u"Anyone with the link can read the draft. They cannot change it, and the link stops "
                            "working when you turn sharing off."_s);
    // Without wrapping, the long sentence would stay on one line and force the sheet wide.
    body->setWordWrap(true);
    style::addClass(body, u"body-md"_s);
    auto *field = new VField(VFieldOptions{}.withLabel(u"Add a note for the reader"_s).withIcon(AppIcon::edit));
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(u"Cancel"_s);
    auto *share = new QPushButton(u"Copy link"_s);
    style::addClass(share, u"primary"_s);
    // The stretch comes before the buttons and pushes them to the right edge.
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(share);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addWidget(field);
    layout->addLayout(row);
    return content;
}

} // namespace

// Each sheet over a window with a page under it, in both themes, at 1440 and 700 pixels wide.
class WorkspaceSheetsGallery : public SheetWindowFixture {
protected:
    void SetUp() override
    {
        SheetWindowFixture::SetUp();
        // Order matters: Bakery is created third and later fetched as index 2. The four differ in
        // which details they have, from a name alone to a brand name, niche and colour, so the
        // rows show short, long and absent text.
        createWorkspace({{u"name"_s, u"Gym Co"_s}, {u"niche"_s, u"Fitness coaching"_s}, {u"brand_color"_s, u"#10B981"_s}});
        createWorkspace({{u"name"_s, u"Outfitters"_s}});
        createWorkspace({{u"name"_s, u"Bakery"_s}, {u"brand_name"_s, u"Sweet Crumbs Bakery & Café"_s}, {u"niche"_s, u"Food and drink"_s}, {u"brand_color"_s, u"#F97316"_s}});
        createWorkspace({{u"name"_s, u"Northwind"_s}, {u"niche"_s, u"B2B logistics software for mid-sized freight companies"_s}, {u"brand_color"_s, u"#3B82F6"_s}});
        // The list must be loaded before at(2) is called, as at() needs an index inside the list.
        runTask(WorkspaceContextService::instance().refresh());
        runTask(WorkspaceContextService::instance().setActive(WorkspaceContextService::instance().workspaces().at(2)));

        // A page under the sheets, so the dimmed backdrop shows something.
        auto *heading = new QLabel(u"Sweet Crumbs Bakery & Café"_s);
        style::addClass(heading, u"heading-lg"_s);
        homeLayout->insertWidget(0, heading);
        for (const QString &text : {u"Scheduled this week: 6 posts"_s, u"Drafts waiting for review: 3"_s}) {
            auto *card = new QFrame;
            style::addClass(card, u"card"_s);
            auto *cardLayout = new QVBoxLayout(card);
            auto *label = new QLabel(text);
            style::addClass(label, u"body-md"_s);
            cardLayout->addWidget(label);
            card->setMinimumHeight(90);
            homeLayout->addWidget(card);
        }
        homeLayout->addStretch();
    }
    void TearDown() override
    {
        // Drops the colours the last picture left in the process-wide theme.
        AppTheme::instance().clearForTesting();
        SheetWindowFixture::TearDown();
    }

    // arrange is for changes after the sheet has opened; left empty, the sheet is pictured as it
    // opens.
    void shoot(const QString &name, const std::function<void()> &open, const std::function<void()> &arrange = {})
    {
        shootSheetInEachLook(name, open, arrange);
    }
};

TEST_F(WorkspaceSheetsGallery, PlainSheetWithSampleContent)
{
    // The content is created inside the callback, so each opening gets a widget of its own.
    shoot(u"sheet-sample"_s, [this] {
        VSheet::Options options;
        options.label = u"Share this draft"_s;
        options.maxWidth = 560;
        start(VSheet::open(homeField, sampleSheetContent(), options));
    });
}

TEST_F(WorkspaceSheetsGallery, WorkspaceSwitcher)
{
    shoot(u"workspace-switcher"_s, [this] { start(workspace_switcher::showWorkspaceSwitcher(homeField)); });
    // No workspace created in setup has "zzz" in its name, so this pictures a search without
    // results. The text is set in arrange because the search field exists only in an open sheet.
    shoot(u"workspace-switcher-search"_s, [this] { start(workspace_switcher::showWorkspaceSwitcher(homeField)); },
          [this] { openSheet()->findChild<VField *>(u"workspaceSwitcherSearch"_s)->setText(u"zzz"_s); });
}

TEST_F(WorkspaceSheetsGallery, QuickCreate)
{
    // A copy of the workspace is captured, so the callback does not depend on the service keeping
    // its list unchanged.
    const Workspace bakery = WorkspaceContextService::instance().workspaces().at(2);
    shoot(u"quick-create"_s, [this, bakery] { start(workspace_quick_create_sheet::showWorkspaceQuickCreate(homeField, bakery)); });
}

TEST_F(WorkspaceSheetsGallery, SwitcherChipInEveryLook)
{
    const auto options = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440);
    // Makes a new row of both chip forms on each call; the same function serves both renders
    // below, which differ only in the service's state.
    const auto chips = [] {
        return gallery::row({gallery::caption(u"Chip"_s), new WorkspaceSwitcherChip(false),
                             gallery::caption(u"Compact"_s), new WorkspaceSwitcherChip(true)});
    };
    for (const QString &path : gallery::render(u"workspace-chip"_s, chips, options))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();

    // A user without workspaces, once the list has loaded.
    const auto other = backend.createUser();
    // The user changes first, then the old list is dropped, then the new one is loaded. Without
    // the reset the first user's workspaces could still show, and without the refresh the chip
    // would picture a list not yet loaded.
    identity->signInAs(other.uid, other.idToken);
    WorkspaceContextService::instance().resetForTesting();
    runTask(WorkspaceContextService::instance().refresh());
    for (const QString &path : gallery::render(u"workspace-chip-none"_s, chips, options))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();
}
