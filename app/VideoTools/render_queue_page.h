#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class WebSocketClient;
namespace render_queue {
struct Frame;
}

// The monitor of all the user's background jobs: the list with live progress from the per-user
// job socket (polled while the socket is down), counts, filters, cancel, copy and play of a
// result, and a test render to watch the workers go.
class RenderQueuePage final : public QWidget {
    Q_OBJECT
public:
    // The keep-alive frame's interval, the polling interval while the socket is down, and the
    // longest wait before the socket is opened again.
    static constexpr std::chrono::milliseconds pingInterval{20000};
    static constexpr std::chrono::milliseconds pollInterval{6000};
    static constexpr std::chrono::milliseconds firstReconnectDelay{1000};
    static constexpr std::chrono::milliseconds longestReconnectDelay{30000};
    struct Timing {
        std::chrono::milliseconds ping = pingInterval;
        std::chrono::milliseconds poll = pollInterval;
        std::chrono::milliseconds reconnect = firstReconnectDelay;
    };
    static void setTimingForTesting(std::optional<Timing> timing);

    explicit RenderQueuePage(QWidget *parent = nullptr);
    ~RenderQueuePage() override;

    const QList<QJsonObject> &jobs() const { return _jobs; }
    bool isLoading() const { return _isLoading; }
    bool isLive() const { return _isLive; }
    QString filter() const { return _filter; }
    bool isDispatching() const { return _isDispatching; }
    std::optional<QString> cancellingJobId() const { return _cancellingJobId; }
    // Socket openings so far, the first included.
    int connectionAttempts() const { return _connectionAttempts; }

    QCoro::Task<> _loadJobs();
    QCoro::Task<> _cancelJob(QString jobId);
    QCoro::Task<> _triggerTestRender();
    void _handleJobProgressUpdate(const render_queue::Frame &frame);
    void setFilter(const QString &filter);

private:
    void buildHeader(QVBoxLayout *layout);
    QWidget *_kpiCard(const QString &label, const QString &value, const QString &objectName, ColorRole role, AppIcon icon);
    QPushButton *_filterChip(const QString &value, const QString &label);
    QWidget *_jobCard(const QJsonObject &job);
    void rebuild();
    void _toast(const QString &message, bool error = false);
    QCoro::Task<> _connectWebSocket();
    void socketDown();
    void updateBadge();
    void runLoad();

    QList<QJsonObject> _jobs;
    bool _isLoading = true;
    bool _isLive = false;
    QString _filter = QStringLiteral("all");
    bool _isDispatching = false;
    std::optional<QString> _cancellingJobId;
    QPointer<WebSocketClient> _channel;
    QTimer *_pingTimer = nullptr;
    QTimer *_pollTimer = nullptr;
    QTimer *_reconnectTimer = nullptr;
    std::chrono::milliseconds _reconnectDelay{0};
    int _connectionAttempts = 0;
    quint64 _loadGeneration = 0;
    QSet<QString> _addedSinceLoad;   // ids the socket or a dispatch added since a load last applied

    QLabel *_badgeDot = nullptr;
    QLabel *_badgeText = nullptr;
    QVBoxLayout *_content = nullptr;   // figures, dispatch, chips and the list, rebuilt on change
};
