/*
 * Waits for a running job and then gives way to its result. The constructor builds a stack of a
 * progress view and a failure view, then hands the job id to JobFollower with callbacks for status
 * updates, socket frames and the loss of the socket. Frames change the stage, percentage and
 * message, while _onUpdate() ends the wait through openResult() or showError(). _finished is the
 * shared gate: once it is set, callbacks that still arrive change nothing. Both views have a
 * button that leads to _leave().
 */
#include "ContentFlow/generating_page.h"

#include "Components/long_form_common.h"
#include "ContentFlow/content_flow_logic.h"
#include "ContentFlow/result_page.h"
#include "Services/Backend/job_follower.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {
constexpr int kGeneratingBodyWidth = 520;
const QString kFallbackMessage = u"Connected via HTTP polling fallback."_s;
} // namespace

ZodezerOvudGeneratingPage::ZodezerOvudGeneratingPage(ZodezerOvudType contentType, std::optional<Workspace> workspace,
                                                     QString table, QString recordId, QString jobId,
                                                     ZodezerOvudKept kept, QWidget *parent)
    : QWidget(parent)
    , _contentType(std::move(contentType))
    , _workspace(std::move(workspace))
    , _table(std::move(table))
    , _recordId(std::move(recordId))
    , _jobId(std::move(jobId))
    , _kept(kept)
    , _stage(u"Initializing"_s)
    , _message(u"Connecting to real-time render worker..."_s)
{
    // No way back: the job runs on whether or not the page is left, which "Leave this screen" says.
    auto *frame = new PageFrame(this, u"ZodezerOvudGeneratingPage"_s,
                                {.title = u"Generating"_s, .back = false, .body = PageFrame::Body::fixed});

    // The order in which views are added matters: progress becomes index 0 and is shown first,
    // failure becomes index 1, which showError() selects by number.
    _views = new QStackedWidget(this);
    auto *progress = new QWidget;
    auto *column = new QVBoxLayout(progress);
    column->setContentsMargins(0, 48, 0, 24);
    column->setSpacing(14);
    column->addStretch(1);
    _stageLabel = label({}, u"overline text-accent"_s, progress);
    _stageLabel->setObjectName(u"stageLabel"_s);
    _stageLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(_stageLabel);
    _messageLabel = label({}, u"body-lg"_s, progress);
    _messageLabel->setObjectName(u"messageLabel"_s);
    _messageLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(_messageLabel);
    _bar = new QProgressBar(progress);
    _bar->setObjectName(u"progressBar"_s);
    _bar->setTextVisible(false);
    // Equal minimum and maximum heights fix the bar at 10 pixels, and a radius of half that makes
    // its ends round.
    _bar->setStyleSheet(u"QProgressBar { min-height: 10px; max-height: 10px; border-radius: 5px; }"
                        "QProgressBar::chunk { border-radius: 5px; }"_s);
    column->addWidget(_bar);
    _percentLabel = label({}, u"body-sm-medium"_s, progress);
    _percentLabel->setObjectName(u"percentLabel"_s);
    _percentLabel->setAlignment(Qt::AlignRight);
    column->addWidget(_percentLabel);
    const QString place = _workspace ? u"the workspace's drafts"_s : u"your projects"_s;
    // Incognito keeps no copy to come back to.
    auto *note = label(_kept == ZodezerOvudKept::Saved
                           ? u"This can take a couple of minutes for video. Feel free to leave this screen — it'll be "
                             "waiting for you in "_s + place + u" either way."_s
                           : u"This can take a couple of minutes for video. Incognito mode is on, so nothing is saved: "
                             "stay on this screen to see the result."_s,
                       u"body-sm"_s, progress);
    note->setObjectName(u"waitingNote"_s);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    auto *leave = new QPushButton(u"Leave this screen"_s, progress);
    leave->setObjectName(u"leaveButton"_s);
    style::addClass(leave, u"text"_s);
    connect(leave, &QPushButton::clicked, this, [this] { _leave(); });
    column->addWidget(leave, 0, Qt::AlignHCenter);
    // With one part of stretch above and two below, the content sits a third of the way down the
    // free space.
    column->addStretch(2);
    _views->addWidget(new ResponsiveBody(progress, kGeneratingBodyWidth));

    auto *failure = new QWidget;
    auto *errorColumn = new QVBoxLayout(failure);
    errorColumn->setContentsMargins(0, 48, 0, 24);
    errorColumn->setSpacing(12);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 48, failure), 0, Qt::AlignHCenter);
    auto *errorHeading = label(u"Something went wrong"_s, u"heading-sm"_s, failure);
    errorHeading->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorHeading);
    _errorText = label({}, u"body-md"_s, failure);
    _errorText->setObjectName(u"errorText"_s);
    _errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(_errorText);
    auto *done = new GradientButton(u"Done"_s, [this] { _leave(); }, failure);
    done->setObjectName(u"doneButton"_s);
    errorColumn->addWidget(done);
    errorColumn->addStretch(2);
    _views->addWidget(new ResponsiveBody(failure, kGeneratingBodyWidth));
    frame->body()->addWidget(_views, 1);
    // The labels were made empty; this gives them the initial stage and message before any frame
    // has come.
    refresh();

    if (_jobId.isEmpty() || _recordId.isEmpty()) {
        // Nothing to follow: say so rather than wait for ever.
        _finished = true;
        showError(u"This generation has nothing to follow — check your projects for it."_s);
        // Returning here leaves _jobHandle null, which is why the destructor and stopFollowing()
        // test it before cancelling.
        return;
    }
    // The callbacks hold this guarded pointer instead of a plain one, so a call that comes after
    // the page has been destroyed does nothing.
    QPointer self = this;
    // The job socket only moves the progress display; the follower alone ends the job.
    JobSocketWatch socket{.onFrame = [self](const JobSocketFrame &frame) {
                              if (self)
                                  self->_onSocketFrame(frame);
                          },
                          .onLost = [self] {
                              if (self)
                                  self->showFallback();
                          }};
    _jobHandle = JobFollower::follow(
        _jobId,
        [self](const QString &status, const std::optional<QString> &link, const std::optional<QString> &error) {
            if (self)
                self->_onUpdate(status, link, error);
        },
        {}, std::move(socket));
}

ZodezerOvudGeneratingPage::~ZodezerOvudGeneratingPage()
{
    // This also runs after stopFollowing() has cancelled, so cancel() has to bear being called
    // twice on the same handle.
    if (_jobHandle)
        _jobHandle->cancel();
}

void ZodezerOvudGeneratingPage::showFallback()
{
    if (_finished)
        return;
    // Stage and percentage keep their last values. A later frame that carries a message replaces
    // this text again.
    _message = kFallbackMessage;
    refresh();
}

void ZodezerOvudGeneratingPage::_onSocketFrame(const JobSocketFrame &frame)
{
    if (_finished)
        return;
    // A field that is absent leaves the old value standing: a frame with just a progress of 40
    // moves the bar and keeps the stage and message.
    if (frame.stage)
        _stage = *frame.stage;
    if (frame.progress)
        _progress = *frame.progress;
    if (frame.message)
        _message = *frame.message;
    refresh();
}

void ZodezerOvudGeneratingPage::refresh()
{
    _stageLabel->setText(_stage.toUpper());
    _messageLabel->setText(_message);
    // A range of 0 to 0 makes QProgressBar show its busy animation, so a job without progress yet
    // still looks alive. At 45 the range becomes 0 to 100 and the bar stands at 45. The cap
    // matters because setValue() ignores a value outside the range.
    if (_progress <= 0) {
        _bar->setRange(0, 0);
    } else {
        _bar->setRange(0, 100);
        _bar->setValue(std::min(_progress, 100));
    }
    _percentLabel->setText(u"%1%"_s.arg(_progress));
}

void ZodezerOvudGeneratingPage::stopFollowing()
{
    // Set before cancelling, so that a callback arriving during cancel() is already turned away.
    _finished = true;
    if (_jobHandle)
        _jobHandle->cancel();
}

// The link is left unnamed because openResult() loads the result by record id or job id instead.
void ZodezerOvudGeneratingPage::_onUpdate(const QString &status, const std::optional<QString> &,
                                          const std::optional<QString> &error)
{
    // A status that is neither done nor failed falls through both branches below, and the page
    // goes on waiting.
    if (_finished)
        return;
    if (content_flow::isDone(status)) {
        // Following stops before the result is fetched; otherwise a repeated "done" during the
        // fetch would open a second result page.
        stopFollowing();
        detached_task::runDetached(openResult(), u"Generating.result"_s);
    } else if (content_flow::isFailed(status)) {
        stopFollowing();
        // A missing and an empty error text are treated alike, so the failure view has something
        // to say in both cases.
        showError(error && !error->isEmpty() ? *error : u"Generation failed — please try again."_s);
    }
}

QCoro::Task<> ZodezerOvudGeneratingPage::openResult()
{
    QPointer self = this;
    const auto workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    // Stays empty when the fetch throws or finds no record; the result page is opened all the same
    // and receives the empty list.
    QList<QJsonObject> records;
    try {
        std::optional<QJsonObject> record;
        // A saved result is read from its table by record id. In incognito mode no record was kept
        // there, so it is asked for by job id.
        if (_kept == ZodezerOvudKept::Saved)
            record = co_await ZodezerOvudService::fetchRecord(_recordId, _table, workspaceId);
        else
            record = co_await ZodezerOvudService::fetchJobRecord(_jobId);
        if (record)
            records.append(*record);
    } catch (...) {
        // The job is done; the result page then says where the record can be found.
    }
    // Placed after the try block so that it covers the normal and the failed fetch. Between the
    // await and this test only local variables are touched, since the page may be gone.
    if (!self)
        co_return;
    auto *result = new ZodezerOvudResultPage(_contentType, records, _workspace, _table, _kept);
    long_form_ui::replacePage(this, result, animations::routeNameFor(ZodezerOvudResultPage::staticMetaObject));
}

void ZodezerOvudGeneratingPage::showError(const QString &text)
{
    // Does not set _finished; callers do that first, so that no later frame or update acts on the
    // page behind the error.
    _error = text;
    _errorText->setText(text);
    _views->setCurrentIndex(1);
}

void ZodezerOvudGeneratingPage::_leave()
{
    content_flow::finishWizard(this);
}
