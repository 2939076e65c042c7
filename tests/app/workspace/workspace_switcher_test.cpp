/*
 * Tests the workspace switcher at two levels. The first tests call its plain functions for
 * searching, titling and finding a created workspace, with hand-built data and no window. The rest
 * open the real sheet over an in-process backend: the fixture creates three workspaces, loads them
 * into the shared context and shows the window, then each test starts the switcher as a task and
 * keeps its outcome. A test drives the sheet by mouse, keyboard or the create page, waits for the
 * outcome, and compares it with the context and the stored preference.
 */
#include "workspace_switcher_fixture.h"

#include "Components/workspace_switcher.h"
#include "Services/Storage/preferences.h"
#include "UI/Inputs/v_field.h"
#include "animations.h"
#include "support/hand_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace workspace_testing;

namespace {

// Fields not passed here stay at their defaults, createdAt included, so a test that depends on
// creation time has to set it afterwards.
Workspace workspaceOf(const QString &id, const QString &name, std::optional<QString> brand = std::nullopt,
                      std::optional<QString> niche = std::nullopt)
{
    Workspace workspace;
    workspace.id = id;
    workspace.name = name;
    workspace.brandName = brand;
    workspace.niche = niche;
    return workspace;
}

// Reduces a list to ids in the same order, so one comparison checks both which workspaces are
// there and how they are sorted.
QStringList idsOf(const QList<Workspace> &workspaces)
{
    QStringList ids;
    for (const Workspace &workspace : workspaces)
        ids << workspace.id;
    return ids;
}

} // namespace

TEST(WorkspaceSwitcherRules, SearchMatchesNameBrandOrNicheAndKeepsTheOrder)
{
    // The last entry has a brand and a niche that are present but empty, unlike the absent ones of
    // the third; neither may disturb a search.
    const QList<Workspace> listed{
        workspaceOf(u"gym"_s, u"Gym Co"_s, std::nullopt, u"fitness coaching"_s),
        workspaceOf(u"bakery"_s, u"Bakery"_s, u"Sweet Crumbs"_s, u"Food"_s),
        workspaceOf(u"outfit"_s, u"Outfitters"_s),
        workspaceOf(u"blank"_s, u"Studio"_s, u""_s, u""_s),
    };
    struct Case { QString search; QStringList ids; };
    // The search is trimmed and ignores case: "  FIT  " becomes "fit", found in "fitness coaching"
    // and inside "Outfitters". The lone "o" reaches bakery only through its niche "Food", as
    // neither "Bakery" nor "Sweet Crumbs" has that letter, so the case fails if any of the three
    // fields is left out.
    const Case cases[] = {
        {u"  FIT  "_s, {u"gym"_s, u"outfit"_s}},   // a niche that begins with it, a name that holds it
        {u""_s, {u"gym"_s, u"bakery"_s, u"outfit"_s, u"blank"_s}},
        {u"   "_s, {u"gym"_s, u"bakery"_s, u"outfit"_s, u"blank"_s}},
        {u"crumbs"_s, {u"bakery"_s}},              // the brand name
        {u"FOOD"_s, {u"bakery"_s}},                // the niche
        {u"o"_s, {u"gym"_s, u"bakery"_s, u"outfit"_s, u"blank"_s}},
        {u"zzz"_s, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(workspace_switcher::filterWorkspaces(listed, c.search)), c.ids) << c.search.toStdString();
}

TEST(WorkspaceSwitcherRules, TitleAndTheWorkspaceACreateAdded)
{
    EXPECT_EQ(workspace_switcher::titleOf(workspaceOf(u"a"_s, u"Name"_s, u"Brand"_s)), u"Brand"_s);
    EXPECT_EQ(workspace_switcher::titleOf(workspaceOf(u"a"_s, u"Name"_s)), u"Name"_s);
    // A brand name made of blanks counts as none, so the title falls back to the name.
    EXPECT_EQ(workspace_switcher::titleOf(workspaceOf(u"a"_s, u"Name"_s, u" "_s)), u"Name"_s);

    // The creation dates run old (January), joined (February), new (March), which differs from the
    // list order in the second case below.
    Workspace older = workspaceOf(u"old"_s, u"Old"_s);
    older.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    Workspace fresh = workspaceOf(u"new"_s, u"New"_s);
    fresh.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    Workspace joined = workspaceOf(u"joined"_s, u"Joined"_s);
    joined.createdAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    struct Case { const char *name; QSet<QString> before; QList<Workspace> after; std::optional<QString> id; };
    // In the two-new case both "new" and "joined" are missing from the ids known before. "joined"
    // is listed last, but "new" has the later date and wins, so the choice rests on creation time,
    // not position.
    const Case cases[] = {
        {"the new one is listed last", {u"old"_s}, {older, fresh}, u"new"_s},
        {"two new: the one created last", {u"old"_s}, {older, fresh, joined}, u"new"_s},
        {"nothing new: the first listed", {u"old"_s, u"new"_s}, {older, fresh}, u"old"_s},
        {"empty list", {u"old"_s}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto chosen = workspace_switcher::createdWorkspace(c.before, c.after);
        // A missing result becomes nullopt, so the empty list can be compared like the other cases
        // without dereferencing anything.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, c.id) << c.name;
    }
}

// Every sheet test starts with three workspaces listed in the order they were created, the first
// of them active and the window shown.
class WorkspaceSwitcherSheet : public SheetWindowFixture {
protected:
    void SetUp() override
    {
        SheetWindowFixture::SetUp();
        // The order of these calls matters: the tests take Gym Co as first listed and active, and
        // Outfitters as index 1. The three also differ on purpose: one has a colour and a niche,
        // one only a name, one a brand that differs from its name.
        gymId = createWorkspace({{u"name"_s, u"Gym Co"_s}, {u"niche"_s, u"Fitness coaching"_s}, {u"brand_color"_s, u"#10B981"_s}});
        outfitId = createWorkspace({{u"name"_s, u"Outfitters"_s}});
        bakeryId = createWorkspace({{u"name"_s, u"Bakery"_s}, {u"brand_name"_s, u"Sweet Crumbs"_s}, {u"niche"_s, u"Food"_s}});
        // The context has to be loaded before a sheet opens, so that the rows are there after the
        // short pump in openSwitcher().
        runTask(context().refresh());
        showWindow();
    }

    static WorkspaceContextService &context() { return WorkspaceContextService::instance(); }

    // Opens the sheet without waiting for a choice; the returned outcome stays not done until the
    // test picks or dismisses. The check inside is an EXPECT because the ASSERT macros can't be
    // used in a function that returns a value.
    std::shared_ptr<Outcome<std::optional<Workspace>>> openSwitcher()
    {
        auto outcome = start(workspace_switcher::showWorkspaceSwitcher(homeField));
        pump(10);
        EXPECT_NE(openSheet(), nullptr);
        return outcome;
    }

    // The rows of the open sheet, top to bottom.
    QList<QAbstractButton *> items() const
    {
        QList<QAbstractButton *> rows;
        // With no sheet open the result is an empty list rather than a failure.
        if (VSheet *sheet = openSheet()) {
            for (auto *button : sheet->findChildren<QAbstractButton *>(u"workspaceSwitcherItem"_s))
                rows << button;
        }
        // findChildren follows the object tree, not the screen, so the rows are sorted by their y.
        // That position is relative to the parent, so the order holds for rows that share one.
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return rows;
    }
    QStringList itemTitles() const
    {
        QStringList titles;
        for (QAbstractButton *item : items())
            titles << item->accessibleName();
        return titles;
    }
    // Finds a row by its displayed title, which is the brand name where there is one: "Sweet
    // Crumbs" finds the workspace named "Bakery".
    QAbstractButton *item(const QString &title) const
    {
        for (QAbstractButton *row : items()) {
            if (row->accessibleName() == title)
                return row;
        }
        return nullptr;
    }
    // Call this and message() only while a sheet is open, as both search inside it.
    QLineEdit *searchField() const
    {
        auto *field = openSheet()->findChild<VField *>(u"workspaceSwitcherSearch"_s);
        return field ? field->lineEdit() : nullptr;
    }
    QLabel *message() const { return openSheet()->findChild<QLabel *>(u"workspaceSwitcherMessage"_s); }

    QString gymId, outfitId, bakeryId;
};

TEST_F(WorkspaceSwitcherSheet, ListsTheContextSearchesAndMarksTheActiveOne)
{
    auto outcome = openSwitcher();
    VSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), workspace_switcher::kMaxWidth);
    // The window's layout has no margins, so the navigator is as wide as the window, 1024 here,
    // and the sheet must be centred in it.
    EXPECT_EQ(sheet->x(), (navigator->width() - workspace_switcher::kMaxWidth) / 2);
    EXPECT_NE(findLabel(sheet, u"Switch workspace"_s), nullptr);
    // Only the first 17 characters are compared, the length of "Search workspaces", which leaves
    // the rest of the placeholder free.
    EXPECT_EQ(searchField()->placeholderText().left(17), u"Search workspaces"_s);
    EXPECT_TRUE(searchField()->hasFocus()) << "the search field takes the keyboard";
    EXPECT_NE(findButton(sheet, u"Create workspace"_s), nullptr);
    EXPECT_EQ(itemTitles(), (QStringList{u"Gym Co"_s, u"Outfitters"_s, u"Sweet Crumbs"_s})) << "in the backend's order";

    // The first listed is active: its brand colour marks it.
    QAbstractButton *gym = item(u"Gym Co"_s);
    ASSERT_NE(gym, nullptr);
    EXPECT_TRUE(gym->property("active").toBool());
    EXPECT_EQ(gym->property("accentColor").value<QColor>(), QColor(u"#10B981"_s));
    EXPECT_NE(gym->findChild<QWidget *>(u"workspaceSwitcherCheck"_s), nullptr);
    EXPECT_EQ(item(u"Outfitters"_s)->findChild<QWidget *>(u"workspaceSwitcherCheck"_s), nullptr);
    EXPECT_NE(findLabel(item(u"Outfitters"_s), u"No niche set"_s), nullptr);
    EXPECT_NE(findLabel(gym, u"Fitness coaching"_s), nullptr);

    // A change made elsewhere shows at once; a workspace without a brand colour marks in #7C5CFC.
    Workspace outfitters = context().workspaces().at(1);
    runTask(context().setActive(outfitters));
    pump(10);
    // The row is looked up again after the change, so the check doesn't rely on an earlier row
    // object having survived.
    QAbstractButton *marked = item(u"Outfitters"_s);
    ASSERT_NE(marked, nullptr);
    EXPECT_TRUE(marked->property("active").toBool());
    EXPECT_EQ(marked->property("accentColor").value<QColor>(), QColor(0x7C, 0x5C, 0xFC));
    EXPECT_FALSE(item(u"Gym Co"_s)->property("active").toBool());

    searchField()->setText(u"  FIT  "_s);
    pump(10);
    // Gym Co stays for its niche "Fitness coaching", Outfitters for its name.
    EXPECT_EQ(itemTitles(), (QStringList{u"Gym Co"_s, u"Outfitters"_s}));
    EXPECT_FALSE(message()->isVisible());

    // Opening the sheet reloads the list in the background; while that runs, an empty result
    // says the list is loading.
    ASSERT_TRUE(waitUntil([] { return !context().isLoading(); }));
    searchField()->setText(u"zzz"_s);
    pump(10);
    EXPECT_TRUE(itemTitles().isEmpty());
    EXPECT_TRUE(message()->isVisible());
    EXPECT_EQ(message()->text(), u"No workspaces match that search."_s);

    // The field's clear button brings the whole list back.
    auto *clearButton = openSheet()->findChild<ClearFieldButton *>();
    ASSERT_NE(clearButton, nullptr);
    ASSERT_TRUE(waitUntil([&] { return isShown(clearButton); }));
    handClick(clearButton);
    pump(10);
    EXPECT_TRUE(searchField()->text().isEmpty());
    EXPECT_EQ(itemTitles().size(), 3);
    EXPECT_FALSE(message()->isVisible());
    // Searching, clearing and a change of the active workspace from outside must not complete the
    // task; only a pick or a dismissal may.
    EXPECT_FALSE(outcome->done);
}

TEST_F(WorkspaceSwitcherSheet, APickMakesTheWorkspaceActiveBeforeItCompletes)
{
    auto outcome = openSwitcher();
    handClick(item(u"Sweet Crumbs"_s));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // There are two optionals here: the outer one is filled when the task finishes, the inner one
    // is empty when the sheet was dismissed. Both must hold a value before the id can be read.
    ASSERT_TRUE(outcome->value && *outcome->value);
    EXPECT_EQ((*outcome->value)->id, bakeryId);
    ASSERT_TRUE(context().activeWorkspace());
    EXPECT_EQ(context().activeWorkspace()->id, bakeryId);
    // The pick is also written to the preferences, and that has to be done by the time the outcome
    // is.
    EXPECT_EQ(Preferences::instance().value(WorkspaceContextService::activeWorkspaceKey).toString(), bakeryId);
    // The task may complete while the sheet is still going away, so its removal gets a wait of its
    // own before the next one opens.
    EXPECT_TRUE(waitUntil([&] { return noSheetLeft(); }));

    // By keyboard: Tab from the search field reaches the first row, Enter picks it.
    outcome = openSwitcher();
    handKey(window.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), item(u"Gym Co"_s))
        << QApplication::focusWidget()->metaObject()->className() << " " << QApplication::focusWidget()->objectName().toStdString();
    handKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->value && *outcome->value);
    EXPECT_EQ((*outcome->value)->id, gymId);
    EXPECT_EQ(context().activeWorkspace()->id, gymId);
}

// Enter in the search picks the workspace when the search leaves one; with several it waits.
TEST_F(WorkspaceSwitcherSheet, EnterInTheSearchPicksTheOnlyMatch)
{
    auto outcome = openSwitcher();
    searchField()->setText(u"c"_s);
    // "c" leaves two rows, Gym Co and Sweet Crumbs, so Enter has no single match to take.
    ASSERT_GT(items().size(), 1);
    handKey(searchField(), Qt::Key_Return);
    pump(10);
    EXPECT_FALSE(outcome->done);
    searchField()->setText(u"bak"_s);
    // "bak" matches the name "Bakery", while the row still shows the brand.
    ASSERT_EQ(itemTitles(), QStringList{u"Sweet Crumbs"_s});
    handKey(searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->value && *outcome->value);
    EXPECT_EQ((*outcome->value)->id, bakeryId);
    EXPECT_EQ(context().activeWorkspace()->id, bakeryId);
}

TEST_F(WorkspaceSwitcherSheet, DismissingCompletesWithNoneAndChangesNothing)
{
    // Makes the second workspace active, so that a dismissal which fell back to the first listed
    // would be noticed.
    runTask(context().setActive(context().workspaces().at(1)));
    struct Case { const char *name; std::function<void()> dismiss; };
    const Case cases[] = {
        {"escape", [this] { handKey(window.get(), Qt::Key_Escape); }},
        {"backdrop", [this] { handClick(navigator, QPoint(20, 20)); }},
        {"drag", [this] {
             VSheet *sheet = openSheet();
             // The press has to land in the sheet's drag area, so its middle is mapped to window
             // coordinates, which the mouse events below take. The pull then covers half the
             // sheet's height.
             const QPoint from = sheet->mapTo(window.get(), QPoint(sheet->width() / 2, VSheet::kDragAreaHeight / 2));
             QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(window->windowHandle(), from + QPoint(0, sheet->height() / 2));
             QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, sheet->height() / 2));
         }},
    };
    for (const Case &c : cases) {
        auto outcome = openSwitcher();
        // This leaves one match, the state in which Enter would pick it; dismissing must still
        // return none.
        searchField()->setText(u"bak"_s);
        c.dismiss();
        ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << c.name;
        // The outer optional is filled by now; this tests the inner one, which is empty for a
        // dismissal.
        EXPECT_FALSE(*outcome->value) << c.name;
        EXPECT_EQ(context().activeWorkspace()->id, outfitId) << c.name;
        EXPECT_EQ(context().workspaces().size(), 3) << c.name;
        EXPECT_TRUE(waitUntil([&] { return noSheetLeft(); })) << c.name;
    }
    EXPECT_EQ(Preferences::instance().value(WorkspaceContextService::activeWorkspaceKey).toString(), outfitId);
}

TEST_F(WorkspaceSwitcherSheet, CreatingActivatesTheNewWorkspaceNotTheFirstListed)
{
    // Without the create screen the button does nothing harmful.
    pages::unregisterForTesting(u"CreateWorkspacePage"_s);
    auto outcome = openSwitcher();
    click(findButton(openSheet(), u"Create workspace"_s));
    pump(50);
    // Depth 1 means that only the root page is there, so no page was pushed.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_NE(openSheet(), nullptr);
    EXPECT_FALSE(outcome->done);

    registerStandIn(u"CreateWorkspacePage"_s);
    // Left without creating: the sheet stays open and unchanged.
    click(findButton(openSheet(), u"Create workspace"_s));
    ASSERT_TRUE(waitUntil([&] { return topStandIn(u"CreateWorkspacePage"_s) != nullptr; }));
    // Pops the page without a result, unlike popWithResult(..., true) below, which reports that a
    // workspace was created.
    animations::safePop(topStandIn(u"CreateWorkspacePage"_s));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    pump(20);
    EXPECT_FALSE(outcome->done);
    EXPECT_NE(openSheet(), nullptr);
    EXPECT_EQ(itemTitles().size(), 3);
    EXPECT_EQ(context().activeWorkspace()->id, gymId);

    // Whether or not the create screen reloads the list itself, the new workspace is chosen.
    for (bool screenRefreshes : {false, true}) {
        now += 1000;   // past the double-tap guard of the page push
        // The first round goes on with the sheet left open above. Its pick closes that sheet, so
        // the second round opens a new one and replaces the outcome.
        if (!openSheet())
            outcome = openSwitcher();
        click(findButton(openSheet(), u"Create workspace"_s));
        ASSERT_TRUE(waitUntil([&] { return topStandIn(u"CreateWorkspacePage"_s) != nullptr; }));
        const QString name = screenRefreshes ? u"Zeta two"_s : u"Zeta"_s;
        const QString newId = createWorkspace({{u"name"_s, name}});
        if (screenRefreshes)
            runTask(context().refresh());
        animations::popWithResult(topStandIn(u"CreateWorkspacePage"_s), true);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << screenRefreshes;
        ASSERT_TRUE(outcome->value && *outcome->value);
        EXPECT_EQ((*outcome->value)->id, newId) << screenRefreshes;
        EXPECT_EQ((*outcome->value)->name, name);
        EXPECT_EQ(context().activeWorkspace()->id, newId);
        EXPECT_EQ(context().workspaces().last().id, newId) << "the backend lists a new workspace last";
        // The new workspace must not be first, or choosing the first listed would pass the checks
        // above as well.
        EXPECT_NE(context().workspaces().first().id, newId);
        EXPECT_TRUE(waitUntil([&] { return noSheetLeft(); }));
    }
}

TEST_F(WorkspaceSwitcherSheet, ShowsLoadingWhileTheListLoadsThenTheEmptyMessage)
{
    const auto other = backend.createUser();
    identity->signInAs(other.uid, other.idToken);
    // Without the reset the context would keep the three workspaces of the first user, and the
    // sheet would have rows to show instead of the loading message.
    context().resetForTesting();
    // start() stores a value of the task's type, which a void task doesn't have, so refresh() is
    // wrapped in one that returns true. The lambda captures nothing, since the coroutine outlives
    // the temporary lambda object.
    auto loading = start([]() -> QCoro::Task<bool> {
        co_await WorkspaceContextService::instance().refresh();
        co_return true;
    }());
    ASSERT_TRUE(context().isLoading());
    // The backend answers on this thread, so nothing arrives before the events are processed.
    auto outcome = start(workspace_switcher::showWorkspaceSwitcher(homeField));
    ASSERT_NE(openSheet(), nullptr);
    EXPECT_TRUE(itemTitles().isEmpty());
    EXPECT_TRUE(message()->isVisible());
    EXPECT_EQ(message()->text(), u"Loading workspaces…"_s);
    // The switcher may start a reload of its own, so both the first refresh and the context have
    // to be finished.
    ASSERT_TRUE(waitUntil([&] { return loading->done && !context().isLoading(); }));
    pump(10);
    EXPECT_EQ(message()->text(), u"No workspaces match that search."_s) << "also with nothing typed";
    EXPECT_FALSE(context().activeWorkspace());
    handKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
}

TEST_F(WorkspaceSwitcherSheet, ALongListScrollsInsideASheetOfAtMostItsShareOfTheHeight)
{
    for (int i = 0; i < 12; ++i)
        createWorkspace({{u"name"_s, u"Client %1"_s.arg(i)}});
    runTask(context().refresh());
    window->resize(700, 640);
    pump(10);
    auto outcome = openSwitcher();
    VSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), workspace_switcher::kMaxWidth);
    // Together the two checks pin the height to the limit with one pixel to spare for rounding, so
    // the sheet neither exceeds its share nor stops short of it.
    EXPECT_LE(sheet->height(), int(navigator->height() * workspace_switcher::kMaxHeightFraction));
    EXPECT_GE(sheet->height(), int(navigator->height() * workspace_switcher::kMaxHeightFraction) - 1);
    // Twelve clients and the three from SetUp; rows out of view are counted too.
    EXPECT_EQ(itemTitles().size(), 15);
    // The title, the field and the button stay in view; the rows scroll.
    QWidget *create = findButton(sheet, u"Create workspace"_s);
    // The button's bottom edge, mapped into the sheet, has to lie within the sheet's height.
    EXPECT_LE(create->mapTo(sheet, QPoint(0, create->height())).y(), sheet->height());
    auto *list = sheet->findChild<QWidget *>(u"workspaceSwitcherList"_s);
    // A scroll area puts its content widget inside a viewport, so the area is the list's
    // grandparent. This holds as long as the list is itself the content widget.
    auto *scroll = qobject_cast<QScrollArea *>(list->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    // Few rows: the sheet fits them and no more.
    searchField()->setText(u"Client 1"_s);   // 1, 10, 11
    pump(20);
    EXPECT_EQ(itemTitles().size(), 3);
    // The gap of 40 pixels makes sure that the sheet really shrank and didn't just round
    // differently.
    EXPECT_LT(sheet->height(), int(navigator->height() * workspace_switcher::kMaxHeightFraction) - 40);
    handKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
}
