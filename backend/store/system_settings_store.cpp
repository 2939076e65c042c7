/*
 * Keeps text settings in one table, at most one row per key: setting a key replaces its value, and
 * removing it makes the next read report nothing stored.
 */
#include "store/system_settings_store.h"

#include "store/database.h"

using namespace Qt::StringLiterals;

namespace backend {

std::optional<QString> SystemSettingsStore::value(const QString &key)
{
    const QVariant found = _db.scalar(u"SELECT value FROM system_settings WHERE key = ?"_s, {key});
    // An empty stored text still counts as a setting.
    if (!found.isValid())
        return std::nullopt;
    return found.toString();
}

void SystemSettingsStore::set(const QString &key, const QString &value)
{
    _db.exec(u"INSERT INTO system_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s,
             {key, value});
}

void SystemSettingsStore::remove(const QString &key)
{
    _db.exec(u"DELETE FROM system_settings WHERE key = ?"_s, {key});
}

} // namespace backend
