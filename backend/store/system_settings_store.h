#pragma once

#include <QString>

#include <optional>

namespace backend {

class Database;

// Settings of the server that operators change at run time (the versions the app is told
// about, for one). A value stored here wins over the environment.
class SystemSettingsStore {
public:
    explicit SystemSettingsStore(Database &database) : _db(database) {}

    std::optional<QString> value(const QString &key);
    void set(const QString &key, const QString &value);
    void remove(const QString &key);

private:
    Database &_db;
};

} // namespace backend
