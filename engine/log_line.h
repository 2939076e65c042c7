#pragma once

#include <QtGlobal>

#include <QLatin1StringView>

class QDateTime;
class QString;

// One log line of the studio or the backend: "2026-03-01T09:00:00.123Z INFO message", or with
// a category "2026-03-01T09:00:00.123Z WARN vantrel.network: message". The time is in UTC, and
// the message stays on one line.
namespace log_line {

// "DEBUG", "INFO", "WARN", "ERROR" or "FATAL".
QLatin1StringView levelName(QtMsgType type);
// The message on one line: a message that spans lines would read as several entries.
QString oneLine(const QString &message);

QString format(QtMsgType type, const char *category, const QString &message, const QDateTime &time);

// Writes the line to stderr; a fatal message then ends the process, as Qt's own handler does.
void write(QtMsgType type, const QString &line);

} // namespace log_line
