#pragma once

#include <QSemaphore>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace backend_tests {

// Holds every work that reaches `Workers` (a WorkerPool or a WriterThread, through their work
// hook) until opened, so a test sees what the server does meanwhile. Opens by itself when it
// goes, so no work is left waiting at the end.
template<typename Workers>
class WorkGate {
public:
    explicit WorkGate(Workers &workers) : _workers(workers)
    {
        workers.setWorkHook([state = _state] {
            ++state->waiting;
            state->gate.acquire();
            state->gate.release();
        });
    }
    ~WorkGate()
    {
        open();
        _workers.setWorkHook({});
    }
    WorkGate(const WorkGate &) = delete;
    WorkGate &operator=(const WorkGate &) = delete;

    int waiting() const { return _state->waiting; }
    void open()
    {
        if (!std::exchange(_opened, true))
            _state->gate.release();
    }

private:
    struct State {
        QSemaphore gate;
        std::atomic_int waiting = 0;
    };
    Workers &_workers;
    std::shared_ptr<State> _state = std::make_shared<State>();
    bool _opened = false;
};

} // namespace backend_tests
