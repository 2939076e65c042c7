/*
 * Keeps developer applications as rows of developer_apps, one SQL statement per method. The
 * lookups that give an App share one column list and one row reader, so a search by owner, by key
 * hash or for a whole list yields the same shape. Settings go in as compact JSON text and are
 * parsed back on reading. Updates and removal match the id alone, so a caller acting for a user
 * establishes ownership first, as app() does with its uid condition.
 */
#include "store/developer_app_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// developerAppFrom reads these columns by position, so the order here and the indexes there change
// together. The trailing space lets a WHERE clause be appended directly.
const QString developerAppColumns = u"SELECT id, uid, key_prefix, data, is_active, created_at, last_used_at "
                                    "FROM developer_apps "_s;

DeveloperAppStore::App developerAppFrom(const QSqlQuery &row)
{
    // A NULL last_used_at becomes nullopt, and text that does not parse as a JSON object becomes
    // an empty object.
    return {.id = row.value(0).toString(),
            .uid = row.value(1).toString(),
            .keyPrefix = row.value(2).toString(),
            .data = QJsonDocument::fromJson(row.value(3).toString().toUtf8()).object(),
            .active = row.value(4).toInt() != 0,
            .createdAt = row.value(5).toString(),
            .lastUsedAt = row.value(6).isNull() ? std::nullopt : std::optional<QString>(row.value(6).toString())};
}

} // namespace

void DeveloperAppStore::create(const QString &id, const QString &uid, const QString &keyHash, const QString &keyPrefix,
                               const QJsonObject &data, const QDateTime &now)
{
    _db.exec(u"INSERT INTO developer_apps (id, uid, key_hash, key_prefix, data, is_active, created_at) "
             "VALUES (?, ?, ?, ?, ?, 1, ?)"_s,
             {id, uid, keyHash, keyPrefix, stored::compact(data), stored::isoText(now)});
}

std::optional<DeveloperAppStore::App> DeveloperAppStore::app(const QString &id, const QString &uid)
{
    auto query = _db.exec(developerAppColumns + u"WHERE id = ? AND uid = ?"_s, {id, uid});
    if (!query.next())
        return std::nullopt;
    return developerAppFrom(query);
}

QList<DeveloperAppStore::App> DeveloperAppStore::apps(const QString &uid)
{
    // The id settles the order of applications with equal created_at, so the list does not shuffle
    // between calls.
    auto query = _db.exec(developerAppColumns + u"WHERE uid = ? ORDER BY created_at, id"_s, {uid});
    QList<App> apps;
    while (query.next())
        apps.append(developerAppFrom(query));
    return apps;
}

std::optional<DeveloperAppStore::App> DeveloperAppStore::byKeyHash(const QString &keyHash)
{
    auto query = _db.exec(developerAppColumns + u"WHERE key_hash = ?"_s, {keyHash});
    if (!query.next())
        return std::nullopt;
    return developerAppFrom(query);
}

std::optional<QJsonObject> DeveloperAppStore::dataOf(const QString &id)
{
    const auto data = _db.scalar(u"SELECT data FROM developer_apps WHERE id = ?"_s, {id});
    // Only a missing row gives an invalid value: an unknown id yields nullopt, while a row holding
    // {} yields an empty object.
    if (!data.isValid())
        return std::nullopt;
    return QJsonDocument::fromJson(data.toString().toUtf8()).object();
}

void DeveloperAppStore::setData(const QString &id, const QJsonObject &data)
{
    // Replaces the whole object, so a key missing from data is gone afterwards. An unknown id
    // changes no row and raises nothing.
    _db.exec(u"UPDATE developer_apps SET data = ? WHERE id = ?"_s, {stored::compact(data), id});
}

void DeveloperAppStore::setActive(const QString &id, bool active)
{
    _db.exec(u"UPDATE developer_apps SET is_active = ? WHERE id = ?"_s, {active ? 1 : 0, id});
}

void DeveloperAppStore::remove(const QString &id)
{
    _db.exec(u"DELETE FROM developer_apps WHERE id = ?"_s, {id});
}

void DeveloperAppStore::noteUse(const QString &id, const QDateTime &now)
{
    _db.execAside(u"UPDATE developer_apps SET last_used_at = ? WHERE id = ?"_s, {stored::isoText(now), id});
}

} // namespace backend
