#include "engine/first_frame.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace {

struct Case {
    const char *name;
    bool painted;   // shown and painted, or destroyed before it ever was
};

const Case kCases[] = {
    {"painted", true},
    {"destroyed unpainted", false},
};

} // namespace

TEST(FirstFrameTest, FillThreadsAreHeldToOneUntilTheFirstFrameThenGivenBack)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // A pool of one thread would not show the hold, whatever the machine's cores.
    const int ownThreads = pool->maxThreadCount();
    const int threads = 4;
    pool->setMaxThreadCount(threads);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<QWidget>();
        window->resize(320, 200);
        bool painted = false;
        engine::holdFillThreadsUntilFirstPainted(window.get());
        engine::whenFirstPainted(window.get(), [&] { painted = true; });
        EXPECT_EQ(pool->maxThreadCount(), 1);
        pump(10);
        EXPECT_EQ(pool->maxThreadCount(), 1) << "nothing painted yet";
        if (c.painted) {
            window->show();
            ASSERT_TRUE(waitUntil([&] { return painted; }));
        } else {
            window.reset();
        }
        EXPECT_EQ(pool->maxThreadCount(), threads);
        // Given back once: a later change of the pool's size is not undone.
        pool->setMaxThreadCount(threads + 1);
        window.reset();
        pump(10);
        EXPECT_EQ(pool->maxThreadCount(), threads + 1);
        pool->setMaxThreadCount(threads);
    }
    pool->setMaxThreadCount(ownThreads);
}
