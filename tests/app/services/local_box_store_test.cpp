/*
 * Checks the local box store on real files in a temporary folder: a box keeps string values under
 * keys, in the order they were added, and the contents outlast the store object that wrote them. A
 * store has to be opened with init() before openBox() gives a box; refusals come as AppError with
 * a readable message.
 */
#include "Services/Storage/local_box_store.h"
#include "Utils/app_error.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class LocalBoxStoreTest : public ::testing::Test {
protected:
    // A new folder for each test, removed with its contents when the fixture goes.
    QTemporaryDir folder;
};

TEST_F(LocalBoxStoreTest, EntriesKeepTheirOrderAndRunningKeysAreNeverReused)
{
    QString third;
    {
        // The inner block destroys this store before the same folder is opened again below.
        LocalBoxStore store;
        store.init(folder.path());
        ASSERT_TRUE(store.isOpen());
        LocalBox *box = store.openBox(u"queue"_s);
        const QString first = box->add(u"first"_s);
        const QString second = box->add(u"second"_s);
        // Keys are strings but are compared as numbers, since as text 10 would sort before 9.
        EXPECT_GT(second.toLongLong(), first.toLongLong());
        box->put(u"named"_s, u"{\"a\":1}"_s);
        box->put(first, u"first, changed"_s);   // a rewrite keeps the entry's place
        // Removes the highest running key, the case where the highest key left plus one would give
        // the same key again.
        box->remove(second);
        third = box->add(u"third"_s);
        EXPECT_GT(third.toLongLong(), second.toLongLong()) << "a removed key is not given again";
        EXPECT_EQ(box->get(u"named"_s), u"{\"a\":1}"_s);
        EXPECT_EQ(box->get(second), std::nullopt);
        const QList<std::pair<QString, QString>> expected{
            {first, u"first, changed"_s}, {u"named"_s, u"{\"a\":1}"_s}, {third, u"third"_s}};
        EXPECT_EQ(box->entries(), expected);
        EXPECT_TRUE(store.openBox(u"other"_s)->entries().isEmpty()) << "each box is a table of its own";
    }
    LocalBoxStore reopened;
    reopened.init(folder.path());
    LocalBox *box = reopened.openBox(u"queue"_s);
    EXPECT_EQ(box->entries().size(), 3) << "the file keeps the boxes across runs";
    EXPECT_GT(box->add(u"fourth"_s).toLongLong(), third.toLongLong());
}

TEST_F(LocalBoxStoreTest, RefusalsAreErrorsWithTheirReason)
{
    struct Case {
        const char *name;
        std::function<void(LocalBoxStore &)> act;
        QString message;   // the start of the error's text
    };
    // A folder in the way of the store's file: SQLite cannot open it.
    ASSERT_TRUE(QDir(folder.path()).mkpath(u"blocked/vantrel_boxes.sqlite"_s));
    const Case cases[] = {
        {"a box before the store is open", [](LocalBoxStore &s) { s.openBox(u"queue"_s); }, u"Local storage is not open."_s},
        {"a file that cannot be opened", [&](LocalBoxStore &s) { s.init(folder.filePath(u"blocked"_s)); },
         u"Local storage could not be opened: "_s},
        {"a box name that is not a table name",
         [&](LocalBoxStore &s) {
             // Opened first, so that the name is what gets refused and not the closed store.
             s.init(folder.path());
             s.openBox(u"queue; DROP TABLE box_queue"_s);
         },
         u"Invalid local box name."_s},
    };
    for (const Case &c : cases) {
        LocalBoxStore store;
        try {
            c.act(store);
            // Reached only when act() returns without throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().startsWith(c.message)) << c.name << ": " << error.message().toStdString();
        }
    }
}

} // namespace
