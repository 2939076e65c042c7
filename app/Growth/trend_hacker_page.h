#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class GradientButton;
class QJsonArray;
class JobPollHandle;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// Trend research: one niche goes to a backend job that scans short-video platforms and writes
// three scripts; the screen follows the job and shows its synthesis.
class TrendHackerPage final : public QWidget {
    Q_OBJECT
public:
    enum class Status { idle, submitting, queued, processing, completed, failure };
    static constexpr std::chrono::milliseconds kTimeout{30000};
    static constexpr std::chrono::milliseconds kMetadataTimeout{10000};

    static const QStringList &popularNiches();
    // The product site's trends page, shown when the backend names no report of its own.
    static QString defaultPortalLink();
    // The progress and stage message after one more "processing" report.
    static std::pair<int, QString> processingStep(int progress);
    // What "Copy Script" puts on the clipboard.
    static QString scriptCopyText(const QJsonObject &script, int position);
    static QString scriptTitle(const QJsonObject &script, int position);

    explicit TrendHackerPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~TrendHackerPage() override;

    void _startTrendHacker();
    void _selectNiche(const QString &niche);
    void _resetForm();
    void _copyResultUrl();
    void _openResultUrl();
    void _copyScript(int index);
    void _replaceHook(int index, const QString &hook);
    // One report of the followed job.
    void _applyJobUpdate(const QString &status, const std::optional<QString> &link, const std::optional<QString> &error);

    Status status() const { return _status; }
    bool isBusy() const { return _status == Status::submitting || _status == Status::queued || _status == Status::processing; }
    int progress() const { return _progress; }
    QString stageMessage() const { return _stageMessage; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> resultUrl() const { return _resultUrl; }
    std::optional<QString> errorDetail() const { return _errorDetail; }
    const std::optional<QJsonObject> &jobMetadata() const { return _jobMetadata; }
    QString sentNiche() const { return _sentNiche; }
    bool isFollowingJob() const { return _jobHandle != nullptr; }

private:
    QCoro::Task<> start(QString niche, quint64 run);
    QCoro::Task<> fetchJobMetadata(QString jobId, quint64 run);
    void startJobPolling(const QString &jobId, quint64 run);
    void complete(const std::optional<QString> &link);
    void cancelJob();
    void render();
    void updateChips();
    QWidget *buildInputCard();
    QWidget *buildProgressCard();
    QWidget *buildErrorCard();
    QWidget *buildCompletedCard();
    QWidget *buildSynthesizedScriptsSection(const QJsonObject &meta);
    QWidget *buildScriptCard(const QJsonObject &script, int index);
    QJsonArray scripts() const;

    QString _workspaceId;
    Status _status = Status::idle;
    std::optional<QString> _jobId;
    std::optional<QString> _resultUrl;
    std::optional<QString> _errorDetail;
    std::shared_ptr<JobPollHandle> _jobHandle;
    int _progress = 0;
    QString _stageMessage = QStringLiteral("Initializing");
    QDateTime _completedAt;
    std::optional<QJsonObject> _jobMetadata;
    // The niche of the scan on screen, as it was sent.
    QString _sentNiche;
    // Each start begins a new run; answers of an older one are dropped.
    quint64 _run = 0;

    QLineEdit *_nicheField = nullptr;
    QList<QToolButton *> _chips;
    GradientButton *_launchButton = nullptr;
    QVBoxLayout *_stateLayout = nullptr;
};
