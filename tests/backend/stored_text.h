#pragma once

#include <QStringList>

#include <functional>

class QSqlDatabase;

namespace backend {
class Database;
}

namespace backend_tests {

// The tables of the database that hold `text` anywhere in a value, in any case: every column
// of every table, JSON and full-text shadows included.
QStringList tablesHolding(backend::Database &database, const QString &text);

// A database file as an earlier backend left it: the schema steps up to `version`, then what
// `fill` writes into it.
void writeOldDataFolder(const QString &path, int version, const std::function<void(QSqlDatabase &)> &fill);

} // namespace backend_tests
