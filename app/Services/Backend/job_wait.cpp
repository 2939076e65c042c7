#include "Services/Backend/job_wait.h"

#include "Services/Backend/job_follower.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

#include <memory>

namespace {

// Tells the waiting coroutine that its job has ended.
class JobEndSignal final : public QObject {
    Q_OBJECT
signals:
    void ended();
};

} // namespace

namespace job_wait {

QCoro::Task<std::optional<JobEnd>> untilEnded(QString jobId, std::function<bool(const QString &)> ends,
                                              std::chrono::milliseconds limit)
{
    const auto signal = std::make_unique<JobEndSignal>();
    const auto end = std::make_shared<std::optional<JobEnd>>();
    QPointer<JobEndSignal> notify = signal.get();
    // The follower calls back on a later turn of the event loop, so the signal is awaited first.
    // The end stops the follower at once: no further poll goes out while the waiter resumes.
    const auto following = std::make_shared<std::weak_ptr<JobPollHandle>>();
    const auto handle = JobFollower::follow(jobId, [end, notify, following, ends = std::move(ends)](
                                                       const QString &status, const std::optional<QString> &resultUrl,
                                                       const std::optional<QString> &error) {
        if (*end || !ends(status))
            return;
        *end = JobEnd{status, resultUrl, error};
        if (const auto stop = following->lock())
            stop->cancel();
        if (notify)
            emit notify->ended();
    });
    *following = handle;
    co_await qCoro(signal.get(), &JobEndSignal::ended, limit);
    handle->cancel();
    co_return *end;
}

} // namespace job_wait

#include "job_wait.moc"
