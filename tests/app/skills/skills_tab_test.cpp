/*
 * Drives the skills tab and its sheets as a user would and compares the screen with what the
 * backend holds. A test usually seeds skills through the service, opens the tab in a pushed page,
 * acts on cards, menus or sheets, and then checks the snack message, the shown cards and the
 * stored names. File dialogs are replaced by a selector that returns prepared answers and records
 * requests. Lists and sheets are updated through the event loop, so results set off by a click are
 * waited for, while tasks run to their end can be checked at once.
 */
#include "../workspace/brand_fixture.h"

#include "Services/Api/skill_service.h"
#include "Theme/app_theme.h"
#include "UI/Layout/page_frame.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Buttons/gradient_button.h"
#include "Utils/detached_task.h"
#include "Workspace/Skills/skill_item_card.h"
#include "Workspace/Skills/skill_sheets.h"
#include "Workspace/Skills/skills_tab.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The skills tab of a workspace of the signed-in owner, pushed in a page as the detail screen
// does, against the in-process backend.
// The theme's style sheet, which the fixture does not otherwise apply, for as long as it lives.
struct SkillsThemeApplied {
    SkillsThemeApplied() { AppTheme::instance().apply(AppTheme::dark()); }
    // The style sheet belongs to the application and would carry over into later tests. A local
    // instance ends with the test body, before the fixture's TearDown.
    ~SkillsThemeApplied()
    {
        AppTheme::instance().clearForTesting();
        qApp->setStyleSheet({});
    }
};

class SkillsTabTest : public brand_testing::BrandScreenTest {
protected:
    // The base set-up comes first because creating a workspace relies on it. Later tests depend on
    // both values given here: the colour becomes the tab's accent, and the name the start of the
    // export file name.
    void SetUp() override
    {
        BrandScreenTest::SetUp();
        workspaceId = createWorkspace(u"Acme Co."_s, {{u"brand_color"_s, u"#F97316"_s}});
    }
    // Some tests end with a sheet still open. Those are closed without a result before the base
    // class takes the screen down.
    void TearDown() override
    {
        for (VSheet *sheet : navigator->findChildren<VSheet *>())
            sheet->closeWith(std::nullopt);
        BrandScreenTest::TearDown();
    }

    // Writes through the service and not through the tab, so a tab that is already open does not
    // learn of it until it loads again. The description is made from the name, which means a
    // search for the name also hits there.
    WorkspaceSkill seed(const QString &name, const QString &category = u"Custom"_s,
                        const QString &instructions = u"# Objective\nWrite `bold` hooks."_s)
    {
        return runTask(SkillService::createSkill(workspaceId, name, u"About "_s + name, instructions, u"🔥"_s, category));
    }
    SkillsTab *open()
    {
        page = push(new SkillsPage(fetch(workspaceId)));
        SkillsTab *tab = page->tab();
        EXPECT_TRUE(waitUntil([tab] { return !tab->isLoading(); }));
        return tab;
    }
    // Counts what is visible: cards that exist but are hidden, or are not yet shown after a
    // rebuild, are left out. Callers therefore wait for the expected names instead of reading
    // once.
    QList<SkillItemCard *> cards(SkillsTab *tab) const
    {
        QList<SkillItemCard *> shownCards;
        for (auto *card : findAll<SkillItemCard>(tab))
            if (isShown(card))
                shownCards << card;
        return shownCards;
    }
    QStringList cardNames(SkillsTab *tab) const
    {
        QStringList names;
        for (auto *card : cards(tab))
            names << card->skill().name;
        return names;
    }
    // A rebuilt list's new cards show on a later turn of the event loop: it waits for them.
    SkillItemCard *cardOf(SkillsTab *tab, const QString &name) const
    {
        // Stays null if no such card shows within five seconds, so a caller that follows the
        // pointer directly relies on the skill being there. If several cards share the name, the
        // last one found is returned.
        SkillItemCard *found = nullptr;
        waitUntil(
            [&] {
                for (auto *card : cards(tab)) {
                    if (card->skill().name == name)
                        found = card;
                }
                return found != nullptr;
            },
            std::chrono::seconds(5));
        return found;
    }
    // Asks the backend, not the tab, and sorts the names so that comparisons do not depend on the
    // order in which skills are returned.
    QStringList stored()
    {
        QStringList names;
        for (const auto &skill : runTask(SkillService::getSkills(workspaceId)))
            names << skill.name;
        names.sort();
        return names;
    }
    QAction *menuEntry(SkillsTab *tab, const QString &value)
    {
        auto *menu = findByObjectName<QMenu>(tab, u"skillsImportExportMenu"_s);
        // The menu is not really opened here, so the signal is sent by hand to let whatever the
        // tab does on opening happen before the entries are read. Entries are found by their data
        // value, which leaves the visible wording free to change.
        emit menu->aboutToShow();
        for (QAction *action : menu->actions())
            if (action->data().toString() == value)
                return action;
        return nullptr;
    }
    // Waits for the message, which suits actions that were started by a click and finish later. It
    // reads from the page, so open() must have run first.
    bool snackReads(const QString &text) { return waitUntil([&] { return snackText(page) == text; }); }
    // Returns false when no dialog appears, so callers assert on the result; a missing
    // confirmation then fails there and not in a later check.
    bool answerConfirm(bool confirm)
    {
        QWidget *card = waitShown(navigator, u"confirmDialog"_s);
        if (!card)
            return false;
        findButton(card, confirm ? u"Delete"_s : u"Cancel"_s)->click();
        return true;
    }

    // Created anew for each test in SetUp, whereas the page below stays null until open() is
    // called.
    QString workspaceId;
    SkillsPage *page = nullptr;
};

} // namespace

TEST_F(SkillsTabTest, ListsSearchesAndKeepsTheExportsOnTheLoadedSkills)
{
    seed(u"Viral Hook Architect"_s, u"Hooks & Openers"_s);
    seed(u"Plain Rule"_s, u"Custom"_s);
    SkillsTab *tab = open();
    EXPECT_EQ(tab->accent(), QColor(0xF9, 0x73, 0x16));
    // The order is part of the check: the skill created first is listed first, although "Plain
    // Rule" would lead alphabetically.
    EXPECT_TRUE(waitUntil([&] { return cardNames(tab) == QStringList{u"Viral Hook Architect"_s, u"Plain Rule"_s}; }))
        << cardNames(tab).join(u", "_s).toStdString();
    // A badge for a real category only.
    EXPECT_TRUE(findByObjectName<QLabel>(cardOf(tab, u"Viral Hook Architect"_s), u"skillCategoryBadge"_s));
    EXPECT_FALSE(findByObjectName<QLabel>(cardOf(tab, u"Plain Rule"_s), u"skillCategoryBadge"_s));

    auto *search = findByObjectName<QLineEdit>(tab, u"skillsSearch"_s);
    // The word occurs in the category of one skill alone, and in another case, so this covers the
    // category search and case folding together.
    search->setText(u"OPENERS"_s);
    EXPECT_TRUE(waitUntil([&] { return cardNames(tab) == QStringList{u"Viral Hook Architect"_s}; }));
    search->setText(u"nothing like it"_s);
    EXPECT_TRUE(waitUntil([&] { return cards(tab).isEmpty(); }));
    EXPECT_TRUE(findLabel(tab, u"No matching skills found"_s));
    // A search without hits is not an empty workspace, so the button for creating a first skill
    // must stay away.
    EXPECT_FALSE(shown(tab, u"emptyCreateSkill"_s));
    // The search has hidden every card at this point, yet two skills are loaded. The exports
    // follow the loaded skills, so both entries stay enabled.
    EXPECT_TRUE(menuEntry(tab, u"export_json"_s)->isEnabled());
    EXPECT_TRUE(menuEntry(tab, u"export_zip"_s)->isEnabled());
}

// The buttons in the workspace's colour show a ring while they have the keyboard.
TEST_F(SkillsTabTest, TheAccentButtonsShowWhenTheyHaveTheKeyboard)
{
    // The ring comes from the theme's sheet, which this fixture does not otherwise apply.
    const SkillsThemeApplied theme;
    seed(u"Hooks"_s);
    SkillsTab *tab = open();
    // A widget reports keyboard focus only while its window is the active one, so without this the
    // waits for hasFocus() would run out.
    QApplication::setActiveWindow(navigator);
    auto *create = waitShown<QPushButton>(tab, u"newSkillButton"_s);
    ASSERT_NE(create, nullptr);
    auto *search = waitShown<QLineEdit>(tab, u"skillsSearch"_s);
    ASSERT_NE(search, nullptr);
    // Focus is parked in the search field first, so that the reference picture surely shows the
    // button without its ring.
    search->setFocus();
    ASSERT_TRUE(waitUntil([&] { return search->hasFocus(); }));
    const QImage unfocused = create->grab().toImage();
    create->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return create->hasFocus(); }));
    // Compares pixels, since the ring is a matter of drawing. That focus was really gained is
    // asserted before, so equal pictures can only mean that nothing marks it.
    EXPECT_NE(create->grab().toImage(), unfocused);
}

TEST_F(SkillsTabTest, TabRunsThroughWhatTheKeyboardCanUseAndOpensTheRules)
{
    seed(u"Hooks"_s);
    SkillsTab *tab = open();
    QApplication::setActiveWindow(navigator);
    SkillItemCard *card = cardOf(tab, u"Hooks"_s);
    ASSERT_NE(card, nullptr);
    // The back button is both the start and the end of the round, which makes the list of stops
    // independent of where focus was before.
    QToolButton *back = PageFrame::of(tab)->backButton();
    back->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return back->hasFocus(); }));

    // Once round the page: every stop shows something to act on, none is a bare scroll area.
    QStringList stops;
    // The limit keeps a focus chain that misses the back button from looping forever. Six stops
    // are expected, so the seventh Tab should return to the start and leave the loop.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (focused == back)
            break;
        EXPECT_EQ(qobject_cast<QAbstractScrollArea *>(focused), nullptr) << focused->objectName().toStdString();
        stops << focused->objectName();
    }
    // Joined into one string so that a failure prints the whole order and shows which stop is
    // missing, extra or out of place.
    EXPECT_EQ(stops.join(u", "_s).toStdString(),
              "skillsSearch, skillsImportExport, newSkillButton, skillActions, skillInstructionsToggle, copyInstructions");

    auto *toggle = findByObjectName<QWidget>(card, u"skillInstructionsToggle"_s);
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return toggle->hasFocus(); }));
    // Space opens the rules and Return closes them again, so one pass proves that both keys work
    // the toggle and that it goes both ways.
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(card->isExpanded());
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_FALSE(card->isExpanded());
}

TEST_F(SkillsTabTest, AnEmptyWorkspaceOffersCreatingAndDisablesTheExports)
{
    SkillsTab *tab = open();
    EXPECT_TRUE(findLabel(tab, u"No skills in this workspace yet"_s));
    // The empty state is built with the list and shows from the event loop.
    EXPECT_TRUE(waitShown(tab, u"emptyCreateSkill"_s));
    EXPECT_TRUE(waitShown(tab, u"emptyAddPresets"_s));
    EXPECT_FALSE(menuEntry(tab, u"export_json"_s)->isEnabled());
    EXPECT_FALSE(menuEntry(tab, u"export_zip"_s)->isEnabled());
    // The task is run directly, past the disabled menu entry. It still has to stop with a message
    // before a file dialog is requested, hence the empty request list.
    runTask(tab->exportSkillsJson());
    EXPECT_EQ(snackText(page), u"No skills to export."_s);
    EXPECT_TRUE(facilities.fileSelector->requests.isEmpty());
}

TEST_F(SkillsTabTest, DuplicatesAndDeletesOnlyOnConfirmation)
{
    seed(u"Hooks"_s);
    SkillsTab *tab = open();
    cardOf(tab, u"Hooks"_s)->choose(u"duplicate"_s);
    ASSERT_TRUE(snackReads(u"Duplicated \"Hooks\"."_s));
    EXPECT_TRUE(waitUntil([&] { return cardOf(tab, u"Hooks (Copy)"_s) != nullptr; }));
    // The suffix is added to whatever the name is, so copying a copy gives "Hooks (Copy) (Copy)"
    // and not a number.
    cardOf(tab, u"Hooks (Copy)"_s)->choose(u"duplicate"_s);
    ASSERT_TRUE(snackReads(u"Duplicated \"Hooks (Copy)\"."_s));
    EXPECT_EQ(stored(), (QStringList{u"Hooks"_s, u"Hooks (Copy)"_s, u"Hooks (Copy) (Copy)"_s}));

    cardOf(tab, u"Hooks"_s)->choose(u"delete"_s);
    ASSERT_TRUE(answerConfirm(false));
    // A deletion that must not happen cannot be waited for, so this leaves time for a wrongly
    // started one to reach the backend before the count is read.
    pump(200);
    EXPECT_EQ(stored().size(), 3);
    cardOf(tab, u"Hooks"_s)->choose(u"delete"_s);
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(snackReads(u"Skill deleted."_s));
    EXPECT_EQ(stored(), (QStringList{u"Hooks (Copy)"_s, u"Hooks (Copy) (Copy)"_s}));
    // The message and the backend may be ahead of the list, so the cards get their own wait.
    EXPECT_TRUE(waitUntil([&] { return cards(tab).size() == 2; })) << cards(tab).size();
}

TEST_F(SkillsTabTest, TheEditorsIconTilesKeepTheirSizeUnderTheThemesRules)
{
    // In force before the tab and the sheet are built, as the test is about the theme's rules
    // competing with the tiles' fixed size of 44 by 44.
    const SkillsThemeApplied theme;
    SkillsTab *tab = open();
    findByObjectName<QPushButton>(tab, u"newSkillButton"_s)->click();
    auto *sheet = waitShown<SkillEditSheet>(navigator, u"SkillEditSheet"_s);
    ASSERT_TRUE(sheet);
    const QList<QPushButton *> tiles = sheet->findChildren<QPushButton *>(u"skillIconTile"_s);
    // Without this the loop would pass on an empty list and check nothing.
    ASSERT_FALSE(tiles.isEmpty());
    for (QPushButton *tile : tiles)
        EXPECT_EQ(tile->size(), QSize(44, 44)) << tile->text().toStdString();
}

TEST_F(SkillsTabTest, TheEditorValidatesInsertsTagsAndSaves)
{
    SkillsTab *tab = open();
    findByObjectName<QPushButton>(tab, u"newSkillButton"_s)->click();
    auto *sheet = waitShown<SkillEditSheet>(navigator, u"SkillEditSheet"_s);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->selectedIcon(), u"⚡"_s);
    EXPECT_EQ(sheet->selectedCategory(), u"Custom"_s);
    auto *name = findByObjectName<QLineEdit>(sheet, u"skillNameField"_s);
    auto *instructions = findByObjectName<QPlainTextEdit>(sheet, u"skillInstructionsField"_s);

    name->setText(u"   "_s);
    // A name of blanks counts as missing. Both errors have to show after a single attempt, and the
    // sheet stays open, as the steps below go on using its fields.
    runTask(sheet->save());
    EXPECT_TRUE(isShown(findByObjectName<QLabel>(sheet, u"skillNameError"_s)));
    EXPECT_TRUE(isShown(findByObjectName<QLabel>(sheet, u"skillInstructionsError"_s)));
    EXPECT_TRUE(stored().isEmpty());

    // A tag in a field that never had focus goes at the end; a selected word is replaced.
    findByObjectName<QPushButton>(sheet, u"promptTag_Constraint"_s)->click();
    EXPECT_EQ(instructions->toPlainText(), u"- [Rule]: MUST "_s);
    EXPECT_EQ(instructions->textCursor().position(), 15);
    // "Open with a " takes 12 characters, so 12 to 20 selects "question". The inserted tag is 24
    // characters long, which puts the caret at 12 + 24 = 36.
    instructions->setPlainText(u"Open with a question"_s);
    QTextCursor cursor = instructions->textCursor();
    cursor.setPosition(12);
    cursor.setPosition(20, QTextCursor::KeepAnchor);
    // textCursor() hands out a copy, so the selection made on it has no effect on the field until
    // it is set back.
    instructions->setTextCursor(cursor);
    findByObjectName<QPushButton>(sheet, u"promptTag_Opening Hook"_s)->click();
    EXPECT_EQ(instructions->toPlainText(), u"Open with a The first sentence must "_s);
    EXPECT_EQ(instructions->textCursor().position(), 36);

    sheet->selectIcon(u"🚀"_s);
    sheet->selectCategory(u"Storytelling"_s);
    // The blanks around the name are there to be trimmed on saving; the stored name is checked
    // without them.
    name->setText(u"  Launch Stories  "_s);
    findByObjectName<GradientButton>(sheet, u"saveSkillButton"_s)->click();
    ASSERT_TRUE(snackReads(u"Skill created successfully."_s));
    const auto saved = runTask(SkillService::getSkills(workspaceId));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, u"Launch Stories"_s);
    EXPECT_EQ(saved[0].icon, u"🚀"_s);
    EXPECT_EQ(saved[0].category, u"Storytelling"_s);
    EXPECT_TRUE(waitUntil([&] { return cardOf(tab, u"Launch Stories"_s) != nullptr; }));
}

TEST_F(SkillsTabTest, EditingKeepsAnIconOutsideTheRow)
{
    // Neither the icon nor the category is among the editor's choices, as the unselected tiles and
    // chips below show.
    const auto skill = runTask(SkillService::createSkill(workspaceId, u"Story"_s, {}, u"Tell it"_s, u"📖"_s, u"Other"_s));
    SkillsTab *tab = open();
    cardOf(tab, u"Story"_s)->choose(u"edit"_s);
    auto *sheet = waitShown<SkillEditSheet>(navigator, u"SkillEditSheet"_s);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isEditing());
    // With nothing marked, saving must keep the values the skill came with. Falling back to the
    // defaults for a new skill would silently change its icon and category.
    for (auto *tile : findAll<QWidget>(sheet))
        if (tile->objectName() == u"skillIconTile"_s || tile->objectName() == u"skillCategoryChip"_s)
            EXPECT_FALSE(tile->property("selected").toBool()) << tile->objectName().toStdString();
    findByObjectName<QLineEdit>(sheet, u"skillNameField"_s)->setText(u"Story Arc"_s);
    runTask(sheet->save());
    ASSERT_TRUE(snackReads(u"Skill updated."_s));
    const auto saved = runTask(SkillService::getSkills(workspaceId));
    ASSERT_EQ(saved.size(), 1);
    // The same id with one stored skill shows that saving updated the record instead of adding a
    // second one.
    EXPECT_EQ(saved[0].id, skill.id);
    EXPECT_EQ(saved[0].icon, u"📖"_s);
    EXPECT_EQ(saved[0].category, u"Other"_s);
}

TEST_F(SkillsTabTest, PresetsInstallOnceAndMarkWhatTheWorkspaceHas)
{
    seed(u" viral hook architect "_s);
    SkillsTab *tab = open();
    // Started without waiting, because the test has to work in the sheet while the task that
    // opened it may still be running.
    detached_task::runDetached(tab->openPresetsLibrary(), u"test"_s);
    auto *sheet = waitShown<SkillPresetsSheet>(navigator, u"SkillPresetsSheet"_s);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isInstalled(u"Viral Hook Architect"_s));
    auto *first = findByObjectName<QWidget>(sheet, u"presetAction_Viral Hook Architect"_s);
    EXPECT_TRUE(findByObjectName<QLabel>(first, u"presetInstalled"_s));
    // This is the holder around the button, not the button itself. It outlives the installation,
    // so the same pointer can be searched for the label that takes the button's place.
    auto *second = findByObjectName<QWidget>(sheet, u"presetAction_Data-Driven Breakdown"_s);
    findByObjectName<QPushButton>(second, u"presetInstall"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return snackText(sheet) == u"Installed \"Data-Driven Breakdown\"!"_s; }));
    EXPECT_TRUE(waitUntil([&] { return findByObjectName<QLabel>(second, u"presetInstalled"_s) != nullptr; }));
    // The close button reloads the tab.
    ASSERT_TRUE(clickShown(sheet, u"sheetClose"_s));
    EXPECT_TRUE(waitUntil([&] { return cardOf(tab, u"Data-Driven Breakdown"_s) != nullptr; }));
    // The seeded skill and the new preset, so installing did not add a second copy of the one
    // already there.
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(SkillsTabTest, ExportsReportOnlyWhatWasWrittenAndImportBack)
{
    // The emoji and the backticks are there for the round trip: they would reveal a wrong text
    // encoding or altered quoting in either format.
    seed(u"Viral Hook Architect"_s, u"Hooks & Openers"_s, u"# Objective\nUse ⚡ and `code`."_s);
    seed(u"Data Breakdown"_s);
    SkillsTab *tab = open();
    QTemporaryDir out;
    auto *files = facilities.fileSelector;

    // A cancelled dialog writes nothing and says nothing.
    files->saveAnswer.reset();
    runTask(tab->exportSkillsJson());
    // The dialog was requested even though it was cancelled, so the missing message comes from the
    // cancelled answer and not from an export that never started.
    ASSERT_EQ(files->requests.size(), 1);
    // Only the beginning is compared, because the name goes on with a number that changes from run
    // to run.
    EXPECT_TRUE(files->requests[0].suggestedName.startsWith(u"acme_co__skills_"_s));
    EXPECT_TRUE(snackText(page).isEmpty());

    const QString jsonPath = out.filePath(u"skills.json"_s);
    files->saveAnswer = jsonPath;
    runTask(tab->exportSkillsJson());
    EXPECT_EQ(snackText(page), u"Exported 2 skills to JSON."_s);
    const QString zipPath = out.filePath(u"skills.zip"_s);
    files->saveAnswer = zipPath;
    runTask(tab->exportSkillsZip());
    EXPECT_EQ(snackText(page), u"Exported 2 skills to ZIP archive."_s);
    files->saveAnswer = out.filePath(u"one.json"_s);
    runTask(tab->exportSkill(cardOf(tab, u"Viral Hook Architect"_s)->skill()));
    EXPECT_EQ(files->requests.last().suggestedName, u"viral_hook_architect.json"_s);
    EXPECT_EQ(snackText(page), u"Exported \"Viral Hook Architect\"."_s);

    // Both files bring the skills back, emoji intact, after they were deleted.
    for (const QString &path : {jsonPath, zipPath}) {
        // Deleted behind the tab's back through the service, so the tab has to reload before the
        // import; otherwise it would still hold the old skills.
        for (const auto &skill : runTask(SkillService::getSkills(workspaceId)))
            runTask(SkillService::deleteSkill(skill.id, workspaceId));
        runTask(tab->loadSkills());
        files->openAnswer = path;
        runTask(tab->importSkills());
        EXPECT_EQ(snackText(page), u"Successfully imported & upserted 2 skills!"_s) << path.toStdString();
        EXPECT_TRUE(waitUntil([&] { return cardNames(tab).size() == 2; })) << path.toStdString();
        const auto back = runTask(SkillService::getSkills(workspaceId));
        for (const auto &skill : back)
            if (skill.name == u"Viral Hook Architect"_s)
                EXPECT_EQ(skill.instructions, u"# Objective\nUse ⚡ and `code`."_s) << path.toStdString();
    }
    // Importing the same file again overwrites by name and creates nothing.
    files->openAnswer = jsonPath;
    // The archive import has just restored both skills, so the JSON file meets existing names. A
    // count of two shows that they were matched and not added again.
    runTask(tab->importSkills());
    EXPECT_EQ(stored().size(), 2);

    // The file exists and can be read, so the refusal rests on its type. It is closed before the
    // import so that its content is on disk.
    const QString other = out.filePath(u"skills.txt"_s);
    QFile text(other);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("name");
    text.close();
    files->openAnswer = other;
    runTask(tab->importSkills());
    EXPECT_EQ(snackText(page), u"Import failed: Unsupported file type. Please choose a .json or .zip export."_s);
}

TEST_F(SkillsTabTest, AFailedExportOrImportSaysSoAndTheListShowsWhatWasWritten)
{
    seed(u"Hooks"_s);
    SkillsTab *tab = open();
    // A folder cannot be written as a file.
    QTemporaryDir out;
    // The dialog is answered with the directory itself, which makes opening it for writing fail
    // without any need to change file permissions.
    facilities.fileSelector->saveAnswer = out.path();
    runTask(tab->exportSkill(cardOf(tab, u"Hooks"_s)->skill()));
    EXPECT_TRUE(snackText(page).startsWith(u"Export failed: "_s)) << snackText(page).toStdString();

    // A reader may look but not write: the import is refused and the list read again.
    const auto member = joinAsMember(workspaceId, u"read"_s);
    Q_UNUSED(member);
    const QString path = out.filePath(u"in.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON with one skill, so the import cannot fail at parsing.
    file.write(R"([{"name":"New","instructions":"Do it"}])");
    file.close();
    // Stands alone as a window without parent or page, so its messages are read from the tab
    // itself and it has to be deleted by hand at the end.
    auto *readerTab = new SkillsTab(fetch(workspaceId));
    readerTab->resize(900, 600);
    readerTab->show();
    ASSERT_TRUE(waitUntil([&] { return !readerTab->isLoading(); }));
    facilities.fileSelector->openAnswer = path;
    runTask(readerTab->importSkills());
    EXPECT_TRUE(snackText(readerTab).startsWith(u"Import failed: "_s)) << snackText(readerTab).toStdString();
    EXPECT_FALSE(readerTab->isLoading());
    // One skill is the seeded "Hooks"; "New" from the file must not appear, as it was not written.
    // The loading state must also have ended in spite of the failure.
    EXPECT_EQ(readerTab->skills().size(), 1);
    delete readerTab;
}
