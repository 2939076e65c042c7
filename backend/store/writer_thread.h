#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace backend {

class Database;

// A read-write connection of its own to a data folder's database, on a thread of its own, for
// writes that take a while (a document's text of many MB, its passages into the full-text
// index and the merging of the index's segments, a workspace's removal, an import of posts),
// given in small steps: the request thread's
// connection waits for one of them only when it writes at that moment, and then no longer than
// that one step. Work runs one at a time in the order it was given.
class WriterThread final : public QObject {
    Q_OBJECT
public:
    // None in memory mode: shared memory takes one writer at a time and refuses a second at
    // once instead of waiting.
    static std::unique_ptr<WriterThread> forDatabase(Database &database);
    // Waits for the work in flight; what was still to be run or handed back is dropped.
    ~WriterThread() override;

    // Runs `work` on the writer's connection, then `done` on the thread of `database` with what
    // the work raised, if anything; `database` then drops the answers it kept and tells its
    // row change hook of the rows the work changed.
    using Done = std::function<void(std::exception_ptr failure)>;
    void run(std::function<void(Database &writer)> work, Done done);

    // Runs on the writer's thread before each work that starts after it is set: tests hold the
    // work there to see what the request thread does meanwhile.
    void setWorkHook(std::function<void()> hook);

private:
    WriterThread(Database &database, QString path);
    void loop(QString path);

    struct Task {
        std::function<void(Database &)> work;
        Done done;
    };
    Database &_database;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Task> _tasks;
    std::function<void()> _hook;
    bool _stop = false;
    std::thread _thread;
};

// Runs `step` until it gives false, one step at a time, then `done` on the thread of `database`
// with what a step raised, if anything (no step runs after it). On `writer` when there is one,
// each step a work of its own, so that the request thread's writes come in between; without
// one (memory mode) on `database`, a step every `pause` on `owner`'s thread.
void runInSteps(WriterThread *writer, Database &database, QObject *owner, std::function<bool(Database &)> step,
                WriterThread::Done done, std::chrono::milliseconds pause);

} // namespace backend
