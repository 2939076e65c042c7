// Everything that calls Qt SQL, in a module of its own: the studio loads the SQL library and its
// SQLite driver only when the local boxes open.
#include "Platform/box_store_module.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

class SqliteDatabase final : public box_store_module::Database {
public:
    SqliteDatabase() : _connection(u"local_box_store_"_s + QUuid::createUuid().toString(QUuid::Id128)) {}

    ~SqliteDatabase() override
    {
        // A store that lives to the process's exit (the offline cache's) outlasts the SQL
        // module's own registry; the process is ending then and the file is closed with it.
        if (!QCoreApplication::instance() || !QSqlDatabase::contains(_connection))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(_connection);
    }

    bool open(const QString &file, QString &error)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connection);
        db.setDatabaseName(file);
        if (db.open())
            return true;
        error = db.lastError().text();
        return false;
    }

    bool isOpen() const override
    {
        return QSqlDatabase::contains(_connection) && QSqlDatabase::database(_connection, false).isOpen();
    }

    std::optional<QList<QVariantList>> run(const QString &sql, const QVariantList &values, QString &error) override
    {
        QSqlQuery query(QSqlDatabase::database(_connection, false));
        if (!query.prepare(sql)) {
            error = query.lastError().text();
            return std::nullopt;
        }
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec()) {
            error = query.lastError().text();
            return std::nullopt;
        }
        QList<QVariantList> rows;
        while (query.next()) {
            QVariantList row;
            const int columns = query.record().count();
            row.reserve(columns);
            for (int column = 0; column < columns; ++column)
                row.append(query.value(column));
            rows.append(std::move(row));
        }
        return rows;
    }

private:
    QString _connection;
};

} // namespace

extern "C" Q_DECL_EXPORT std::unique_ptr<box_store_module::Database> vantrel_box_store_open(const QString &file, QString &error)
{
    auto database = std::make_unique<SqliteDatabase>();
    if (!database->open(file, error))
        return nullptr;
    return database;
}

static_assert(std::is_same_v<decltype(vantrel_box_store_open), box_store_module::Open>);
