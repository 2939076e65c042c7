/*
 * Turns a Qt message into one line of text and writes it to stderr; format flattens the message,
 * and write adds the closing line break.
 */
#include "engine/log_line.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace log_line {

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

QString oneLine(const QString &message)
{
    if (!message.contains(u'\n') && !message.contains(u'\r'))
        return message;
    QString flat = message;
    // The pair goes first so that it becomes one space: "a\r\nb" gives "a b", where replacing each
    // character alone would leave two.
    return flat.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
}

QString format(QtMsgType type, const char *category, const QString &message, const QDateTime &time)
{
    QString line = time.toUTC().toString(Qt::ISODateWithMs) + u' ' + levelName(type) + u' ';
    // A null or empty category leaves out the prefix and its colon.
    if (category && *category)
        line += QLatin1StringView(category) + u": "_s;
    return line + oneLine(message);
}

void write(QtMsgType type, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace log_line
