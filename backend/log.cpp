#include "log.h"

#include "../engine/log_line.h"

#include <QDateTime>
#include <QString>

Q_LOGGING_CATEGORY(lcBackend, "vantrel.backend", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRequests, "vantrel.requests", QtInfoMsg)

namespace backend {

namespace {

void writeLine(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    log_line::write(type, logLine(type, message, QDateTime::currentDateTimeUtc()));
}

} // namespace

QString logLine(QtMsgType type, const QString &message, const QDateTime &time)
{
    // The request lines' shape is read by people and scripts: the backend names no category.
    return log_line::format(type, nullptr, message, time);
}

void installLogFormat()
{
    qInstallMessageHandler(writeLine);
}

} // namespace backend
