#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class GradientButton;
class JobPollHandle;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

// A sponsorship pitch: a brand, the deliverables on offer and a brief go to the backend, which
// publishes an interactive deck page for that sponsor.
class PitchDeckPage final : public QWidget {
    Q_OBJECT
public:
    enum class Status { idle, loading, processing, success, alpha, failure };
    static constexpr std::chrono::milliseconds kTimeout{30000};

    static const QStringList &deliverables();
    static QString sampleBrand();
    static QString sampleNotes();
    // The brief the backend gets: the chosen deliverables, then the notes or a default line.
    static QString composeNotes(const QStringList &selected, const QString &brand, const QString &notes);
    // The deck's public link on the product site when the backend names none.
    static QString derivedLink(const QString &brand);
    static QString shortJobId(const QString &jobId);
    static int nextProgress(int progress);

    explicit PitchDeckPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~PitchDeckPage() override;

    void _createPitchDeck();
    void _toggleDeliverable(const QString &label);
    void _loadSampleProposal();
    void _copyProposalDraft();
    void _copyDeckUrl();
    void _openDeckUrl();
    void _resetForm();
    // One report of the followed job.
    void _applyJobUpdate(const QString &status, const std::optional<QString> &link, const std::optional<QString> &error);

    Status status() const { return _status; }
    const QStringList &selectedDeliverables() const { return _selected; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> deckUrl() const { return _deckUrl; }
    std::optional<QString> alphaMessage() const { return _alphaMessage; }
    std::optional<QString> errorDetail() const { return _errorDetail; }
    int progress() const { return _progress; }
    QString progressMessage() const { return _progressMessage; }
    bool isFollowingJob() const { return _jobHandle != nullptr; }

private:
    QCoro::Task<> create(QString brand, QString notes, quint64 run);
    void startJobPolling(const QString &jobId, quint64 run);
    void cancelJob();
    QString brand() const;
    void render();
    QWidget *buildFormCard();
    QWidget *buildFeaturesOverview();
    QWidget *buildProcessingCard();
    QWidget *buildSuccessCard();
    QWidget *buildAlphaCard();
    QWidget *buildFailureCard();
    void renderChips();

    QString _workspaceId;
    Status _status = Status::idle;
    QStringList _selected{QStringLiteral("YouTube Dedicated"), QStringLiteral("Reels / Shorts")};
    std::optional<QString> _jobId;
    std::optional<QString> _deckUrl;
    std::optional<QString> _alphaMessage;
    std::optional<QString> _errorDetail;
    std::shared_ptr<JobPollHandle> _jobHandle;
    int _progress = 0;
    QString _progressMessage = QStringLiteral("Initializing");
    // A reset or a new create begins a new run; answers of an older one change nothing.
    quint64 _run = 0;

    QToolButton *_resetButton = nullptr;
    QLineEdit *_brandField = nullptr;
    QPlainTextEdit *_notesField = nullptr;
    QVBoxLayout *_chipsLayout = nullptr;
    GradientButton *_createButton = nullptr;
    QWidget *_form = nullptr;
    QVBoxLayout *_stateLayout = nullptr;
};
