#include "store/database.h"

#include "log.h"
#include "store/migrations.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <utility>

#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int sqliteConstraint = 19;  // SQLITE_CONSTRAINT, the low byte of its extended codes
constexpr int sqliteLocked = 6;       // SQLITE_LOCKED, likewise
// How long a reader waits for a table the writer holds, and between its tries.
constexpr auto lockWaitLimit = std::chrono::seconds(5);
constexpr unsigned long lockRetryPause = 2;  // ms

// How far ahead of the journal's end room is set aside (more than a busy second writes), once
// less than half of it is left, and how much a call: the file system holds the journal while it
// finds room, and a commit of the request thread waits for it then. 64 MB at once held it for
// up to most of a second on a busy machine.
constexpr qint64 journalRoomAhead = 64 * 1024 * 1024;
constexpr qint64 journalRoomLow = journalRoomAhead / 2;
constexpr qint64 journalRoomStep = 1024 * 1024;
// How much of the journal a hold of its write lock cuts off: some 10 ms of the file system's.
constexpr qint64 journalCutStep = 8 * 1024 * 1024;

// How long a connection of a data folder waits for the write lock that another one holds (the
// writer thread's transactions are short), and between its tries: SQLite's own busy timeout
// sleeps longer and longer, up to a tenth of a second a try.
constexpr int busyWaitLimitMs = 5000;
constexpr int busyRetryPauseUs = 250;

using TraceClock = std::chrono::steady_clock;

// With VANTREL_TRACE_WRITES set, what a write held up waited for is logged: each write, begin
// and commit of 2 ms or more with the part of it spent waiting for another connection's write
// lock, each work of the writer thread as long, each call setting journal room aside of 1 ms or
// more, and each copy of the journal into the database.
const bool tracingWrites = qEnvironmentVariableIsSet("VANTREL_TRACE_WRITES");
constexpr double tracedMs = 2;
thread_local TraceClock::time_point lockWaitStarted;
thread_local double lockWaitedMs = 0;

double msSince(TraceClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(TraceClock::now() - start).count();
}

// Times one step of a connection from its construction to done().
class WriteTrace {
public:
    WriteTrace() : _start(TraceClock::now()) { lockWaitedMs = 0; }
    void done(const QString &connection, const char *step, const QString &sql = {}) const
    {
        if (const auto ms = msSince(_start); tracingWrites && ms >= tracedMs)
            qCInfo(lcBackend).noquote().nospace() << "write trace: " << connection << ' ' << step << ' ' << ms << " ms, "
                                                  << lockWaitedMs << " ms of it waiting for the lock " << sql.left(60);
    }

private:
    TraceClock::time_point _start;
};

int waitForTheWriteLock(void *, int tries)
{
    if (tries == 0)
        lockWaitStarted = TraceClock::now();
    lockWaitedMs = msSince(lockWaitStarted);
    if (tries * busyRetryPauseUs >= busyWaitLimitMs * 1000)
        return 0;
    QThread::usleep(busyRetryPauseUs);
    return 1;
}

void reserveJournalRoomOf(const QString &databasePath)
{
#ifdef Q_OS_LINUX
    const auto journal = QFile::encodeName(databasePath + u"-wal"_s);
    const int fd = ::open(journal.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Beyond the end, which stays where it is: SQLite reads the journal's size as its own.
    struct stat status{};
    if (::fstat(fd, &status) != 0) {
        ::close(fd);
        return;
    }
    // The journal is written from its start on: what it holds beyond its end is room set aside.
    auto end = std::max<qint64>(status.st_size, qint64(status.st_blocks) * 512);
    if (end - status.st_size < journalRoomLow) {
        for (; end - status.st_size < journalRoomAhead; end += journalRoomStep) {
            const auto start = TraceClock::now();
            if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, end, journalRoomStep) != 0)
                break;
            if (const auto ms = msSince(start); tracingWrites && ms >= 1)
                qCInfo(lcBackend).noquote().nospace() << "write trace: journal room at " << end << ' ' << ms << " ms";
        }
    }
    ::close(fd);
#else
    Q_UNUSED(databasePath)
#endif
}

// Cuts the journal back to no more than it holds, once all of it is in the database file: a
// cut of hundreds of MB at once held the write lock, and the next commit of the request thread,
// for most of a second, so it goes a few MB a hold. `copier` copies the journal and tells its
// length; `holder` holds the write lock, which keeps that length where it is. False when a
// writer or a reader is at it: it is left for the next pause.
bool cutJournalBack(QSqlDatabase &copier, QSqlDatabase &holder, const QString &databasePath)
{
#ifdef Q_OS_LINUX
    const auto journal = QFile::encodeName(databasePath + u"-wal"_s);
    QSqlQuery copy(copier), hold(holder);
    const auto pageSize = copier.isOpen() && copy.exec(u"PRAGMA page_size"_s) && copy.next() ? copy.value(0).toLongLong() : 0;
    if (pageSize <= 0 || !hold.exec(u"PRAGMA synchronous = NORMAL"_s))
        return false;
    for (bool restarted = false;;) {
        // What came in meanwhile is copied before the lock is taken, not while it is held.
        if (!copy.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s) || !hold.exec(u"BEGIN IMMEDIATE"_s))
            return false;
        const auto release = [&hold](bool result) {
            hold.exec(u"ROLLBACK"_s);
            return result;
        };
        if (!copy.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s) || !copy.next() || copy.value(0).toInt() != 0
            || copy.value(1).toLongLong() != copy.value(2).toLongLong())
            return release(false);
        const auto frames = copy.value(1).toLongLong();
        copy.finish();
        if (!restarted && frames > 0) {
            // A write once all is copied starts the journal over from its start, if no reader
            // is still in it; the same version again changes nothing else.
            restarted = true;
            if (!hold.exec(u"PRAGMA user_version"_s) || !hold.next())
                return release(false);
            const auto version = hold.value(0).toLongLong();
            hold.finish();
            if (!hold.exec(u"PRAGMA user_version = "_s + QString::number(version)) || !hold.exec(u"COMMIT"_s))
                return release(false);
            continue;
        }
        // The header, then each frame's header and page.
        const qint64 end = frames == 0 ? 0 : 32 + frames * (24 + pageSize);
        struct stat status{};
        if (::stat(journal.constData(), &status) != 0)
            return release(false);
        // At its end, the room set aside beyond it goes too.
        const auto to = std::max(end, qint64(status.st_size) - journalCutStep);
        const auto start = TraceClock::now();
        const bool cut = ::truncate(journal.constData(), to) == 0;
        if (tracingWrites)
            qCInfo(lcBackend).noquote().nospace() << "write trace: journal cut to " << to << ' ' << msSince(start) << " ms";
        if (!release(cut) || to == end)
            return cut;
    }
#else
    Q_UNUSED(copier)
    Q_UNUSED(holder)
    Q_UNUSED(databasePath)
    return false;
#endif
}

[[noreturn]] void raiseFailure(const QSqlError &error, const char *what)
{
    const auto message = QString(QLatin1StringView(what) + error.text()).toStdString();
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (code == sqliteConstraint)
        throw ConstraintError(message);
    if (code == sqliteLocked)
        throw LockedError(message);
    throw DatabaseError(message);
}

[[noreturn]] void raiseFailure(const QSqlQuery &query)
{
    raiseFailure(query.lastError(), "a statement failed: ");
}

sqlite3 *sqliteOf(const QSqlDatabase &database)
{
    const auto handle = database.driver() ? database.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.constData())
                                                                           : nullptr;
}

} // namespace

QSqlQuery StatementCache::take(const QString &sql)
{
    const auto found = _idle.find(sql);
    if (found != _idle.end() && !found->empty()) {
        auto query = std::move(found->back());
        found->pop_back();
        return query;
    }
    QSqlQuery query(_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        raiseFailure(query.lastError(), "cannot prepare a statement: ");
    ++_compiled;
    return query;
}

void StatementCache::clear()
{
    _idle.clear();
    ++_generation;
}

void StatementCache::giveBack(const QString &sql, QSqlQuery query, quint64 generation)
{
    if (!_db.isOpen() || generation != _generation)
        return;
    // Ends the result, so an unread rest holds no lock and the next run starts clean.
    query.finish();
    if (_idle.size() >= maxTexts && !_idle.contains(sql))
        _idle.clear();
    auto &copies = _idle[sql];
    if (copies.size() < maxCopies)
        copies.push_back(std::move(query));
}

CachedQuery::CachedQuery(QSqlQuery query, QString sql, std::shared_ptr<StatementCache> cache)
    : QSqlQuery(std::move(query)), _sql(std::move(sql)), _cache(cache),
      _generation(cache ? cache->generation() : 0)
{
}

CachedQuery::CachedQuery(CachedQuery &&other) noexcept
    : QSqlQuery(std::move(other)), _sql(std::move(other._sql)), _cache(std::exchange(other._cache, {})),
      _generation(other._generation)
{
}

CachedQuery::~CachedQuery()
{
    // A moved-from query has no cache left, and no statement either.
    if (const auto cache = _cache.lock())
        cache->giveBack(_sql, std::move(*this), _generation);
}

Database::Database(QString connectionName) : _connectionName(std::move(connectionName)) {}

Database::~Database()
{
    _statements->clear();
    _statements->_db = QSqlDatabase();
    if (_db.isValid())
        _db.close();
    _db = QSqlDatabase();
    if (QSqlDatabase::contains(_connectionName))
        QSqlDatabase::removeDatabase(_connectionName);
}

bool Database::open(const QString &path, QString *error)
{
    _db = QSqlDatabase::addDatabase(u"QSQLITE"_s, _connectionName);
    const bool memory = path == u":memory:"_s;
    // Memory of its own that other connections of this process can read too (readAccess).
    _readAccess._path = memory ? u"file:"_s + _connectionName + u"?mode=memory&cache=shared"_s : path;
    _readAccess._connectionPrefix = _connectionName + u"_reader_"_s;
    _readAccess._uncommitted = memory;
    _readAccess._options = memory ? u"QSQLITE_OPEN_URI;QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_OPEN_READONLY"_s
                                  : u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s;
    _db.setDatabaseName(_readAccess._path);
    if (memory)
        _db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_ENABLE_SHARED_CACHE"_s);
    if (!_db.open()) {
        if (error)
            *error = u"cannot open the database: "_s + _db.lastError().text();
        return false;
    }
    _statements->_db = _db;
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
            // Commits are answered from the request thread: waiting for the disk on each held
            // every other client up for tens to hundreds of milliseconds on a busy machine. In
            // WAL mode this still keeps every commit across a crash of the backend and never
            // corrupts the file; only a power cut may take back the last moments.
            exec(u"PRAGMA synchronous = NORMAL"_s);
            // The commit that fills the journal no longer copies it into the file (with a flush
            // to the disk): that held the request thread for hundreds of milliseconds during
            // large imports. checkpointApart() does it on another thread.
            exec(u"PRAGMA wal_autocheckpoint = 0"_s);
            if (auto *connection = sqliteOf(_db))
                sqlite3_busy_handler(connection, waitForTheWriteLock, nullptr);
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

QString Database::fileName() const
{
    return isOpen() && !_readAccess._uncommitted ? _readAccess._path : QString();
}

ReadAccess Database::readAccess() const
{
    if (!isOpen())
        throw DatabaseError("the database is not open");
    return _readAccess;
}

std::function<void()> Database::checkpointApart(bool writesPaused) const
{
    if (!isOpen() || _readAccess._uncommitted)
        return [] {};
    return [path = _readAccess._path, prefix = QString(_connectionName + u"_checkpoint_"_s), writesPaused] {
        static QAtomicInteger<quint64> checkpoints;
        const QString name = prefix + QString::number(checkpoints.fetchAndAddRelaxed(1));
        {
            auto connection = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            connection.setDatabaseName(path);
            connection.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
            QString failure;
            bool cut = false;
            const auto start = TraceClock::now();
            if (!connection.open()) {
                failure = connection.lastError().text();
            } else if (QSqlQuery query(connection); !query.exec(u"PRAGMA wal_checkpoint(PASSIVE)"_s)) {
                failure = query.lastError().text();
            } else if (query.next()) {
                const int busy = query.value(0).toInt(), frames = query.value(1).toInt(), copied = query.value(2).toInt();
                if (tracingWrites)
                    qCInfo(lcBackend).noquote().nospace() << "write trace: journal copied " << msSince(start)
                                                          << " ms, busy " << busy << ", " << copied << " of " << frames
                                                          << " frames";
                query.finish();
                // Once all of it is in the file and nobody writes, the journal starts over and
                // is cut back: it keeps its largest size and its room otherwise, hundreds of MB
                // after a large import.
                if (writesPaused && busy == 0 && copied == frames) {
                    // Neither waits: a writer or a reader at it means the writes go on.
                    auto holder = QSqlDatabase::addDatabase(u"QSQLITE"_s, name + u"_holder"_s);
                    holder.setDatabaseName(path);
                    holder.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
                    cut = query.exec(u"PRAGMA busy_timeout = 0"_s) && holder.open()
                          && cutJournalBack(connection, holder, path);
                    holder.close();
                }
            }
            connection.close();
            if (!failure.isEmpty())
                qCWarning(lcBackend).noquote() << "the journal was not copied into the database:" << failure;
            // A cut journal gets room again from the next writer work, when it grows again.
            if (!cut)
                reserveJournalRoomOf(path);
        }
        QSqlDatabase::removeDatabase(name + u"_holder"_s);
        QSqlDatabase::removeDatabase(name);
    };
}

void Database::reserveJournalRoom() const
{
    if (isOpen() && !_readAccess._uncommitted)
        reserveJournalRoomOf(_readAccess._path);
}

std::unique_ptr<Database> ReadAccess::open() const
{
    static QAtomicInteger<quint64> readers;
    auto reader = std::make_unique<Database>(_connectionPrefix + QString::number(readers.fetchAndAddRelaxed(1)));
    reader->_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, reader->_connectionName);
    reader->_db.setDatabaseName(_path);
    reader->_db.setConnectOptions(_options);
    if (!reader->_db.open())
        throw DatabaseError(QString(u"cannot open a reader: "_s + reader->_db.lastError().text()).toStdString());
    reader->_statements->_db = reader->_db;
    // Shared memory holds table locks while it is written; a reader does not wait for them,
    // except for the schema's, which it waits out from its first statement on (the pragma
    // reads the schema too).
    if (_uncommitted) {
        reader->setWaitsForLocks(true);
        reader->exec(u"PRAGMA read_uncommitted = 1"_s);
    }
    return reader;
}

namespace {

// Statements that change the schema run once and make every kept statement stale.
bool changesSchema(const QString &sql)
{
    const auto text = QStringView(sql).trimmed();
    for (const auto verb : {u"CREATE", u"ALTER", u"DROP"}) {
        if (text.startsWith(verb, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Plain reads leave the data as it is; anything else (writes, PRAGMA, WITH, which can hide a
// write) counts as a change.
bool onlyReads(const QString &sql)
{
    return QStringView(sql).trimmed().startsWith(u"SELECT", Qt::CaseInsensitive);
}

} // namespace

CachedQuery Database::exec(const QString &sql, const QVariantList &values)
{
    if (_waitsForLocks) {
        const QDeadlineTimer deadline(lockWaitLimit);
        for (;;) {
            try {
                return execOnce(sql, values);
            } catch (const LockedError &) {
                if (deadline.hasExpired())
                    throw;
                QThread::msleep(lockRetryPause);
            }
        }
    }
    return execOnce(sql, values);
}

CachedQuery Database::execOnce(const QString &sql, const QVariantList &values)
{
    const bool schemaChange = changesSchema(sql);
    if (schemaChange)
        _statements->clear();
    auto query = _statements->take(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    // Counted before it runs: a write that fails halfway may still have changed something.
    const bool writes = !onlyReads(sql);
    if (writes)
        ++_writeGeneration;
    const WriteTrace trace;
    if (!query.exec())
        raiseFailure(query);
    if (writes)
        trace.done(_connectionName, "write", sql);
    if (schemaChange) {
        _statements->clear();
        return CachedQuery(std::move(query), sql, nullptr);
    }
    return CachedQuery(std::move(query), sql, _statements);
}

QByteArray Database::cachedRead(const QString &key, const std::function<QByteArray()> &build)
{
    if (auto kept = keptRead(key))
        return *kept;
    const quint64 before = _writeGeneration;
    QByteArray answer = build();
    keepRead(key, before, answer);
    return answer;
}

std::optional<QByteArray> Database::keptRead(const QString &key)
{
    if (_answersGeneration != _writeGeneration) {
        _answers.clear();
        _answersBytes = 0;
        _answersGeneration = _writeGeneration;
    }
    if (const auto kept = _answers.constFind(key); kept != _answers.constEnd())
        return *kept;
    return std::nullopt;
}

void Database::keepRead(const QString &key, quint64 generation, const QByteArray &answer)
{
    if (generation != _writeGeneration || answer.size() > maxCachedBytes / 2)
        return;
    if (_answersGeneration != _writeGeneration) {
        _answers.clear();
        _answersBytes = 0;
        _answersGeneration = _writeGeneration;
    }
    if (_answersBytes + answer.size() > maxCachedBytes) {
        _answers.clear();
        _answersBytes = 0;
    }
    _answersBytes += answer.size() - _answers.value(key).size();
    _answers.insert(key, answer);
}

CachedQuery Database::execAside(const QString &sql, const QVariantList &values)
{
    const auto generation = _writeGeneration;
    auto query = exec(sql, values);
    _writeGeneration = generation;
    return query;
}

RawRows::RawRows(Database &database, const QString &sql, const QStringList &values)
{
    auto *connection = sqliteOf(database.handle());
    if (!connection)
        throw DatabaseError("no SQLite connection to read from");
    const auto text = sql.toUtf8();
    const QDeadlineTimer deadline(lockWaitLimit);
    int status = SQLITE_OK;
    while ((status = sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &_statement, nullptr))
               == SQLITE_LOCKED
           && database.waitsForLocks() && !deadline.hasExpired())
        QThread::msleep(lockRetryPause);
    if (status != SQLITE_OK)
        throw DatabaseError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(connection));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto value = values[i].toUtf8();
        sqlite3_bind_text(_statement, int(i + 1), value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
}

RawRows::~RawRows()
{
    sqlite3_finalize(_statement);
}

bool RawRows::next()
{
    const int status = sqlite3_step(_statement);
    if (status == SQLITE_ROW)
        return true;
    if (status != SQLITE_DONE)
        throw DatabaseError(std::string("a statement failed: ") + sqlite3_errmsg(sqlite3_db_handle(_statement)));
    return false;
}

qint64 RawRows::integer(int index) const
{
    return sqlite3_column_int64(_statement, index);
}

bool Database::inTransaction() const
{
    auto *connection = sqliteOf(_db);
    return connection && sqlite3_get_autocommit(connection) == 0;
}

void Database::changedElsewhere(const std::vector<RowChange> &rows)
{
    ++_writeGeneration;
    if (_rowChangeHook) {
        for (const auto &row : rows)
            _rowChangeHook(row.table.constData(), row.rowid);
    }
}

void Database::setRowChangeHook(RowChangeHook hook)
{
    _rowChangeHook = std::move(hook);
    auto *connection = sqliteOf(_db);
    if (!connection)
        return;
    if (!_rowChangeHook) {
        sqlite3_update_hook(connection, nullptr, nullptr);
        return;
    }
    sqlite3_update_hook(
        connection,
        [](void *hook, int, const char *, const char *table, sqlite3_int64 rowid) {
            (*static_cast<RowChangeHook *>(hook))(table, rowid);
        },
        &_rowChangeHook);
}

QByteArrayView RawRows::column(int index) const
{
    // The blob first, then its size, as SQLite asks.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(_statement, index));
    return {data, qsizetype(sqlite3_column_bytes(_statement, index))};
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    auto query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

int Database::schemaVersion() { return scalar(u"PRAGMA user_version"_s).toInt(); }

Database::Transaction::Transaction(Database &database) : _database(database)
{
    ++_database._writeGeneration;
    // The write lock from the start: a transaction that read first and wrote after another
    // connection's commit (WriterThread) would be refused without waiting.
    const WriteTrace trace;
    if (QSqlQuery begin(_database._db); !begin.exec(u"BEGIN IMMEDIATE"_s))
        throw DatabaseError("cannot begin a transaction: " + begin.lastError().text().toStdString());
    trace.done(_database._connectionName, "begin");
}

Database::Transaction::~Transaction()
{
    if (!_done) {
        // What was read inside the transaction is undone with it.
        ++_database._writeGeneration;
        _database._db.rollback();
    }
}

void Database::Transaction::commit()
{
    const WriteTrace trace;
    if (!_database._db.commit())
        throw DatabaseError("cannot commit a transaction");
    trace.done(_database._connectionName, "commit");
    _done = true;
}

} // namespace backend
