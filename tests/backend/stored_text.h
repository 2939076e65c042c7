#pragma once

#include <QStringList>

namespace backend {
class Database;
}

namespace backend_tests {

// The tables of the database that hold `text` anywhere in a value, in any case: every column
// of every table, JSON and full-text shadows included.
QStringList tablesHolding(backend::Database &database, const QString &text);

} // namespace backend_tests
