/*
 * Opens the settings dialog over a test window, works it by clicks and keys, and checks the
 * widgets it shows, the values it holds and the page it leaves behind. Controls are found by
 * object name: the small helpers build that name from a visible label or a tab key, so the names
 * are part of what is tested. openDialog and chooseTab run the event loop before returning, so the
 * checks after them see a settled widget tree. Cards are checked after leaving their tab and
 * coming back, because they read their sources when the tab is built. Loops that open several
 * dialogs close one before they open the next.
 */
#include "palette_fixture.h"

#include "Services/Session/session_service.h"
#include "Theme/app_typography.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Inputs/v_dropdown.h"
#include "support/fake_facilities.h"
#include "support/hand_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace palette_testing;

namespace {

// The object name is the visible label behind a prefix: "Reasoning Effort" is found as
// "setting:Reasoning Effort". A changed label therefore breaks the lookup. The result is null when
// no such control of type T exists under the dialog at that moment, so the tab that holds it has
// to be chosen first.
template<typename T>
T *setting(QWidget *dialog, const QString &label)
{
    return dialog->findChild<T *>(QString(u"setting:"_s + label));
}

// One key names two possible widgets: "advanced" is settingsChip_advanced in the narrow layout and
// settingsTab_advanced in the wide one. The flag has to match the layout in use.
QWidget *tabItem(QWidget *dialog, const QString &key, bool chip)
{
    return dialog->findChild<QWidget *>(QString((chip ? u"settingsChip_"_s : u"settingsTab_"_s) + key));
}

// A missing label reads as empty text, so a comparison with the expected words fails instead of
// dereferencing null.
QString labelText(QWidget *root, const QString &name)
{
    auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

class SettingsModalDialogTest : public PaletteFixture {
protected:
    // Uses EXPECT because the ASSERT macros return without a value and so don't compile in a
    // function that returns a pointer. The event loop runs before the return so that callers don't
    // act on a dialog that is still opening.
    SettingsModalDialog *openDialog()
    {
        SettingsModalDialog::show(navigator);
        SettingsModalDialog *dialog = SettingsModalDialog::current();
        EXPECT_NE(dialog, nullptr);
        pump(250);
        return dialog;
    }
    // Asks the dialog for its layout and clicks the matching chip or sidebar entry, as a user
    // would. A failed ASSERT leaves just this helper; the calling test goes on.
    void chooseTab(SettingsModalDialog *dialog, const QString &key)
    {
        QWidget *item = tabItem(dialog, key, dialog->isNarrow());
        ASSERT_NE(item, nullptr) << key.toStdString();
        click(item);
        pump(20);
    }
};

TEST_F(SettingsModalDialogTest, LayoutFollowsTheScreenWidth)
{
    struct Case { int width; bool narrow; };
    // 679 and 680 stand on the two sides of the breakpoint, so the first wide width is 680. Ending
    // on 390 after 1024 also checks that the narrow layout comes back after a wide one.
    for (const Case &c : {Case{679, true}, Case{680, false}, Case{1024, false}, Case{390, true}}) {
        window->resize(c.width, 760);
        pump(20);
        // Opened after the resize, so the layout tested is the one picked on opening.
        SettingsModalDialog *dialog = openDialog();
        EXPECT_EQ(dialog->isNarrow(), c.narrow) << c.width;
        EXPECT_EQ(dialog->findChild<QWidget *>(u"settingsSidebar"_s) != nullptr, !c.narrow) << c.width;
        EXPECT_EQ(dialog->findChild<QWidget *>(u"settingsChipRow"_s) != nullptr, c.narrow) << c.width;
        if (c.narrow) {
            // The narrow panel is the window less 24: 366 at 390 and 655 at 679.
            EXPECT_EQ(dialog->width(), c.width - 24) << c.width;
        } else {
            // The wide panel stops growing at kWideWidth. Below that the window less 64 decides,
            // which allows at most 616 at 680 and 960 at 1024.
            EXPECT_EQ(dialog->width(), qMin(SettingsModalDialog::kWideWidth, c.width - 64)) << c.width;
            EXPECT_LE(dialog->height(), SettingsModalDialog::kWideHeight);
        }
        // Every tab is reachable in either layout.
        for (const QString &key : {u"general"_s, u"models"_s, u"platforms"_s, u"workspace"_s, u"account"_s, u"advanced"_s}) {
            chooseTab(dialog, key);
            // The scroll area carries the tab's key in its name, so finding it shows that the
            // content was built and not just that the entry could be clicked.
            EXPECT_NE(dialog->findChild<QScrollArea *>(QString(u"settingsContent_"_s + key)), nullptr)
                << key.toStdString() << " at " << c.width;
        }
        closeAnyPalette();
    }
}

TEST_F(SettingsModalDialogTest, StartsOnGeneralWithTheInitialValuesEveryTime)
{
    SettingsModalDialog *dialog = openDialog();
    EXPECT_EQ(dialog->currentTab(), SettingsTab::general);
    // These texts are compared whole, so a changed wording of a default choice has to be changed
    // here too.
    EXPECT_EQ(setting<VDropdown>(dialog, u"Default Aspect Ratio"_s)->value(), u"9:16 (Shorts / Reels / TikTok)"_s);
    EXPECT_EQ(setting<VDropdown>(dialog, u"Export Render Quality"_s)->value(), u"4K Ultra HD (60 fps)"_s);
    EXPECT_TRUE(setting<QCheckBox>(dialog, u"Auto-Save Cloud Drafts"_s)->isChecked());
    EXPECT_TRUE(setting<QCheckBox>(dialog, u"Studio Haptics & Feedback Sounds"_s)->isChecked());

    chooseTab(dialog, u"models"_s);
    EXPECT_EQ(dialog->currentTab(), SettingsTab::models);
    auto *effort = setting<VDropdown>(dialog, u"Reasoning Effort"_s);
    EXPECT_EQ(effort->value(), u"High (Optimal Creative Quality)"_s);
    EXPECT_EQ(effort->items(), (QStringList{u"High (Optimal Creative Quality)"_s, u"Medium (Balanced Speed & Precision)"_s,
                                            u"Low (Rapid First Pass)"_s}));
    EXPECT_EQ(setting<VDropdown>(dialog, u"Default Creative Model"_s)->value(), u"Claude 3.7 Sonnet (Thinking)"_s);
    // The changes go in through the controls and are read back through values(), which checks that
    // a control writes to the dialog's state and not just to its own display.
    effort->choose(u"Low (Rapid First Pass)"_s);
    setting<QCheckBox>(dialog, u"Auto-Improve Creation Prompts"_s)->setChecked(false);
    EXPECT_EQ(dialog->values().reasoningEffort, u"Low (Rapid First Pass)"_s);
    EXPECT_FALSE(dialog->values().autoImprovePrompts);

    // Values survive a tab change...
    chooseTab(dialog, u"platforms"_s);
    EXPECT_TRUE(setting<QCheckBox>(dialog, u"Desktop NLE Bridge (Premiere & DaVinci)"_s)->isChecked());
    chooseTab(dialog, u"models"_s);
    // The dropdown is looked up afresh instead of reusing effort, as the tab was left in between
    // and its widgets may have been built again.
    EXPECT_EQ(setting<VDropdown>(dialog, u"Reasoning Effort"_s)->value(), u"Low (Rapid First Pass)"_s);

    // ...but not the dialog closing: the next opening starts afresh.
    click(dialog->findChild<QToolButton *>(u"settingsCloseButton"_s));
    EXPECT_EQ(SettingsModalDialog::current(), nullptr);
    closeAnyPalette();
    // The pointer is replaced here because the dialog it named has been closed.
    dialog = openDialog();
    EXPECT_EQ(dialog->currentTab(), SettingsTab::general);
    // Read from values() while the general tab shows, so the reset must have reached the state
    // without the models tab being built.
    EXPECT_EQ(dialog->values().reasoningEffort, u"High (Optimal Creative Quality)"_s);
    EXPECT_TRUE(dialog->values().autoImprovePrompts);
}

TEST_F(SettingsModalDialogTest, BarrierTapCloses)
{
    SettingsModalDialog *dialog = openDialog();
    // The barrier is the dialog's parent widget, so a null cast means the dialog was put somewhere
    // else.
    auto *barrier = qobject_cast<ShellModalBarrier *>(dialog->parentWidget());
    ASSERT_NE(barrier, nullptr);
    // The point is in the barrier's own coordinates, close to its top left corner and away from
    // the panel.
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(SettingsModalDialog::current(), nullptr);
}

// A chip scrolled out of the row still has a position, and that position can lie outside the
// panel's rectangle. Judged by position alone, a press on it would look like a tap on the barrier
// and close the dialog.
TEST_F(SettingsModalDialogTest, APressOnAChipOutOfViewIsNotATapBesideTheDialog)
{
    window->resize(390, 760);
    pump(20);
    SettingsModalDialog *dialog = openDialog();
    ASSERT_TRUE(dialog->isNarrow());
    auto *row = dialog->findChild<QScrollArea *>(u"settingsChipRow"_s);
    ASSERT_NE(row, nullptr);
    // Scrolling back to the start pushes the last chip as far to the right as it can go.
    row->horizontalScrollBar()->setValue(0);
    QWidget *chip = tabItem(dialog, u"advanced"_s, true);
    ASSERT_NE(chip, nullptr);
    const QPoint centre = chip->mapTo(dialog, chip->rect().center());
    // Guards the premise: if the chip lay inside the panel, the rest of the test would pass
    // without trying the case it is named for.
    ASSERT_FALSE(dialog->rect().contains(centre)) << "the last chip lies beyond the dialog's edge";

    click(chip);
    pump(20);
    ASSERT_EQ(SettingsModalDialog::current(), dialog) << "the dialog stays open";
    EXPECT_EQ(dialog->currentTab(), SettingsTab::advanced);
}

TEST_F(SettingsModalDialogTest, AccountAndWorkspaceCardsReadTheirSourcesOnEachBuild)
{
    // A copy taken before resetForTesting changes the service's state; it is altered and made
    // active near the end of the test.
    Workspace nike = WorkspaceContextService::instance().workspaces().at(1);
    SettingsModalDialog *dialog = openDialog();
    chooseTab(dialog, u"workspace"_s);
    EXPECT_EQ(labelText(dialog, u"settingsWorkspaceName"_s), u"Acme"_s);
    // The source changes while the workspace card is on show. Going to the general tab and back
    // makes the card read it again, which is when the new name is expected.
    WorkspaceContextService::instance().resetForTesting();
    chooseTab(dialog, u"general"_s);
    chooseTab(dialog, u"workspace"_s);
    EXPECT_EQ(labelText(dialog, u"settingsWorkspaceName"_s), u"My Creator Workspace"_s);

    // An empty displayName means that no profile update is sent for the case. The letter is the
    // avatar's initial: "ada" gives "A", and without a name the fallback "Creator" gives "C".
    struct Case { const char *name; std::optional<QString> displayName; QString letter; QString shown; };
    const Case cases[] = {
        {"lower-case name", u"ada"_s, u"A"_s, u"ada"_s},
        {"no name", std::nullopt, u"C"_s, u"Creator"_s},
    };
    for (const Case &c : cases) {
        // Signing in again for each case matters for the second one: the name "ada" from the first
        // must be gone for "Creator" to show.
        identity->signInAs(u"user-1"_s);
        if (c.displayName)
            runTask(identity->updateProfile(c.displayName, std::nullopt));
        chooseTab(dialog, u"general"_s);
        chooseTab(dialog, u"account"_s);
        // The avatar's letter is read through its accessible name, which is also what a screen
        // reader gets.
        EXPECT_EQ(dialog->findChild<QWidget *>(u"settingsAvatar"_s)->accessibleName(), c.letter) << c.name;
        EXPECT_EQ(labelText(dialog, u"settingsProfileName"_s), c.shown) << c.name;
        EXPECT_EQ(labelText(dialog, u"settingsProfileEmail"_s), u"user-1@example.test"_s) << c.name;
    }
    identity->setSignedOut();
    chooseTab(dialog, u"general"_s);
    chooseTab(dialog, u"account"_s);
    EXPECT_EQ(labelText(dialog, u"settingsProfileEmail"_s), SettingsModalDialog::kPlaceholderEmail);

    // The active workspace's name and its connected accounts.
    nike.connectedAccounts = {{u"instagram"_s, true}, {u"linkedin"_s, false}};
    runTask(WorkspaceContextService::instance().setActive(nike));
    chooseTab(dialog, u"workspace"_s);
    EXPECT_EQ(labelText(dialog, u"settingsWorkspaceName"_s), u"Nike"_s);
    chooseTab(dialog, u"platforms"_s);
    // The search starts at the platform's tile because the status labels share one object name;
    // from the dialog it would return the first tile's status whichever platform was asked for.
    const auto status = [&](const QString &platform) {
        auto *tile = dialog->findChild<QWidget *>(QString(u"platformTile:"_s + platform));
        return tile ? labelText(tile, u"platformStatus"_s) : QString();
    };
    EXPECT_EQ(status(u"Instagram"_s), u"Connected · Reels & Stories enabled"_s);
    // LinkedIn is listed for the workspace but switched off, and TikTok isn't listed at all. The
    // two have to read the same.
    EXPECT_EQ(status(u"LinkedIn"_s), u"Connect account"_s);
    EXPECT_EQ(status(u"TikTok"_s), u"Connect account"_s);
}

TEST_F(SettingsModalDialogTest, LinksOpenRegisteredPagesOverTheDialog)
{
    // One page is registered and the other removed, so a single opening of the account tab shows
    // both outcomes for a link.
    registerStandIn(u"ChangePasswordScreen"_s);
    pages::unregisterForTesting(u"LegalHubPage"_s);
    SettingsModalDialog *dialog = openDialog();
    chooseTab(dialog, u"account"_s);
    auto *change = dialog->findChild<QPushButton *>(u"settingsLink:ChangePasswordScreen"_s);
    auto *legal = dialog->findChild<QPushButton *>(u"settingsLink:LegalHubPage"_s);
    ASSERT_NE(change, nullptr);
    // The button for the missing page exists but is hidden, so it has to be found first and then
    // asked about its visibility.
    ASSERT_NE(legal, nullptr);
    EXPECT_FALSE(change->isHidden());
    EXPECT_TRUE(legal->isHidden()) << "a page that is not built is not offered";

    click(change);
    EXPECT_TRUE(waitUntil([&] { return topPageName() == u"ChangePasswordScreen"_s; }));
    // Back from the page, the same dialog object has to be there with its tab unchanged, so the
    // page was pushed over it without closing it.
    navigator->pop();
    pump(500);
    EXPECT_EQ(SettingsModalDialog::current(), dialog);
    EXPECT_EQ(dialog->currentTab(), SettingsTab::account);
    EXPECT_TRUE(isShown(dialog));
}

TEST_F(SettingsModalDialogTest, SignOutRunsTheSignOutRoutineAndOpensTheSignInScreen)
{
    registerStandIn(u"LoginScreen"_s);
    SettingsModalDialog *dialog = openDialog();
    chooseTab(dialog, u"account"_s);
    click(dialog->findChild<QPushButton *>(u"settingsLogOut"_s));
    // The user goes first and the sign-in screen follows; both are waited for because the routine
    // runs on after the click returns.
    EXPECT_TRUE(waitUntil([&] { return !identity->currentUser().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return topPageName() == u"LoginScreen"_s; }));
    EXPECT_EQ(SettingsModalDialog::current(), nullptr);
}

TEST_F(SettingsModalDialogTest, DialogClosedDuringSignOutPushesNothing)
{
    registerStandIn(u"LoginScreen"_s);
    // A stored session makes the routine revoke it first; the backend answers slowly.
    [[maybe_unused]] const FakeFacilities facilities = installFakeFacilities();
    runTask(SessionService().saveSessionId(u"session-1"_s));
    // The answer trickles in, which keeps the routine waiting on the revoke call while the test
    // closes the dialog.
    server.answer("POST", u"/auth/session/revoke"_s,
                  ScriptedAnswer::trickle(200, {"{", "}"}, std::chrono::milliseconds(300), "application/json"));
    SettingsModalDialog *dialog = openDialog();
    chooseTab(dialog, u"account"_s);
    click(dialog->findChild<QPushButton *>(u"settingsLogOut"_s));
    auto *barrier = qobject_cast<ShellModalBarrier *>(dialog->parentWidget());
    ASSERT_NE(barrier, nullptr);
    // Guards the premise: had the sign-out already finished, closing the dialog now would prove
    // nothing.
    ASSERT_TRUE(identity->currentUser().has_value()) << "still signing out";
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // The routine has to run to its end without the dialog. The nine seconds are an upper limit,
    // as the wait ends once the user is gone.
    EXPECT_TRUE(waitUntil([&] { return !identity->currentUser().has_value(); }, std::chrono::seconds(9)));
    // A push that must not happen can't be waited for, so the event loop gets some extra time
    // before the depth is read. A depth of 1 means that just the first page is there.
    pump(100);
    EXPECT_EQ(navigator->depth(), 1) << "no sign-in screen pushed by a closed dialog";
}

TEST_F(SettingsModalDialogTest, TakesTheFocusAndEscapeClosesFromAnyFocusedControl)
{
    // The page's field has the focus before the dialog opens, which gives the dialog something to
    // hand it back to.
    homeField->setFocus();
    // The control is given as a function because a new dialog is built for each case, so no widget
    // can be named in advance. A null result leaves the focus where opening the dialog put it.
    struct Case { const char *name; std::function<QWidget *(SettingsModalDialog *)> control; };
    const Case cases[] = {
        {"nothing chosen yet", [](SettingsModalDialog *) -> QWidget * { return nullptr; }},
        {"dropdown", [](SettingsModalDialog *d) -> QWidget * { return setting<VDropdown>(d, u"Default Aspect Ratio"_s); }},
        {"switch", [](SettingsModalDialog *d) -> QWidget * { return setting<QCheckBox>(d, u"Auto-Save Cloud Drafts"_s); }},
        {"close button", [](SettingsModalDialog *d) -> QWidget * { return d->findChild<QToolButton *>(u"settingsCloseButton"_s); }},
    };
    for (const Case &c : cases) {
        SettingsModalDialog *dialog = openDialog();
        EXPECT_TRUE(dialog->hasFocus() || dialog->isAncestorOf(QApplication::focusWidget())) << c.name << ": focus in the panel";
        if (QWidget *control = c.control(dialog)) {
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus()) << c.name;
        }
        handKey(dialog, Qt::Key_Escape);
        EXPECT_EQ(SettingsModalDialog::current(), nullptr) << c.name;
        EXPECT_TRUE(homeField->hasFocus()) << c.name << ": the focus goes back to the page";
        closeAnyPalette();
    }

    // An open dropdown takes the first Escape; the second closes the dialog.
    SettingsModalDialog *dialog = openDialog();
    auto *dropdown = setting<VDropdown>(dialog, u"Export Render Quality"_s);
    handClick(dropdown);
    ASSERT_NE(dropdown->menu(), nullptr);
    handKey(dialog, Qt::Key_Escape);
    pump();
    // Both outcomes count as closed: the menu may be gone or may remain as a hidden widget.
    EXPECT_TRUE(dropdown->menu() == nullptr || !dropdown->menu()->isVisible());
    EXPECT_EQ(SettingsModalDialog::current(), dialog);
    handKey(dialog, Qt::Key_Escape);
    EXPECT_EQ(SettingsModalDialog::current(), nullptr);
}

TEST_F(SettingsModalDialogTest, TabCyclesInsideTheDialog)
{
    SettingsModalDialog *dialog = openDialog();
    // A set holds a widget once however often it gets the focus, so its size tells whether Tab
    // moves on or stands still.
    QSet<QWidget *> visited;
    for (int i = 0; i < 20; ++i) {
        handKey(dialog, Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // isAncestorOf is false for the dialog itself, so focus resting on the bare panel fails as
        // well as focus outside it.
        ASSERT_TRUE(dialog->isAncestorOf(focus)) << "Tab " << i << " left the dialog";
        visited.insert(focus);
    }
    EXPECT_GE(visited.size(), 4) << "the dialog's own controls take turns";
    handKey(dialog, Qt::Key_Backtab);
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(SettingsModalDialogTest, DropdownsOpenOnAClickAndShowEveryChoiceWhole)
{
    SettingsModalDialog *dialog = openDialog();
    for (const QString &tab : {u"general"_s, u"models"_s}) {
        chooseTab(dialog, tab);
        const QList<VDropdown *> dropdowns = dialog->findChildren<VDropdown *>();
        // Without this check an empty list would let the loop pass without testing a dropdown.
        ASSERT_FALSE(dropdowns.isEmpty()) << tab.toStdString();
        for (VDropdown *dropdown : dropdowns) {
            const std::string name = dropdown->objectName().toStdString();
            EXPECT_GE(dropdown->width(), dropdown->sizeHint().width()) << name << ": the chosen text shows whole";
            handClick(dropdown);
            DropdownMenu *menu = dropdown->menu();
            ASSERT_NE(menu, nullptr) << name;
            EXPECT_TRUE(menu->isVisible()) << name << ": open after the release";
            const QFontMetrics metrics(AppTypography::bodyMd().withWeight(600).font());
            // 12 and 36 come off the row's width before the comparison, so a row 300 wide must
            // hold a text of at most 252. Texts are measured at weight 600, the font built above.
            for (int i = 0; i < menu->entries().size(); ++i)
                EXPECT_GE(menu->entryRect(i).width() - 12 - 36, metrics.horizontalAdvance(menu->entries().at(i))) << name << " " << i;
            // Closes the menu before the next dropdown is tried; the dialog has to stay, or the
            // remaining pointers in the list would be of no use.
            handKey(dialog, Qt::Key_Escape);
            pump();
            EXPECT_EQ(SettingsModalDialog::current(), dialog) << name;
        }
    }
}

TEST_F(SettingsModalDialogTest, AtSevenHundredPixelsEveryControlStaysInside)
{
    const auto expectInside = [&](SettingsModalDialog *dialog, const QString &tab, int width) {
        auto *content = dialog->findChild<QScrollArea *>(QString(u"settingsContent_"_s + tab));
        ASSERT_NE(content, nullptr) << tab.toStdString() << " at " << width;
        const QRect area = content->viewport()->rect();
        // Labels, buttons and dropdowns are what a user reads or presses. Plain containers and
        // hidden widgets are passed over.
        for (QWidget *w : content->widget()->findChildren<QWidget *>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<VDropdown *>(w)))
                continue;
            // Both rectangles are in viewport coordinates. Just left and right are compared, since
            // content may run on below and be scrolled to. QRect::right() is left + width - 1, so
            // a control 300 wide at 0 ends at 299, which still fits a viewport of 300.
            const QRect r(w->mapTo(content->viewport(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(r.left() >= area.left() && r.right() <= area.right())
                << tab.toStdString() << " at " << width << ": " << w->metaObject()->className() << " "
                << textOf(w).toStdString() << " spans " << r.left() << ".." << r.right() << " of " << area.right();
        }
    };
    // 700 comes up again after 1024 to check that a wider window before it leaves nothing behind
    // in the layout.
    for (int width : {700, 1024, 700, 390}) {
        window->resize(width, 760);
        pump(20);
        SettingsModalDialog *dialog = openDialog();
        const QList<std::pair<SettingsTab, QString>> tabs = {
            {SettingsTab::general, u"general"_s}, {SettingsTab::models, u"models"_s},
            {SettingsTab::platforms, u"platforms"_s}, {SettingsTab::workspace, u"workspace"_s},
            {SettingsTab::account, u"account"_s}, {SettingsTab::advanced, u"advanced"_s}};
        for (const auto &[tab, key] : tabs) {
            // Selecting directly works in both layouts without having to reach a chip or a sidebar
            // entry.
            dialog->selectTab(tab);
            pump(20);
            expectInside(dialog, key, width);
        }
        dialog->selectTab(SettingsTab::models);
        pump(20);
        auto *effort = setting<VDropdown>(dialog, u"Reasoning Effort"_s);
        const QLabel *title = findLabel(dialog, u"Reasoning Effort"_s);
        ASSERT_NE(title, nullptr);
        const int titleBottom = title->mapTo(dialog, QPoint(0, title->height())).y();
        // Both positions are mapped to the dialog, as title and dropdown may have different
        // parents. The dropdown counts as below when its top is at or under the title's bottom
        // edge, expected at 390 and 700 but not at 1024.
        const bool below = effort->mapTo(dialog, QPoint(0, 0)).y() >= titleBottom;
        EXPECT_EQ(below, width < 1024) << width << ": the control goes under its texts where the row is narrow";
        // At 390 the dropdown may be narrower than its hint; there it just has to stay inside the
        // viewport.
        if (width >= 700) {
            EXPECT_GE(effort->width(), effort->sizeHint().width()) << width << ": the chosen value shows whole";
        }
        closeAnyPalette();
    }
}
