/*
 * Turns escaped exceptions into one warning line each. runDetached() and guarded() catch
 * everything and pass the current exception with its place to reportUncaught(), which takes the
 * text from ErrorDetails.
 */
#include "Utils/detached_task.h"

#include "Utils/app_error.h"
#include "engine/engine.h"
#include "engine/log.h"

#include <QDebug>

using namespace Qt::StringLiterals;

ErrorDetails ErrorDetails::from(const std::exception_ptr &error)
{
    ErrorDetails d;
    try {
        // Rethrowing a null pointer is undefined, so null skips the handlers and leaves kind and
        // text empty. AppError is caught ahead of std::exception, its base, which would otherwise
        // take it.
        if (error)
            std::rethrow_exception(error);
    } catch (const AppError &e) {
        d.error = u"AppError"_s;
        d.text = e.message();
    } catch (const engine::FacilityUnavailable &e) {
        d.error = u"FacilityUnavailable"_s;
        d.text = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        d.error = u"std::exception"_s;
        d.text = QString::fromUtf8(e.what());
    } catch (...) {
        d.error = u"unknown"_s;
        d.text = u"Unknown error"_s;
    }
    d.stack = u"(no stack trace is recorded for C++ exceptions)"_s;
    return d;
}

namespace detached_task {

void reportUncaught(const std::exception_ptr &error, const QString &where)
{
    const ErrorDetails d = ErrorDetails::from(error);
    qCWarning(lcApp).noquote() << u"Uncaught in %1: %2"_s.arg(where, d.text);
}

void runDetached(QCoro::Task<> task, const QString &where)
{
    // Task and place are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would vanish with the temporary lambda when this statement ends.
    [](QCoro::Task<> task, QString where) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            reportUncaught(std::current_exception(), where);
        }
    }(std::move(task), where);
}

void guarded(const std::function<void()> &function, const QString &where)
{
    try {
        function();
    } catch (...) {
        reportUncaught(std::current_exception(), where);
    }
}

} // namespace detached_task
