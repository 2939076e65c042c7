#include "store/database.h"

#include "log.h"
#include "store/migrations.h"

#include <QFile>
#include <QSqlError>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int sqliteConstraint = 19;  // SQLITE_CONSTRAINT, the low byte of its extended codes

[[noreturn]] void raiseFailure(const QSqlQuery &query)
{
    const auto message = QString(u"a statement failed: "_s + query.lastError().text()).toStdString();
    if ((query.lastError().nativeErrorCode().toInt() & 0xff) == sqliteConstraint)
        throw ConstraintError(message);
    throw DatabaseError(message);
}

} // namespace

Database::Database(QString connectionName) : _connectionName(std::move(connectionName)) {}

Database::~Database()
{
    if (_db.isValid())
        _db.close();
    _db = QSqlDatabase();
    if (QSqlDatabase::contains(_connectionName))
        QSqlDatabase::removeDatabase(_connectionName);
}

bool Database::open(const QString &path, QString *error)
{
    _db = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connectionName);
    _db.setDatabaseName(path);
    if (!_db.open()) {
        if (error)
            *error = u"cannot open the database: "_s + _db.lastError().text();
        return false;
    }
    try {
        exec(u"PRAGMA foreign_keys = ON"_s);
        if (path != u":memory:"_s) {
            // Files written before may be readable by others; SQLite gives the journal the
            // database file's rights, so those are narrowed first.
            const auto narrow = [&path] {
                for (const auto *suffix : {"", "-wal", "-shm"}) {
                    if (const auto file = path + QLatin1StringView(suffix); QFile::exists(file))
                        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
                }
            };
            narrow();
            exec(u"PRAGMA journal_mode = WAL"_s);
            narrow();
        }
        migrate(*this);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool Database::isOpen() const { return _db.isOpen(); }

QSqlQuery Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(QString(u"cannot prepare a statement: "_s + query.lastError().text()).toStdString());
    for (const auto &value : values)
        query.addBindValue(value);
    if (!query.exec())
        raiseFailure(query);
    return query;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    auto query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

int Database::schemaVersion() { return scalar(u"PRAGMA user_version"_s).toInt(); }

Database::Transaction::Transaction(Database &database) : _database(database)
{
    if (!_database._db.transaction())
        throw DatabaseError("cannot begin a transaction");
}

Database::Transaction::~Transaction()
{
    if (!_done)
        _database._db.rollback();
}

void Database::Transaction::commit()
{
    if (!_database._db.commit())
        throw DatabaseError("cannot commit a transaction");
    _done = true;
}

} // namespace backend
