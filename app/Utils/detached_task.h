#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

// What is known of a failure: the error's kind, its text and a stack trace where one exists.
struct ErrorDetails {
    QString error;
    QString text;
    QString stack;

    static ErrorDetails from(const std::exception_ptr &error);
};

// Work that nobody waits for, and calls whose errors nobody above handles: an error that escapes
// them becomes one diagnostic line instead of ending the process.
namespace detached_task {

// One diagnostic line for an error that nothing else handled.
void reportUncaught(const std::exception_ptr &error, const QString &where);
// Runs a task nobody waits for; an error that escapes it becomes one diagnostic line.
void runDetached(QCoro::Task<> task, const QString &where);
// Calls the function; an error that escapes it becomes one diagnostic line.
void guarded(const std::function<void()> &function, const QString &where);

} // namespace detached_task
