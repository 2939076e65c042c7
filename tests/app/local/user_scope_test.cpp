/*
 * Checks that state kept on the device belongs to one account at a time. After each change of
 * identity the tests call LocalUserScope::check(), which clears personal state when a different
 * user has signed in and leaves it alone otherwise.
 */
#include "local_fixture.h"
#include "support/task_runner.h"

using namespace Qt::StringLiterals;
using namespace testing_support;

class UserScope : public LocalFixture {};

TEST_F(UserScope, NextAccountFindsNoneOfTheLastOnesLocalState)
{
    auto &history = PromptHistoryService::instance();
    auto &drafts = DraftAutoSaveService::instance();
    runTask(history.recordPrompt(u"first user's idea"_s, u"general"_s));
    runTask(drafts.saveDraftImmediately(u"composer"_s, u"first user's draft"_s));
    runTask(RecentToolsService::instance().recordTool(u"script"_s));
    // One value tied to the account and one tied to the installation, so the clearing has to be
    // selective.
    store().setValue(u"active_workspace_id"_s, u"ws-of-user-1"_s);
    store().setValue(u"vantrelai_privacy_incognito_mode"_s, true);

    // The same user again changes nothing.
    LocalUserScope::instance().check();
    EXPECT_EQ(history.items().size(), 1);

    identity->signInAs(u"user-2"_s, u"token-2"_s);
    LocalUserScope::instance().check();

    EXPECT_TRUE(history.items().isEmpty());
    // Loading again shows that the stored copy is gone too, not just the list in memory.
    runTask(history.ensureLoaded());
    EXPECT_TRUE(history.items().isEmpty());
    EXPECT_FALSE(runTask(drafts.getDraft(u"composer"_s)).has_value());
    EXPECT_TRUE(RecentToolsService::instance().tools().isEmpty());
    EXPECT_FALSE(store().contains(u"active_workspace_id"_s));
    // Installation-wide choices stay.
    EXPECT_TRUE(store().boolValue(u"vantrelai_privacy_incognito_mode"_s, false));
    EXPECT_EQ(LocalUserScope::instance().owner(), u"user-2"_s);
}

TEST_F(UserScope, SigningOutKeepsTheStateForTheSameUser)
{
    auto &history = PromptHistoryService::instance();
    runTask(history.recordPrompt(u"kept"_s, u"general"_s));
    identity->setSignedOut();
    // With nobody signed in, check() must clear nothing, or the returning user would find an empty
    // history.
    LocalUserScope::instance().check();
    identity->signInAs(u"user-1"_s, u"token-1"_s);
    LocalUserScope::instance().check();
    EXPECT_EQ(history.items().size(), 1);
}
