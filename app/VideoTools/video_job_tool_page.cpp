/*
 * Takes a video job from the request to a playable result, on behalf of the tool pages derived
 * from it. A page lays itself out with buildFrame, addFormWidget and finishLayout, in that order;
 * from then on _status decides in refresh which card is shown. submit sends the request, and the
 * answer either names a job for _startJobPolling to follow or already holds the result. Both ways
 * lead to handleCompletion, which shows the result and loads its preview. submit and _resetForm
 * raise _attempt, by which late answers of an older run are told apart.
 */
#include "VideoTools/video_job_tool_page.h"

#include "Components/media_widgets.h"
#include "Components/clip_player.h"
#include "Components/link_opener.h"
#include "Components/studio_widgets.h"
#include "Services/Api/basic_editor_service.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_frame.h"
#include "UI/icons.h"
#include "Utils/file_content.h"
#include "Utils/json_read.h"
#include "Utils/web_link.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/identity_client.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using video_job_tool::JobStatus;
using video_job_tool::UpdateKind;

namespace {

constexpr qreal kToolPageMaxWidth = 760;
// How close to its end a stopped preview counts as having played through (and loops).
constexpr qint64 kLoopSlackMs = 400;

const QString kNoResult = u"The server returned no result."_s;

// The text of a failure as the user reads it: the app's own errors give their message alone.
QString rawText(const std::exception_ptr &failure, std::chrono::milliseconds timeout)
{
    // Rethrowing is the way to get at the type behind an exception_ptr. Handlers are tried in the
    // order written, so the two request failures stand before the broader types.
    try {
        std::rethrow_exception(failure);
    } catch (const backend_request::RequestStalled &error) {
        return error.message();
    } catch (const backend_request::RequestTimeout &) {
        // The cast drops any part of a second: 90000 ms reads as 90, and 1500 ms as 1.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
        return u"No answer within %1 seconds."_s.arg(seconds);
    } catch (const AppError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

} // namespace

// Builds no widgets, because the overrides of a derived page can't be reached while this
// constructor runs. The derived constructor does the layout.
VideoJobToolPage::VideoJobToolPage(const video_job_tool::ToolColumn &tool, QString workspaceId, QWidget *parent)
    : QWidget(parent), _tool(tool), _workspaceId(std::move(workspaceId))
{
    setObjectName(tool.screen);
}

// Polling ends first, so no update arrives during the teardown. Player and view are disposed of by
// hand because their order matters, and the deletion of child widgets would not take care of it.
VideoJobToolPage::~VideoJobToolPage()
{
    cancelFollowing();
    disposePlayer();
}

// Sets _body, which addFormWidget and finishLayout use without a check, so it has to run before
// them. A tool without a reset tooltip gets no reset button, and refresh allows for that.
QVBoxLayout *VideoJobToolPage::buildFrame(const QString &title)
{
    auto *frame = new PageFrame(this, _tool.screen, {.title = title, .maxWidth = kToolPageMaxWidth});
    if (!_tool.resetTooltip.isEmpty()) {
        _resetButton = frame->addIconAction(AppIcon::refresh, _tool.resetTooltip, u"resetButton"_s);
        connect(_resetButton, &QToolButton::clicked, this, [this] { _resetForm(); });
    }
    _body = frame->body();
    return _body;
}

// Widgets added here are also remembered, so that refresh can show and hide them as the form. One
// that is put straight into the body is left alone by refresh.
void VideoJobToolPage::addFormWidget(QWidget *widget)
{
    _body->addWidget(widget);
    _formWidgets.append(widget);
}

// Call it once, after the last form widget: the card slot goes below whatever the column holds by
// then, and the stretch keeps it all at the top. The closing refresh calls the derived page's
// refreshForm, so the widgets that method uses must exist.
void VideoJobToolPage::finishLayout(QWidget *belowCards)
{
    _cardSlot = new QWidget;
    _cardSlot->setObjectName(u"statusCardSlot"_s);
    _cardLayout = new QVBoxLayout(_cardSlot);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_cardSlot);
    if (belowCards)
        _body->addWidget(belowCards);
    _body->addStretch(1);
    refresh();
}

// The id given at construction is resolved anew on each call, so a request gets the workspace as
// it stands when the request is built.
QString VideoJobToolPage::resolvedWorkspaceId() const
{
    return WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId);
}

QString VideoJobToolPage::linkText() const
{
    return _urlController ? _urlController->text().trimmed() : QString();
}

// Shows the reason for a refusal itself, so the caller only has to stop on nullopt. Blank text is
// refused for every tool, a wrong scheme only for those with webSchemeOnly.
std::optional<QString> VideoJobToolPage::checkedLink()
{
    const QString link = linkText();
    if (link.isEmpty()) {
        showMessage(_tool.emptyLinkText);
        return std::nullopt;
    }
    if (_tool.webSchemeOnly && !web_link::isWebLink(link)) {
        showMessage(u"Please enter a valid HTTP or HTTPS video URL."_s);
        return std::nullopt;
    }
    return link;
}

QCoro::Task<> VideoJobToolPage::submitJson(QJsonObject body)
{
    const QString path = _tool.path;
    const auto timeout = _tool.timeout;
    // The builder holds copies and adds the workspace id when submit calls it. A workspace_id
    // already in the body would be replaced.
    const RequestBuilder build = [body, path, timeout](const QString &workspaceId) {
        QJsonObject full = body;
        full.insert(u"workspace_id"_s, workspaceId);
        return backend_request::Request{.method = "POST", .path = path, .body = full, .timeout = timeout};
    };
    // submit takes the builder by reference; awaiting it here keeps the local alive until submit
    // is done.
    co_await submit(build);
}

// Null until the player has reported ready; one that is still loading is not handed out.
ClipPlayer *VideoJobToolPage::videoController() const
{
    return _videoController;
}

bool VideoJobToolPage::isFollowing() const
{
    return _pollHandle && !_pollHandle->cancelled();
}

void VideoJobToolPage::showMessage(const QString &text, int durationMs)
{
    showVSnackBar(this, text, SnackBarOptions{}.withDurationMs(durationMs));
}

// Brings the page into line with _status and the values beside it. The card is built anew each
// time, so a method that changes this state ends by calling here instead of altering widgets.
void VideoJobToolPage::refresh()
{
    if (_resetButton)
        _resetButton->setVisible(_status == JobStatus::completed || _status == JobStatus::failed);
    const bool formShown = _tool.formAlwaysShown || _status == JobStatus::idle;
    for (const auto &widget : _formWidgets)
        if (widget)
            widget->setVisible(formShown);
    refreshForm();
    // Before finishLayout there is no card slot, and only the form can be updated.
    if (!_cardLayout)
        return;
    // The preview's picture is made once per player and moves into each new card, so the
    // player never outputs into a view that is being deleted.
    if (_previewView) {
        _previewView->hide();
        _previewView->setParent(this);
    }
    studio_ui::clearLayout(_cardLayout);
    QWidget *card = nullptr;
    switch (_status) {
    case JobStatus::submitting:
    case JobStatus::queued:
    case JobStatus::processing:
        card = buildProgressCard();
        break;
    case JobStatus::completed:
        card = buildCompletedCard();
        break;
    case JobStatus::failed:
        card = buildFailedCard();
        break;
    case JobStatus::idle:
        break;
    }
    if (card) {
        _cardLayout->addWidget(card);
        card->show();   // at once, not when the layout next runs
    }
    _cardSlot->setVisible(card != nullptr);
    // Under a form that stays shown the card may start below the window: the page scrolls to it
    // once it is laid out, so a failure or a result is seen without looking for it.
    const bool newCard = _status != _cardShownFor;
    // Further updates with the same status rebuild the card without scrolling, so a user who has
    // scrolled away during processing is not pulled back by each poll.
    _cardShownFor = _status;
    if (card && formShown && newCard)
        media_widgets::revealInScroll(card, media_widgets::Reveal::whole);
}

// Does nothing when no poll is running, so callers need not ask first.
void VideoJobToolPage::cancelFollowing()
{
    if (_pollHandle)
        _pollHandle->cancel();
    _pollHandle.reset();
}

// Works in any state, with a player ready, still loading or absent, since deleting null does
// nothing.
void VideoJobToolPage::disposePlayer()
{
    // The player lets go of its output while the view still lives, then the view goes.
    delete _videoController.data();
    delete _loadingPlayer.data();
    delete _previewView.data();
    _previewView = nullptr;
    _videoController = nullptr;
    _loadingPlayer = nullptr;
}

// Does not end the polling; _onJobUpdate does that before it calls this.
void VideoJobToolPage::fail(const QString &text)
{
    _status = JobStatus::failed;
    _errorMessage = text;
    refresh();
}

QCoro::Task<> VideoJobToolPage::submit(const RequestBuilder &build)
{
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Player, error and result of the last run go before the request is sent, so the progress card
    // never stands beside an old preview.
    cancelFollowing();
    disposePlayer();
    _videoFailed = false;
    _status = JobStatus::submitting;
    _errorMessage.reset();
    _result = {};
    _progress = 10;
    _progressMessage = _tool.submittingMessage;
    refresh();
    const quint64 attempt = ++_attempt;
    QPointer self = this;
    // True once the page is gone, or once a newer submit or a reset has raised _attempt. An answer
    // that comes in then must not change what the page shows.
    const auto stale = [&] { return !self || self->_attempt != attempt; };

    // Without a signed-in user the run fails here, before a request is built.
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    if (!identity || !identity->currentUser()) {
        fail(_tool.signedOutText);
        co_return;
    }
    try {
        const backend_request::Request request = build(resolvedWorkspaceId());
        const auto answer = co_await backend_request::send(request);
        if (stale())
            co_return;
        // Only 200 counts as success, so even a 202 ends in the failed card. The server's own
        // explanation is preferred to the general text for the status.
        if (answer.status != 200) {
            fail(backend_request::detailOf(answer).value_or(video_job_tool::httpFailure(_tool, answer.status)));
            co_return;
        }
        const QJsonObject object = answer.object();
        // A missing job_id is no error: it means the answer itself is the result. One that is
        // there but not a string is refused, except for tools with resultIsJson, which take its
        // text form.
        const QJsonValue job = object.value(u"job_id"_s);
        if (!json_read::isAbsent(job) && !job.isString() && !_tool.resultIsJson)
            throw AppError(u"job_id is not a text"_s);
        const QString jobId = json_read::isAbsent(job) ? QString() : json_read::textForm(job);
        if (!jobId.isEmpty()) {
            // Id and status are set before polling starts, because _onJobUpdate ignores updates
            // unless the page is queued or processing.
            _jobId = jobId;
            _status = JobStatus::queued;
            _progress = 20;
            _progressMessage = _tool.queuedMessage;
            refresh();
            _startJobPolling(jobId);
            co_return;
        }
        // No job: the answer is the finished result.
        std::optional<QString> resultText;
        // The names are tried in this order and the first with text wins, so "result_url" goes
        // before "video_url" when both are filled.
        for (const char *key : {"result_url", "video_url"}) {
            const auto value = object.value(QLatin1StringView(key));
            if (!json_read::isAbsent(value) && !json_read::textForm(value).isEmpty()) {
                resultText = json_read::textForm(value);
                break;
            }
            if (!_tool.resultIsJson)
                break;   // only the caption tool reads "video_url"
        }
        handleCompletion(resultText);
    } catch (...) {
        const QString text = rawText(std::current_exception(), _tool.timeout);
        if (stale())
            co_return;
        fail(video_job_tool::transportFailure(_tool, text));
    }
}

void VideoJobToolPage::_startJobPolling(const QString &jobId)
{
    // _pollHandle holds one poll; an older one left running could no longer be cancelled through
    // it.
    cancelFollowing();
    QPointer self = this;
    const quint64 attempt = _attempt;
    _pollHandle = ZodezerOvudService::pollJob(
        jobId, [self, attempt](const QString &status, const std::optional<QString> &resultUrl,
                               const std::optional<QString> &error) {
            // A late poll of an abandoned run, or of a closed screen, changes nothing.
            if (self && self->_attempt == attempt)
                self->_onJobUpdate(status, resultUrl, error);
        });
}

void VideoJobToolPage::_onJobUpdate(const QString &status, const std::optional<QString> &resultUrl,
                                    const std::optional<QString> &error)
{
    // Once the run has completed, failed or been reset, a further update would replace the final
    // card or load the player a second time.
    if (_status != JobStatus::queued && _status != JobStatus::processing)
        return;
    switch (video_job_tool::classify(_tool, status)) {
    case UpdateKind::finished:
        cancelFollowing();
        handleCompletion(resultUrl);
        return;
    case UpdateKind::failed:
        cancelFollowing();
        fail(error && !error->isEmpty() ? *error : _tool.jobFailureFallback);
        return;
    case UpdateKind::processing: {
        _status = JobStatus::processing;
        // The new percentage is worked out from the present one. progressDetail passes on the
        // derived page's own detail, such as the ratio 9:16.
        const auto next = video_job_tool::processingUpdate(_tool, _progress, progressDetail());
        _progress = next.percent;
        _progressMessage = next.message;
        break;
    }
    case UpdateKind::other:
        // A status that fits none of the other kinds puts the page back to queued, even from
        // processing. The percentage stays unless the tool names one for this case.
        _status = JobStatus::queued;
        _progressMessage = _tool.otherStatusMessage;
        if (_tool.otherStatusProgress)
            _progress = *_tool.otherStatusProgress;
        break;
    }
    refresh();
}

void VideoJobToolPage::handleCompletion(const std::optional<QString> &resultText)
{
    const auto links = video_job_tool::resultLinks(resultText.value_or(QString()), _tool.resultIsJson);
    if (links.video.isEmpty()) {
        // A finished job must name its video; the submitted source is never shown as the result.
        fail(kNoResult);
        return;
    }
    _status = JobStatus::completed;
    _result = links;
    _progress = 100;
    _progressMessage = _tool.completionMessage;
    // Shown before the player is made, so the link can be used at once while the preview is still
    // loading.
    refresh();
    _initializeVideoPlayer(links.video);
}

void VideoJobToolPage::_initializeVideoPlayer(const QString &link)
{
    disposePlayer();
    _videoFailed = false;
    ClipPlayer *player = nullptr;
    try {
        player = ClipPlayer::create(link, this);
    } catch (const std::exception &) {
        player = nullptr;
    }
    if (!player) {
        _videoFailed = true;
        refresh();
        return;
    }
    // The player waits here until it is ready. Only then does it become _videoController, which is
    // what buildPreviewView goes by. The handlers below compare against this pointer, so signals
    // of a player since replaced are dropped.
    _loadingPlayer = player;
    QPointer<ClipPlayer> guard = player;
    connect(player, &ClipPlayer::ready, this, [this, guard](double lengthSeconds) {
        if (!guard || _loadingPlayer != guard)
            return;
        _loadingPlayer = nullptr;
        _videoController = guard;
        _cardShownFor = JobStatus::idle;   // the card grows by its preview: brought into view again
        if (_tool.previewLoops) {
            const qint64 lengthMs = qint64(lengthSeconds * 1000);
            connect(guard, &ClipPlayer::ended, this, [guard] {
                if (guard)
                    guard->play();   // from the start again
            });
            // The loop also covers a player that stops near its end without reporting it. With a
            // length of 10000 ms, a stop at 9600 or later starts again from 0, while a pause at
            // 5000 stays a pause. An unknown length of 0 turns this off.
            connect(guard, &ClipPlayer::playingChanged, this, [guard, lengthMs](bool playing) {
                if (!playing && guard && lengthMs > 0 && guard->position() >= lengthMs - kLoopSlackMs) {
                    guard->seek(0);
                    guard->play();
                }
            });
            guard->play();
        }
        refresh();
    });
    connect(player, &ClipPlayer::failed, this, [this, guard] {
        if (!guard || _loadingPlayer != guard)
            return;
        _loadingPlayer = nullptr;
        // Deleted later because the player is still in the middle of emitting this signal.
        guard->deleteLater();
        _videoFailed = true;
        _cardShownFor = JobStatus::idle;   // the notice grows the card as a preview would
        refresh();
    });
    // Comes after the connections, so that a signal sent at once still finds its handlers.
    player->initialise();
}

QWidget *VideoJobToolPage::buildPreviewView()
{
    if (!_videoController)
        return nullptr;
    auto *frame = new QWidget;
    frame->setObjectName(u"previewView"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Made for the first card only; later cards take over the same view, which refresh has moved
    // out of the old one.
    if (!_previewView)
        _previewView = _videoController->createView(this);
    _previewView->setMinimumHeight(200);
    column->addWidget(_previewView, 1);
    // refresh hid the view while moving it, and a widget hidden explicitly does not reappear with
    // its new parent.
    _previewView->show();
    auto *toggle = new QToolButton;
    toggle->setObjectName(u"previewPlayPause"_s);
    toggle->setAutoRaise(true);
    toggle->setCursor(Qt::PointingHandCursor);
    QPointer<ClipPlayer> player = _videoController;
    const auto look = [toggle, player] {
        const bool playing = player && player->isPlaying();
        toggle->setText(playing ? u"Pause"_s : u"Play"_s);
        toggle->setAccessibleName(toggle->text());
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The kit has no pause icon; a cross beside "Pause" read as a close button.
        toggle->setIcon(playing ? QIcon() : icons::icon(AppIcon::playScreen, AppThemeContext::colors(toggle).primary, 18));
    };
    look();
    // The button is the context, so the connection ends with its card although the player lives
    // on.
    connect(player, &ClipPlayer::playingChanged, toggle, look);
    connect(toggle, &QToolButton::clicked, toggle, [player] {
        if (!player)
            return;
        if (player->isPlaying())
            player->pause();
        else
            player->play();
    });
    column->addWidget(toggle, 0, Qt::AlignLeft);
    return frame;
}

// Returns to idle from any state. Raising _attempt makes an answer still under way count as stale,
// which cancelling the poll alone would not do for a request not yet answered. The link in the
// field stays.
void VideoJobToolPage::_resetForm()
{
    cancelFollowing();
    disposePlayer();
    ++_attempt;
    _status = JobStatus::idle;
    _jobId.reset();
    _errorMessage.reset();
    _result = {};
    _progress = 0;
    if (!_tool.resetKeepsProgressMessage)
        _progressMessage = u"Initializing"_s;
    _videoFailed = false;
    refresh();
}

void VideoJobToolPage::_pasteFromClipboard()
{
    // Blank clipboard text leaves the field as it is instead of emptying it.
    const QString text = QApplication::clipboard()->text().trimmed();
    if (text.isEmpty() || !_urlController)
        return;
    _urlController->setText(text);
}

// Gives nullopt both when the dialog is cancelled and when the path is empty, so callers have one
// case to check.
QCoro::Task<std::optional<QString>> VideoJobToolPage::pickVideoFile()
{
    const QList<engine::FileFilter> filters{{u"Videos"_s, {u"mp4"_s, u"mov"_s, u"m4v"_s, u"webm"_s, u"mkv"_s, u"avi"_s}}};
    auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a video"_s, filters);
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<> VideoJobToolPage::_uploadVideoFile()
{
    // The page can be closed while the dialog is open or the upload runs, so this pointer is
    // checked after each wait before a member is touched.
    QPointer self = this;
    try {
        const auto path = co_await pickVideoFile();
        if (!self || !path)
            co_return;
        // A file named like a video that holds something else is not sent to be processed.
        if (const auto refused = file_content::refusal(*path, file_content::Kind::video)) {
            showMessage(*refused);
            co_return;
        }
        if (_uploadButton) {
            _uploadButton->setEnabled(false);
            _uploadButton->setText(u"Uploading..."_s);
        }
        const QString name = QFileInfo(*path).fileName();
        QString link;
        // The failure is kept so that the button is restored on both outcomes; it is then thrown
        // again for the outer handler to report.
        std::exception_ptr failure;
        try {
            link = co_await BasicEditorService::uploadMedia(*path);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (_uploadButton) {
            _uploadButton->setEnabled(true);
            _uploadButton->setText(u"Upload"_s);
        }
        if (failure)
            std::rethrow_exception(failure);
        _urlController->setText(link);
        showMessage(u"%1 uploaded."_s.arg(name));
    } catch (const std::exception &error) {
        if (self)
            showMessage(u"Upload failed: "_s + QString::fromUtf8(error.what()));
    }
}

// The failure text may hold a %1 for the reason; it is filled in only if it is there, since arg
// expects a place marker.
void VideoJobToolPage::openResult(const QString &link)
{
    if (link.isEmpty())
        return;
    // Only a web link opens; there is no other way of opening to fall back on.
    if (!link_opener::openLink(this, link, link_opener::Kind::file) && !web_link::isWebLink(link))
        showMessage(_tool.openFailureText.contains(u"%1"_s)
                        ? _tool.openFailureText.arg(u"not a web link"_s)
                        : _tool.openFailureText);
}

void VideoJobToolPage::copyResult(const QString &link)
{
    // An empty link must not wipe what the user has on the clipboard.
    if (link.isEmpty())
        return;
    QApplication::clipboard()->setText(link);
    showMessage(_tool.copyConfirmation, _tool.copyConfirmationMs);
}
