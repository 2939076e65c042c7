/*
 * Checks deletes that hide an item at once and send the request only after an undo window. Each
 * test calls remove, which hands the coordinator a commit, a hide and a restore step, then
 * triggers Undo, lets the window pass, closes the screen or commits everything. The flags and the
 * request counter in the fixture record which steps ran. The coordinator is process-wide, so it is
 * reset around each test.
 */
#include "Components/optimistic_action_coordinator.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/app_error.h"
#include "support/task_runner.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// One screen with one item and a backend that counts delete requests.
class OptimisticDeleteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coordinator.resetForTesting();
        // Short enough for fast tests; the qWait times below are chosen against these 60 ms.
        coordinator.setUndoWindowForTesting(60ms);
        screen = std::make_unique<QWidget>();
        screen->resize(600, 400);
        screen->show();
    }
    // The steps capture this fixture, so pending ones must be dropped before it is destroyed.
    void TearDown() override { coordinator.resetForTesting(); }

    void remove(const QString &key = u"history_1_script"_s)
    {
        coordinator.performOptimisticDelete(
            key, screen.get(), u"Script"_s,
            [this]() -> QCoro::Task<> {
                // Counted before the throw, so a refused delete also shows up as a request.
                ++requests;
                if (refuse)
                    throw AppError(u"refused"_s);
                co_return;
            },
            [this] { shown = false; }, [this] { shown = true; });
    }
    QString snackText() const
    {
        const VSnackBar *bar = currentVSnackBar(screen.get());
        return bar ? bar->message() : QString();
    }

    OptimisticActionCoordinator &coordinator = OptimisticActionCoordinator::instance();
    std::unique_ptr<QWidget> screen;
    bool shown = true;
    bool refuse = false;
    int requests = 0;
};

TEST_F(OptimisticDeleteTest, UndoWithinTheWindowSendsNothing)
{
    remove();
    EXPECT_FALSE(shown);
    EXPECT_EQ(snackText(), u"Script deleted"_s);
    currentVSnackBar(screen.get())->triggerAction();
    EXPECT_TRUE(shown);
    EXPECT_EQ(snackText(), u"Script restored"_s);
    // Twice the window, so a timer that Undo had failed to stop would have fired by now.
    QTest::qWait(120);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(coordinator.isPending(u"history_1_script"_s));
}

TEST_F(OptimisticDeleteTest, WithoutUndoExactlyOneDeleteIsSentAndLateUndoChangesNothing)
{
    remove();
    // The bar may be deleted when the window ends; QPointer then turns null, where a raw pointer
    // would dangle.
    QPointer<VSnackBar> bar = currentVSnackBar(screen.get());
    ASSERT_TRUE(bar);
    ASSERT_TRUE(waitUntil([&] { return requests == 1; }));
    EXPECT_EQ(currentVSnackBar(screen.get()), nullptr) << "the Undo goes with its window";
    if (bar)
        bar->triggerAction();
    QTest::qWait(80);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(shown);
}

TEST_F(OptimisticDeleteTest, SameKeyTwiceCommitsTheFirstAtOnce)
{
    remove();
    remove();
    // Checked without turning the event loop: the second call itself commits the first delete,
    // then opens a window of its own.
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(coordinator.isPending(u"history_1_script"_s));
    ASSERT_TRUE(waitUntil([&] { return requests == 2; }));
}

TEST_F(OptimisticDeleteTest, RefusedCommitRestoresWithAMessage)
{
    refuse = true;
    remove();
    // The request is counted before the refusal comes back, so the wait also covers the restore.
    ASSERT_TRUE(waitUntil([&] { return requests == 1 && shown; }));
    EXPECT_EQ(snackText(), u"Failed to delete Script. Restored."_s);
    EXPECT_FALSE(coordinator.isPending(u"history_1_script"_s));
}

TEST_F(OptimisticDeleteTest, ClosedScreenStillCommitsButIsNotTouched)
{
    refuse = true;
    remove();
    screen.reset();
    ASSERT_TRUE(waitUntil([&] { return requests == 1; }));
    // Gives the refusal time to be handled; a restore step would set `shown` back to true.
    QTest::qWait(20);
    EXPECT_FALSE(shown);   // the restore step of a closed screen never ran
}

TEST_F(OptimisticDeleteTest, QuittingCommitsWhatIsPending)
{
    // Far longer than the test, so the requests can only come from commitAllPending.
    coordinator.setUndoWindowForTesting(10min);
    remove(u"chat_convo_1"_s);
    remove(u"recurring_template_2"_s);
    coordinator.commitAllPending();
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(coordinator.isPending(u"chat_convo_1"_s));
}

} // namespace
