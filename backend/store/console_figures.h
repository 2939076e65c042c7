#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace backend {

class Database;

// What the operators' console reads across every account.
namespace console_figures {

// total_users, active_users_30d (signed in since `activeSinceMs`), total_generations (saved ones
// and jobs), job_success_rate (a percentage text, null before any job finished) and open_flags.
QJsonObject stats(Database &database, qint64 activeSinceMs);
// The newest accounts whose address or name holds the text (every account for none), at most
// `limit`, as the console lists them.
QJsonArray users(Database &database, const QString &text, int limit);

} // namespace console_figures

} // namespace backend
