/*
 * Keeps key-to-text entries in SQLite tables through Qt's SQL module. The store holds only a
 * connection name; the file-local run function looks that connection up for each statement, binds
 * the values and throws AppError on failure. init registers and opens the connection, openBox then
 * creates a table and returns a LocalBox, and the box methods reach the connection through their
 * store, which must outlive them.
 */
#include "Services/local_box_store.h"

#include "Utils/app_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &values = {})
{
    // The false stops Qt from opening a closed connection on its own, so a statement on a closed
    // store fails instead.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    if (!query.prepare(sql))
        throw AppError(u"Local storage failed: "_s + query.lastError().text());
    // Values bind by position, so their order must match the question marks in the SQL.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw AppError(u"Local storage failed: "_s + query.lastError().text());
    // The query stands before its first row, so callers must call next() before reading a value.
    return query;
}

// Box names come from our code only, but a table name cannot be bound, so check it.
QString tableOf(const QString &box)
{
    static const QRegularExpression allowed(u"^[A-Za-z0-9_]+$"_s);
    if (!allowed.match(box).hasMatch())
        throw AppError(u"Invalid local box name."_s);
    // The prefix keeps box tables apart from other names in the file and lets a box name begin
    // with a digit: "2024" becomes box_2024.
    return u"box_"_s + box;
}

} // namespace

// Qt's connection registry is shared by the whole process, and adding a name twice replaces the
// earlier connection. The random suffix lets several stores exist side by side.
LocalBoxStore::LocalBoxStore() : _connection(u"local_box_store_"_s + QUuid::createUuid().toString(QUuid::Id128)) {}

LocalBoxStore::~LocalBoxStore()
{
    _boxes.clear();
    // A store that lives to the process's exit (the offline cache's) outlasts the SQL module's
    // own registry; the process is ending then and the file is closed with it.
    if (!QCoreApplication::instance())
        return;
    // False when init never got as far as registering the connection.
    if (QSqlDatabase::contains(_connection)) {
        {
            // The inner block ends this handle's life before removeDatabase, which warns about a
            // connection still in use while a handle to it exists.
            QSqlDatabase db = QSqlDatabase::database(_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(_connection);
    }
}

void LocalBoxStore::init(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw AppError(u"Local storage folder could not be created."_s);
    // The name is registered before the open is tried, so after a failed open it exists but is
    // closed.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connection);
    db.setDatabaseName(QDir(folder).filePath(u"vantrel_boxes.sqlite"_s));
    if (!db.open())
        throw AppError(u"Local storage could not be opened: "_s + db.lastError().text());
}

bool LocalBoxStore::isOpen() const
{
    // Both tests are needed: the name is absent before init, and present but closed after a failed
    // open.
    return QSqlDatabase::contains(_connection) && QSqlDatabase::database(_connection, false).isOpen();
}

LocalBox *LocalBoxStore::openBox(const QString &name)
{
    if (!isOpen())
        throw AppError(u"Local storage is not open."_s);
    run(_connection, u"CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL UNIQUE, value TEXT NOT NULL)"_s
                         .arg(tableOf(name)));
    // The caller gets a plain pointer; the store keeps ownership and ends the box in its
    // destructor.
    _boxes.push_back(std::unique_ptr<LocalBox>(new LocalBox(*this, name)));
    return _boxes.back().get();
}

std::optional<QString> LocalBox::get(const QString &key) const
{
    // Only the checked table name is put into the SQL text. The key is bound, so it may hold
    // quotes or any other characters.
    QSqlQuery query = run(_store._connection, u"SELECT value FROM %1 WHERE key = ?"_s.arg(tableOf(_name)), {key});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toString();
}

void LocalBox::put(const QString &key, const QString &value)
{
    // A plain insert would fail on an existing key because the column is UNIQUE. The update
    // changes the value alone, so seq and the place in entries() stay.
    run(_store._connection,
        u"INSERT INTO %1 (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s.arg(tableOf(_name)),
        {key, value});
}

QString LocalBox::add(const QString &value)
{
    // Running keys are never reused, even after removals.
    QSqlQuery query = run(_store._connection, u"SELECT seq FROM sqlite_sequence WHERE name = ?"_s, {tableOf(_name)});
    // The counter outlives deleted rows: after adding "1" to "3" and removing "3" it still reads
    // 3, so the next key is "4". A table without inserts has no counter row and starts from 0.
    const qint64 last = query.next() ? query.value(0).toLongLong() : 0;
    const QString key = QString::number(last + 1);
    put(key, value);
    return key;
}

void LocalBox::remove(const QString &key)
{
    // Deleting an absent key matches no row and raises nothing.
    run(_store._connection, u"DELETE FROM %1 WHERE key = ?"_s.arg(tableOf(_name)), {key});
}

QList<std::pair<QString, QString>> LocalBox::entries() const
{
    QList<std::pair<QString, QString>> found;
    // Sorting by seq gives insertion order; sorting by key would put "10" before "2", as keys are
    // text.
    QSqlQuery query = run(_store._connection, u"SELECT key, value FROM %1 ORDER BY seq"_s.arg(tableOf(_name)));
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString()});
    return found;
}
