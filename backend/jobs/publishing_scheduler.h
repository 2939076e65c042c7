#pragma once

#include <QObject>

#include <chrono>

class QTimer;

namespace backend {

struct ServerContext;

// Publishes scheduled platform posts when the server's clock reaches their time, and brings
// the workspace post that mirrors each one up to date. Gives the number of posts handled.
int publishDuePosts(ServerContext &context);

// Looks for due posts at a fixed interval for as long as it lives.
class PublishingScheduler final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{15000};
    // Applies to schedulers made afterwards; zero restores the default.
    static void setIntervalForTesting(std::chrono::milliseconds interval);
    static std::chrono::milliseconds interval();

    explicit PublishingScheduler(ServerContext &context, QObject *parent = nullptr);

private:
    ServerContext &_context;
    QTimer *_timer = nullptr;  // owned as a child
};

} // namespace backend
