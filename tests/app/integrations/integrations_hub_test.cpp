/*
 * Tests the integrations hub in two layers. The plain tests call the catalogue, column and logo
 * functions directly: they build the 19 entries, filter and sort them, work out columns and tile
 * shape, and paint logos into images. The fixture tests open the real page in a PageNavigator,
 * work its search, chips, layout buttons and sheet, and follow a tile click to the page it pushes.
 * They share the WorkspaceContextService singleton, so it is reset before and after each of them,
 * and a test loads its workspaces before opening the hub.
 */
#include "Integrations/integration_logo.h"
#include "Integrations/integration_pages.h"
#include "Integrations/integrations_page.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Workspace workspace(const QString &id, const QString &name)
{
    Workspace w;
    w.id = id;
    w.name = name;
    return w;
}

QStringList titles(const QList<IntegrationEntry> &entries)
{
    QStringList out;
    for (const auto &entry : entries)
        out << entry.title;
    return out;
}

} // namespace

TEST(IntegrationsCatalogue, FiltersByTrimmedCaseFoldedQueryAndCategoryAndSortsStably)
{
    const auto all = integrations_hub::buildIntegrationsList(workspace(u"w1"_s, u"Acme"_s));
    ASSERT_EQ(all.size(), 19);
    struct Case {
        QString query, category, sort;
        QStringList expected;   // empty with count < 0: check only the count
        int count;
    };
    // The query and the category both have to match: figma under Canva gives 0, and an empty query
    // under Scraping & SEO gives that category's 2 entries.
    const QList<Case> cases = {
        {u"  NOTION "_s, u"All"_s, u"Popular"_s, {u"Notion 2-Way Sync"_s}, 1},
        {u"tiktok"_s, u"All"_s, u"Popular"_s, {u"Apify Scraper & Top Feeds"_s}, 1},
        {u"youtube"_s, u"All"_s, u"Popular"_s, {}, 0},                 // the hint names it, no entry does
        {u"figma"_s, u"Canva"_s, u"Popular"_s, {}, 0},
        {u""_s, u"Scraping & SEO"_s, u"Popular"_s, {u"Apify Scraper & Top Feeds"_s, u"Semrush SEO Search Demand"_s}, 2},
        {u"monetize"_s, u"All"_s, u"Popular"_s, {}, 0},                // badges are not searched
        {u"automation & team"_s, u"All"_s, u"Popular"_s, {}, 0},       // nor categories
    };
    for (const Case &c : cases) {
        const auto shown = integrations_hub::filterAndSort(all, c.query, c.category, c.sort);
        EXPECT_EQ(shown.size(), c.count) << c.query.toStdString() << " / " << c.category.toStdString();
        if (!c.expected.isEmpty())
            EXPECT_EQ(titles(shown), c.expected) << c.query.toStdString();
    }

    const auto byCategory = integrations_hub::filterAndSort(all, {}, u"All"_s, u"Category"_s);
    EXPECT_EQ(byCategory.first().title, u"Adobe Express Creative Hub"_s);
    // mid(15) takes the last 4 of the 19 entries. DaVinci stands before the two Adobe titles, so a
    // tie broken by title would show up here as a changed order.
    EXPECT_EQ(titles(byCategory.mid(15)), (QStringList{u"DaVinci Resolve Studio & Free"_s, u"Adobe Premiere Pro CC"_s,
                                                       u"Adobe After Effects CC"_s, u"Apple Final Cut Pro"_s}));
    const auto byName = integrations_hub::filterAndSort(all, {}, u"All"_s, u"Name (A-Z)"_s);
    QStringList sorted = titles(all);
    std::sort(sorted.begin(), sorted.end());   // by character code, like the hub
    EXPECT_EQ(titles(byName), sorted);
    EXPECT_EQ(titles(integrations_hub::filterAndSort(all, {}, u"All"_s, u"Popular"_s)), titles(all));
}

TEST(IntegrationsCatalogue, EntriesCarryTheWorkspaceTheyWereBuiltFor)
{
    const auto all = integrations_hub::buildIntegrationsList(workspace(u"w7"_s, u"Nike"_s));
    // Gathers page names, not entries, so several tiles that open one page count once. Comparing
    // the whole set below fails both when a page loses the workspace name and when another one
    // gains it.
    QSet<QString> named;
    for (const auto &entry : all) {
        if (entry.page == u"LinkedinConnectedAppPage")
            EXPECT_TRUE(entry.args.workspaceId.isEmpty());
        else
            EXPECT_EQ(entry.args.workspaceId, u"w7"_s) << entry.title.toStdString();
        if (entry.args.extra.value(u"workspaceName"_s) == u"Nike"_s)
            named.insert(entry.page);
    }
    EXPECT_EQ(named, (QSet<QString>{u"NleSetupPage"_s, u"NotionSetupPage"_s, u"GSheetsSetupPage"_s, u"GCalendarSetupPage"_s,
                                    u"GoogleDriveSetupPage"_s, u"CalendlySetupPage"_s, u"BioLinkEditorPage"_s,
                                    u"DesignIntegrationsPage"_s}));
}

TEST(IntegrationsCatalogue, ColumnsFollowTheOverrideElseTheWidth)
{
    using L = IntegrationViewLayout;
    // A set override decides the columns of a grid at any width, as 4 at 500 px shows; without one
    // the width does, and grid3x2 goes from 2 to 3 columns between 759 and 760 px. The two list
    // layouts stay at 1 column even with an override, and their aspect is 0.
    struct Case { L layout; std::optional<int> override; int width; int columns; qreal aspect; };
    const QList<Case> cases = {
        {L::grid3x2, 4, 500, 4, 1.32},     {L::grid3x2, std::nullopt, 759, 2, 1.22},
        {L::grid3x2, std::nullopt, 760, 3, 1.32}, {L::grid3x2, 2, 1400, 2, 1.22},
        {L::compactGrid, std::nullopt, 599, 2, 1.15}, {L::compactGrid, std::nullopt, 600, 3, 1.15},
        {L::compactGrid, std::nullopt, 1000, 4, 1.15}, {L::list, 4, 1400, 1, 0}, {L::compactList, 3, 1400, 1, 0},
    };
    for (const Case &c : cases) {
        const int columns = integrations_hub::columnsFor(c.layout, c.override, c.width);
        EXPECT_EQ(columns, c.columns) << integrations_hub::layoutText(c.layout).toStdString() << " at " << c.width;
        EXPECT_DOUBLE_EQ(integrations_hub::aspectFor(c.layout, columns), c.aspect);
    }
}

TEST(IntegrationLogos, EachKindPaintsItsOwnSquareAndUnknownKindsTheAccent)
{
    // Starts from a transparent image, so a pixel the logo doesn't touch keeps alpha 0. The
    // painter has to end before the image is returned, since a QPainter must not outlive the image
    // it is active on.
    const auto render = [](const QString &kind, QColor accent) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        integration_logo::paint(p, QRectF(0, 0, 64, 64), kind, accent);
        p.end();
        return image;
    };
    const QStringList kinds = {u"davinci"_s, u"premiere"_s, u"aftereffects"_s, u"finalcut"_s, u"linkedin"_s,
                               u"notion"_s, u"gsheets"_s, u"gcalendar"_s, u"gdrive"_s, u"apify"_s,
                               u"semrush"_s, u"calendly"_s, u"biolink"_s, u"canva"_s, u"figma"_s,
                               u"adobe"_s, u"zapier"_s, u"slack"_s, u"whatsapp"_s};
    QSet<QByteArray> distinct;
    for (const QString &kind : kinds) {
        EXPECT_TRUE(integration_logo::isKnown(kind)) << kind.toStdString();
        // Magenta is the marker for the fallback: a kind that painted the accent instead of its
        // own background would show it at (32, 4), near the top edge.
        const QImage image = render(kind, Qt::magenta);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner of " << kind.toStdString();
        EXPECT_NE(image.pixelColor(32, 4), QColor(Qt::magenta)) << kind.toStdString();
        // Copies the pixels, 64 x 64 x 4 = 16384 bytes, because the image dies at the end of the
        // turn. Equal pictures fall together in the set, so its size matches the 19 kinds only if
        // all differ.
        distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes())));
    }
    EXPECT_EQ(distinct.size(), kinds.size()) << "no two kinds look alike";

    const QImage notion = render(u"notion"_s, Qt::magenta);
    EXPECT_EQ(notion.pixelColor(32, 6), QColor(Qt::white));
    bool hasInk = false;
    // Walks the middle row from x = 16 to 47 and stops at the first dark pixel, so the test
    // doesn't depend on where exactly the letter's strokes lie.
    for (int x = 16; x < 48 && !hasInk; ++x)
        hasInk = qGray(notion.pixel(x, 32)) < 60;
    EXPECT_TRUE(hasInk) << "the black N";

    EXPECT_FALSE(integration_logo::isKnown(u"mystery"_s));
    EXPECT_EQ(render(u"mystery"_s, QColor(0x12, 0x34, 0x56)).pixelColor(32, 4), QColor(0x12, 0x34, 0x56));
}

class IntegrationsHubTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        animations::resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        pages::registerIntegrationPages();
    }
    void TearDown() override
    {
        window.reset();
        pump();
        for (const QString &name : standIns)
            pages::unregisterForTesting(name);
        WorkspaceContextService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    // The answer is scripted before the refresh that reads it. Call this before openHub(), so that
    // the hub opens with the workspaces already known.
    void loadWorkspaces(const QByteArray &json)
    {
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, json));
        runTask(WorkspaceContextService::instance().refresh());
    }
    // The navigator owns the page, so the returned pointer is good until window is reset. The size
    // is that of the whole window; the columns depend on the narrower content width, 1160 px for a
    // 1200 px window.
    IntegrationsPage *openHub(QSize size = {1200, 900})
    {
        window = std::make_unique<PageNavigator>();
        auto *page = new IntegrationsPage;
        window->setRootPage(page);
        showAndWait(window.get(), size);
        pump();
        return page;
    }
    // Puts a bare widget in place of a setup page and notes the arguments it was opened with, so a
    // test can check the hand-over without the real page and its backend reads. Call it after
    // SetUp() has registered the integration pages and before the tile is clicked.
    void standIn(const QString &name)
    {
        standIns << name;
        pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
            opened.append({name, args});
            auto *w = new QWidget;
            w->setObjectName(u"standIn"_s);
            return w;
        });
    }
    // Asks the widget tree anew at each call, because filtering and layout changes alter the set
    // of tiles and a kept list could go stale.
    static QList<IntegrationTileView *> tiles(IntegrationsPage *page)
    {
        return page->findChildren<IntegrationTileView *>();
    }

    std::unique_ptr<PageNavigator> window;
    QStringList standIns;
    QList<std::pair<QString, pages::PageArgs>> opened;
};

TEST_F(IntegrationsHubTest, DefaultsShowEveryEntryAsGridTilesAndControlsNarrowIt)
{
    loadWorkspaces(R"([{"id":"w-acme","name":"Acme"}])");
    auto *page = openHub();
    EXPECT_EQ(page->findChild<QLabel *>(u"workspaceLine"_s)->text(), u"Connected to “Acme”"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"countLabel"_s)->text(), u"Showing 19 Integrations"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"sortLabel"_s)->text(), u"Sort: Popular"_s);
    ASSERT_EQ(tiles(page).size(), 19);
    EXPECT_EQ(tiles(page).first()->layoutKind(), IntegrationViewLayout::grid3x2);
    EXPECT_EQ(page->shownColumns(), 3) << "content width of a 1200 px page";

    auto *search = page->findChild<QLineEdit *>(u"integrationSearch"_s);
    QAction *clear = search->findChild<QAction *>(u"clearSearch"_s);
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    QTest::keyClicks(search, u"TikTok"_s);
    EXPECT_EQ(titles(page->shownEntries()), QStringList{u"Apify Scraper & Top Feeds"_s});
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(page->shownEntries().size(), 19);

    QPushButton *seo = nullptr;
    for (auto *chip : page->findChildren<QPushButton *>(u"categoryChip"_s))
        if (chip->accessibleName() == u"Scraping & SEO")
            seo = chip;
    ASSERT_TRUE(seo);
    QTest::mouseClick(seo, Qt::LeftButton);
    EXPECT_EQ(page->selectedCategory(), u"Scraping & SEO"_s);
    EXPECT_EQ(page->findChild<QLabel *>(u"countLabel"_s)->text(), u"Showing 2 Integrations"_s);
    QTest::mouseClick(seo, Qt::LeftButton);
    EXPECT_EQ(page->selectedCategory(), u"Scraping & SEO"_s) << "tapping the selected chip keeps it";

    QTest::keyClicks(search, u"youtube"_s);
    EXPECT_TRUE(tiles(page).isEmpty());
    EXPECT_TRUE(page->findChild<QLabel *>(u"noMatchLabel"_s)->isVisible());
}

TEST_F(IntegrationsHubTest, LayoutButtonsAndSheetSwitchLayoutsKeepingTheColumnOverride)
{
    loadWorkspaces(R"([{"id":"w-acme","name":"Acme"}])");
    auto *page = openHub();
    // Finds the button by the layout text in its property, as the buttons share one object name.
    // The cast in the last return gives both returns one type, which a lambda without a declared
    // return type needs.
    const auto layoutButton = [page](IntegrationViewLayout layout) {
        for (auto *button : page->findChildren<QToolButton *>(u"layoutButton"_s))
            if (button->property("layout").toString() == integrations_hub::layoutText(layout))
                return button;
        return static_cast<QToolButton *>(nullptr);
    };
    QTest::mouseClick(layoutButton(IntegrationViewLayout::compactGrid), Qt::LeftButton);
    EXPECT_EQ(tiles(page).first()->layoutKind(), IntegrationViewLayout::compactGrid);
    EXPECT_EQ(page->shownColumns(), 4) << "1160 px of content";
    EXPECT_TRUE(layoutButton(IntegrationViewLayout::compactGrid)->isChecked());

    page->showLayoutCustomizerSheet();
    pump();
    auto *sheet = window->findChild<VSheet *>();
    ASSERT_TRUE(sheet);
    auto *section = sheet->findChild<QWidget *>(u"gridColumnsSection"_s);
    EXPECT_TRUE(section->isVisible());
    for (auto *chip : sheet->findChildren<QPushButton *>(u"columnsChip"_s))
        if (chip->text() == u"2 Columns")
            QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(page->gridColumns(), 2);
    EXPECT_EQ(page->shownColumns(), 2);
    for (auto *row : sheet->findChildren<QPushButton *>(u"layoutOption"_s))
        if (row->property("layout").toString() == integrations_hub::layoutText(IntegrationViewLayout::compactList))
            QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(page->viewLayout(), IntegrationViewLayout::compactList);
    EXPECT_FALSE(section->isVisible()) << "no column choice for rows";
    EXPECT_TRUE(sheet->isOpen()) << "the sheet stays open";
    EXPECT_EQ(tiles(page).first()->layoutKind(), IntegrationViewLayout::compactList);

    // Pressed with the sheet still open: the override of 2 has survived the switch to rows, and
    // the sheet's column section has to follow a change made outside the sheet.
    QTest::mouseClick(layoutButton(IntegrationViewLayout::compactGrid), Qt::LeftButton);
    EXPECT_EQ(page->gridColumns(), 2);
    EXPECT_EQ(page->shownColumns(), 2);
    EXPECT_TRUE(section->isVisible());
}

TEST_F(IntegrationsHubTest, ATilePushesItsSetupPageWithTheActiveWorkspace)
{
    standIn(u"NotionSetupPage"_s);
    loadWorkspaces(R"([{"id":"w-acme","name":"Acme"},{"id":"w-nike","name":"Nike"}])");
    auto *page = openHub();
    Workspace nike = workspace(u"w-nike"_s, u"Nike"_s);
    // Switched while the hub is already open, so the tile has to carry the workspace active at the
    // click and not the one the hub opened with.
    runTask(WorkspaceContextService::instance().setActive(nike));
    pump();
    EXPECT_EQ(page->findChild<QLabel *>(u"workspaceLine"_s)->text(), u"Connected to “Nike”"_s);
    IntegrationTileView *notion = nullptr;
    for (auto *tile : tiles(page))
        if (tile->entry().logoType == u"notion")
            notion = tile;
    ASSERT_TRUE(notion);
    QTest::mouseClick(notion, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first().first, u"NotionSetupPage"_s);
    EXPECT_EQ(opened.first().second.workspaceId, u"w-nike"_s);
    EXPECT_EQ(opened.first().second.extra.value(u"workspaceName"_s).toString(), u"Nike"_s);
}

TEST_F(IntegrationsHubTest, WithoutAWorkspaceTheNoticeOffersARefreshThatFindsOne)
{
    loadWorkspaces("[]");
    auto *page = openHub({900, 700});
    ASSERT_TRUE(page->findChild<QWidget *>(u"emptyWorkspaceNotice"_s));
    EXPECT_TRUE(tiles(page).isEmpty());
    // Scripted after the hub has drawn its notice and before the click, so the workspace can only
    // come from the refresh the button starts.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([{"id":"w-acme","name":"Acme"}])"));
    QTest::mouseClick(page->findChild<QPushButton *>(u"refreshWorkspacesButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return page->findChildren<IntegrationTileView *>().size() == 19; }));
    // The tiles can exist before the layout has settled on its final width, so the column count
    // gets a wait of its own.
    EXPECT_TRUE(waitUntil([page] { return page->shownColumns() == 3; })) << "over 760 px of content";
}
