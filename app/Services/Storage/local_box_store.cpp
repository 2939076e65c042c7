/*
 * Keeps key-to-text entries in tables of one SQLite file, reached through a database object that
 * an opener function, looked up by module name and symbol, creates. init has to succeed before
 * openBox, which makes the table and hands out a LocalBox. The box methods then build their SQL
 * and send it back through LocalBoxStore::run, where a failure becomes an AppError. Each box holds
 * a reference to its store, so it is usable only while the store lives.
 */
#include "Services/Storage/local_box_store.h"

#include "Platform/app_module.h"
#include "Platform/box_store_module.h"
#include "Utils/app_error.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Box names come from our code only, but a table name cannot be bound, so check it.
QString tableOf(const QString &box)
{
    static const QRegularExpression allowed(u"^[A-Za-z0-9_]+$"_s);
    if (!allowed.match(box).hasMatch())
        throw AppError(u"Invalid local box name."_s);
    return u"box_"_s + box;
}

} // namespace

LocalBoxStore::LocalBoxStore() = default;

LocalBoxStore::~LocalBoxStore()
{
    // The store owns its boxes, so the pointers openBox gave out dangle from here on.
    _boxes.clear();
}

void LocalBoxStore::init(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw AppError(u"Local storage folder could not be created."_s);
    auto *open = app_module::function<box_store_module::Open>(box_store_module::name, box_store_module::openSymbol);
    QString error;
    auto database = open(QDir(folder).filePath(u"vantrel_boxes.sqlite"_s), error);
    if (!database)
        throw AppError(u"Local storage could not be opened: "_s + error);
    // Assigned only after a successful open, so a failed init leaves the member as it was and
    // isOpen stays false on a first try.
    _database = std::move(database);
}

bool LocalBoxStore::isOpen() const
{
    return _database && _database->isOpen();
}

QList<QVariantList> LocalBoxStore::run(const QString &sql, const QVariantList &values)
{
    if (!_database)
        throw AppError(u"Local storage is not open."_s);
    QString error;
    auto rows = _database->run(sql, values, error);
    // A failed statement gives no row list at all, while a query that matches nothing gives an
    // empty one and passes.
    if (!rows)
        throw AppError(u"Local storage failed: "_s + error);
    return std::move(*rows);
}

LocalBox *LocalBoxStore::openBox(const QString &name)
{
    if (!isOpen())
        throw AppError(u"Local storage is not open."_s);
    // UNIQUE on key is what the ON CONFLICT clause in put relies on, and AUTOINCREMENT makes
    // SQLite keep the counter that add reads.
    run(u"CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL UNIQUE, value TEXT NOT NULL)"_s
            .arg(tableOf(name)));
    // The constructor is private, so make_unique could not call it. Holding boxes by pointer keeps
    // earlier results valid as more are opened; opening a name twice gives two objects over one
    // table.
    _boxes.push_back(std::unique_ptr<LocalBox>(new LocalBox(*this, name)));
    return _boxes.back().get();
}

std::optional<QString> LocalBox::get(const QString &key) const
{
    const auto rows = _store.run(u"SELECT value FROM %1 WHERE key = ?"_s.arg(tableOf(_name)), {key});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0).toString();
}

void LocalBox::put(const QString &key, const QString &value)
{
    // Updating in place keeps the row's seq, so an overwritten entry holds its position in
    // entries().
    _store.run(u"INSERT INTO %1 (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s.arg(tableOf(_name)),
               {key, value});
}

QString LocalBox::add(const QString &value)
{
    // Running keys are never reused, even after removals.
    const auto rows = _store.run(u"SELECT seq FROM sqlite_sequence WHERE name = ?"_s, {tableOf(_name)});
    // SQLite has no counter row before the table's first insert, so the first key is "1". With a
    // counter of 7 the key is "8", even if row 7 was deleted.
    const qint64 last = rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
    const QString key = QString::number(last + 1);
    put(key, value);
    return key;
}

void LocalBox::remove(const QString &key)
{
    _store.run(u"DELETE FROM %1 WHERE key = ?"_s.arg(tableOf(_name)), {key});
}

QList<std::pair<QString, QString>> LocalBox::entries() const
{
    QList<std::pair<QString, QString>> found;
    for (const QVariantList &row : _store.run(u"SELECT key, value FROM %1 ORDER BY seq"_s.arg(tableOf(_name))))
        found.append({row.value(0).toString(), row.value(1).toString()});
    return found;
}
