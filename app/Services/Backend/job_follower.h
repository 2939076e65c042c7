#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What a followed job reports: its status as the backend names it, its result link and its
// error. The follower gives the status no meaning; the caller decides when the job is over.
using JobUpdateCallback =
    std::function<void(const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &error)>;

// How far a followed job is: its percent and the backend's words for the step it is on.
using JobProgressCallback = std::function<void(int progress, const QString &message)>;

// One "job_progress" frame of the per-user job socket about the followed job; each field is
// there only when the frame names it.
struct JobSocketFrame {
    std::optional<QString> stage{};
    std::optional<int> progress{};
    std::optional<QString> message{};
};

// What the job socket tells a caller that asks for it: its frames, and that it could not be
// opened or broke off (the stream and the polls go on without it).
struct JobSocketWatch {
    std::function<void(const JobSocketFrame &frame)> onFrame{};
    std::function<void()> onLost{};
};

// The handle of one followed job, shared by its caller and the follower's pending work.
class JobPollHandle final {
public:
    struct State;
    explicit JobPollHandle(std::shared_ptr<State> state) : _state(std::move(state)) {}

    // Stops the stream reading and the polling; the callback is not called again. Harmless to
    // repeat, also from inside the callback.
    void cancel();
    bool cancelled() const;
    // Whether the follower has switched to polling (for tests and diagnostics).
    bool polling() const;

private:
    std::shared_ptr<State> _state;
};

// Follows one backend job: its event stream first, and whenever that cannot be used, is lost,
// does not answer or falls silent, a poll of the job every few seconds until the handle is
// cancelled. One poll is in flight at a time: a tick that finds the last one unanswered waits.
class JobFollower final {
public:
    JobFollower() = delete;

    static constexpr std::chrono::milliseconds kPollInterval{6000};
    // How long the stream may take to answer, and to stay silent once open, before the job is
    // polled instead; and how long one poll may take before the next tick may ask again.
    static constexpr std::chrono::milliseconds kStreamConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kStreamIdleTimeout{90000};
    static constexpr std::chrono::milliseconds kPollRequestTimeout{30000};

    // Returns at once; nothing is sent and the callback is not called before it has returned.
    static std::shared_ptr<JobPollHandle> follow(const QString &jobId, JobUpdateCallback onUpdate);
    // The same, also telling the progress each update carries, just before its status.
    static std::shared_ptr<JobPollHandle> follow(const QString &jobId, JobUpdateCallback onUpdate,
                                                 JobProgressCallback onProgress);

    // The same, also reading the user's job socket for the job's stage and words. The socket only
    // moves a progress display; the stream and the polls alone tell when the job has ended.
    static std::shared_ptr<JobPollHandle> follow(const QString &jobId, JobUpdateCallback onUpdate,
                                                 JobProgressCallback onProgress, JobSocketWatch socket);

    // A "job_progress" frame of the job, or none for any other text, event, job or a field of
    // the wrong type.
    static std::optional<JobSocketFrame> readSocketFrame(const QString &text, const QString &jobId);
    // The socket address for a user on the base URL: its first "http" becomes "ws".
    static QString socketUrl(const QString &baseUrl, const QString &uid);

    // A shorter poll period for tests; none restores the default.
    static void setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval);
    // Shorter stream and poll-request bounds for tests; none restores the defaults.
    static void setTimeoutsForTesting(std::optional<std::chrono::milliseconds> connect,
                                      std::optional<std::chrono::milliseconds> idle,
                                      std::optional<std::chrono::milliseconds> pollRequest);
};
