#include "log.h"

#include "../engine/log_line.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>

Q_LOGGING_CATEGORY(lcBackend, "vantrel.backend", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRequests, "vantrel.requests", QtInfoMsg)

namespace backend {

namespace {

// "2026-03-01T09:00:00.123Z" for milliseconds since the epoch. The date and time of day are
// worked out once a second: formatting a QDateTime for every request line cost more than the
// rest of answering GET /health.
QByteArray timeText(qint64 msecs)
{
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local QByteArray secondText;
    const qint64 now = msecs / 1000;
    if (now != second) {
        second = now;
        secondText = QDateTime::fromMSecsSinceEpoch(now * 1000, Qt::UTC).toString(Qt::ISODate).chopped(1).toLatin1();
    }
    const int ms = int(msecs % 1000);
    const char milliseconds[] = {'.', char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), 'Z'};
    return secondText + QByteArrayView(milliseconds, sizeof milliseconds);
}

// Information waits until the event loop has nothing more to do, or until enough of it came,
// and goes out in one write: a write to stderr for each request line cost nearly a third of
// answering GET /health under load. Warnings and worse go at once, after what waits.
constexpr qsizetype maxWaitingBytes = 64 * 1024;
QMutex waitingLock;
QByteArray waiting;
std::atomic_bool holding = false;  // while the main event loop flushes what waits

void flushWaiting()
{
    QByteArray out;
    {
        QMutexLocker lock(&waitingLock);
        out.swap(waiting);
    }
    if (!out.isEmpty())
        std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
}

void writeLine(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QByteArray line = timeText(QDateTime::currentMSecsSinceEpoch()) + ' ' + QByteArrayView(log_line::levelName(type)) + ' '
                      + log_line::oneLine(message).toUtf8() + '\n';
    if ((type == QtInfoMsg || type == QtDebugMsg) && holding) {
        QMutexLocker lock(&waitingLock);
        waiting += line;
        if (waiting.size() < maxWaitingBytes)
            return;
    } else {
        flushWaiting();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    flushWaiting();
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void writeRequestLine(QByteArrayView line)
{
    if (!holding || !lcRequests().isInfoEnabled()) {
        qCInfo(lcRequests).noquote() << QString::fromUtf8(line);
        return;
    }
    // Straight into what waits: through Qt's message handling this one line a request cost
    // as much as answering GET /health.
    const QByteArray text = timeText(QDateTime::currentMSecsSinceEpoch()) + " INFO " + line + '\n';
    QMutexLocker lock(&waitingLock);
    waiting += text;
    if (waiting.size() >= maxWaitingBytes) {
        lock.unlock();
        flushWaiting();
    }
}

QString logLine(QtMsgType type, const QString &message, const QDateTime &time)
{
    // The request lines' shape is read by people and scripts: the backend names no category.
    return log_line::format(type, nullptr, message, time);
}

void installLogFormat()
{
    std::atexit(flushWaiting);
    if (auto *dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &flushWaiting);
        holding = true;
    }
    qInstallMessageHandler(writeLine);
}

QString maskedAddress(const QString &address)
{
    const auto at = address.lastIndexOf(u'@');
    if (at < 1)
        return QStringLiteral("***");
    return address.left(1) + QStringLiteral("***") + address.mid(at);
}

} // namespace backend
