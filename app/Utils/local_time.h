#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Times from the backend, shown in the user's own time zone. The backend writes UTC; a time it
// writes without a zone is UTC too, never the reader's local time.
namespace local_time {

// The backend's ISO-8601 text as a local time; none when it does not parse.
std::optional<QDateTime> fromBackend(QStringView text);

// The backend's time in the local zone in the given QDateTime pattern ("MMM d, h:mm AP"); the
// fallback when it does not parse.
QString display(QStringView backendText, QStringView pattern, const QString &fallback = {});
QString display(const QDateTime &time, QStringView pattern);

} // namespace local_time
