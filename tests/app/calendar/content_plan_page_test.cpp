/*
 * Runs the planner page inside the publishing fixture and works it through clicks, typing and key
 * presses, from choosing platforms to the generated drafts. Widgets are looked up by object name,
 * so those names are a contract between the page and these tests. The PlannerScreen helpers open a
 * page, move between steps and wait for generation, and they record in closed how the latest page
 * ended. Because a step's widgets are replaced when it is rebuilt, a pointer taken before a step
 * change has to be looked up again afterwards.
 */
#include "Routes/page_registry.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_dropdown.h"
#include "Workspace/Calendar/content_plan_page.h"
#include "Workspace/Calendar/content_plan_widgets.h"
#include "animations.h"
#include "Theme/app_theme.h"
#include "app/publishing/publishing_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using content_plan_page::ColumnGrid;
using content_plan_page::PlatformTile;
using content_plan_page::WizardStep;

namespace {

class PlannerScreen : public publishing_tests::PublishingScreen {
protected:
    void TearDown() override
    {
        pages::resetForTesting();
        animations::resetForTesting();
        PublishingScreen::TearDown();
    }

    // Each call replaces closed, so it describes the page opened last. A test that opens two pages
    // must finish checking the first before opening the second.
    ContentPlanPage *open(std::optional<Workspace> given)
    {
        animations::resetForTesting();
        auto *page = new ContentPlanPage(std::move(given));
        closed = push(page);
        return page;
    }
    QWidget *card(ContentPlanPage *page, const QString &platform)
    {
        return findByObjectName(page, u"planConfigCard_"_s + platform);
    }
    // A step is rebuilt in place: the widgets it replaced go once deferred deletes have run.
    static void settle()
    {
        // Spinning the event loop may leave deleteLater requests pending, so they are delivered
        // explicitly. Otherwise a lookup could find an outgoing widget that has the same object
        // name as its replacement.
        pump(10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString topRoute() const { return navigator->routeNameAt(navigator->depth() - 1); }
    void back(ContentPlanPage *page)
    {
        click(findByObjectName<QToolButton>(findByObjectName(page, u"contentPlanTopBar"_s), u"backButton"_s));
        pump(10);
    }
    // True means the page is no longer generating, which covers failure as well as success, so
    // callers check the step afterwards. False means that 20 seconds passed first.
    bool generateAndWait(ContentPlanPage *page)
    {
        findByObjectName<GradientButton>(page, u"planGenerate"_s)->click();
        return waitUntil([&] { return page->step() != WizardStep::generating; }, std::chrono::seconds(20));
    }

    std::shared_ptr<publishing_tests::Closed> closed;
};

} // namespace

TEST_F(PlannerScreen, PlansTwoPlatformsWithTheirRhythmGoalAndPillars)
{
    ASSERT_TRUE(pages::has(u"ContentPlanPage"_s));
    Workspace ws = workspace();
    ws.connectedAccounts.insert(u"x"_s, true);
    ws.connectedAccounts.insert(u"twitter"_s, true);
    auto *page = open(ws);
    EXPECT_EQ(textOf(findByObjectName(page, u"planWorkspaceName"_s)), u"Northwind"_s);

    // The eight tiles in order, LinkedIn and Instagram chosen, X connected by its own id only.
    const auto tiles = findAll<PlatformTile>(page);
    // The tiles are compared with plannerPlatforms() as a list, so a missing, extra or reordered
    // tile fails here.
    QStringList order;
    for (auto *tile : tiles)
        order.append(tile->platform());
    EXPECT_EQ(order, content_plan_page::plannerPlatforms());
    auto tile = [&](const QString &id) { return findByObjectName<PlatformTile>(page, u"platformTile_"_s + id); };
    EXPECT_TRUE(tile(u"linkedin"_s)->isSelected());
    EXPECT_TRUE(tile(u"instagram"_s)->isSelected());
    EXPECT_EQ(tile(u"x"_s)->badgeText(), u"Connected"_s);
    EXPECT_EQ(tile(u"linkedin"_s)->badgeText(), u"AI Ready"_s);

    auto *next = findByObjectName<GradientButton>(page, u"planContinue"_s);
    // Both preselected platforms are switched off first, which disables Continue. X is then chosen
    // before LinkedIn, and that order is why the first draft is expected to be X's further down.
    click(tile(u"linkedin"_s));
    click(tile(u"instagram"_s));
    EXPECT_FALSE(next->isActionable());
    click(tile(u"x"_s));
    click(tile(u"linkedin"_s));
    ASSERT_TRUE(next->isActionable());
    next->click();
    ASSERT_EQ(page->step(), WizardStep::configurePlatforms);

    // X: once a week, a goal and two pillars (one added twice, then deleted once).
    QWidget *x = card(page, u"x"_s);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(card(page, u"linkedin"_s), nullptr);
    click(findByObjectName<QPushButton>(x, u"postsPerWeek_1"_s));
    findByObjectName<QPlainTextEdit>(x, u"planGoal"_s)->setPlainText(u"  Launch week buzz  "_s);
    auto *pillar = findByObjectName<QLineEdit>(x, u"planPillarField"_s);
    typeText(pillar, u"  Product tips "_s);
    pressKey(pillar, Qt::Key_Return);
    EXPECT_TRUE(pillar->text().isEmpty());
    // The blank entry must add nothing: four entries are submitted, but three chips are expected.
    // The others go in by both routes, the Return key and the add button.
    typeText(pillar, u"   "_s);
    pressKey(pillar, Qt::Key_Return);
    typeText(pillar, u"Product tips"_s);
    click(findByObjectName<QToolButton>(x, u"planAddPillar"_s));
    typeText(pillar, u"Stories"_s);
    pressKey(pillar, Qt::Key_Return);
    pump(10);
    // The lambda captures x by reference, so once x is pointed at the rebuilt card the same lambda
    // reads the new chips. Hidden chips are skipped, since a removed one may still exist while it
    // awaits deletion.
    auto chips = [&] {
        QStringList texts;
        for (auto *chip : findAll<QPushButton>(x)) {
            if (chip->objectName() == u"planPillarChip"_s && isShown(chip))
                texts.append(chip->text());
        }
        return texts;
    };
    EXPECT_EQ(chips(), (QStringList{u"Product tips"_s, u"Product tips"_s, u"Stories"_s}));
    for (auto *chip : findAll<QPushButton>(x)) {
        if (chip->objectName() == u"planPillarChip"_s && isShown(chip)) {
            // Clicking a chip removes its pillar. The break stops after the first, so one of the
            // two equal "Product tips" must survive.
            click(chip);
            break;
        }
    }
    pump(10);
    EXPECT_EQ(chips(), (QStringList{u"Product tips"_s, u"Stories"_s}));

    // A pillar with an "&" has room for its whole text, first letter included.
    typeText(pillar, u"Before & after"_s);
    pressKey(pillar, Qt::Key_Return);
    pump(10);
    for (auto *chip : findAll<QPushButton>(x)) {
        if (chip->objectName() == u"planPillarChip"_s && chip->text() == u"Before & after"_s) {
            // The minimum width has to hold the full text and the icon side by side, or the text
            // would be cut. The click below then removes this pillar, bringing the list back to
            // two.
            EXPECT_GE(chip->minimumWidth(), chip->fontMetrics().horizontalAdvance(chip->text()) + chip->iconSize().width());
            // Its delete mark is drawn at the chip's whole icon size, not a smaller picture of it.
            EXPECT_EQ(chip->icon().actualSize(chip->iconSize()), chip->iconSize());
            click(chip);
        }
    }
    pump(10);
    EXPECT_EQ(chips(), (QStringList{u"Product tips"_s, u"Stories"_s}));

    findByObjectName<VDropdown>(page, u"planHorizonDropdown"_s)->choose(u"14 days"_s);
    findByObjectName<QCheckBox>(page, u"planGenerateImages"_s)->setChecked(true);
    EXPECT_EQ(page->state().days(), 14);

    // Back and on again: the settings are still there.
    back(page);
    EXPECT_EQ(page->step(), WizardStep::pickPlatforms);
    findByObjectName<GradientButton>(page, u"planContinue"_s)->click();
    settle();
    x = card(page, u"x"_s);
    EXPECT_TRUE(findByObjectName<QPushButton>(x, u"postsPerWeek_1"_s)->isChecked());
    // The field still shows the goal with its outer spaces, because trimming happens when the
    // request is built and not in the stored settings.
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(x, u"planGoal"_s)->toPlainText(), u"  Launch week buzz  "_s);
    EXPECT_EQ(chips(), (QStringList{u"Product tips"_s, u"Stories"_s}));
    EXPECT_TRUE(findByObjectName<QCheckBox>(page, u"planGenerateImages"_s)->isChecked());

    // The expected total is 1 post × 2 weeks for X plus 3 × 2 for LinkedIn, whose rhythm was left
    // at the default, so 2 + 6 = 8.
    ASSERT_TRUE(generateAndWait(page));
    ASSERT_EQ(page->step(), WizardStep::results);
    // X once a week and LinkedIn three times over two weeks, each with a picture.
    EXPECT_EQ(textOf(findByObjectName(page, u"planResultsHeading"_s)), u"8 drafts ready"_s);
    EXPECT_EQ(findByObjectName(page, u"planFailedNotice"_s), nullptr);
    const auto drafts = page->state().drafts();
    ASSERT_EQ(drafts.size(), 8);
    for (const auto &draft : drafts)
        EXPECT_TRUE(draft.imageUrl && !draft.imageUrl->isEmpty());
    // X was configured first, so its two drafts lead the list, and they take its two pillars in
    // turn: "Product tips", then "Stories".
    EXPECT_EQ(drafts[0].platform, u"x"_s);
    EXPECT_EQ(drafts[0].contentPillar, u"Product tips"_s);
    EXPECT_EQ(drafts[1].contentPillar, u"Stories"_s);
    EXPECT_TRUE(drafts[0].text.contains(u"Launch week buzz"_s)) << drafts[0].text.toStdString();
    auto *first = findByObjectName(page, u"planDraftCard_0"_s);
    ASSERT_NE(first, nullptr);
    const QDate firstDay = drafts[0].plannedDate->date();   // written at nine UTC: the same day as written
    EXPECT_EQ(textOf(findByObjectName(first, u"planDraftDate"_s)), u"%1/%2"_s.arg(firstDay.day()).arg(firstDay.month()));
    // The fixture must hold as many posts as the page shows drafts.
    EXPECT_EQ(posts().size(), 8);

    // A draft opens in its composer; coming back changes nothing.
    animations::resetForTesting();
    click(first);
    // The composer is chosen by the draft's platform, and for an "x" draft the route carries the
    // Twitter name.
    ASSERT_TRUE(waitUntil([&] { return topRoute() == u"/TwitterComposerPage"_s; }));
    navigator->pop();
    pump(10);
    EXPECT_EQ(page->state().drafts().size(), 8);

    click(findByObjectName<QPushButton>(page, u"planNewPlan"_s));
    settle();
    EXPECT_EQ(page->step(), WizardStep::pickPlatforms);
    // After New Plan no tile is selected, unlike on a newly opened page, so Continue stays
    // disabled until the user picks one. The horizon and the image choice carry over.
    for (auto *t : findAll<PlatformTile>(page))
        EXPECT_FALSE(t->isSelected()) << t->platform().toStdString();
    EXPECT_FALSE(findByObjectName<GradientButton>(page, u"planContinue"_s)->isActionable());
    EXPECT_EQ(page->state().days(), 14);
    EXPECT_TRUE(page->state().generateImages());
}

TEST_F(PlannerScreen, AFailureKeepsTheSettingsAndTheBackArrowWalksTheSteps)
{
    // An unknown workspace id makes generation fail for real. The page must then return to the
    // settings with the message shown and the Instagram rhythm of 7 still checked.
    Workspace elsewhere = workspace();
    elsewhere.id = u"someone-elses"_s;
    auto *page = open(elsewhere);
    findByObjectName<GradientButton>(page, u"planContinue"_s)->click();
    click(findByObjectName<QPushButton>(card(page, u"instagram"_s), u"postsPerWeek_7"_s));
    ASSERT_TRUE(generateAndWait(page));
    EXPECT_EQ(page->step(), WizardStep::configurePlatforms);
    EXPECT_EQ(textOf(findByObjectName(page, u"planError"_s)), u"Workspace not found."_s);
    EXPECT_TRUE(findByObjectName<QPushButton>(card(page, u"instagram"_s), u"postsPerWeek_7"_s)->isChecked());

    back(page);
    EXPECT_EQ(page->step(), WizardStep::pickPlatforms);
    // The first back moves one step without closing the page. The second, from the first step,
    // closes it with no value, which callers can tell apart from the true returned after results.
    EXPECT_FALSE(closed->done);
    back(page);
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_FALSE(closed->value.has_value());

    // Left from the results, the planner answers true.
    auto *again = open(workspace());
    findByObjectName<GradientButton>(again, u"planContinue"_s)->click();
    ASSERT_TRUE(generateAndWait(again));
    ASSERT_EQ(again->step(), WizardStep::results);
    // Six is the two preselected platforms times the default three posts, one week's worth.
    EXPECT_EQ(textOf(findByObjectName(again, u"planResultsHeading"_s)), u"6 drafts ready"_s);
    back(again);
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    ASSERT_TRUE(closed->value.has_value());
    EXPECT_TRUE(closed->value->toBool());
}

TEST_F(PlannerScreen, WithoutAWorkspaceItSendsTheUserToTheWorkspaceList)
{
    // A bare widget stands in for the workspace list, so the test covers the planner's side of the
    // trip without depending on the real list page. The route name is the registered name with a
    // slash in front.
    pages::registerPage(u"WorkspaceListPage"_s, [](const pages::PageArgs &) -> QWidget * {
        auto *stand = new QWidget;
        stand->setObjectName(u"standInList"_s);
        return stand;
    });
    auto *page = open(std::nullopt);
    EXPECT_TRUE(page->showsNoWorkspace());
    EXPECT_TRUE(isShown(findLabel(page, u"Workspace Needed"_s)));

    // Back from the list with no workspace chosen: still needed.
    click(findByObjectName<QPushButton>(page, u"goToWorkspaces"_s));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == u"/WorkspaceListPage"_s; }));
    navigator->pop();
    pump(10);
    EXPECT_TRUE(page->showsNoWorkspace());

    // Back after choosing one: the planner plans for it.
    animations::resetForTesting();
    click(findByObjectName<QPushButton>(page, u"goToWorkspaces"_s));
    ASSERT_TRUE(waitUntil([&] { return topRoute() == u"/WorkspaceListPage"_s; }));
    // The workspace is made active while the list is still on top, as a real choice would be. The
    // planner picks it up after the pop, and the wait allows for that not happening at once.
    runTask(WorkspaceContextService::instance().setActive(workspace()));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !page->showsNoWorkspace(); }));
    EXPECT_EQ(page->state().workspace()->id, workspaceId);
    EXPECT_EQ(page->step(), WizardStep::pickPlatforms);
    EXPECT_EQ(textOf(findByObjectName(page, u"planWorkspaceName"_s)), u"Northwind"_s);
}

TEST_F(PlannerScreen, CardsSitSideBySideOnlyOnAWideBody)
{
    auto *page = open(workspace());
    findByObjectName<GradientButton>(page, u"planContinue"_s)->click();
    auto *configs = findByObjectName<ColumnGrid>(page, u"planConfigCards"_s);
    // The configuration cards go to two columns from a body width of 720, so 1200 and 700 fall on
    // either side. Equal y positions mean the cards share a row, and a smaller y means LinkedIn is
    // stacked above Instagram.
    navigator->resize(1200, 900);
    pump(20);
    EXPECT_EQ(configs->columns(), 2);
    EXPECT_EQ(card(page, u"linkedin"_s)->y(), card(page, u"instagram"_s)->y());
    navigator->resize(700, 900);
    pump(20);
    EXPECT_EQ(configs->columns(), 1);
    EXPECT_LT(card(page, u"linkedin"_s)->y(), card(page, u"instagram"_s)->y());

    // A long pillar does not push the cards wider than the page.
    auto *field = findByObjectName<QLineEdit>(card(page, u"linkedin"_s), u"planPillarField"_s);
    field->setText(QString(180, u'w'));
    pressKey(field, Qt::Key_Return);
    pump(20);
    // The stored pillar keeps its full 180 characters; shortening applies to the chip text alone.
    // Widening the window again must bring back two columns, which also shows that the long pillar
    // has not upset the layout.
    EXPECT_EQ(page->state().configs().first().contentPillars.first().size(), 180);
    EXPECT_LE(card(page, u"linkedin"_s)->width(), navigator->width());
    navigator->resize(1200, 900);
    pump(20);
    EXPECT_EQ(configs->columns(), 2);
}

TEST_F(PlannerScreen, TheKeysBackWalkTheStepsAsTheArrowDoes)
{
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"Alt+Left", Qt::Key_Left, Qt::AltModifier}, {"Escape", Qt::Key_Escape, Qt::NoModifier}};
    // Each key gets its own page, and the loop waits for that page to close before opening the
    // next. The first press steps back without closing, and the second, from the first step,
    // closes.
    for (const Case &c : cases) {
        auto *page = open(workspace());
        findByObjectName<GradientButton>(page, u"planContinue"_s)->click();
        settle();
        ASSERT_EQ(page->step(), WizardStep::configurePlatforms) << c.name;
        // Pressed inside the step, the key travels up to the planner.
        pressKey(card(page, u"instagram"_s), c.key, c.modifiers);
        settle();
        EXPECT_EQ(page->step(), WizardStep::pickPlatforms) << c.name;
        EXPECT_FALSE(closed->done) << c.name;
        pressKey(findByObjectName(page, u"planContinue"_s), c.key, c.modifiers);
        EXPECT_TRUE(waitUntil([&] { return closed->done; })) << c.name;
    }
}

// Tab meets the step's controls only, on each step: the scrolling column is no stop of its own.
TEST_F(PlannerScreen, TabStopsOnlyOnControls)
{
    AppTheme::instance().apply(AppTheme::dark());
    // The guard clears the theme on every way out of the test, including the early return of a
    // failed ASSERT, so the dark theme does not reach later tests.
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    auto *page = open(workspace());
    // Joining the names into one string makes a failure print which scroll areas take a tab stop.
    // An empty string means there are none.
    EXPECT_EQ(publishing_tests::scrollAreaTabStops(page).join(u", "_s).toStdString(), "") << "platforms";
    findByObjectName<GradientButton>(page, u"planContinue"_s)->click();
    settle();
    ASSERT_EQ(page->step(), WizardStep::configurePlatforms);
    EXPECT_EQ(publishing_tests::scrollAreaTabStops(page).join(u", "_s).toStdString(), "") << "settings";
    EXPECT_TRUE(publishing_tests::showsKeyboardFocus(findByObjectName(page, u"planGenerateImages"_s))) << "the images switch";
}
