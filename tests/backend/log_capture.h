/*
 * Collects the process's Qt log messages through a static message handler that finds the living
 * instance in one shared pointer, so keep a single capture alive at a time. Messages are stored
 * and not passed on to the previous handler, which the destructor puts back.
 */
#pragma once

#include "log.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace backend_tests {

// Every line the process logs while it lives, as the backend writes them.
class LogCapture {
public:
    LogCapture() : _previous(qInstallMessageHandler(&LogCapture::take)) { current = this; }
    ~LogCapture()
    {
        qInstallMessageHandler(_previous);
        current = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&_mutex);
        return _lines;
    }

private:
    static void take(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Empty between installing the handler and setting the pointer in the constructor; a
        // message logged then is dropped.
        if (!current)
            return;
        QMutexLocker lock(&current->_mutex);
        current->_lines.append(backend::logLine(type, message, QDateTime::currentDateTimeUtc()));
    }
    static inline LogCapture *current = nullptr;
    QtMessageHandler _previous;
    mutable QMutex _mutex;
    QStringList _lines;
};

} // namespace backend_tests
