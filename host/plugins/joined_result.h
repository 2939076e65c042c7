#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>

// The outcome of one operation in flight that several callers wait for together: the first
// caller starts the work, later ones join it instead of starting it again.
class JoinedResult final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void finish(QString value);
    void fail(std::exception_ptr error);
    bool isDone() const { return _done; }

    // The value, or the error rethrown; waits until the operation ends. The caller keeps the
    // object alive (it is shared) while it waits.
    QCoro::Task<QString> wait();

Q_SIGNALS:
    void finished();

private:
    bool _done = false;
    QString _value;
    std::exception_ptr _error;
};
