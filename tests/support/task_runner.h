#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace testing_support {

using namespace std::chrono_literals;

// How long a wait may last before the test calls it hung. Generous, because the suite runs
// many processes side by side on a busy machine; a wait whose condition is met returns at once.
inline constexpr std::chrono::milliseconds kWaitLimit = 30s;

// Raised when a task does not finish within the time limit of runTask.
class TaskTimedOut : public std::runtime_error {
public:
    TaskTimedOut() : std::runtime_error("the task did not finish within its time limit") {}
};

namespace detail {
template<typename T>
struct TaskState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
template<>
struct TaskState<void> {
    bool done = false;
    std::exception_ptr error;
};

// Spins the event loop until the state is done or the limit passes. The state is shared so
// that a task which outlives a timed-out wait still has somewhere to write.
template<typename T>
void spin(const std::shared_ptr<TaskState<T>> &state, std::chrono::milliseconds limit)
{
    if (state->done) {
        if (state->error)
            std::rethrow_exception(state->error);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (state->done)
            loop.quit();
    });
    timer.start(limit);
    poll.start(1);
    loop.exec();
    if (!state->done)
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
}
} // namespace detail

// Runs a task to completion on the event loop and returns its value; rethrows its error;
// raises TaskTimedOut when it takes longer than the limit.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = kWaitLimit)
{
    auto state = std::make_shared<detail::TaskState<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<detail::TaskState<T>> state) -> QCoro::Task<> {
        try {
            state->value.emplace(co_await std::move(task));
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }(std::move(task), state);
    detail::spin(state, limit);
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

inline void runTask(QCoro::Task<> task, std::chrono::milliseconds limit = kWaitLimit)
{
    auto state = std::make_shared<detail::TaskState<void>>();
    [](QCoro::Task<> task, std::shared_ptr<detail::TaskState<void>> state) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }(std::move(task), state);
    detail::spin(state, limit);
}

// The message of the exception a task raises, or an empty text when it succeeds.
template<typename Task>
std::string errorOf(Task &&task, std::chrono::milliseconds limit = kWaitLimit)
{
    try {
        runTask(std::forward<Task>(task), limit);
    } catch (const TaskTimedOut &) {
        throw;
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

// Processes events until the predicate holds or the limit passes; returns whether it held.
template<typename Predicate>
bool waitUntil(Predicate predicate, std::chrono::milliseconds limit = kWaitLimit)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool held = predicate();
    if (held)
        return true;
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate()) {
            held = true;
            loop.quit();
        }
    });
    deadline.start(limit);
    poll.start(1);
    loop.exec();
    return held;
}

} // namespace testing_support
