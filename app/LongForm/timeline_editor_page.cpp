/*
 * Shows a plan's video with a list of its scenes and lets the user reorder, trim and regenerate
 * scenes or ask for changes in words. The actions are coroutines that call the service; those that
 * start a job follow it with _waitForJob() and then reload the timeline, which rebuilds the tiles.
 * A successful reorder or trim sets _unapplied, and _export() first runs
 * _applyChangesAndReassemble() when it is set. refresh() copies the page's state to its widgets.
 * Coroutines check a QPointer after their waits, because page and tiles can be deleted meanwhile.
 */
#include "LongForm/timeline_editor_page.h"

#include "Components/long_form_common.h"
#include "Components/video_output.h"
#include "LongForm/long_form_video_service.h"
#include "Platform/media_backend.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"

#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::iconForVisual;
using long_form_ui::label;

// One wait for a job's end; told once, by the job's terminal update or by the screen closing.
class JobWait final : public QObject {
    Q_OBJECT
signals:
    // status is one of the names isTerminal() accepts, or "closed" from the page's destructor.
    void ended(const QString &status);
};

namespace timeline_editor {

// Lower and upper end in seconds: a 6 second scene gets 1 to 20, one of 23.4 seconds gets 1 to 24,
// rounded up so that its length still fits.
TrimRange trimRangeFor(double length)
{
    // A scene longer than 20 seconds keeps its own length on the scale, so releasing the
    // slider never cuts it by accident.
    return {1, qMax(20.0, std::ceil(length))};
}

// A missing, null or non-numeric duration counts as 6 seconds; a stored 0 is a number and stays 0.
double lengthOf(const QJsonObject &scene)
{
    const auto value = scene.value(u"duration_sec"_s);
    return value.isDouble() ? value.toDouble() : 6.0;
}

QString wholeSeconds(double seconds)
{
    return QString::number(std::lround(seconds));
}

// The match is exact, so any other status, an empty one included, means the job is still going.
bool isTerminal(const QString &status)
{
    // The backend ends its jobs as "completed"; "done" is the other finished name in use.
    return status == u"done"_s || status == u"completed"_s || status == u"failed"_s || status == u"cancelled"_s;
}

} // namespace timeline_editor

namespace {

constexpr int kTimelineWideFrom = 900;
constexpr int kSnackMs = 4000;
constexpr int kThumb = 56;
constexpr int kTileHeight = 104;

// The static lives inside the function and is handed out by reference, so the page's setter writes
// the same value _waitForJob() reads. Empty means the normal kJobWaitLimit.
std::optional<std::chrono::milliseconds> &waitOverride()
{
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

QString sceneNumText(const QJsonObject &scene)
{
    return QString::number(scene.value(u"scene_num"_s).toInt());
}

} // namespace

// The black 16:9 panel: the player's picture once it has one, a white spinner until then.
class VideoPreviewPanel final : public QWidget {
public:
    explicit VideoPreviewPanel(QWidget *parent)
        : QWidget(parent)
        , _sink(media::createVideoSink(this))
    {
        setObjectName(u"videoPreview"_s);
        // Width decides the height through heightForWidth(), which layouts ask only when the size
        // policy says so.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumHeight(120);
        setCursor(Qt::PointingHandCursor);
        _spinner = new ProgressSpinner(32, 3, ColorRole::textOnPrimary, this);
        _spinner->setFixedColor(Qt::white);
        connect(_sink, &media::VideoSink::frameChanged, this, [this] {
            // Converted on the CPU: the standard conversion first sets up a GPU context, which can
            // hold the GUI thread long enough for the media stack to give up starting the surface.
            _frame = _sink->picture(media::VideoSink::Conversion::Cpu420);
            // A new player is started only to get a first picture; that frame pauses it again. The
            // flag is cleared at once so that later frames, after a tap, play on.
            if (_pauseOnFrame && _player) {
                _pauseOnFrame = false;
                // Paused a turn later: a pause inside the first frame's own delivery breaks the
                // stream ("Internal data stream error") and a later play shows nothing.
                QTimer::singleShot(0, _player, [player = _player] {
                    if (player)
                        player->pause();
                });
            }
            update();
        });
    }

    // The sink is deleted here and not left to Qt's clean-up of children, because its frameChanged
    // handler writes to _frame, and that clean-up runs only after the members of this class are
    // gone.
    ~VideoPreviewPanel() override
    {
        // While _frame lives: letting go of the sink hands it a last frame (see releaseVideoOutput).
        media_video::releaseVideoOutput(_player, _sink);
        delete _sink;
    }

    media::VideoSink *sink() const { return _sink; }
    // Drops the old picture and error, so the panel falls back to the spinner until the new player
    // delivers. It also arms the pause on the first frame, so it has to be called before that
    // player starts. The player is not owned here.
    void setPlayer(media::Player *player)
    {
        _player = player;
        _frame = {};
        _pauseOnFrame = true;
        _error.clear();
        update();
    }
    // A video that cannot be played says so instead of spinning for ever.
    void setError(const QString &error)
    {
        // paintEvent() shows the text only while there is no picture; an error after the first
        // frame leaves that frame standing.
        _error = error;
        update();
    }
    QString error() const { return _error; }
    bool hasPicture() const { return !_frame.isNull(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {640, 360}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const QRectF frameRect = panelRect();
        clip.addRoundedRect(frameRect, 16, 16);
        painter.fillPath(clip, Qt::black);
        // The spinner follows from the picture and the error, so it is set here at each repaint
        // rather than in each place that changes them.
        _spinner->setVisible(_frame.isNull() && _error.isEmpty());
        if (_frame.isNull()) {
            if (!_error.isEmpty()) {
                painter.setPen(QColor(255, 255, 255, 200));
                painter.drawText(frameRect.adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, _error);
            }
            return;
        }
        painter.setClipPath(clip);
        // Fitted whole into the panel: a 1080 by 1920 picture in 640 by 360 becomes 202.5 by 360,
        // with black left on both sides.
        const QSizeF scaled = QSizeF(_frame.size()).scaled(frameRect.size(), Qt::KeepAspectRatio);
        const QRectF target(frameRect.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, _frame);
        if (_player && _player->playbackState() != media::PlaybackState::Playing) {
            const QRectF badge(frameRect.center() - QPointF(28, 28), QSizeF(56, 56));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 150));
            painter.drawEllipse(badge);
            QPainterPath triangle;
            // Reaching from 8 left to 14 right of the centre puts the triangle's centre of gravity
            // at about -0.7, so it looks centred in the circle.
            triangle.moveTo(badge.center() + QPointF(-8, -13));
            triangle.lineTo(badge.center() + QPointF(14, 0));
            triangle.lineTo(badge.center() + QPointF(-8, 13));
            triangle.closeSubpath();
            painter.fillPath(triangle, Qt::white);
        }
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (!_player)
            return;
        if (_player->playbackState() == media::PlaybackState::Playing)
            _player->pause();
        else
            _player->play();
        update();
    }

private:
    // The 16:9 rectangle inside the widget.
    QRectF panelRect() const
    {
        // The largest 16:9 rectangle that fits, centred: in 800 by 360 the width is min(800, 640)
        // = 640, which leaves 80 on each side.
        const double w = qMin<double>(width(), height() * 16.0 / 9.0);
        const double h = w * 9.0 / 16.0;
        return {(width() - w) / 2, (height() - h) / 2, w, h};
    }

    media::VideoSink *_sink;
    QPointer<media::Player> _player;
    QImage _frame;
    bool _pauseOnFrame = false;
    QString _error;
    ProgressSpinner *_spinner = nullptr;
};

// --- scene tile ---------------------------------------------------------------------------------

SceneTile::SceneTile(int index, QJsonObject scene, std::function<void(double)> onTrim,
                     std::function<QCoro::Task<>()> onRegenerate, QWidget *parent)
    : QWidget(parent)
    , _index(index)
    , _scene(std::move(scene))
    , _onTrim(std::move(onTrim))
    , _onRegenerate(std::move(onRegenerate))
{
    setObjectName(u"sceneTile"_s);
    setAccessibleName(u"Scene "_s + sceneNumText(_scene));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    auto *handle = new IconView(AppIcon::moreHorizontal, ColorRole::textTertiary, 18, this);
    handle->setObjectName(u"dragHandle"_s);
    handle->setToolTip(u"Drag to reorder"_s);
    // Presses fall through to the list, which starts the drag.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    handle->setCursor(Qt::OpenHandCursor);
    row->addWidget(handle);
    auto *thumb = new QFrame(this);
    style::addClass(thumb, u"tinted"_s);
    thumb->setFixedSize(kThumb, kThumb);
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *thumbLayout = new QVBoxLayout(thumb);
    thumbLayout->addWidget(new IconView(iconForVisual(_scene.value(u"visual_type"_s).toString(u"still"_s)),
                                        ColorRole::accent, 22, thumb),
                           0, Qt::AlignCenter);
    row->addWidget(thumb);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = label(u"Scene "_s + sceneNumText(_scene), u"body-md-medium"_s, this);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    auto *narration = new ClippedLabel(_scene.value(u"narration"_s).toString(), 2, this);
    style::setClass(narration, u"body-sm text-secondary"_s);
    narration->setObjectName(u"tileNarration"_s);
    narration->setAttribute(Qt::WA_TransparentForMouseEvents);
    narration->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(narration);
    auto *lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(6);
    lengthRow->addWidget(new IconView(AppIcon::history, ColorRole::textSecondary, 14, this));
    _length = label({}, u"caption-medium"_s, this);
    _length->setObjectName(u"tileLength"_s);
    _length->setWordWrap(false);
    _length->setMinimumWidth(30);
    lengthRow->addWidget(_length);
    const double length = timeline_editor::lengthOf(_scene);
    const auto range = timeline_editor::trimRangeFor(length);
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(u"trimSlider"_s);
    slider->setAccessibleName(u"Scene length"_s);
    // QSlider holds integers, so it works in tenths of a second: 1 to 20 seconds becomes 10 to
    // 200.
    slider->setRange(int(range.lower * 10), int(range.upper * 10));
    // Set before valueChanged is connected. Otherwise the handler would write a clamped or rounded
    // length into _scene and call refresh(), which uses _regenerate and _spinner before they are
    // created. A length of 0.5 puts the slider at 10, one second.
    slider->setValue(int(std::lround(qBound(range.lower, length, range.upper) * 10)));
    // While dragging, only this tile's copy of the scene and its label follow; the trim is sent
    // once, on release.
    connect(slider, &QSlider::valueChanged, this, [this](int tenths) {
        _scene.insert(u"duration_sec"_s, tenths / 10.0);
        refresh();
    });
    connect(slider, &QSlider::sliderReleased, this, [this, slider] {
        if (_onTrim)
            _onTrim(slider->value() / 10.0);
    });
    lengthRow->addWidget(slider, 1);
    column->addLayout(lengthRow);
    row->addLayout(column, 1);

    _regenerate = new QToolButton(this);
    _regenerate->setObjectName(u"regenerateButton"_s);
    _regenerate->setToolTip(u"Regenerate this scene"_s);
    _regenerate->setAccessibleName(u"Regenerate this scene"_s);
    _regenerate->setAutoRaise(true);
    _regenerate->setCursor(Qt::PointingHandCursor);
    _regenerate->setIcon(icons::icon(AppIcon::refresh, AppThemeContext::colors(this).textSecondary, 20));
    _regenerate->setFixedSize(36, 36);
    connect(_regenerate, &QToolButton::clicked, this, [this] {
        detached_task::runDetached(_handleRegenerate(), u"SceneTile.regenerate"_s);
    });
    row->addWidget(_regenerate);
    _spinner = new ProgressSpinner(18, 2, ColorRole::primary, this);
    _spinner->setFixedSize(36, 36);
    _spinner->hide();
    row->addWidget(_spinner);
    refresh();
}

void SceneTile::refresh()
{
    _length->setText(timeline_editor::wholeSeconds(timeline_editor::lengthOf(_scene)) + u"s"_s);
    _regenerate->setVisible(!_regenerating);
    _spinner->setVisible(_regenerating);
}

QCoro::Task<> SceneTile::_handleRegenerate()
{
    if (_regenerating || !_onRegenerate)
        co_return;
    QPointer self = this;
    _regenerating = true;
    refresh();
    // A coroutine lambda reads its captures from the function object, so that object has to live
    // as long as the call. The tile can be deleted during it, as a reloaded timeline replaces the
    // tiles, and _onRegenerate goes with the tile; the copy stays in this coroutine.
    const auto regenerate = _onRegenerate;
    try {
        co_await regenerate();
    } catch (...) {
        if (self)
            showVSnackBar(this, long_form_ui::errorText(std::current_exception()), SnackBarOptions{}.withIsError(true));
    }
    if (!self)
        co_return;
    _regenerating = false;
    refresh();
}

// --- editor -------------------------------------------------------------------------------------

void TimelineEditorPage::setJobWaitLimitForTesting(std::optional<std::chrono::milliseconds> limit)
{
    // Static, so it holds for every page until it is set again; a wait already running keeps the
    // limit it started with.
    waitOverride() = limit;
}

TimelineEditorPage::TimelineEditorPage(QString videoPlanId, std::optional<Workspace> workspace,
                                       std::optional<QString> videoLink, QString recordTable, QString recordId,
                                       std::function<void()> onExit, QWidget *parent)
    : QWidget(parent)
    , _videoPlanId(std::move(videoPlanId))
    , _workspace(std::move(workspace))
    , _videoLink(std::move(videoLink))
    , _recordTable(std::move(recordTable))
    , _recordId(std::move(recordId))
    , _onExit(std::move(onExit))
{
    // build() comes first: _loadTimeline() runs at once up to its first wait and uses _frame, and
    // _initVideo() uses _preview. The two run independently, so the video can show even when the
    // timeline fails.
    build();
    detached_task::runDetached(_loadTimeline(), u"TimelineEditor.load"_s);
    _initVideo(_videoLink);
}

// Marks the record as one that reloadVideo() must take from here instead of fetching it by its id.
void TimelineEditorPage::setUnsavedRecord(QJsonObject record)
{
    _latestRecord = std::move(record);
    _unsaved = true;
}

TimelineEditorPage::~TimelineEditorPage()
{
    // Job waits end with the screen: their followers stop, and each wait is told on a later turn.
    for (const auto &handle : std::as_const(_handles))
        handle->cancel();
    // A direct signal would resume the waiting coroutines inside this destructor, where their
    // QPointer to the page is not yet null. Queued, it reaches them once the page is gone, so they
    // return without touching it. The JobWait objects have no parent and outlive the page for
    // this.
    for (const auto &wait : std::as_const(_waits)) {
        if (wait)
            QMetaObject::invokeMethod(wait, [wait] { emit wait->ended(u"closed"_s); }, Qt::QueuedConnection);
    }
}

int TimelineEditorPage::activeJobWaits() const
{
    int count = 0;
    for (const auto &handle : _handles)
        count += handle->cancelled() ? 0 : 1;
    return count;
}

void TimelineEditorPage::build()
{
    _frame = new PageFrame(this, u"TimelineEditorPage"_s, {.title = u"Edit your video"_s, .body = PageFrame::Body::fixed});
    PageFrame *frame = _frame;
    connect(frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_loadTimeline(), u"TimelineEditor.load"_s); });
    // Back leaves at once, even with unapplied edits; Export applies them first.
    frame->setBackHandler([this] {
        if (_onExit)
            _onExit();
    });
    auto *layout = frame->body();
    auto *exportButton = new QPushButton(u"Export"_s);
    exportButton->setObjectName(u"exportButton"_s);
    style::addClass(exportButton, u"text"_s);
    connect(exportButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_export(), u"TimelineEditor.export"_s); });
    frame->addTitleAction(exportButton);

    _editor = new QWidget;
    _editor->setObjectName(u"timelineEditor"_s);
    _preview = new VideoPreviewPanel(_editor);

    _sceneCard = new QFrame(_editor);
    _sceneCard->setObjectName(u"sceneCard"_s);
    style::addClass(_sceneCard, u"card"_s);
    auto *card = new QVBoxLayout(_sceneCard);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(10);
    auto *header = new QWidget(_sceneCard);
    // refresh() finds this widget by its object name, so the two have to be changed together.
    header->setObjectName(u"sceneHeader"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(label(u"Scenes"_s, u"title-sm"_s, header));
    _sceneSummary = label({}, u"body-sm text-secondary"_s, header);
    _sceneSummary->setObjectName(u"sceneSummary"_s);
    headerRow->addWidget(_sceneSummary, 1);
    _headerSpinner = new ProgressSpinner(18, 2, ColorRole::primary, header);
    headerRow->addWidget(_headerSpinner);
    _applyButton = new QPushButton(u"Apply changes"_s, header);
    _applyButton->setObjectName(u"applyButton"_s);
    style::addClass(_applyButton, u"text"_s);
    connect(_applyButton, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_applyChangesAndReassemble(), u"TimelineEditor.apply"_s);
    });
    headerRow->addWidget(_applyButton);
    card->addWidget(header);
    _sceneList = new QListWidget(_sceneCard);
    _sceneList->setObjectName(u"sceneList"_s);
    _sceneList->setDragDropMode(QAbstractItemView::InternalMove);
    _sceneList->setDefaultDropAction(Qt::MoveAction);
    _sceneList->setSelectionMode(QAbstractItemView::SingleSelection);
    _sceneList->setFrameShape(QFrame::NoFrame);
    _sceneList->setSpacing(3);
    _sceneList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    style::addClass(_sceneList, u"transparent"_s);
    // row is the row in front of which the scene was dropped, counted before the move; _reorder()
    // turns it into an index. The work waits for the next turn of the event loop, since rebuilding
    // clears the list while its model would still be reporting the move.
    connect(_sceneList->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                // The list's own move is undone by rebuilding it from the new order.
                QTimer::singleShot(0, this, [this, start, row] {
                    detached_task::runDetached(_reorder(start, row), u"TimelineEditor.reorder"_s);
                });
            });
    card->addWidget(_sceneList, 1);
    _emptyScenes = label(u"No scenes to show yet."_s, u"body-md text-secondary"_s, _sceneCard);
    _emptyScenes->setObjectName(u"emptyScenes"_s);
    _emptyScenes->setAlignment(Qt::AlignCenter);
    card->addWidget(_emptyScenes, 1);

    _askBar = new QWidget(_editor);
    _askBar->setObjectName(u"askAiBar"_s);
    auto *ask = new QVBoxLayout(_askBar);
    ask->setContentsMargins(0, 0, 0, 12);
    ask->setSpacing(6);
    _aiMessageLabel = label({}, u"body-sm text-secondary"_s, _askBar);
    _aiMessageLabel->setObjectName(u"aiMessage"_s);
    ask->addWidget(_aiMessageLabel);
    auto *field = new QFrame(_askBar);
    style::addClass(field, u"surface radius-lg"_s);
    auto *fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(14, 4, 6, 4);
    _askCtrl = new QLineEdit(field);
    _askCtrl->setObjectName(u"askField"_s);
    _askCtrl->setPlaceholderText(u"Ask AI for changes — e.g. \"make scene 3 more dramatic\""_s);
    style::addClass(_askCtrl, u"bare"_s);
    connect(_askCtrl, &QLineEdit::returnPressed, this, [this] {
        if (!_askingAi)
            detached_task::runDetached(_askAi(), u"TimelineEditor.askAi"_s);
    });
    fieldRow->addWidget(_askCtrl, 1);
    _sendButton = new QToolButton(field);
    _sendButton->setObjectName(u"sendButton"_s);
    _sendButton->setAccessibleName(u"Send"_s);
    _sendButton->setAutoRaise(true);
    _sendButton->setIcon(icons::icon(AppIcon::send, AppThemeContext::colors(this).accent, 20));
    _sendButton->setFixedSize(36, 36);
    connect(_sendButton, &QToolButton::clicked, this, [this] {
        if (!_askingAi)
            detached_task::runDetached(_askAi(), u"TimelineEditor.askAi"_s);
    });
    fieldRow->addWidget(_sendButton);
    _sendSpinner = new ProgressSpinner(18, 2, ColorRole::primary, field);
    _sendSpinner->setFixedSize(36, 36);
    fieldRow->addWidget(_sendSpinner);
    ask->addWidget(field);

    layout->addWidget(_editor, 1);
    relayout();
    refresh();
}

void TimelineEditorPage::relayout()
{
    const bool wide = width() >= kTimelineWideFrom;
    // The first call passes because there is no layout yet, although _wide may already match.
    // After that a resize only matters when it crosses 900 pixels.
    if (_editor->layout() && wide == _wide)
        return;
    _wide = wide;
    // Deletes the arrangement and its nested layouts, not the widgets, which are children of
    // _editor and are added again below. A second layout on _editor would be refused while the
    // first exists.
    delete _editor->layout();
    if (wide) {
        auto *row = new QHBoxLayout(_editor);
        row->setContentsMargins(24, 24, 24, 12);
        row->setSpacing(24);
        auto *left = new QVBoxLayout;
        left->setSpacing(16);
        left->addWidget(_preview);
        left->addStretch(1);
        left->addWidget(_askBar);
        row->addLayout(left, 6);
        row->addWidget(_sceneCard, 5);
    } else {
        auto *column = new QVBoxLayout(_editor);
        column->setContentsMargins(16, 12, 16, 0);
        column->setSpacing(12);
        column->addWidget(_preview);
        column->addWidget(_sceneCard, 1);
        column->addWidget(_askBar);
    }
}

void TimelineEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool TimelineEditorPage::loading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// Brings the widgets in line with the page's state; call it after changing _timeline, _error,
// _reordering, _applying, _askingAi or _aiMessage. It does not rebuild the tiles, which is
// rebuildSceneList()'s work.
void TimelineEditorPage::refresh()
{
    // While loading, the frame's spinner stands over the editor.
    if (_error && _frame->loadState() == PageFrame::LoadState::idle)
        _frame->showError(*_error);
    else if (!_error && _frame->loadState() == PageFrame::LoadState::error)
        _frame->showContent();
    const bool hasScenes = _timeline && !_timeline->scenes.isEmpty();
    _sceneList->parentWidget()->findChild<QWidget *>(u"sceneHeader"_s)->setVisible(hasScenes);
    _sceneList->setVisible(hasScenes);
    _emptyScenes->setVisible(!hasScenes);
    if (_timeline)
        _sceneSummary->setText(timeline_editor::wholeSeconds(_timeline->totalDurationSec) + u"s total · drag to reorder"_s);
    const bool busy = _reordering || _applying;
    _headerSpinner->setVisible(busy);
    _applyButton->setVisible(!busy);
    _aiMessageLabel->setText(_aiMessage.value_or(QString()));
    _aiMessageLabel->setVisible(_aiMessage.has_value());
    _sendButton->setVisible(!_askingAi);
    _sendSpinner->setVisible(_askingAi);
}

void TimelineEditorPage::rebuildSceneList()
{
    // Deletes the items and with them the tiles, so a pointer to a tile must not be kept across
    // this call.
    _sceneList->clear();
    if (!_timeline)
        return;
    for (int i = 0; i < _timeline->scenes.size(); ++i) {
        const auto scene = _timeline->scenes.at(i).toObject();
        const int number = scene.value(u"scene_num"_s).toInt();
        auto *item = new QListWidgetItem(_sceneList);
        item->setData(Qt::UserRole, scene.contains(u"id"_s) ? scene.value(u"id"_s).toVariant() : QVariant(number));
        // Drop is left out of the flags, so a dragged scene lands between rows and not on another
        // item.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        // The callbacks hold the scene number and a guarded page pointer. The number stays right
        // when rows change places, which the row index would not.
        QPointer self = this;
        auto *tile = new SceneTile(
            i, scene,
            [self, number](double seconds) {
                if (self)
                    detached_task::runDetached(self->_trimScene(number, seconds), u"TimelineEditor.trim"_s);
            },
            [self, number]() -> QCoro::Task<> {
                if (self)
                    co_await self->regenerateFromTile(number);
            });
        // Polished first, so the hint is measured in the fonts the tile is shown in.
        tile->ensurePolished();
        for (auto *child : tile->findChildren<QWidget *>())
            child->ensurePolished();
        // A list row takes its height from the item, not from the widget set on it, so the tile's
        // hint is copied, with 104 as the least height.
        item->setSizeHint(QSize(tile->sizeHint().width(), qMax(tile->sizeHint().height(), kTileHeight)));
        _sceneList->setItemWidget(item, tile);
    }
}

void TimelineEditorPage::showSnack(const QString &text, int durationMs)
{
    showVSnackBar(this, text, SnackBarOptions{}.withDurationMs(durationMs).withIsError(true));
}

void TimelineEditorPage::_initVideo(const std::optional<QString> &link)
{
    // Deleted later rather than at once, in case the player is still inside one of its own
    // signals.
    if (_videoController) {
        _videoController->stop();
        _videoController->deleteLater();
        _videoController = nullptr;
    }
    _currentLink = link;
    _preview->setPlayer(nullptr);
    if (!link || link->isEmpty())
        return;
    _videoController = media::createPlayer(this);
    // Without somewhere to play sound an audio sink would hold the picture too (see ClipPlayer).
    if (media::hasAudioOutput())
        _videoController->enableAudioOutput();
    _videoController->setVideoOutput(_preview->sink());
    // Before the source is set, so the pause on the first frame is armed by the time the player
    // starts.
    _preview->setPlayer(_videoController);
    QPointer self = this;
    QPointer<media::Player> player = _videoController;
    // A replaced player lives on until its deferred deletion and may still report; the comparison
    // with _videoController ignores it.
    connect(_videoController, &media::Player::mediaStatusChanged, this, [self, player](media::MediaStatus status) {
        if (!self || !player || player != self->_videoController)
            return;
        if (status == media::MediaStatus::Loaded) {
            // The first frame shows as the poster; a tap plays.
            player->play();
            self->update();
        }
    });
    connect(_videoController, &media::Player::errorOccurred, this, [self, player] {
        if (self && player && player == self->_videoController)
            self->_preview->setError(u"This video could not be played."_s);
    });
    _videoController->setSource(QUrl(*link));
}

// Failures end in _error and are not thrown on, so a caller awaiting this cannot tell a failed
// load by an exception. The earlier _timeline is kept in that case.
QCoro::Task<> TimelineEditorPage::_loadTimeline()
{
    QPointer self = this;
    _frame->showLoading();
    refresh();
    const QString planId = _videoPlanId;
    try {
        const TimelineData timeline = co_await LongFormVideoService::getTimeline(planId);
        if (!self)
            co_return;
        _timeline = timeline;
        // A good load shows the editor again, whatever an earlier load said.
        _error.reset();
        _frame->showContent();
        rebuildSceneList();
        refresh();
    } catch (...) {
        if (!self)
            co_return;
        _error = u"Couldn't load the timeline."_s;
        // refresh() shows the error only when the frame is idle, so the loading state has to end
        // first.
        _frame->showContent();
        refresh();
    }
}

// Returns the terminal status, "closed" when the page goes away, or an empty string when the limit
// runs out first. Callers test their page pointer before the status, so "closed" is not handled
// any further.
QCoro::Task<QString> TimelineEditorPage::_waitForJob(QString jobId)
{
    QPointer self = this;
    // No parent, because it has to outlive the page to receive the queued "closed".
    auto *wait = new JobWait;
    QPointer<JobWait> waitPtr = wait;
    // The callback needs the handle that pollJob() returns after taking the callback, so it reads
    // it through this slot, filled in afterwards. The weak pointer keeps the callback from holding
    // its own handle alive.
    auto slot = std::make_shared<std::weak_ptr<JobPollHandle>>();
    auto handle = ZodezerOvudService::pollJob(jobId, [waitPtr, slot](const QString &status, const std::optional<QString> &,
                                                                      const std::optional<QString> &) {
        if (!timeline_editor::isTerminal(status))
            return;
        if (auto h = slot->lock())
            h->cancel();
        if (waitPtr)
            emit waitPtr->ended(status);
    });
    *slot = handle;
    _handles.append(handle);
    _waits.append(waitPtr);
    const auto limit = waitOverride().value_or(std::chrono::duration_cast<std::chrono::milliseconds>(kJobWaitLimit));
    const std::optional<QString> ended = co_await qCoro(wait, &JobWait::ended, limit);
    // Needed for a wait that ran out of time; a terminal status has cancelled the handle already.
    handle->cancel();
    // This code may be running inside the signal of wait itself, so deletion is put off.
    wait->deleteLater();
    if (self) {
        _handles.removeAll(handle);
        _waits.removeAll(waitPtr);
    }
    co_return ended.value_or(QString());
}

QCoro::Task<> TimelineEditorPage::_reorder(int oldIndex, int newIndex)
{
    if (!_timeline)
        co_return;
    QPointer self = this;
    auto scenes = _timeline->scenes;
    // The list widget has already moved its own row, so it is rebuilt from the unchanged timeline.
    if (oldIndex < 0 || oldIndex >= scenes.size()) {
        rebuildSceneList();
        co_return;
    }
    // Taking a scene out shifts the ones after it up by one. Dragging the first of scenes 1, 2, 3
    // to the end gives old index 0 and row 3; 3 becomes 2, and inserting there makes 2, 3, 1.
    // Dragging the last to the top gives 2 and 0, needs no correction and makes 3, 1, 2.
    if (oldIndex < newIndex)
        newIndex -= 1;
    newIndex = qBound(0, newIndex, int(scenes.size()) - 1);
    const auto moved = scenes.takeAt(oldIndex);
    scenes.insert(newIndex, moved);
    TimelineData reordered{_timeline->planStatus, _timeline->totalDurationSec, scenes};
    _timeline = reordered;
    rebuildSceneList();
    _reordering = true;
    refresh();
    QList<int> order;
    for (const auto &scene : scenes)
        order.append(scene.toObject().value(u"scene_num"_s).toInt());
    const QString planId = _videoPlanId;
    try {
        co_await LongFormVideoService::reorderScenes(planId, order);
        if (self)
            _unapplied = true;
    } catch (...) {
        if (self)
            showSnack(u"Couldn't save that order — try again."_s, kSnackMs);
    }
    if (!self)
        co_return;
    _reordering = false;
    refresh();
}

QCoro::Task<> TimelineEditorPage::_trimScene(int sceneNum, double seconds)
{
    QPointer self = this;
    const QString planId = _videoPlanId;
    try {
        co_await LongFormVideoService::trimScene(planId, sceneNum, seconds);
        if (!self)
            co_return;
        // Set before the reload, since the trim is stored whether or not the timeline loads again.
        _unapplied = true;
        co_await _loadTimeline();
    } catch (...) {
        if (self)
            showSnack(u"Couldn't save that trim."_s, kSnackMs);
    }
}

// Errors from the service, and those thrown below, go to the tile's _handleRegenerate(), which
// awaits this.
QCoro::Task<> TimelineEditorPage::regenerateFromTile(int sceneNum)
{
    QPointer self = this;
    const QString planId = _videoPlanId;
    const QString jobId = co_await LongFormVideoService::regenerateScene(planId, sceneNum);
    if (!self)
        co_return;
    const QString status = co_await _waitForJob(jobId);
    if (!self)
        co_return;
    // The reload comes before the status is judged, so the list is brought up to date after a
    // failed job as well.
    co_await _loadTimeline();
    if (!self)
        co_return;
    // A job that failed or ran out of time is told, not passed off as a success.
    if (status == u"failed"_s || status == u"cancelled"_s)
        throw AppError(u"Scene %1 couldn't be regenerated — please try again."_s.arg(sceneNum));
    if (status.isEmpty())
        throw AppError(u"Scene %1 is taking longer than expected — check back in a moment."_s.arg(sceneNum));
}

// _applyChangesAndReassemble() and _askAi() await this inside their try blocks, so errors are left
// to them.
QCoro::Task<> TimelineEditorPage::reloadVideo()
{
    QPointer self = this;
    const QString recordId = _recordId;
    const QString table = _recordTable;
    const std::optional<QString> workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    const QString planId = _videoPlanId;
    std::optional<QJsonObject> record;
    // An unsaved record is not fetched. The copy kept in _latestRecord is used, with the video
    // link taken from the timeline when it has one.
    if (_unsaved) {
        const TimelineData timeline = co_await LongFormVideoService::getTimeline(planId);
        if (!self)
            co_return;
        record = _latestRecord.value_or(QJsonObject());
        if (timeline.videoUrl)
            record->insert(u"video_url"_s, *timeline.videoUrl);
    } else {
        record = co_await ZodezerOvudService::fetchRecord(recordId, table, workspaceId);
    }
    if (!self)
        co_return;
    // The link the page was opened with is the fallback when the record has no link, an empty one
    // or one that is not text.
    std::optional<QString> link = _videoLink;
    if (record && record->value(u"video_url"_s).isString() && !record->value(u"video_url"_s).toString().isEmpty())
        link = record->value(u"video_url"_s).toString();
    if (record)
        _latestRecord = record;
    _initVideo(link);
}

QCoro::Task<> TimelineEditorPage::_applyChangesAndReassemble()
{
    if (!_timeline || _timeline->scenes.isEmpty() || _applying)
        co_return;
    QPointer self = this;
    _applying = true;
    refresh();
    const QString planId = _videoPlanId;
    // The job is started on the scene that stands first in the present order; after a reorder to
    // 2, 3, 1 that is scene 2.
    const int first = _timeline->scenes.first().toObject().value(u"scene_num"_s).toInt();
    try {
        const QString jobId = co_await LongFormVideoService::regenerateScene(planId, first);
        if (!self)
            co_return;
        const QString status = co_await _waitForJob(jobId);
        if (!self)
            co_return;
        co_await _loadTimeline();
        if (!self)
            co_return;
        co_await reloadVideo();
        if (!self)
            co_return;
        // Three outcomes: a failure, an empty status when the limit ran out, and success. Success
        // alone clears _unapplied, which _export() reads afterwards to decide whether to leave.
        if (status == u"failed"_s || status == u"cancelled"_s)
            showSnack(u"Couldn't re-assemble the video — please try again."_s);
        else if (status.isEmpty())
            showSnack(u"The video is taking longer than expected — check back in a moment."_s);
        else
            _unapplied = false;
    } catch (...) {
        if (self)
            showSnack(long_form_ui::errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    _applying = false;
    refresh();
}

QCoro::Task<> TimelineEditorPage::_export()
{
    if (_applying)
        co_return;
    QPointer self = this;
    // Without unapplied edits the page leaves at once. With them, the flag is read again after the
    // assembly.
    if (_unapplied) {
        co_await _applyChangesAndReassemble();
        // A failed assembly said so and keeps the user here, with the edits.
        if (!self || _unapplied)
            co_return;
    }
    if (_onExit)
        _onExit();
}

QCoro::Task<> TimelineEditorPage::_askAi()
{
    const QString instruction = _askCtrl->text().trimmed();
    if (instruction.isEmpty() || _askingAi)
        co_return;
    QPointer self = this;
    _askingAi = true;
    _aiMessage.reset();
    refresh();
    const QString planId = _videoPlanId;
    try {
        const AskAiResult result = co_await LongFormVideoService::askAiForChanges(instruction, planId);
        if (!self)
            co_return;
        // With no scene affected there is nothing to regenerate, and the instruction stays in the
        // field for rewording.
        if (result.affectedScenes.isEmpty()) {
            _aiMessage = result.explanation.isEmpty() ? u"Couldn't match that to a specific scene."_s : result.explanation;
        } else {
            const int count = int(result.affectedScenes.size());
            _aiMessage = result.explanation + u" Regenerating "_s + QString::number(count) + u" scene(s)..."_s;
            refresh();
            QStringList unfinished;
            // One scene at a time: the next job starts after the last one has ended or run out of
            // time, so the whole run can take the limit once for each scene.
            for (const int sceneNum : result.affectedScenes) {
                const QString jobId = co_await LongFormVideoService::regenerateScene(planId, sceneNum);
                if (!self)
                    co_return;
                const QString status = co_await _waitForJob(jobId);
                if (!self)
                    co_return;
                // An empty status, from a wait that ran out, counts as unfinished along with
                // failed and cancelled.
                if (!(status == u"done"_s || status == u"completed"_s))
                    unfinished.append(QString::number(sceneNum));
            }
            co_await _loadTimeline();
            if (!self)
                co_return;
            co_await reloadVideo();
            if (!self)
                co_return;
            // With three scenes of which scene 2 fails, the text reads "Updated 2 of 3 scene(s);
            // scene 2 couldn't be regenerated."
            if (unfinished.isEmpty())
                _aiMessage = u"Done — updated "_s + QString::number(count) + u" scene(s)."_s;
            else
                _aiMessage = u"Updated %1 of %2 scene(s); scene %3 couldn't be regenerated."_s
                                 .arg(count - unfinished.size())
                                 .arg(count)
                                 .arg(unfinished.join(u", "_s));
            // Cleared only when the jobs have been gone through; after an exception the
            // instruction is still there to send again.
            _askCtrl->clear();
        }
    } catch (...) {
        if (!self)
            co_return;
        _aiMessage = long_form_ui::errorText(std::current_exception());
    }
    _askingAi = false;
    refresh();
}

#include "timeline_editor_page.moc"
