#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace backend {

class Database;

// Results of finished jobs that a public link opens; none while there is no such result.
namespace published_results {

// The trend report of the finished job with this id.
std::optional<QJsonObject> trendReport(Database &database, const QString &jobId);
// The newest finished pitch deck under this slug.
std::optional<QJsonObject> pitchDeck(Database &database, const QString &slug);

} // namespace published_results

} // namespace backend
