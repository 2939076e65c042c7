#pragma once

#include "engine/identity_client.h"
#include "support/task_runner.h"

#include <QCoroTask>
#include <QString>

#include <utility>

namespace host_tests {

// A task that finishes with true once the given one has, so that runTask rethrows what it raised.
inline QCoro::Task<bool> finishedOf(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

template<typename T>
QCoro::Task<bool> finishedOf(QCoro::Task<T> task)
{
    co_await std::move(task);
    co_return true;
}

// The code of the IdentityError a task raises; empty when it succeeds or raises another type.
template<typename Task>
QString codeOf(Task task)
{
    try {
        testing_support::runTask(finishedOf(std::move(task)));
    } catch (const engine::IdentityError &error) {
        return error.code();
    }
    return {};
}

} // namespace host_tests
