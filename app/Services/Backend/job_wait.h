#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The update that ended a job that was waited for.
struct JobEnd {
    QString status{};
    std::optional<QString> resultUrl{};
    std::optional<QString> error{};
};

namespace job_wait {

// Follows the job through JobFollower until an update whose status `ends` accepts, and hands
// that update back; none when `limit` passes first. The following stops either way.
QCoro::Task<std::optional<JobEnd>> untilEnded(QString jobId, std::function<bool(const QString &status)> ends,
                                              std::chrono::milliseconds limit);

} // namespace job_wait
