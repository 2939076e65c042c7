#include "store/writer_thread.h"

#include "log.h"
#include "store/database.h"

#include <QAtomicInteger>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace backend {

std::unique_ptr<WriterThread> WriterThread::forDatabase(Database &database)
{
    const auto path = database.fileName();
    if (path.isEmpty())
        return nullptr;
    return std::unique_ptr<WriterThread>(new WriterThread(database, path));
}

WriterThread::WriterThread(Database &database, QString path)
    : _database(database), _thread([this, path = std::move(path)] { loop(path); })
{
}

WriterThread::~WriterThread()
{
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void WriterThread::run(std::function<void(Database &writer)> work, Done done)
{
    {
        std::lock_guard lock(_mutex);
        _tasks.push_back({std::move(work), std::move(done)});
    }
    _wake.notify_one();
}

void WriterThread::setWorkHook(std::function<void()> hook)
{
    std::lock_guard lock(_mutex);
    _hook = std::move(hook);
}

namespace {

// With VANTREL_TRACE_WRITES set, each work of 2 ms or more is logged beside the writes it held up.
const bool tracingWork = qEnvironmentVariableIsSet("VANTREL_TRACE_WRITES");

} // namespace

// Not lowered in priority as the workers are: the request thread waits for this thread's
// transaction at times, and a lowered thread would hold it up for long on a busy machine.
void WriterThread::loop(QString path)
{
    static QAtomicInteger<quint64> writers;
    Database writer(u"vantrel_writer_"_s + QString::number(writers.fetchAndAddRelaxed(1)));
    QString error;
    const bool opened = writer.open(path, &error);
    if (!opened)
        qCWarning(lcBackend).noquote() << "the writer thread has no database:" << error;
    // What each work changed goes to the request thread's connection, whose followers (the
    // kept post lists) learn of it as of their own connection's changes.
    std::vector<Database::RowChange> changes;
    writer.setRowChangeHook([&changes](const char *table, qint64 rowid) { changes.push_back({table, rowid}); });
    for (;;) {
        Task task;
        std::function<void()> hook;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_tasks.empty(); });
            if (_stop)
                return;
            task = std::move(_tasks.front());
            _tasks.pop_front();
            hook = _hook;
        }
        std::exception_ptr failure;
        const auto started = std::chrono::steady_clock::now();
        try {
            if (hook)
                hook();
            if (!opened)
                throw DatabaseError("the writer thread has no database");
            task.work(writer);
        } catch (...) {
            failure = std::current_exception();
        }
        if (const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
            tracingWork && took.count() >= 2)
            qCInfo(lcBackend).noquote().nospace() << "write trace: writer work " << took.count() << " ms";
        // This thread lengthens the journal most; the room it sets aside is the request thread's too.
        if (opened)
            writer.reserveJournalRoom();
        // `done` moves on with the queued call, so what it captured is destroyed on the
        // request thread; dropped unanswered when this object goes first.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(task.done), failure, changes = std::exchange(changes, {})] {
                _database.changedElsewhere(changes);
                if (done)
                    done(failure);
            },
            Qt::QueuedConnection);
    }
}

void runInSteps(WriterThread *writer, Database &database, QObject *owner, std::function<bool(Database &)> step,
                WriterThread::Done done, std::chrono::milliseconds pause)
{
    if (!writer) {
        bool more = false;
        try {
            more = step(database);
        } catch (...) {
            done(std::current_exception());
            return;
        }
        if (!more) {
            done({});
            return;
        }
        QTimer::singleShot(pause, owner, [writer, &database, owner, step = std::move(step), done = std::move(done), pause]() mutable {
            runInSteps(writer, database, owner, std::move(step), std::move(done), pause);
        });
        return;
    }
    auto more = std::make_shared<bool>(false);
    QPointer guard(owner);
    writer->run([step, more](Database &connection) { *more = step(connection); },
                [writer, &database, guard, step, done = std::move(done), more, pause](std::exception_ptr failure) mutable {
                    if (!guard)
                        return;
                    if (!failure && *more)
                        runInSteps(writer, database, guard, std::move(step), std::move(done), pause);
                    else
                        done(failure);
                });
}

} // namespace backend
