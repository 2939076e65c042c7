#pragma once

#include "http/response.h"

#include <QObject>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThreadPool;
class QTimer;

namespace backend {

class RequestContext;
class Responder;
void writeResponse(Responder &responder, const Response &response);  // http_server.h
bool canAnswerLater(const RequestContext &request);

// Worker threads for the heavy part of requests (password hashing, document text, CSV,
// retrieval, long lists), so that the one request thread stays free for everybody else.
// Work run here gets copies of what it needs and never an object of the server; work that
// reads the store opens a connection of its own (Database::openReader).
class WorkerPool final : public QObject {
    Q_OBJECT
public:
    // `memoryHardThreads` threads of their own take the memory-hard work (password hashes);
    // none when 0.
    explicit WorkerPool(int threads, int memoryHardThreads = 0, QObject *parent = nullptr);
    // Waits for the work in flight; what was still to be handed back is dropped.
    ~WorkerPool() override;

    // Runs `work` on a worker thread, then `done` on this object's thread with what the work
    // raised, if anything.
    using Done = std::function<void(std::exception_ptr failure)>;
    void run(std::function<void()> work, Done done);

    // The pool for memory-hard work, this one when it has none. Argon2 hashes stream tens of
    // MB each: run on every core at once, they held the request thread up for whole seconds
    // (memory bandwidth, and the address-space lock its allocations wait for behind threads
    // that yield it the processor), so only a few run at a time and the rest queue.
    WorkerPool &memoryHard() { return _memoryHard ? *_memoryHard : *this; }

    // Runs on the worker thread before each work that starts after it is set, here and in
    // memoryHard(): tests hold work there to show that nothing else waits for it.
    void setWorkHook(std::function<void()> hook);

private:
    std::unique_ptr<QThreadPool> _pool;
    std::function<void()> _hook;
    std::deque<std::function<void()>> _due;  // finished work waiting for its turn
    QTimer *_turn;                            // owned as a child
    std::unique_ptr<WorkerPool> _memoryHard;
};

// Takes the request's connection over, runs `work` on the pool and then `answer` on the
// request thread, which answers through the connection: writeResponse() with it, or it moves
// into an event stream. What either raises while the connection is still there is answered as
// the router answers a handler's exception. A client that left meanwhile still has `answer`
// run (what it stores stays stored); only what would be written to it is dropped. The handler
// returns what this gives.
Response answerAfterWork(RequestContext &request, WorkerPool &pool, std::function<void()> work,
                         std::function<void(Responder &connection)> answer);

// The same with a value: `work` gives it on the worker thread, `finish(value, connection)`
// answers with it.
template<typename Work, typename Finish>
Response continueOffThread(RequestContext &request, WorkerPool &pool, Work work, Finish finish)
{
    using Value = std::invoke_result_t<Work &>;
    auto value = std::make_shared<std::optional<Value>>();
    return answerAfterWork(
        request, pool, [value, work = std::move(work)]() mutable { value->emplace(work()); },
        [value, finish = std::move(finish)](Responder &connection) mutable {
            finish(std::move(**value), connection);
        });
}

// The common case: `finish(value)` gives the response. A request that cannot answer later
// (RequestContext::canAnswerLater) has both run at once.
template<typename Work, typename Finish>
Response answerOffThread(RequestContext &request, WorkerPool &pool, Work work, Finish finish)
{
    if (!canAnswerLater(request))
        return finish(work());
    return continueOffThread(request, pool, std::move(work),
                             [finish = std::move(finish)](auto value, Responder &connection) mutable {
                                 writeResponse(connection, finish(std::move(value)));
                             });
}

} // namespace backend
