/*
 * Declares the page that stands between the start of a generation and its result. The constructor
 * begins following the job and the destructor ends it. Stage, progress and message are display
 * state, while _finished is set once and not reset, whether the job was done, failed or could not
 * be followed.
 */
#pragma once

#include "Models/workspace.h"
#include "Services/Api/zodezer_ovud_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class JobPollHandle;
class QLabel;
class QProgressBar;
class QStackedWidget;
struct JobSocketFrame;

// "Generating": follows a content-flow job until its record is ready. The job socket moves the
// progress display; the job follower alone decides that the job has ended.
class ZodezerOvudGeneratingPage final : public QWidget {
    Q_OBJECT
public:
    ZodezerOvudGeneratingPage(ZodezerOvudType contentType, std::optional<Workspace> workspace, QString table,
                              QString recordId, QString jobId,
                              ZodezerOvudKept kept = ZodezerOvudKept::Saved, QWidget *parent = nullptr);
    ~ZodezerOvudGeneratingPage() override;

    QString stage() const { return _stage; }
    int progress() const { return _progress; }
    QString message() const { return _message; }
    const std::optional<QString> &error() const { return _error; }
    bool finished() const { return _finished; }

    // Acts on a done or failed status, and just once, because both set _finished. The link is not
    // used.
    void _onUpdate(const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &error);
    // One progress frame of the job socket.
    void _onSocketFrame(const JobSocketFrame &frame);
    void _leave();

private:
    QCoro::Task<> openResult();
    void stopFollowing();
    void showFallback();
    void showError(const QString &text);
    void refresh();

    ZodezerOvudType _contentType;
    std::optional<Workspace> _workspace;
    // Together with _recordId this locates a saved result; it is also passed on to the result
    // page.
    QString _table;
    QString _recordId;
    // Needed for following and, in incognito mode, for fetching the result too.
    QString _jobId;
    ZodezerOvudKept _kept;
    // Null when the job id or record id was empty and nothing is followed.
    std::shared_ptr<JobPollHandle> _jobHandle;
    std::optional<QString> _error;
    bool _finished = false;
    // The percentage last reported; at 0 or below the bar shows a busy animation instead of a
    // position.
    int _progress = 0;
    QString _stage;
    QString _message;

    QStackedWidget *_views = nullptr;
    QLabel *_stageLabel = nullptr;
    QLabel *_messageLabel = nullptr;
    QProgressBar *_bar = nullptr;
    QLabel *_percentLabel = nullptr;
    QLabel *_errorText = nullptr;
};
