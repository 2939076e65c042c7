#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3_stmt;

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

// A statement that met a table another connection of memory mode holds (its shared cache
// locks tables, and a busy timeout does not wait for them). Readers wait for the lock
// themselves; the writer tries again later.
class LockedError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

class Database;

// Opens read-only connections to a database from other threads: a copy of it travels with
// work off the request thread. Such a connection sees what was committed (in memory mode
// also what is being written), and each belongs to the thread that opened it.
class ReadAccess {
public:
    std::unique_ptr<Database> open() const;  // raises DatabaseError

private:
    QString _path;
    QString _options;
    QString _connectionPrefix;
    bool _uncommitted = false;
    friend class Database;
};

// Compiled statements of one connection, kept by their SQL text so that a statement is
// compiled once and not on every call. A statement in use is checked out, so a statement run
// again while an earlier result of the same text is still being read gets a second copy.
class StatementCache {
public:
    QSqlQuery take(const QString &sql);
    void giveBack(const QString &sql, QSqlQuery query, quint64 generation);
    // Drops every kept statement: Qt keeps the columns a statement had when it was compiled,
    // so one compiled before a schema change would read the old shape.
    void clear();
    quint64 generation() const { return _generation; }
    qsizetype compiledCount() const { return _compiled; }

private:
    static constexpr qsizetype maxTexts = 512;  // texts built at run time must not grow it forever
    static constexpr std::size_t maxCopies = 4;
    QSqlDatabase _db;
    QHash<QString, std::vector<QSqlQuery>> _idle;
    quint64 _generation = 0;  // statements checked out before a clear() are not taken back
    qsizetype _compiled = 0;
    friend class Database;
    friend class ReadAccess;
};

// The result of Database::exec: a QSqlQuery whose statement returns to the cache when it is
// destroyed, so its rows are read before the next statement of the same text reuses it.
class CachedQuery : public QSqlQuery {
public:
    CachedQuery(QSqlQuery query, QString sql, std::shared_ptr<StatementCache> cache);
    CachedQuery(CachedQuery &&other) noexcept;
    CachedQuery &operator=(CachedQuery &&) = delete;
    CachedQuery(const CachedQuery &) = delete;
    CachedQuery &operator=(const CachedQuery &) = delete;
    ~CachedQuery();

private:
    QString _sql;
    std::weak_ptr<StatementCache> _cache;  // empty when the statement is not to be kept
    quint64 _generation = 0;
};

// The rows of one read straight through SQLite's own interface, for long lists: Qt's driver
// copies every value of every row into a QVariant first, which costs as much again as using
// them. Values are bound as text. Raises DatabaseError.
class RawRows {
public:
    RawRows(Database &database, const QString &sql, const QStringList &values);
    ~RawRows();
    RawRows(const RawRows &) = delete;
    RawRows &operator=(const RawRows &) = delete;

    bool next();
    // The column's bytes (text as UTF-8), valid until the next call of next().
    QByteArrayView column(int index) const;
    qint64 integer(int index) const;

private:
    sqlite3_stmt *_statement = nullptr;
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
    // The database's file; empty in memory mode.
    QString fileName() const;
    // For reads on other threads; only valid once open.
    ReadAccess readAccess() const;
    // Work for another thread that copies the journal of a data folder's database into its
    // file, as the commits that fill it no longer do; nothing in memory mode. With
    // `writesPaused`, a journal copied whole is also cut back to no size when no one holds it.
    std::function<void()> checkpointApart(bool writesPaused = false) const;
    // Has the file system set room aside beyond the end of the journal of a data folder's
    // database, so that commits which lengthen it write into room it has: finding new room
    // waited at times for the file system to write the journal out, tens of milliseconds on
    // the request thread. Nothing in memory mode or before the journal exists.
    void reserveJournalRoom() const;

    // Runs one statement with positional ("?") values; raises DatabaseError. A statement that
    // failed is not kept, so the next call compiles it afresh.
    CachedQuery exec(const QString &sql, const QVariantList &values = {});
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

    // Moves on with every statement that can change data (and every rollback): what was read
    // at one value is still true while the value holds.
    quint64 writeGeneration() const { return _writeGeneration; }
    // A row another connection changed, as the row change hook tells it.
    struct RowChange {
        QByteArray table;
        qint64 rowid = 0;
    };
    // Another connection wrote (WriterThread): what was kept may no longer hold, and the rows it
    // changed are told to this connection's row change hook as its own are.
    void changedElsewhere(const std::vector<RowChange> &rows);

    // Runs a write that changes nothing a kept answer is built from (a key's last use, say):
    // the kept answers stay.
    CachedQuery execAside(const QString &sql, const QVariantList &values = {});

    // An answer built from reads alone, kept under the key until the next change of data; one
    // whose building changed data is not kept. The kept answers stay under a size limit.
    QByteArray cachedRead(const QString &key, const std::function<QByteArray()> &build);
    // The same in two steps, for answers built on another thread: the kept answer if there is
    // one, and keeping an answer whose reads began at `generation` (writeGeneration() then),
    // which only happens while nothing was written since.
    std::optional<QByteArray> keptRead(const QString &key);
    void keepRead(const QString &key, quint64 generation, const QByteArray &answer);

    QSqlDatabase &handle() { return _db; }
    // Told of every row that a statement of this connection inserts, changes or deletes in a
    // table with row ids (a removal of a whole table without WHERE is not told); none to stop.
    // Runs inside the statement: it must not use the database.
    using RowChangeHook = std::function<void(const char *table, qint64 rowid)>;
    void setRowChangeHook(RowChangeHook hook);
    // Whether a transaction is open on this connection.
    bool inTransaction() const;

    // A reader of memory mode waits a while for a table the writer holds (LockedError).
    void setWaitsForLocks(bool waits) { _waitsForLocks = waits; }
    bool waitsForLocks() const { return _waitsForLocks; }
    // How many statements were compiled since the connection opened; the cache keeps it low.
    qsizetype compiledStatements() const { return _statements->compiledCount(); }

private:
    CachedQuery execOnce(const QString &sql, const QVariantList &values);

    QString _connectionName;
    QSqlDatabase _db;
    std::shared_ptr<StatementCache> _statements = std::make_shared<StatementCache>();
    quint64 _writeGeneration = 0;
    bool _waitsForLocks = false;
    RowChangeHook _rowChangeHook;
    ReadAccess _readAccess;
    // Room for a few lists of 100,000 posts, which read back as some 60 MB each.
    static constexpr qsizetype maxCachedBytes = 256 * 1024 * 1024;
    QHash<QString, QByteArray> _answers;
    quint64 _answersGeneration = 0;
    qsizetype _answersBytes = 0;
    friend class ReadAccess;
};

} // namespace backend
