#include "store/writer_thread.h"

#include "log.h"
#include "store/database.h"

#include <QAtomicInteger>
#include <QString>

#include <utility>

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
        try {
            if (hook)
                hook();
            if (!opened)
                throw DatabaseError("the writer thread has no database");
            task.work(writer);
            writer.checkpointWhenLonger(journalPagesBetweenCopies);
        } catch (...) {
            failure = std::current_exception();
        }
        // `done` moves on with the queued call, so what it captured is destroyed on the
        // request thread; dropped unanswered when this object goes first.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(task.done), failure] {
                _database.changedElsewhere();
                if (done)
                    done(failure);
            },
            Qt::QueuedConnection);
    }
}

} // namespace backend
