#pragma once

#include <QStringList>

#include <functional>
#include <vector>

namespace backend {

class Database;

// One step of the schema. Steps run in order, each in its own transaction, and the
// database's user_version records the last one applied. Append new steps; never edit old ones.
struct Migration {
    int version;
    QStringList statements;
    // Runs after the statements, in the same transaction, where the step's SQL depends on the data.
    std::function<void(Database &)> then = {};
};

const std::vector<Migration> &migrations();

// Applies the steps the database has not seen yet; raises DatabaseError.
void migrate(Database &database);

} // namespace backend
