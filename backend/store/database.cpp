#include "store/database.h"

#include "log.h"
#include "store/migrations.h"

#include <QFile>
#include <QSqlError>
#include <QVariant>

#include <utility>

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
        throw DatabaseError(QString(u"cannot prepare a statement: "_s + query.lastError().text()).toStdString());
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
    _db.setDatabaseName(path);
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
    const bool schemaChange = changesSchema(sql);
    if (schemaChange)
        _statements->clear();
    auto query = _statements->take(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    // Counted before it runs: a write that fails halfway may still have changed something.
    if (!onlyReads(sql))
        ++_writeGeneration;
    if (!query.exec())
        raiseFailure(query);
    if (schemaChange) {
        _statements->clear();
        return CachedQuery(std::move(query), sql, nullptr);
    }
    return CachedQuery(std::move(query), sql, _statements);
}

QByteArray Database::cachedRead(const QString &key, const std::function<QByteArray()> &build)
{
    if (_answersGeneration != _writeGeneration) {
        _answers.clear();
        _answersBytes = 0;
        _answersGeneration = _writeGeneration;
    }
    if (const auto kept = _answers.constFind(key); kept != _answers.constEnd())
        return *kept;
    const quint64 before = _writeGeneration;
    QByteArray answer = build();
    if (_writeGeneration != before || answer.size() > maxCachedBytes / 4)
        return answer;
    if (_answersBytes + answer.size() > maxCachedBytes) {
        _answers.clear();
        _answersBytes = 0;
    }
    _answers.insert(key, answer);
    _answersBytes += answer.size();
    return answer;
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
    if (!_database._db.transaction())
        throw DatabaseError("cannot begin a transaction");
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
    if (!_database._db.commit())
        throw DatabaseError("cannot commit a transaction");
    _done = true;
}

} // namespace backend
