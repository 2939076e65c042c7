#pragma once

#include <QLoggingCategory>
#include <QtGlobal>

class QDateTime;
class QString;

// Diagnostic lines of the backend go to stderr through this category. They never carry
// passwords, tokens, keys or codes.
Q_DECLARE_LOGGING_CATEGORY(lcBackend)
// One line per answered request: method, path without its query, status and milliseconds.
Q_DECLARE_LOGGING_CATEGORY(lcRequests)

namespace backend {

// "2026-03-01T09:00:00.123Z INFO message": the time in UTC, the level, the message on one line.
QString logLine(QtMsgType type, const QString &message, const QDateTime &time);

// Writes every message of the process to stderr as logLine() shapes it.
void installLogFormat();

} // namespace backend
