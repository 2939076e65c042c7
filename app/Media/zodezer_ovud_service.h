#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class SseTextStream;

// Follows one backend job: its event stream first, polling every few seconds when the stream
// cannot be used. It never decides that the job is over; the caller cancels the handle.
class JobPollHandle final {
public:
    using Update = std::function<void(const QString &status, const std::optional<QString> &resultUrl,
                                      const std::optional<QString> &error)>;

    void cancel();
    bool isCancelled() const { return _cancelled; }

private:
    friend class ZodezerOvudService;
    bool _cancelled = false;
    std::weak_ptr<SseTextStream> _stream;
    QPointer<QTimer> _pollTimer;
};

class ZodezerOvudService final {
public:
    // The polling interval after the stream is given up; tests shorten it.
    static int pollIntervalMs;

    // Starts following the job and returns at once; the first update comes on a later turn of
    // the event loop.
    static std::shared_ptr<JobPollHandle> pollJob(const QString &jobId, JobPollHandle::Update onUpdate);
    // The user's running job of a feature, or none (any failure gives none).
    static QCoro::Task<std::optional<QJsonObject>> fetchActiveJob(QString feature);

private:
    static QCoro::Task<> followStream(std::shared_ptr<JobPollHandle> handle, QString jobId,
                                      JobPollHandle::Update onUpdate);
    static QCoro::Task<> pollOnce(std::weak_ptr<JobPollHandle> handle, QString jobId, JobPollHandle::Update onUpdate);
    static void startPolling(const std::shared_ptr<JobPollHandle> &handle, const QString &jobId,
                             const JobPollHandle::Update &onUpdate);
};
