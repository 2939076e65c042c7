#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class GradientButton;
class JobPollHandle;
class QToolButton;
class QVBoxLayout;
class VField;

enum class _TwinJobStatus { idle, submitting, queued, processing, completed, failed };

namespace digital_twin {

// The script the finished twin offers to rehearse in the teleprompter.
QString teleprompterSample();
// The link a finished job without a result link shows.
QString trainedLink();
// The progress after a "processing" update: 15 more, at least 25, at most 90.
int nextProgress(int progress);
// The first eight characters of a job id and "...".
QString shortJobId(const QString &jobId);

} // namespace digital_twin

// Trains a creator persona for a workspace from up to three social profiles and follows the
// training job to its end.
class DigitalTwinPage final : public QWidget {
    Q_OBJECT
public:
    explicit DigitalTwinPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~DigitalTwinPage() override;

    QCoro::Task<> _startTraining();
    void _startJobPolling(const QString &jobId);
    void _loadSampleHandles();
    void _resetForm();
    // Applies one update of the followed job.
    void _onJobUpdate(const QString &status, const std::optional<QString> &resultUrl,
                      const std::optional<QString> &error);
    // The workspace the training is for: the page's, the active one, the first listed, "default".
    QString resolvedWorkspaceId() const;

    _TwinJobStatus status() const { return _status; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> errorDetail() const { return _errorDetail; }
    std::optional<QString> resultUrl() const { return _resultUrl; }
    QString progressLabel() const { return _progressLabel; }
    int progress() const { return _progress; }
    bool isFollowing() const;
    VField *twitterField() const { return _twitterController; }
    VField *youtubeField() const { return _youtubeController; }
    VField *linkedinField() const { return _linkedinController; }

private:
    QWidget *_buildHeaderBanner();
    QWidget *_buildHandlesInputCard();
    QWidget *_buildActiveJobProgressCard();
    QWidget *_buildCompletedCard();
    QWidget *_buildFailedCard();
    QWidget *_buildArchitectureOverview();
    QWidget *_buildInfoItem(const QString &description, AppIcon icon, const QString &title);
    void refresh();
    void cancelFollowing();
    void fail(const QString &detail);
    void openTeleprompter();

    QString _workspaceId;
    _TwinJobStatus _status = _TwinJobStatus::idle;
    std::optional<QString> _jobId;
    std::optional<QString> _errorDetail;
    std::optional<QString> _resultUrl;
    QString _progressLabel;
    int _progress = 0;
    std::shared_ptr<JobPollHandle> _pollHandle;
    quint64 _attempt = 0;   // a newer start or a reset makes older answers stale

    VField *_twitterController = nullptr;
    VField *_youtubeController = nullptr;
    VField *_linkedinController = nullptr;
    QWidget *_handlesCard = nullptr;
    GradientButton *_startButton = nullptr;
    QWidget *_stateSlot = nullptr;
    QVBoxLayout *_stateLayout = nullptr;
    QToolButton *_resetButton = nullptr;
};
