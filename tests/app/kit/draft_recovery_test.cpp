/*
 * Exercises the recovery of unsaved text: a service stores drafts by key after a waiting time, a
 * wrapper puts a stored draft back into its text field, and a banner lets the user clear or
 * dismiss it. The tests store a draft first, build the wrapper, wait for its lookup and then use
 * the banner's own link and button. They read the store again to see what survived.
 */
#include "Components/auto_save_draft_wrapper.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/Storage/preferences.h"
#include "UI/Feedback/draft_recovery_banner.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// The banner and the wrapper driven through the banner's own controls, with a short save wait.
class DraftRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service().resetForTesting();
        // Set after the reset, so that the reset cannot undo it.
        service().setDebounceForTesting(15ms);
    }
    void TearDown() override { service().resetForTesting(); }
    static DraftAutoSaveService &service() { return DraftAutoSaveService::instance(); }
    // Empty when nothing is stored under the key.
    static std::optional<DraftRestoreInfo> stored(const QString &key) { return runTask(service().getDraft(key)); }

    // As a member it exists before SetUp and outlives TearDown, so both resets of the service run
    // while it is in place.
    ScopedPreferencesFile preferences;
};

TEST_F(DraftRecoveryTest, BannerTellsTheAgeAndOffersClearAndDismiss)
{
    int cleared = 0;
    int dismissed = 0;
    DraftRecoveryBanner banner(u"5 mins ago"_s, [&] { ++cleared; }, [&] { ++dismissed; });
    auto *text = findByObjectName<QLabel>(&banner, u"draftRecoveryText"_s);
    ASSERT_TRUE(text);
    // The label holds rich text with a link, so the markup is removed before comparing.
    const QString shown = QTextDocumentFragment::fromHtml(text->text()).toPlainText();
    EXPECT_EQ(shown, u"Draft restored from 5 mins ago · Clear Draft"_s);
    emit text->linkActivated(u"clear"_s);
    EXPECT_EQ(cleared, 1);
    auto *close = findByObjectName<QToolButton>(&banner, u"draftDismiss"_s);
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), u"Dismiss"_s);
    close->click();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(DraftRecoveryTest, RestoreSavesAgainLaterAndDiscardEmptiesEverything)
{
    runTask(service().saveDraftImmediately(u"post_ws1"_s, u"Half a thought"_s));
    // Long enough that the timer cannot fire during the test; a save is then seen as pending until
    // flush forces it.
    service().setDebounceForTesting(10s);
    auto *field = new QPlainTextEdit;
    AutoSaveDraftWrapper wrapper(u"post_ws1"_s, field);
    // The lookup of the draft is asynchronous; the banner and the field are checked only once it
    // has finished.
    runTask(wrapper.checked());
    ASSERT_TRUE(wrapper.isBannerShown());
    EXPECT_EQ(field->toPlainText(), u"Half a thought"_s);
    EXPECT_TRUE(field->textCursor().selectedText().isEmpty());

    // Restoring is a change like typing: the text is saved once more after the wait.
    EXPECT_TRUE(service().hasPending(u"post_ws1"_s));
    service().flush(u"post_ws1"_s);
    EXPECT_FALSE(service().hasPending(u"post_ws1"_s));
    EXPECT_EQ(stored(u"post_ws1"_s)->text, u"Half a thought"_s);

    auto *link = findByObjectName<QLabel>(wrapper.banner(), u"draftRecoveryText"_s);
    ASSERT_TRUE(link);
    emit link->linkActivated(u"clear"_s);
    ASSERT_TRUE(waitUntil([&] { return !wrapper.isBannerShown(); }));
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_FALSE(stored(u"post_ws1"_s));
    // Emptying the field saves nothing back.
    QCoreApplication::processEvents();
    EXPECT_FALSE(stored(u"post_ws1"_s));
}

// Leaving the inner block destroys the wrapper, which drops the pending save instead of writing
// it. The store therefore still holds "Before", not "Before and after".
TEST_F(DraftRecoveryTest, ClosingWithinTheWaitKeepsTheDraftFromBeforeTheLastKeystroke)
{
    runTask(service().saveDraftImmediately(u"caption"_s, u"Before"_s));
    service().setDebounceForTesting(10s);
    {
        auto *field = new QPlainTextEdit;
        AutoSaveDraftWrapper wrapper(u"caption"_s, field);
        runTask(wrapper.checked());
        // Dismissing only hides the banner; unlike the clear link it leaves the restored text in
        // the field.
        findByObjectName<QToolButton>(wrapper.banner(), u"draftDismiss"_s)->click();
        EXPECT_FALSE(wrapper.isBannerShown());
        EXPECT_EQ(field->toPlainText(), u"Before"_s);
        field->setPlainText(u"Before and after"_s);
        EXPECT_TRUE(service().hasPending(u"caption"_s));
    }
    EXPECT_FALSE(service().hasPending(u"caption"_s));
    EXPECT_EQ(stored(u"caption"_s)->text, u"Before"_s);
}

} // namespace
