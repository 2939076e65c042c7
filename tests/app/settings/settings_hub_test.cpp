#include "Routes/page_registry.h"
#include "Settings/settings_hub.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A page that can open another page over itself, wherever it is.
class StandInPage final : public QWidget {
public:
    // The object name is how the tests recognise the page. With an empty next there is only the
    // Cancel button; otherwise a second button, openNext, is added.
    explicit StandInPage(const QString &name, const QString &next = {})
    {
        setObjectName(name);
        auto *cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setObjectName(u"cancel"_s);
        // The page passes itself as the context, so the same button works in the pane and over the
        // hub. On the pane's first page this has to close the pane and leave the root depth at 2.
        connect(cancel, &QPushButton::clicked, this, [this] { animations::safePop(this); });
        if (next.isEmpty())
            return;
        auto *open = new QPushButton(u"open"_s, this);
        open->setObjectName(u"openNext"_s);
        connect(open, &QPushButton::clicked, this, [this, next] {
            // next is captured by value because the constructor's reference is gone by the time of
            // the click. The page built here gets no next of its own, so a chain ends after one
            // step.
            animations::navigateTo(this, u"/"_s + next, [next]() -> QWidget * { return new StandInPage(next); });
        });
    }
};

// A page on the frame, with its title bar's back arrow.
class FramedStandInPage final : public QWidget {
public:
    explicit FramedStandInPage(const QString &name) { new PageFrame(this, name, {.title = name}); }
};

// Root depth reads as follows: 1 is the blank page, 2 the hub over it, 3 a page opened over the
// hub. Pages inside the pane do not count towards it.
class SettingsHub : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        animations::resetForTesting();
        // Scripted before any hub opens, so a request for the list made while the hub is up gets
        // an empty array.
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
        pages::registerPage(u"LegalHubPage"_s, [](const pages::PageArgs &) -> QWidget * {
            return new StandInPage(u"LegalHubPage"_s, u"LegalDocumentPage"_s);
        });
        for (const QString &name : {u"AccountInfoPage"_s, u"HistoryPage"_s, u"PrivacySettingsPage"_s, u"AboutPage"_s}) {
            // The factory outlives the loop, so it copies the name; a reference would dangle after
            // the iteration.
            pages::registerPage(name, [name](const pages::PageArgs &) -> QWidget * { return new StandInPage(name); });
        }
        pages::registerPage(u"InterfaceSettingsPage"_s, [](const pages::PageArgs &) -> QWidget * {
            return new FramedStandInPage(u"InterfaceSettingsPage"_s);
        });
        root = std::make_unique<PageNavigator>();
        root->setRootPage(new QWidget);
        showAndWait(root.get(), QSize(1440, 900));
    }
    void TearDown() override
    {
        // The window goes first, so its pages are destroyed while the registry, the animation
        // state and the backend fixture are still there.
        root.reset();
        pages::resetForTesting();
        animations::resetForTesting();
        BackendFixture::TearDown();
    }
    SettingsPage *openHub(QSize size)
    {
        // Resized before the push, so the hub is created at the width whose layout the test wants.
        root->resize(size);
        animations::navigateTo(root->topPage(), new SettingsPage);
        pump(450);
        // findChild searches descendants only, so the last branch covers a top page that is itself
        // the hub. The result is null when neither holds, and callers assert on it.
        auto *hub = qobject_cast<SettingsPage *>(root->topPage()->findChild<SettingsPage *>()
                                                     ? root->topPage()->findChild<SettingsPage *>()
                                                     : root->topPage());
        return hub;
    }
    // Keeps the order it is given, so comparing the titles also checks the order of the results. A
    // -1 from a failed lookup must not be passed in.
    static QStringList titlesOf(const std::vector<int> &indexes)
    {
        QStringList titles;
        for (int index : indexes)
            titles << settings::_allTiles()[size_t(index)].title;
        return titles;
    }
    // The number is the tile's place in the whole catalogue, not its row on screen: index 5 in the
    // sidebar is sidebar_5 even when earlier tiles are left out. The result is null when the tile
    // has no entry.
    static QPushButton *entry(SettingsPage *hub, const QString &prefix, int index)
    {
        return findByObjectName<QPushButton>(hub, prefix + QString::number(index));
    }
    std::unique_ptr<PageNavigator> root;
};

} // namespace

TEST_F(SettingsHub, CatalogueAndSectionsCoverEveryTileInOrder)
{
    ASSERT_EQ(settings::_allTiles().size(), 21u);
    EXPECT_EQ(settings::_tileIndex(u"Audio & Voice"_s), 5);
    // The lookup by title is exact, unlike the search, and gives -1 when nothing matches.
    EXPECT_EQ(settings::_tileIndex(u"audio & voice"_s), -1);
    const auto &sections = settings::_sections();
    ASSERT_EQ(sections.size(), 6u);
    // Start is included and end is not, so each section begins where the one before it ends: 5 + 5
    // + 4 + 1 + 5 + 1 makes the 21 tiles. A tile added to the catalogue means shifting every later
    // pair.
    const std::vector<std::pair<int, int>> bounds = {{0, 5}, {5, 10}, {10, 14}, {14, 15}, {15, 20}, {20, 21}};
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].start, bounds[i].first) << sections[i].label.toStdString();
        EXPECT_EQ(sections[i].end, bounds[i].second) << sections[i].label.toStdString();
    }
    int danger = 0;
    for (const auto &tile : settings::_allTiles())
        danger += tile.isDanger ? 1 : 0;
    // One dangerous tile in all, and it is index 20, the sole tile of the last section.
    EXPECT_EQ(danger, 1);
    EXPECT_TRUE(settings::_allTiles()[20].isDanger);
}

TEST_F(SettingsHub, SearchFiltersByTitleAndSubtitleTrimmedAndCaseBlind)
{
    struct Case {
        QString typed;
        QStringList expected;   // empty: every offered tile
    };
    // Legal is found for "privacy" although its title lacks the word, which shows that subtitles
    // are searched. An empty list already stands for every tile, so "__none__" marks the case that
    // must find nothing.
    const std::vector<Case> cases = {
        {u" PRIVACY "_s, {u"Privacy & Data Retention"_s, u"Legal"_s}},
        {u"api"_s, {u"Audio & Voice"_s, u"Integrations"_s, u"Developer & MCP"_s}},
        {u"Xyz"_s, {u"__none__"_s}},
        {u"   "_s, {}},
    };
    // Every page offered, so the catalogue's own matches show.
    for (const auto &tile : settings::_allTiles()) {
        // Tiles without a page name need no registration, and pages already registered keep their
        // factory.
        if (!tile.page.isEmpty() && !pages::has(tile.page)) {
            const QString name = tile.page;
            pages::registerPage(name, [name](const pages::PageArgs &) -> QWidget * { return new StandInPage(name); });
        }
        pages::registerPage(u"InterfaceSettingsPage"_s, [](const pages::PageArgs &) -> QWidget * {
            return new FramedStandInPage(u"InterfaceSettingsPage"_s);
        });
    }
    // The blank query expects all 21 tiles, so the feedback tile must count as offered too. The
    // opener can be empty because nothing here opens it.
    pages::registerOpener(u"FeedbackSheet"_s, [](QWidget *, const pages::OpenArgs &) {});
    for (const Case &c : cases) {
        const QString query = settings::normalizedQuery(c.typed);
        const QStringList found = titlesOf(settings::_filteredTiles(query));
        // The empty list has to be ruled out first, since first() needs an element.
        if (c.expected.isEmpty())
            EXPECT_EQ(found.size(), 21) << c.typed.toStdString();
        else if (c.expected.first() == u"__none__"_s)
            EXPECT_TRUE(found.isEmpty()) << c.typed.toStdString();
        else
            EXPECT_EQ(found, c.expected) << c.typed.toStdString();
    }
}

TEST_F(SettingsHub, TilesWhosePagesAreNotBuiltAreNotOffered)
{
    pages::unregisterForTesting(u"IntegrationsPage"_s);
    pages::unregisterForTesting(u"AppearancePage"_s);
    EXPECT_FALSE(settings::isOffered(settings::_tileIndex(u"Integrations"_s)));
    EXPECT_FALSE(settings::isOffered(settings::_tileIndex(u"Appearance"_s)));
    EXPECT_TRUE(settings::isOffered(settings::_tileIndex(u"Join Community"_s)));
    // Compared with canOpen instead of a fixed value, so it holds whether or not an opener is
    // registered.
    EXPECT_EQ(settings::isOffered(settings::_tileIndex(u"Give Feedback"_s)), pages::canOpen(u"FeedbackSheet"_s));
    for (const QString &built : {u"Account Info"_s, u"Active Sessions"_s, u"Change Password"_s, u"Logout"_s,
                                 u"Delete Account"_s, u"History"_s, u"Studio Insights"_s, u"Email Notifications"_s})
        EXPECT_TRUE(settings::isOffered(settings::_tileIndex(built))) << built.toStdString();

    SettingsPage *hub = openHub(QSize(1440, 900));
    ASSERT_TRUE(hub && hub->wideLayout());
    // Null means that the entry was never made, which is stricter than being hidden.
    EXPECT_EQ(entry(hub, u"sidebar_"_s, settings::_tileIndex(u"Appearance"_s)), nullptr);
    // A section with nothing offered leaves no label behind.
    EXPECT_EQ(findLabel(hub, u"APPEARANCE"_s), nullptr);
    // The sidebar writes its section labels in capitals; the narrow column shows the same one as
    // "Danger Zone".
    EXPECT_NE(findLabel(hub, u"DANGER ZONE"_s), nullptr);
}

TEST_F(SettingsHub, NarrowLayoutSwitchesSegmentsAndKeepsTheQuery)
{
    SettingsPage *hub = openHub(QSize(700, 900));
    ASSERT_TRUE(hub);
    EXPECT_FALSE(hub->wideLayout());
    // The box exists even while hidden, so the checks look at its visibility and not at whether it
    // is found.
    auto *search = findByObjectName<QLineEdit>(hub, u"settingsSearch"_s);
    // Insights with no query: the dashboard and no search box.
    EXPECT_FALSE(isShown(search));
    EXPECT_NE(findByObjectName<QWidget>(hub, u"insights_embedded"_s), nullptr);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(hub, u"optionsSubtitle"_s)), u"Studio activity & creation insights"_s);

    click(findByObjectName<QPushButton>(hub, u"segment_1"_s));
    pump();
    EXPECT_TRUE(isShown(search));
    EXPECT_EQ(textOf(findByObjectName<QLabel>(hub, u"optionsSubtitle"_s)), u"Manage your account & preferences"_s);
    EXPECT_NE(findLabel(hub, u"Danger Zone"_s), nullptr);

    search->setText(u"  Xyz "_s);
    pump();
    // The message quotes the normalised query: "  Xyz " is trimmed and lowercased to "xyz".
    EXPECT_EQ(textOf(findByObjectName<QLabel>(hub, u"noMatch"_s)), u"No settings match \"xyz\""_s);
    search->setText(u" PRIVACY "_s);
    pump();
    EXPECT_NE(findLabel(hub, u"Search Results (2)"_s), nullptr);

    // Back to insights with the query: the results stay until the query is cleared.
    click(findByObjectName<QPushButton>(hub, u"segment_0"_s));
    pump();
    // Looked up again so the checks below do not rely on the old box having survived the segment
    // switch.
    search = findByObjectName<QLineEdit>(hub, u"settingsSearch"_s);
    EXPECT_TRUE(isShown(search));
    EXPECT_NE(findLabel(hub, u"Search Results (2)"_s), nullptr);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(hub, u"optionsSubtitle"_s)), u"Studio activity & creation insights"_s);
    search->clear();
    pump();
    EXPECT_FALSE(isShown(search));

    // A narrow tap opens the page over the hub.
    click(findByObjectName<QPushButton>(hub, u"segment_1"_s));
    pump();
    click(entry(hub, u"tile_"_s, settings::_tileIndex(u"Account Info"_s)));
    pump(450);
    EXPECT_EQ(root->topPage()->findChild<QWidget *>(u"AccountInfoPage"_s) != nullptr
                  || root->topPage()->objectName() == u"AccountInfoPage"_s,
              true);
    EXPECT_EQ(root->depth(), 3);
}

TEST_F(SettingsHub, WidePaneKeepsItsPagesAndBackClosesThemInOrder)
{
    SettingsPage *hub = openHub(QSize(1440, 900));
    ASSERT_TRUE(hub && hub->wideLayout());
    EXPECT_NE(findByObjectName<QWidget>(hub, u"insights_default"_s), nullptr);
    const int legal = settings::_tileIndex(u"Legal"_s);
    click(entry(hub, u"sidebar_"_s, legal));
    pump(350);
    ASSERT_NE(hub->pane(), nullptr);
    EXPECT_EQ(hub->selectedTile(), legal);
    click(findByObjectName<QPushButton>(hub->pane(), u"openNext"_s));
    pump(450);
    // The document opens inside the pane, beside the sidebar.
    EXPECT_EQ(hub->pane()->depth(), 2);
    EXPECT_EQ(root->depth(), 2);

    // Choosing the selected tile again changes nothing.
    click(entry(hub, u"sidebar_"_s, legal));
    pump();
    // Rebuilding the pane would have dropped the open document and brought the depth back to 1.
    EXPECT_EQ(hub->pane()->depth(), 2);

    // Escape, Alt+Left, the mouse's back button: document, then pane, then the hub.
    pressKey(hub->pane()->topPage(), Qt::Key_Escape);
    pump(450);
    EXPECT_EQ(hub->pane()->depth(), 1);
    EXPECT_EQ(root->depth(), 2);
    // Sent to a sidebar entry, outside the pane, and it still closes the pane before the hub.
    pressKey(entry(hub, u"sidebar_"_s, legal), Qt::Key_Left, Qt::AltModifier);
    pump(350);
    EXPECT_EQ(hub->selectedTile(), -1);
    EXPECT_EQ(hub->pane(), nullptr);
    EXPECT_NE(findByObjectName<QWidget>(hub, u"insights_default"_s), nullptr);
    EXPECT_EQ(root->depth(), 2);

    // Studio Insights opens as a pane too, and the mouse's back button closes it.
    click(entry(hub, u"sidebar_"_s, settings::_tileIndex(u"Studio Insights"_s)));
    pump(350);
    ASSERT_NE(hub->pane(), nullptr);
    // Pressed over the Legal entry on purpose: the back button must go back, not select the tile
    // beneath it.
    QTest::mousePress(entry(hub, u"sidebar_"_s, legal), Qt::BackButton);
    pump(350);
    EXPECT_EQ(hub->pane(), nullptr);
    EXPECT_EQ(root->depth(), 2);
    // With no pane left, Escape reaches the root and takes it from 2 to 1. The hub pointer must
    // not be used after this.
    pressKey(hub, Qt::Key_Escape);
    pump(450);
    EXPECT_EQ(root->depth(), 1);
}

TEST_F(SettingsHub, TheFirstPageOfThePaneClosesItWithItsCancelOrBackArrow)
{
    SettingsPage *hub = openHub(QSize(1440, 900));
    ASSERT_TRUE(hub && hub->wideLayout());
    const struct {
        const char *name;
        QString tile;
        QString control;
    } cases[] = {
        {"a page's own Cancel", u"About Us"_s, u"cancel"_s},
        {"the frame's back arrow", u"Interface & Ergonomics"_s, u"backButton"_s},
    };
    // Each round needs a hub without a pane, which the checks at the end of the round before have
    // confirmed.
    for (const auto &c : cases) {
        click(entry(hub, u"sidebar_"_s, settings::_tileIndex(c.tile)));
        pump(350);
        ASSERT_NE(hub->pane(), nullptr) << c.name;
        // Searched as QAbstractButton because the two controls need not be the same kind of
        // button.
        auto *control = findByObjectName<QAbstractButton>(hub->pane(), c.control);
        ASSERT_NE(control, nullptr) << c.name;
        click(control);
        pump(350);
        EXPECT_EQ(hub->pane(), nullptr) << c.name;
        EXPECT_EQ(hub->selectedTile(), -1) << c.name;
        EXPECT_NE(findByObjectName<QWidget>(hub, u"insights_default"_s), nullptr) << c.name;
        EXPECT_EQ(root->depth(), 2) << c.name << ": the hub stays";
    }
}

TEST_F(SettingsHub, ANarrowedHubKeepsThePagesOpenInItsPane)
{
    SettingsPage *hub = openHub(QSize(1440, 900));
    ASSERT_TRUE(hub && hub->wideLayout());
    click(entry(hub, u"sidebar_"_s, settings::_tileIndex(u"Legal"_s)));
    pump(350);
    ASSERT_NE(hub->pane(), nullptr);
    click(findByObjectName<QPushButton>(hub->pane(), u"openNext"_s));
    pump(450);
    // A QPointer turns null if the page is destroyed, so the comparison below fails if narrowing
    // rebuilt the page.
    QPointer<QWidget> document = hub->pane()->topPage();

    root->resize(700, 900);
    pump();
    EXPECT_FALSE(hub->wideLayout());
    ASSERT_NE(hub->pane(), nullptr);
    EXPECT_TRUE(isShown(hub->pane()));
    EXPECT_EQ(hub->pane()->topPage(), document.data()) << "the same page, with what was typed in it";
    // While the pane is open in the narrow layout, the hub's own column is absent altogether; it
    // is found again once the pane has closed.
    EXPECT_EQ(findByObjectName<QWidget>(hub, u"optionsSubtitle"_s), nullptr);

    // Back closes the document, then the pane; the hub's own column shows again.
    pressKey(hub->pane()->topPage(), Qt::Key_Escape);
    pump(450);
    EXPECT_EQ(hub->pane()->depth(), 1);
    click(findByObjectName<QPushButton>(hub->pane(), u"cancel"_s));
    pump(350);
    EXPECT_EQ(hub->pane(), nullptr);
    EXPECT_NE(findByObjectName<QWidget>(hub, u"optionsSubtitle"_s), nullptr);
    EXPECT_EQ(root->depth(), 2);
}

TEST_F(SettingsHub, ActionTilesNeverBecomeSelectedAndSelectionSurvivesResizing)
{
    SettingsPage *hub = openHub(QSize(1440, 900));
    ASSERT_TRUE(hub);
    const int about = settings::_tileIndex(u"About Us"_s);
    click(entry(hub, u"sidebar_"_s, about));
    pump(350);
    // The community link is refused here (no browser), which leaves the pane as it was.
    hub->_onTileTap(settings::_tileIndex(u"Join Community"_s), true);
    pump();
    EXPECT_EQ(hub->selectedTile(), about);

    // Narrow and back again: the selection and the page in the pane both have to last through the
    // two layout changes.
    root->resize(700, 900);
    pump();
    EXPECT_FALSE(hub->wideLayout());
    EXPECT_EQ(hub->selectedTile(), about);
    root->resize(1440, 900);
    pump();
    EXPECT_TRUE(hub->wideLayout());
    ASSERT_NE(hub->pane(), nullptr);
    EXPECT_TRUE(isShown(hub->pane()));
    EXPECT_EQ(hub->pane()->topPage()->findChild<QWidget *>(u"AboutPage"_s) != nullptr
                  || hub->pane()->topPage()->objectName() == u"AboutPage"_s,
              true);

    // The sidebar's search shows matches without labels, and says when nothing matches.
    auto *search = findByObjectName<QLineEdit>(hub, u"settingsSearch"_s);
    search->setText(u"zzz"_s);
    pump();
    // The wide layout uses a fixed text, where the narrow one quotes the query.
    EXPECT_EQ(textOf(findByObjectName<QLabel>(hub, u"noMatch"_s)), u"No settings found"_s);
}
