/*
 * Follows a video build by reading the plan's progress at a fixed interval, then hands the screen
 * over to the timeline editor. The constructor starts a timer and one immediate _poll, which
 * stores the progress and redraws the scene list. A "done" plan leads through openResult, which
 * gets the record, to openEditor, which replaces this page; a "failed" plan ends in the error
 * view. _finished and _polling keep reads from overlapping and the editor from being opened twice
 * by polling. The page can be deleted during an await, so the coroutines copy what they need and
 * test a QPointer before touching members again.
 */
#include "LongForm/building_video_page.h"

#include "Components/long_form_common.h"
#include "LongForm/long_form_video_service.h"
#include "LongForm/timeline_editor_page.h"
#include "Routes/page_registry.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QFrame>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

constexpr int kBodyWidth = 640;

// Returns a reference to a function-local static, so setPollIntervalForTesting writes through it
// and the constructor reads the same value.
std::optional<std::chrono::milliseconds> &pollOverride()
{
    static std::optional<std::chrono::milliseconds> interval;
    return interval;
}

// Raises the first letter and leaves the rest as it is: "rendering" becomes "Rendering".
QString capitalised(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// The empty circle of a scene that has not started.
class EmptyCircle final : public QWidget {
public:
    // The same 20 pixels as the status icons, so the scene labels line up whatever the status.
    explicit EmptyCircle(QWidget *parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppThemeContext::colors(this).textTertiary, 1.6));
        // The inset leaves a 15 pixel circle in the 20 pixel widget, with room for the outer half
        // of the 1.6 pen so the edge is not clipped.
        painter.drawEllipse(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    }
};

// JSON numbers arrive as doubles, so they pass through qint64 to print 3 without a fraction. A
// string is shown as it stands, and a missing value gives an empty text.
QString numberText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toVariant().toString();
}

// One scene of the build: an icon by its status, its number and the status.
QWidget *sceneRow(const QJsonObject &scene, QWidget *parent)
{
    // A missing or non-string status counts as "pending". An unknown string is kept: it gets the
    // empty circle below, but its own text on the right.
    const auto status = scene.value(u"status"_s).isString() ? scene.value(u"status"_s).toString() : u"pending"_s;
    auto *row = new QFrame(parent);
    row->setObjectName(u"sceneRow"_s);
    row->setProperty("status", status);
    style::addClass(row, status == u"rendering"_s ? u"tinted"_s : u"surface radius-sm"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    if (status == u"done"_s)
        layout->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 20, row));
    else if (status == u"rendering"_s)
        layout->addWidget(new IconView(AppIcon::refresh, ColorRole::accent, 20, row));
    else if (status == u"failed"_s)
        layout->addWidget(new IconView(AppIcon::errorCircle, ColorRole::error, 20, row));
    else
        layout->addWidget(new EmptyCircle(row));
    layout->addWidget(label(u"Scene "_s + numberText(scene.value(u"scene_num"_s)), u"body-md-medium"_s, row), 1);
    layout->addWidget(label(capitalised(status), u"body-sm text-secondary"_s, row));
    return row;
}

} // namespace

// Until the first progress arrives, the scene count given to the page stands in for the total: 8
// scenes show as 0/8. Afterwards the plan's own numbers are used, so 3 of 8 gives a fraction of
// 0.375.
BuildingVideoPage::Figures BuildingVideoPage::figuresFor(const std::optional<PlanProgress> &progress, int sceneCount)
{
    Figures figures;
    figures.done = progress ? progress->scenesDone : 0;
    figures.total = progress ? progress->scenesTotal : sceneCount;
    // The cast comes before the division, since 3 / 8 in integers would be 0. A total of zero
    // gives 0 instead of dividing by it.
    figures.fraction = figures.total > 0 ? double(figures.done) / figures.total : 0;
    return figures;
}

// Affects pages built afterwards; a page reads the interval once, in its constructor, and its
// running timer is not changed.
void BuildingVideoPage::setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval)
{
    pollOverride() = interval;
}

BuildingVideoPage::BuildingVideoPage(QString planId, std::optional<Workspace> workspace, QString table, QString id,
                                     int sceneCount, std::optional<QJsonObject> unsaved, QWidget *parent)
    : QWidget(parent)
    , _planId(std::move(planId))
    , _workspace(std::move(workspace))
    , _table(std::move(table))
    , _id(std::move(id))
    , _sceneCount(sceneCount)
    , _unsaved(std::move(unsaved))
{
    // The frame is asked for no back control, so the ways out are the body's own buttons, which
    // pop to the first page of the flow.
    auto *frame = new PageFrame(this, u"BuildingVideoPage"_s,
                                {.title = u"Building your video"_s, .back = false, .body = PageFrame::Body::fixed});
    auto *layout = frame->body();

    // The order of the addWidget calls fixes the indexes: showProgress selects 0 and showError
    // selects 1.
    _views = new QStackedWidget(this);
    // Progress.
    auto *progress = new QWidget;
    auto *column = new QVBoxLayout(progress);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(14);
    _ring = new ProgressRing(progress);
    column->addWidget(_ring, 0, Qt::AlignHCenter);
    auto *heading = label(u"Rendering your scenes..."_s, u"heading-sm"_s, progress);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // Incognito keeps no copy to come back to.
    auto *line = label(_unsaved ? u"This can take a few minutes for longer videos. Incognito mode is on, so nothing is "
                                  "saved: stay on this screen to see your video."_s
                                : u"This can take a few minutes for longer videos. Feel free to leave — it'll keep going "
                                  "in the background."_s,
                       u"body-md text-secondary"_s, progress);
    line->setObjectName(u"waitingNote"_s);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    // Left empty here; showProgress fills it again after each successful read.
    _rows = new QVBoxLayout;
    _rows->setSpacing(8);
    column->addLayout(_rows);
    auto *leave = new QPushButton(u"Leave this screen"_s, progress);
    leave->setObjectName(u"leaveButton"_s);
    style::addClass(leave, u"text"_s);
    connect(leave, &QPushButton::clicked, this, [this] { long_form_ui::popToFirst(this); });
    column->addWidget(leave, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(new ResponsiveBody(progress, kBodyWidth));
    _views->addWidget(scroll);

    // Error.
    auto *failure = new QWidget;
    auto *errorColumn = new QVBoxLayout(failure);
    errorColumn->setContentsMargins(24, 48, 24, 24);
    errorColumn->setSpacing(12);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 48, failure), 0, Qt::AlignHCenter);
    auto *errorHeading = label(u"Something went wrong"_s, u"heading-sm"_s, failure);
    errorHeading->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorHeading);
    _errorText = label({}, u"body-md text-secondary"_s, failure);
    _errorText->setObjectName(u"errorText"_s);
    _errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(_errorText);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    _retryButton = new QPushButton(u"Retry"_s, failure);
    _retryButton->setObjectName(u"retryButton"_s);
    style::addClass(_retryButton, u"primary"_s);
    // Retry repeats the reading of the record, not the build. The button is shown just when the
    // plan is done and that reading failed.
    connect(_retryButton, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(openResult(), u"BuildingVideo.retry"_s);
    });
    buttons->addWidget(_retryButton);
    _openButton = new QPushButton(u"Open result"_s, failure);
    _openButton->setObjectName(u"openResultButton"_s);
    // Goes on without a record, so the editor is created with no video link and has to work from
    // the plan id.
    connect(_openButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    buttons->addWidget(_openButton);
    buttons->addStretch(1);
    errorColumn->addLayout(buttons);
    auto *done = new GradientButton(u"Done"_s, [this] { long_form_ui::popToFirst(this); }, failure);
    done->setObjectName(u"doneButton"_s);
    done->setMaximumWidth(360);
    errorColumn->addWidget(done, 0, Qt::AlignHCenter);
    errorColumn->addStretch(2);
    _views->addWidget(failure);
    layout->addWidget(_views, 1);

    // Draws the starting figures from _sceneCount, so the ring and its text are filled before the
    // first answer.
    showProgress();
    _pollTimer = new QTimer(this);
    _pollTimer->setInterval(pollOverride().value_or(kPollInterval));
    connect(_pollTimer, &QTimer::timeout, this, [this] { detached_task::runDetached(_poll(), u"BuildingVideo.poll"_s); });
    _pollTimer->start();
    // QTimer first fires after a full interval, so without this call the page would wait five
    // seconds by default before its first read.
    detached_task::runDetached(_poll(), u"BuildingVideo.poll"_s);
}

bool BuildingVideoPage::timerActive() const
{
    return _pollTimer->isActive();
}

// Redraws the ring and rebuilds the rows from _progress. It also brings the progress view to the
// front, so showError must come after it, as in _poll.
void BuildingVideoPage::showProgress()
{
    const auto figures = figuresFor(_progress, _sceneCount);
    // Without a known total the ring gets -1 instead of a fraction, which sets "no figure yet"
    // apart from a true 0.
    _ring->setValue(figures.total >= 1 ? figures.fraction : -1, u"%1/%2"_s.arg(figures.done).arg(figures.total));
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
    // Deleting at once works because no row starts this rebuild from its own signal.
    while (auto *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_progress) {
        // The rows take the ring's parent as theirs, which is the widget that holds the column.
        for (const auto &scene : _progress->scenes)
            _rows->addWidget(sceneRow(scene, _ring->parentWidget()));
    }
    _views->setCurrentIndex(0);
}

// `recordFailed` tells the two failures apart: true means the video exists and its record could
// not be read, so Retry and Open result make sense; false means the build failed and just Done
// remains.
void BuildingVideoPage::showError(const QString &text, bool recordFailed)
{
    _error = text;
    _errorText->setText(text);
    _retryButton->setVisible(recordFailed);
    _openButton->setVisible(recordFailed);
    _views->setCurrentIndex(1);
}

QCoro::Task<> BuildingVideoPage::_poll()
{
    // A tick that comes while a read is still waiting is dropped, so a read slower than the
    // interval does not pile up requests.
    if (_finished || _polling)
        co_return;
    QPointer self = this;
    _polling = true;
    const QString planId = _planId;
    try {
        const PlanProgress progress = co_await LongFormVideoService::getProgress(planId);
        if (!self)
            co_return;
        // Cleared as soon as the answer is in; from here _finished is what stops further polls.
        _polling = false;
        if (_finished)
            co_return;
        _progress = progress;
        showProgress();
        if (progress.planStatus == u"done"_s) {
            // Set before openResult is awaited, so a poll started meanwhile returns at once and
            // cannot open a second editor.
            _finished = true;
            _pollTimer->stop();
            // Must stay the last step: by the time it returns, this page may have been replaced
            // and deleted. openResult reports its own failures, so the catch below is meant for
            // the progress read.
            co_await openResult();
        } else if (progress.planStatus == u"failed"_s) {
            _finished = true;
            _pollTimer->stop();
            showError(u"Generation failed — please try again."_s, false);
        }
    } catch (...) {
        // A failed read changes nothing; the next tick tries again.
        if (self)
            _polling = false;
    }
}

// Called by _poll when the plan is done and by the Retry button. On success it ends in openEditor,
// on failure in the error view with both record buttons.
QCoro::Task<> BuildingVideoPage::openResult()
{
    QPointer self = this;
    const QString id = _id;
    const QString table = _table;
    const std::optional<QString> workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    const QString planId = _planId;
    try {
        std::optional<QJsonObject> record;
        if (_unsaved) {
            // The backend kept no record: the video's link is the plan's.
            const TimelineData timeline = co_await LongFormVideoService::getTimeline(planId);
            if (!self)
                co_return;
            // Works on a copy, so _unsaved stays as the approval gave it and a retry starts from
            // the same record. Its link is replaced only if the timeline has one.
            record = *_unsaved;
            if (timeline.videoUrl)
                record->insert(u"video_url"_s, *timeline.videoUrl);
        } else {
            record = co_await ZodezerOvudService::fetchRecord(id, table, workspaceId);
        }
        if (!self)
            co_return;
        openEditor(record);
    } catch (...) {
        if (!self)
            co_return;
        // The video is built; only its record could not be read. Say so rather than stand still.
        showError(u"Your video is ready, but we couldn't open its record: "_s
                      + long_form_ui::errorText(std::current_exception()),
                  true);
    }
}

void BuildingVideoPage::openEditor(const std::optional<QJsonObject> &record)
{
    // Stays empty unless the record holds the link as a JSON string, so a null or missing link is
    // not passed on as an empty text.
    std::optional<QString> videoLink;
    if (record && record->value(u"video_url"_s).isString())
        videoLink = record->value(u"video_url"_s).toString();
    // These copies are for the exit callback, which runs after this page has been replaced and so
    // must not capture `this`.
    const QJsonObject entry = record.value_or(QJsonObject());
    const bool hasRecord = record.has_value();
    const auto workspace = _workspace;
    const QString table = _table;
    auto *editor = new TimelineEditorPage(_planId, _workspace, videoLink, _table, _id, {});
    const bool saved = !_unsaved;
    if (!saved)
        editor->setUnsavedRecord(entry);
    // The callback is stored in the editor itself, so it holds a QPointer rather than a plain
    // pointer and does nothing once the editor is gone.
    QPointer<TimelineEditorPage> editorPtr = editor;
    editor->setOnExit([editorPtr, entry, hasRecord, workspace, table, saved] {
        if (!editorPtr)
            return;
        if (!pages::has(u"ZodezerOvudResultPage"_s)) {
            // The result screen is not part of this build: leave the flow instead.
            long_form_ui::popToFirst(editorPtr);
            return;
        }
        pages::PageArgs args;
        args.workspaceId = workspace ? workspace->id : QString();
        args.extra.insert(u"contentType"_s, QVariant::fromValue(ZodezerOvudType{u"faceless_video_long"_s,
                                                                                 u"Faceless Video"_s, u"youtube"_s}));
        // The record as the editor last read it: its link plays the video as edited.
        QVariantList records;
        // Prefers the editor's newest record, then the one this page opened with. With neither,
        // the list stays empty but is still passed.
        if (editorPtr->latestRecord())
            records.append(editorPtr->latestRecord()->toVariantMap());
        else if (hasRecord)
            records.append(entry.toVariantMap());
        args.extra.insert(u"variantRecords"_s, records);
        if (workspace)
            args.extra.insert(u"workspace"_s, QVariant::fromValue(*workspace));
        args.extra.insert(u"source"_s, table);
        args.extra.insert(u"saved"_s, saved);
        // If the page cannot be created, nothing is replaced and the editor stays on screen.
        if (QWidget *result = pages::create(u"ZodezerOvudResultPage"_s, args))
            long_form_ui::replacePage(editorPtr, result, u"/ZodezerOvudResultPage"_s);
    });
    // Kept last, after the exit callback is set, because this page gives up its place here.
    long_form_ui::replacePage(this, editor, animations::routeNameFor(TimelineEditorPage::staticMetaObject));
}
