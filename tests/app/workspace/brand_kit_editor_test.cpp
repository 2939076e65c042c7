/*
 * Drives the brand kit editor against an in-process backend, from opening a workspace to reading
 * back what was saved. Each case creates its workspace through the API, pushes the page and waits
 * until it has loaded, then works the chips, dropdown and text field as a user would. Saving is
 * asynchronous, so its end is recognised by the toast, and the stored workspace is read only after
 * that. The toast is shared by the whole application, so a message left from an earlier save must
 * be dismissed before waiting for the next one.
 */
#include "Workspace/Brand/brand_kit_editor_page.h"

#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_toast.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "brand_fixture.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Adds the steps these cases share to the screen fixture, which supplies the signed-in owner, the
// backend and the navigator.
class BrandKitEditorTest : public brand_testing::BrandScreenTest {
protected:
    void SetUp() override
    {
        BrandScreenTest::SetUp();
        // A minute is long enough that a toast does not vanish between the wait that sees it and
        // the checks that read it.
        VToast::hideAfterMs = 60'000;
    }

    // Selections are meaningful only once loading has ended, so every case opens its page through
    // here. A timeout is recorded as a failure but does not stop the test, and the page is still
    // returned.
    BrandKitEditorPage *open(const QString &id, const QString &name)
    {
        auto *page = push(new BrandKitEditorPage(id, name));
        EXPECT_TRUE(waitUntil([page] { return page->isLoaded(); }));
        return page;
    }
    // Callers use the result at once, so the text must match a chip of the page exactly, letter
    // case included.
    static BrandToneChip *chip(QWidget *page, const QString &text)
    {
        return findWidget<BrandToneChip>(page, [&](BrandToneChip *c) { return c->text() == text; });
    }
    // Reads the chips themselves and not the page's own idea of the tone, so a test can see that
    // the two agree and that exactly one chip is lit.
    static QStringList selectedChips(QWidget *page)
    {
        QStringList texts;
        for (BrandToneChip *c : findAll<BrandToneChip>(page))
            if (c->isSelected())
                texts << c->text();
        return texts;
    }
    // Returns as soon as the click is handled, with the request still running; callers wait for
    // the toast.
    static void save(QWidget *page)
    {
        findByObjectName<GradientButton>(page, u"brandKitSave"_s)->click();
    }
    // Empty while no toast is up, so it can be polled in a wait without a null check.
    static QString toastText() { return VToast::current() ? VToast::current()->message() : QString(); }
};

} // namespace

TEST_F(BrandKitEditorTest, EditsTheWorkspaceItWasOpenedForNotTheActiveOne)
{
    const QString first = createWorkspace(u"First"_s, {{u"tone"_s, u"Witty"_s}, {u"niche"_s, u"Real Estate"_s},
                                                        {u"target_audience"_s, u"Home buyers"_s}});
    const QString second = createWorkspace(u"Second"_s, {{u"tone"_s, u"Casual"_s}, {u"niche"_s, u"Food & Cooking"_s},
                                                         {u"target_audience"_s, u"Home cooks"_s}});
    // Loaded list (the first is active) and no list at all: both open the second.
    for (const bool listLoaded : {true, false}) {
        // Each round starts without a workspace list, and only the first one loads it again.
        WorkspaceContextService::instance().resetForTesting();
        if (listLoaded) {
            runTask(WorkspaceContextService::instance().refresh());
            // The point of this round rests on the other workspace being active, so the test stops
            // if it is not.
            ASSERT_EQ(WorkspaceContextService::instance().activeWorkspace()->id, first);
        }
        auto *page = open(second, u"Second"_s);
        EXPECT_EQ(page->selectedTone(), u"Casual"_s) << listLoaded;
        EXPECT_EQ(selectedChips(page), QStringList{u"Casual"_s});
        EXPECT_EQ(page->selectedNiche(), u"Food & Cooking"_s);
        EXPECT_EQ(findByObjectName<VDropdown>(page, u"brandKitNiche"_s)->displayText(), u"Food & Cooking"_s);
        EXPECT_EQ(page->demographic(), u"Home cooks"_s);
        // The page is closed before the next round pushes its own, so the screens do not pile up
        // on the navigator.
        animations::safePop(page);
        pump(10);
    }

    auto *page = open(second, u"Second"_s);
    chip(page, u"Edgy"_s)->click();
    findByObjectName<VDropdown>(page, u"brandKitNiche"_s)->choose(u"Other"_s);
    // The blanks and the newline around the text are there to be trimmed: the stored value
    // expected below is Gen-Z creators.
    findByObjectName<VField>(page, u"brandKitDemographic"_s)->setText(u"  Gen-Z creators \n"_s);
    save(page);
    // Everything read back below depends on a finished save, so a missing toast ends the test
    // here.
    ASSERT_TRUE(waitUntil([] { return toastText() == u"Brand Kit saved for Second."_s; })) << toastText().toStdString();
    EXPECT_EQ(VToast::current()->severity(), VToastSeverity::success);

    const QJsonObject saved = stored(second);
    EXPECT_EQ(saved.value(u"tone"_s).toString(), u"Edgy"_s);
    EXPECT_EQ(saved.value(u"niche"_s).toString(), u"Other"_s);
    EXPECT_EQ(saved.value(u"target_audience"_s).toString(), u"Gen-Z creators"_s);
    // A save sent to the wrong id would show up as changed values in the first workspace.
    const QJsonObject untouched = stored(first);
    EXPECT_EQ(untouched.value(u"tone"_s).toString(), u"Witty"_s);
    EXPECT_EQ(untouched.value(u"target_audience"_s).toString(), u"Home buyers"_s);

    // The page stays open, the app's list sees the new values, and a blank demographic saves empty.
    EXPECT_TRUE(onTop(page));
    EXPECT_FALSE(closed());
    // The last round of the loop left the service reset and the test has not refreshed it since,
    // so the entry found here was loaded by the app itself. The local copy also keeps the iterator
    // below valid.
    const auto listed = WorkspaceContextService::instance().workspaces();
    const auto it = std::find_if(listed.begin(), listed.end(), [&](const Workspace &w) { return w.id == second; });
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(it->tone.value_or(QString()), u"Edgy"_s);
    findByObjectName<VField>(page, u"brandKitDemographic"_s)->setText(u"   "_s);
    // The toast of the first save is still up and would satisfy the next wait at once, before the
    // second save had finished.
    VToast::_dismiss();
    save(page);
    ASSERT_TRUE(waitUntil([] { return !toastText().isEmpty(); }));
    EXPECT_EQ(stored(second).value(u"target_audience"_s).toString(), u""_s);
}

TEST_F(BrandKitEditorTest, StoredToneOrNicheOutsideTheListsIsShownAndKept)
{
    struct Case {
        const char *name;
        QString tone;
        QString niche;
    };
    // A tone that differs from a listed one only in letter case is treated like an unknown one:
    // witty is kept as it is and not turned into Witty.
    const Case cases[] = {
        {"other letter case", u"witty"_s, u"real estate"_s},
        {"outside the lists", u"Playful"_s, u"Pet Care"_s},
    };
    for (const Case &c : cases) {
        const QString id = createWorkspace(u"Odd"_s, {{u"tone"_s, c.tone}, {u"niche"_s, c.niche}});
        auto *page = open(id, u"Odd"_s);
        EXPECT_EQ(page->selectedTone(), c.tone) << c.name;
        EXPECT_EQ(selectedChips(page), QStringList{c.tone}) << c.name;
        // The stored tone gets a chip of its own beside the listed ones, hence one more than the
        // list holds.
        EXPECT_EQ(findAll<BrandToneChip>(page).size(), BrandKitEditorPage::tones.size() + 1) << c.name;
        auto *niche = findByObjectName<VDropdown>(page, u"brandKitNiche"_s);
        EXPECT_EQ(niche->displayText(), c.niche) << c.name;
        // Being among the items, and not just displayed, lets the user return to the stored niche
        // after trying another.
        EXPECT_TRUE(niche->items().contains(c.niche)) << c.name;

        // Saving another field writes the stored values back unchanged.
        findByObjectName<VField>(page, u"brandKitDemographic"_s)->setText(u"Pet owners"_s);
        // Both cases use the same workspace name and so the same message; a toast left from the
        // first would end the wait of the second too early.
        VToast::_dismiss();
        save(page);
        ASSERT_TRUE(waitUntil([] { return toastText().startsWith(u"Brand Kit saved"_s); })) << c.name;
        const QJsonObject saved = stored(id);
        EXPECT_EQ(saved.value(u"tone"_s).toString(), c.tone) << c.name;
        EXPECT_EQ(saved.value(u"niche"_s).toString(), c.niche) << c.name;
        EXPECT_EQ(saved.value(u"target_audience"_s).toString(), u"Pet owners"_s) << c.name;

        // A chip of the list still replaces it when the user picks one.
        chip(page, u"Professional"_s)->click();
        EXPECT_EQ(selectedChips(page), QStringList{u"Professional"_s}) << c.name;
        animations::safePop(page);
        pump(10);
    }
}

TEST_F(BrandKitEditorTest, WithoutToneOrNicheTheDefaultsShow)
{
    const QString id = createWorkspace(u"Plain"_s);
    auto *page = open(id, u"Plain"_s);
    EXPECT_EQ(selectedChips(page), QStringList{u"Professional"_s});
    EXPECT_EQ(page->selectedNiche(), u"AI & Technology"_s);
    EXPECT_EQ(page->demographic(), u""_s);
    // The default tone is one of the listed ones, so no extra chip appears here.
    EXPECT_EQ(findAll<BrandToneChip>(page).size(), BrandKitEditorPage::tones.size());

    // A workspace that cannot be read opens with the defaults too.
    auto *missing = open(u"no-such-workspace"_s, u"Gone"_s);
    // Opening has already waited for the page to report itself loaded, so a failed read must end
    // the loading state too.
    EXPECT_EQ(missing->selectedTone(), u"Professional"_s);
    EXPECT_EQ(missing->selectedNiche(), u"AI & Technology"_s);
}

TEST_F(BrandKitEditorTest, AFailedSaveSaysSoAndKeepsTheSelections)
{
    const QString id = createWorkspace(u"Doomed"_s);
    auto *page = open(id, u"Doomed"_s);
    chip(page, u"Witty"_s)->click();
    // Deleted only after the page has loaded, so the form is filled normally and the save is the
    // step that fails.
    runTask(ApiService::deleteWorkspace(id));

    save(page);
    // Checked before the event loop runs again: the click itself must mark the save as running, so
    // that the second tap finds it in progress.
    EXPECT_TRUE(page->isSaving());
    // A second tap while the first save runs sends nothing more.
    save(page);
    ASSERT_TRUE(waitUntil([] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), u"Save failed: Workspace not found."_s);
    EXPECT_EQ(VToast::current()->severity(), VToastSeverity::error);
    EXPECT_FALSE(page->isSaving());
    EXPECT_EQ(page->selectedTone(), u"Witty"_s);
    // The button has to work again after a failure, or the user could not retry with the
    // selections that were kept.
    EXPECT_TRUE(findByObjectName<GradientButton>(page, u"brandKitSave"_s)->isActionable());
}

TEST_F(BrandKitEditorTest, AReadMemberCannotEdit)
{
    const QString id = createWorkspace(u"Shared"_s, {{u"tone"_s, u"Casual"_s}});
    // This also signs the new member in, so the page opened next belongs to the reader and no
    // longer to the owner who created the workspace.
    joinAsMember(id, u"read"_s);
    auto *page = open(id, u"Shared"_s);
    EXPECT_EQ(page->selectedTone(), u"Casual"_s);
    EXPECT_FALSE(findByObjectName<GradientButton>(page, u"brandKitSave"_s)->isActionable());
    // The click still reaches the chip, and the selection must stay where it was.
    chip(page, u"Edgy"_s)->click();
    EXPECT_EQ(page->selectedTone(), u"Casual"_s);
    EXPECT_TRUE(findByObjectName<VField>(page, u"brandKitDemographic"_s)->lineEdit()->isReadOnly());
}

TEST_F(BrandKitEditorTest, ColumnsStandSideBySideFrom900)
{
    const QString id = createWorkspace(u"Wide"_s);
    auto *page = open(id, u"Wide"_s);
    // The window already opens at this size, so the first check sees the wide layout before
    // anything has crossed the limit.
    navigator->resize(1440, 900);
    pump(10);
    EXPECT_TRUE(page->isSideBySide());
    // 700 lies below the limit of 900. The page is already open, so it has to restack on a resize
    // and not just choose its layout once.
    navigator->resize(700, 900);
    pump(10);
    EXPECT_FALSE(page->isSideBySide());
}
