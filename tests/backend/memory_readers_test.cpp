#include "store/database.h"

#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using backend::Database;
using namespace Qt::StringLiterals;

// In memory the writer's open change of the schema locks it for every other connection; a
// reader opened meanwhile waits for the commit instead of failing its first statement.
TEST(MemoryReaders, AReaderOpenedWhileTheSchemaChangesWaitsForTheCommit)
{
    Database database(u"memory_readers_test"_s);
    QString error;
    ASSERT_TRUE(database.open(u":memory:"_s, &error)) << error.toStdString();
    database.exec(u"CREATE TABLE notes (text TEXT)"_s);
    database.exec(u"INSERT INTO notes (text) VALUES ('kept')"_s);

    Database::Transaction transaction(database);
    database.exec(u"CREATE TABLE later (x)"_s);
    std::atomic<bool> started = false;
    auto read = std::async(std::launch::async, [access = database.readAccess(), &started] {
        started = true;
        const auto reader = access.open();
        auto row = reader->exec(u"SELECT text FROM notes"_s);
        return row.next() ? row.value(0).toString() : QString();
    });
    while (!started)
        QThread::yieldCurrentThread();
    // Long enough for the reader to meet the lock; it waits seconds for it.
    QThread::msleep(100);
    transaction.commit();
    EXPECT_EQ(read.get(), u"kept"_s);
}
