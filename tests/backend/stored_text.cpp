/*
 * Searches every table of a SQLite database for a piece of text, and builds database files at an
 * older schema version. The search takes its table and column names from the schema itself, so a
 * table added later is covered without a change here.
 */
#include "stored_text.h"

#include "store/database.h"
#include "store/migrations.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace backend_tests {

namespace {

// Names cannot be bound as parameters, so they are quoted and inner quotes doubled: a"b becomes
// "a""b".
QString quotedStoredTextName(QString name)
{
    return u'"' + name.replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

QStringList tablesHolding(backend::Database &database, const QString &text)
{
    QStringList tables;
    {
        auto query = database.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
        while (query.next())
            tables.append(query.value(0).toString());
    }
    QStringList holding;
    for (const auto &table : tables) {
        QStringList tests;
        {
            auto query = database.exec(u"SELECT name FROM pragma_table_info(?)"_s, {table});
            // A NULL value makes this test NULL, which counts as no match in the joined OR.
            while (query.next())
                tests.append(u"instr(lower(CAST(%1 AS TEXT)), lower(?)) > 0"_s.arg(quotedStoredTextName(query.value(0).toString())));
        }
        if (tests.isEmpty())
            continue;
        // One copy of the text for each column's placeholder.
        const QVariantList values(tests.size(), text);
        const auto sql = u"SELECT 1 FROM %1 WHERE %2 LIMIT 1"_s.arg(quotedStoredTextName(table), tests.join(u" OR "_s));
        if (database.exec(sql, values).next())
            holding.append(table);
    }
    return holding;
}

void writeOldDataFolder(const QString &path, int version, const std::function<void(QSqlDatabase &)> &fill)
{
    const auto name = u"old-data-folder"_s;
    {
        auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const auto &step : backend::migrations()) {
            // Stopping here relies on the steps being in rising version order.
            if (step.version > version)
                break;
            for (const auto &statement : step.statements)
                ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << query.lastError().text().toStdString();
        }
        ASSERT_TRUE(query.exec(u"PRAGMA user_version = %1"_s.arg(version)));
        fill(db);
        db.close();
    }
    // The handles above must be gone first, or Qt reports the connection as still in use.
    QSqlDatabase::removeDatabase(name);
}

} // namespace backend_tests
