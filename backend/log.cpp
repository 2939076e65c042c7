#include "log.h"

#include <QDateTime>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcBackend, "vantrel.backend", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRequests, "vantrel.requests", QtInfoMsg)

namespace backend {

namespace {

QLatin1StringView levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "DEBUG"_L1;
    case QtInfoMsg: return "INFO"_L1;
    case QtWarningMsg: return "WARN"_L1;
    case QtCriticalMsg: return "ERROR"_L1;
    case QtFatalMsg: return "FATAL"_L1;
    }
    return "INFO"_L1;
}

void writeLine(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const auto line = logLine(type, message, QDateTime::currentDateTimeUtc()).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fputc('\n', stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString logLine(QtMsgType type, const QString &message, const QDateTime &time)
{
    // A message that spans lines would read as several entries to whoever follows the log.
    QString flat = message;
    flat.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
    return time.toUTC().toString(Qt::ISODateWithMs) + u' ' + levelName(type) + u' ' + flat;
}

void installLogFormat()
{
    qInstallMessageHandler(writeLine);
}

} // namespace backend
