#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <stdexcept>

namespace backend {

// A failed statement; the router answers it as a 500 with one log line.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A statement refused by a constraint (a missing value, a duplicate, a dangling reference):
// the caller sent something the stored data cannot take, so the router answers 409.
class ConstraintError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// One SQLite connection, named per Server instance. Statements take bound values only.
class Database {
public:
    explicit Database(QString connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens a file, or private memory for ":memory:", and brings the schema up to date.
    bool open(const QString &path, QString *error);
    bool isOpen() const;

    // Runs one statement with positional ("?") values; raises DatabaseError.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    int schemaVersion();

    // All-or-nothing work: rolls back unless commit() was called. Does not nest.
    class Transaction {
    public:
        explicit Transaction(Database &database);
        ~Transaction();
        void commit();
    private:
        Database &_database;
        bool _done = false;
    };

    QSqlDatabase &handle() { return _db; }

private:
    QString _connectionName;
    QSqlDatabase _db;
};

} // namespace backend
