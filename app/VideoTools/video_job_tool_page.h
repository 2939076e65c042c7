#pragma once

#include "UI/icons.h"
#include "VideoTools/video_job_tool_table.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ClipPlayer;
class JobPollHandle;
class QBoxLayout;
class QJsonObject;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class VField;

namespace backend_request {
struct Request;
}

// The flow every video job tool shares: a submission that the backend answers with a job or a
// result, the job followed to its end with staged progress, the result with its preview player,
// failure, reset and close. A tool gives its column of the tool table, its form, its request and
// its cards; everything else happens here once.
class VideoJobToolPage : public QWidget {
    Q_OBJECT
public:
    using JobStatus = video_job_tool::JobStatus;

    ~VideoJobToolPage() override;

    const video_job_tool::ToolColumn &tool() const { return _tool; }
    JobStatus status() const { return _status; }
    std::optional<QString> jobId() const { return _jobId; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    // The result's links: the video, and the caption files of a tool that has them.
    const video_job_tool::ResultLinks &result() const { return _result; }
    int progress() const { return _progress; }
    QString progressMessage() const { return _progressMessage; }
    bool videoFailed() const { return _videoFailed; }
    ClipPlayer *videoController() const;
    bool isFollowing() const;
    VField *urlField() const { return _urlController; }
    // The workspace a request goes for: the page's, the active one, the first listed, "default".
    QString resolvedWorkspaceId() const;

    void _startJobPolling(const QString &jobId);
    // Applies one update of the followed job.
    void _onJobUpdate(const QString &status, const std::optional<QString> &resultUrl,
                      const std::optional<QString> &error);
    void _resetForm();
    void _initializeVideoPlayer(const QString &link);
    void _pasteFromClipboard();
    // Asks for a video of the user's own, stores it on the backend and puts its link in the link
    // field, so the tool reads the user's file.
    QCoro::Task<> _uploadVideoFile();
    // Opens a result link outside (only a web link; nothing else is tried).
    void openResult(const QString &link);
    void copyResult(const QString &link);

protected:
    VideoJobToolPage(const video_job_tool::ToolColumn &tool, QString workspaceId, QWidget *parent);

    // The page frame: the app bar with the tool's reset icon, and the scrolling column the tool
    // fills with its banner and form before calling finishLayout().
    QVBoxLayout *buildFrame(const QString &title);
    // Adds a part of the form, shown in every status or only while idle (tool table).
    void addFormWidget(QWidget *widget);
    // Adds the slot of the status cards (after the form), then what comes below it.
    void finishLayout(QWidget *belowCards = nullptr);

    // Steps 3 to 11 of a submission, after the tool's own input checks: locks the screen, checks
    // the sign-in, sends what `build` makes for the workspace and follows the answer.
    // The builder is a named local of the caller: GCC 12 destroys a temporary made inside a
    // co_await expression twice.
    using RequestBuilder = std::function<backend_request::Request(const QString &workspaceId)>;
    QCoro::Task<> submit(const RequestBuilder &build);
    // A JSON submission to the tool's path: the body with the workspace's "workspace_id".
    QCoro::Task<> submitJson(QJsonObject body);
    // The link field's text, trimmed.
    QString linkText() const;
    // The trimmed link when it is a web link; otherwise none, after the snackbar that says why.
    std::optional<QString> checkedLink();
    void showMessage(const QString &text, int durationMs = 4000);

    // Picking another source forgets the last failure's text; the status stays.
    void clearErrorMessage() { _errorMessage.reset(); }
    // Redraws the status cards and lets the tool update its form.
    void refresh();
    virtual void refreshForm() {}
    // What "%1" of the processing messages stands for (a preset id, a target ratio).
    virtual QString progressDetail() const = 0;
    virtual QWidget *buildProgressCard() = 0;
    virtual QWidget *buildCompletedCard() = 0;
    virtual QWidget *buildFailedCard() = 0;
    // The preview's view inside a completed card: the player's picture with play and pause once
    // loaded; none before.
    QWidget *buildPreviewView();

    // A video file chosen in the file dialog; none when the dialog was closed.
    QCoro::Task<std::optional<QString>> pickVideoFile();

    // The cards the tools that hide their form during a run share; each tool gives its texts.
    struct LinkCard {
        QString title{};
        QString hint{};
        QString line{};
        AppIcon icon = AppIcon::link;
        AppIcon sampleIcon = AppIcon::sparkles;
        std::function<void()> loadSample{};
    };
    // The link card: title with "Sample Video", "Upload" and "Paste", the link field with its
    // clear button, the line under it. Sets _urlController.
    QWidget *buildLinkCard(const LinkCard &card);
    struct ProgressCard {
        QString queuedTitle{};
        QString busyTitle{};   // submitting and processing
        QString badge{};
        QString note{};
        AppIcon noteIcon = AppIcon::cloud;
        QWidget *extra = nullptr;   // between the progress line and the note
    };
    QWidget *buildProgressCardFrame(const ProgressCard &card);
    struct CompletedCard {
        QString title{};
        QString line{};
        QString notice{};   // in the preview frame once loading failed
        QString anotherLabel{};
        QString anotherObjectName{};
        double ratio = 16.0 / 9.0;
        QWidget *afterTitle = nullptr;
        QWidget *afterLink = nullptr;
    };
    QWidget *buildCompletedCardFrame(const CompletedCard &card);
    struct FailedCard {
        QString title{};
        QString fallback{};
        std::function<void()> retry{};
    };
    QWidget *buildFailedCardFrame(const FailedCard &card);

    VField *_urlController = nullptr;

private:
    void cancelFollowing();
    void disposePlayer();
    void fail(const QString &text);
    void handleCompletion(const std::optional<QString> &resultText);

    const video_job_tool::ToolColumn &_tool;
    QString _workspaceId;
    JobStatus _status = JobStatus::idle;
    JobStatus _cardShownFor = JobStatus::idle;   // the status whose card was last scrolled to
    std::optional<QString> _jobId;
    std::optional<QString> _errorMessage;
    video_job_tool::ResultLinks _result;
    std::shared_ptr<JobPollHandle> _pollHandle;
    QPointer<ClipPlayer> _videoController;
    QPointer<ClipPlayer> _loadingPlayer;
    QPointer<QWidget> _previewView;   // the player's picture, kept across redraws
    bool _videoFailed = false;
    int _progress = 0;
    QString _progressMessage = QStringLiteral("Initializing");
    quint64 _attempt = 0;   // a new run or a reset makes older answers stale

    QList<QPointer<QWidget>> _formWidgets;
    QToolButton *_resetButton = nullptr;
    QPointer<QPushButton> _uploadButton;   // of the link card; disabled while a file goes up
    QVBoxLayout *_body = nullptr;
    QWidget *_cardSlot = nullptr;
    QVBoxLayout *_cardLayout = nullptr;
};
