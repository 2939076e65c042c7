#include "http/worker_pool.h"

#include "http/http_server.h"
#include "http/request_context.h"
#include "http/router.h"

#include <QHttpServerResponder>
#include <QThreadPool>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace backend {

namespace {

// Workers give way to the request thread: on a busy machine, a pool of hashing threads would
// otherwise leave it waiting for a core while it has a quick answer to write.
void yieldToTheRequestThread()
{
#ifdef Q_OS_LINUX
    static thread_local const bool lowered = setpriority(PRIO_PROCESS, id_t(gettid()), 10) == 0;
    Q_UNUSED(lowered);
#endif
}

} // namespace

WorkerPool::WorkerPool(int threads, int memoryHardThreads, QObject *parent)
    : QObject(parent), _pool(std::make_unique<QThreadPool>()), _turn(new QTimer(this))
{
    if (memoryHardThreads > 0) {
        _memoryHard = std::make_unique<WorkerPool>(memoryHardThreads);
        _memoryHard->_pool->setMaxThreadCount(memoryHardThreads);
    }
    _pool->setMaxThreadCount(std::max(2, threads));
    _pool->setExpiryTimeout(-1);  // threads stay, so a burst does not start them again
    // One finished work a turn of the event loop: when several finish at once, the requests
    // that arrived meanwhile are answered between them, not after all of them.
    _turn->setInterval(0);
    connect(_turn, &QTimer::timeout, this, [this] {
        if (_due.empty()) {
            _turn->stop();
            return;
        }
        auto next = std::move(_due.front());
        _due.pop_front();
        next();
    });
}

WorkerPool::~WorkerPool()
{
    _pool->waitForDone();
}

void WorkerPool::setWorkHook(std::function<void()> hook)
{
    if (_memoryHard)
        _memoryHard->setWorkHook(hook);
    _hook = std::move(hook);
}

void WorkerPool::run(std::function<void()> work, Done done)
{
    // `done` moves on to the queued call before the worker lets go of it, so whatever it
    // captured (a responder above all) is used and destroyed on this thread, never on the worker.
    auto handBack = std::make_shared<Done>(std::move(done));
    _pool->start([this, hook = _hook, work = std::move(work), handBack]() mutable {
        yieldToTheRequestThread();
        std::exception_ptr failure;
        try {
            if (hook)
                hook();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(handBack), failure]() mutable {
                _due.push_back([done = std::move(done), failure] { (*done)(failure); });
                _turn->start();
            },
            Qt::QueuedConnection);
    });
}

bool canAnswerLater(const RequestContext &request)
{
    return request.canAnswerLater();
}

Response answerAfterWork(RequestContext &request, WorkerPool &pool, std::function<void()> work,
                         std::function<void(Responder &connection)> answer)
{
    auto connection = std::make_shared<Responder>(request.takeResponder());
    pool.run(std::move(work), [connection, answer = std::move(answer), line = request.logLine(),
                               privacy = request.privacy()](std::exception_ptr failure) {
        // The answer goes on with the request it belongs to.
        const ContentPrivacyScope scope(privacy);
        try {
            if (failure)
                std::rethrow_exception(failure);
            answer(*connection);
        } catch (...) {
            writeResponse(*connection, failureAnswer(std::current_exception(), line));
        }
    });
    return Response::takenOver();
}

} // namespace backend
