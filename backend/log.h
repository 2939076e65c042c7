#pragma once

#include <QLoggingCategory>
#include <QtGlobal>

class QByteArrayView;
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

// Writes every message of the process to stderr as logLine() shapes it; information goes out
// when the event loop of this thread (made before) next waits, warnings at once.
void installLogFormat();

// A line of lcRequests (one line, no secrets): as qCInfo would write it, and without its
// costs once installLogFormat() is in place.
void writeRequestLine(QByteArrayView line);

// An e-mail address as a log line shows it: enough to tell messages apart, not whose they are.
QString maskedAddress(const QString &address);

} // namespace backend
