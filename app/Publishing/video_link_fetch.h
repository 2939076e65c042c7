#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

// Thrown by a fetch that was cancelled before it ended.
class VideoFetchCancelled : public std::runtime_error {
public:
    VideoFetchCancelled() : std::runtime_error("The download was cancelled.") {}
};

// Downloads the video file behind a web link. Only http and https links with a host are fetched,
// only an answer of status 200 with a video/* type is kept, and never more than the cap: the
// transfer stops as soon as it is exceeded. What arrives is written to a temporary file first.
class VideoLinkFetch {
public:
    struct Video {
        QByteArray bytes;
        QString fileName; // the link's last part, without the query
    };

    VideoLinkFetch() = default;
    VideoLinkFetch(const VideoLinkFetch &) = delete;
    VideoLinkFetch &operator=(const VideoLinkFetch &) = delete;
    // Stops a running transfer; its fetch then ends in VideoFetchCancelled.
    ~VideoLinkFetch();

    // Cancels the fetch before, if any. Throws std::runtime_error with the reason of a failure.
    QCoro::Task<Video> fetch(QString link, qint64 maxBytes);
    void cancel();
    bool isRunning() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};
