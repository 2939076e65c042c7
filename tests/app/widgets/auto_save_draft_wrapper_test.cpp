/*
 * Runs a draft-saving wrapper around a text field against the singleton draft service and checks
 * when a stored draft is put back, when the banner shows, and when typing replaces or deletes the
 * draft. Each test stores a draft, builds the wrapper over a field and runs checked() to its end
 * before asserting, because the lookup is a task. Saves after typing are debounced, so tests wait
 * for the stored text or ask whether a save is pending. The service outlives a single test, so the
 * fixture resets it before and after.
 */
#include "Components/auto_save_draft_wrapper.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/Storage/preferences.h"
#include "UI/Feedback/draft_recovery_banner.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

class AutoSaveDraftWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service().resetForTesting();
        // A short delay keeps the waits for debounced saves brief; the closing test raises it so
        // that the save cannot run.
        service().setDebounceForTesting(20ms);
    }
    void TearDown() override { service().resetForTesting(); }

    static DraftAutoSaveService &service() { return DraftAutoSaveService::instance(); }
    static void store(const QString &key, const QString &text) { runTask(service().saveDraftImmediately(key, text)); }
    // An empty optional means that no draft exists, which is different from a draft whose text is
    // empty.
    static std::optional<QString> stored(const QString &key)
    {
        const auto draft = runTask(service().getDraft(key));
        return draft ? std::optional<QString>(draft->text) : std::nullopt;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both resets run while
    // it is in place.
    ScopedPreferencesFile preferences;
};

TEST_F(AutoSaveDraftWrapperTest, RestoresIntoAnEmptyFieldAndShowsTheAge)
{
    store(u"linkedin_post_ws1"_s, u"Half-written post"_s);
    auto *field = new QPlainTextEdit;
    AutoSaveDraftWrapper wrapper(u"linkedin_post_ws1"_s, field);
    runTask(wrapper.checked());
    EXPECT_EQ(field->toPlainText(), u"Half-written post"_s);
    ASSERT_TRUE(wrapper.isBannerShown());
    ASSERT_TRUE(wrapper.banner());
    EXPECT_EQ(wrapper.banner()->ageText(), u"just now"_s);
}

TEST_F(AutoSaveDraftWrapperTest, FieldThatOpensWithTextDecidesWhetherTheBannerShows)
{
    store(u"k"_s, u"the draft"_s);
    {
        // Editing an existing post: no banner; the first keystroke overwrites the draft.
        auto *field = new QLineEdit(u"existing post"_s);
        AutoSaveDraftWrapper wrapper(u"k"_s, field);
        runTask(wrapper.checked());
        EXPECT_FALSE(wrapper.isBannerShown());
        EXPECT_EQ(field->text(), u"existing post"_s);
        EXPECT_EQ(stored(u"k"_s), u"the draft"_s);
        field->setText(u"existing post!"_s);
        ASSERT_TRUE(waitUntil([&] { return stored(u"k"_s) == u"existing post!"_s; }));
    }
    store(u"k"_s, u"the draft"_s);
    {
        // The field differs from the draft only by its outer spaces, and that still counts as the
        // same text.
        auto *field = new QLineEdit(u"  the draft "_s);
        AutoSaveDraftWrapper wrapper(u"k"_s, field);
        runTask(wrapper.checked());
        EXPECT_TRUE(wrapper.isBannerShown());
        EXPECT_EQ(field->text(), u"  the draft "_s);   // untouched
    }
}

TEST_F(AutoSaveDraftWrapperTest, SwitchedOffRestoresNothingAndSavesNothing)
{
    store(u"k"_s, u"kept"_s);
    runTask(service().setEnabled(false));
    auto *field = new QLineEdit;
    AutoSaveDraftWrapper wrapper(u"k"_s, field);
    runTask(wrapper.checked());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(wrapper.isBannerShown());
    field->setText(u"typed"_s);
    EXPECT_FALSE(service().hasPending(u"k"_s));
    // Switched on again before reading: "kept" shows both that "typed" was not saved and that
    // switching off did not delete the draft.
    runTask(service().setEnabled(true));
    EXPECT_EQ(stored(u"k"_s), u"kept"_s);
}

TEST_F(AutoSaveDraftWrapperTest, ClearRemovesDraftAndTextDismissKeepsBoth)
{
    store(u"k"_s, u"draft text"_s);
    {
        auto *field = new QLineEdit;
        AutoSaveDraftWrapper wrapper(u"k"_s, field);
        runTask(wrapper.checked());
        wrapper.banner()->clickDismiss();
        EXPECT_FALSE(wrapper.isBannerShown());
        EXPECT_EQ(field->text(), u"draft text"_s);
        EXPECT_TRUE(stored(u"k"_s));
    }
    {
        // Depends on the block above: the dismissed draft is still stored, so a new empty field
        // gets it again.
        auto *field = new QLineEdit;
        AutoSaveDraftWrapper wrapper(u"k"_s, field);
        runTask(wrapper.checked());
        ASSERT_TRUE(wrapper.isBannerShown());
        wrapper.banner()->clickClear();
        ASSERT_TRUE(waitUntil([&] { return !wrapper.isBannerShown(); }));
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(stored(u"k"_s));
        EXPECT_FALSE(wrapper.restored());
    }
}

TEST_F(AutoSaveDraftWrapperTest, DeletingAllTextClearsAtOnceAndClosingDropsThePendingSave)
{
    store(u"k"_s, u"draft"_s);
    auto *field = new QLineEdit;
    auto wrapper = std::make_unique<AutoSaveDraftWrapper>(u"k"_s, field);
    runTask(wrapper->checked());
    field->clear();
    EXPECT_FALSE(stored(u"k"_s));   // no wait

    // With ten seconds to go the save cannot fire by itself, so a pending entry that vanishes on
    // reset was dropped, not written.
    service().setDebounceForTesting(10s);
    field->setText(u"typed just before closing"_s);
    EXPECT_TRUE(service().hasPending(u"k"_s));
    wrapper.reset();
    EXPECT_FALSE(service().hasPending(u"k"_s));
    EXPECT_FALSE(stored(u"k"_s));
}

TEST_F(AutoSaveDraftWrapperTest, AnotherKeyChecksAgainAndAnotherControllerTakesTheListener)
{
    store(u"b"_s, u"draft of b"_s);
    auto *first = new QLineEdit(u"something"_s);
    AutoSaveDraftWrapper wrapper(u"a"_s, first);
    runTask(wrapper.checked());
    EXPECT_FALSE(wrapper.isBannerShown());
    // A draft is restored only into an empty field, so "something" has to go before the key
    // changes.
    first->clear();
    wrapper.setDraftKey(u"b"_s);
    runTask(wrapper.checked());
    EXPECT_EQ(first->text(), u"draft of b"_s);
    EXPECT_TRUE(wrapper.isBannerShown());

    // A save still pending here would make the later hasPending check fail although the first
    // field is no longer listened to.
    ASSERT_TRUE(waitUntil([&] { return !service().hasPending(u"b"_s); }));   // the restore's own save
    QLineEdit second;
    wrapper.setController(&second);
    first->setText(u"ignored"_s);
    EXPECT_FALSE(service().hasPending(u"b"_s));
    second.setText(u"heard"_s);
    ASSERT_TRUE(waitUntil([&] { return stored(u"b"_s) == u"heard"_s; }));
}

} // namespace
