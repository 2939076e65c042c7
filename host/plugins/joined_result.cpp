#include "joined_result.h"

#include <QCoroSignal>

void JoinedResult::finish(QString value)
{
    if (_done)
        return;
    _done = true;
    _value = std::move(value);
    Q_EMIT finished();
}

void JoinedResult::fail(std::exception_ptr error)
{
    if (_done)
        return;
    _done = true;
    _error = std::move(error);
    Q_EMIT finished();
}

QCoro::Task<QString> JoinedResult::wait()
{
    if (!_done)
        co_await qCoro(this, &JoinedResult::finished);
    if (_error)
        std::rethrow_exception(_error);
    // A copy for every waiter: QCoro moves from a non-const lvalue that is co_returned.
    co_return QString(_value);
}
