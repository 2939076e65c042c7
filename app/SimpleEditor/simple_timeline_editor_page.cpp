/*
 * Runs the clip editor page: it holds the clip list, the selection and the playhead, and plays one
 * clip at a time. An edit changes the list through the functions of simple_editor, then the
 * refresh methods write the fields back into the widgets. A change of selection also replaces the
 * player, which reports its length and position back to the page. Dialogs, uploads and the render
 * are coroutines that check whether the page still exists after a wait before they touch it. A
 * render uploads local files, saves the project, queues the job and then follows it until it ends.
 */
#include "SimpleEditor/simple_timeline_editor_page.h"

#include "Components/clip_player.h"
#include "Routes/page_replace.h"
#include "Services/Api/basic_editor_service.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/workspace_context_service.h"
#include "SimpleEditor/range_slider.h"
#include "SimpleEditor/simple_editor_dialogs.h"
#include "SimpleEditor/simple_editor_logic.h"
#include "Theme/color_role.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Widgets/post_this_sheet.h"
#include "animations.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace simple_editor;

namespace {

constexpr int kTileWidth = 110;
constexpr int kAddTileWidth = 80;
constexpr int kTileHeight = 92;
constexpr int kProgressBarWidth = 80;
constexpr int kOverlaySideGap = 24;
constexpr int kOverlayEdgeGap = 20;
constexpr int kOverlayPadding = 28;   // the overlay's padding at both sides, from its rule

// The text broken at words into lines no wider than the width; a word wider than it stays whole.
QString simpleEditorWrapped(const QString &text, const QFontMetrics &metrics, int width)
{
    // Lines are filled greedily: a word joins the line while the joined text still fits, otherwise
    // it starts the next one. Widths come from the font's metrics, so the result holds only for
    // the font that was measured.
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
                lines.append(line);
                line = word;
            } else {
                line = candidate;
            }
        }
        // Also runs for a paragraph without words, so blank lines typed by the user survive.
        lines.append(line);
    }
    return lines.join(u'\n');
}
// The drag carries only the tile's index as text. Tiles accept a drag by this format, so files or
// text dragged over the strip are not taken for a clip.
const QString kTileMime = QStringLiteral("application/x-vantrel-clip-index");

QLabel *editorLabel(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    style::setClass(l, classes);
    return l;
}

// A widget that hands its resizes and taps to the page.
class Area final : public QWidget {
public:
    explicit Area(QWidget *parent = nullptr) : QWidget(parent) {}
    std::function<void()> onResize;
    std::function<void()> onTap;
    QColor fill;
    // A colour of the theme, read at each paint so that it follows a switch; it wins over fill.
    std::optional<ColorRole> role;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The callbacks are optional: the render bar uses two of these as plain coloured boxes
        // with none set.
        if (onResize)
            onResize();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The widget that was pressed also gets the release when the pointer has left it, so the
        // rect test lets a user slide off to cancel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
    void paintEvent(QPaintEvent *) override
    {
        const QColor colour = role ? colorFor(*role) : fill;
        // A default QColor is invalid, so an area with neither role nor fill paints nothing.
        if (!colour.isValid())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), colour);
    }
};

// The dark veil with the round play badge, shown while nothing plays.
class PlayVeil final : public QWidget {
public:
    explicit PlayVeil(QWidget *parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        const QPoint centre = rect().center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawEllipse(centre, 34, 34);
        painter.setBrush(Qt::white);
        // The triangle reaches 10 left of the centre and 17 right of it. That puts its centroid at
        // -1, so it looks centred in the badge.
        const QPolygon triangle({centre + QPoint(-10, -16), centre + QPoint(-10, 16), centre + QPoint(17, 0)});
        painter.drawPolygon(triangle);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The event stays accepted and does not travel up to the preview area, which has the same
        // tap action; passing it on would toggle playback twice.
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

// One clip of the strip: taps select it, a drag moves it, drops land before or after it.
class ClipTile final : public QFrame {
public:
    // The index is fixed for the tile's life. This holds because refreshStrip makes new tiles
    // after a change to the list.
    ClipTile(int index, std::function<void(int)> onTap, std::function<void(int, int)> onDrop, QWidget *parent)
        : QFrame(parent), _index(index), _onTap(std::move(onTap)), _onDrop(std::move(onDrop))
    {
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            _pressAt = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A press becomes a drag only past the system's drag distance, so a slightly shaky click
        // still selects.
        if (!_pressAt || (event->position().toPoint() - *_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        // Cleared before the drag starts: exec runs its own event loop, and a release that arrives
        // afterwards must not count as a tap.
        _pressAt.reset();
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(kTileMime, QByteArray::number(_index));
        drag->setMimeData(mime);
        drag->setPixmap(grab());
        drag->exec(Qt::MoveAction);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Selecting a clip rebuilds the strip and schedules this tile for deletion. It is still
        // alive for the reset below only because that deletion is deferred.
        if (_pressAt && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap(_index);
        _pressAt.reset();
    }
    // Targets are counted before the clip is taken out, as reorder expects. Moving clip 1 right
    // passes 3, which reorder lowers to 2; on the last tile the target runs past the end and is
    // clamped, so the clip stays. Moving left needs no such correction.
    void keyPressEvent(QKeyEvent *event) override
    {
        // The keyboard's way to select and to move a clip one place.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
            _onTap(_index);
        else if (event->modifiers() & Qt::AltModifier && event->key() == Qt::Key_Left && _index > 0)
            _onDrop(_index, _index - 1);
        else if (event->modifiers() & Qt::AltModifier && event->key() == Qt::Key_Right)
            _onDrop(_index, _index + 2);
        else
            QFrame::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasFormat(kTileMime))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        bool ok = false;
        const int from = event->mimeData()->data(kTileMime).toInt(&ok);
        // Data that is not a number is dropped without accepting the event.
        if (!ok)
            return;
        event->acceptProposedAction();
        // The left half means before this tile, the right half after it. On tile 2, 110 wide, a
        // drop at x = 80 gives target 3 and one at x = 30 gives target 2.
        const bool after = event->position().x() > width() / 2.0;
        _onDrop(from, _index + (after ? 1 : 0));
    }

private:
    int _index;
    std::function<void(int)> _onTap;
    std::function<void(int, int)> _onDrop;
    std::optional<QPoint> _pressAt;
};

QToolButton *iconButton(AppIcon icon, const QString &tooltip, QWidget *parent, ColorRole role = ColorRole::textPrimary)
{
    auto *button = new QToolButton(parent);
    // In the role's colour of the theme that paints it: it follows a switch.
    button->setIcon(icons::icon(icon, role));
    button->setIconSize({20, 20});
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SimpleTimelineEditorPage::SimpleTimelineEditorPage(std::optional<QString> projectId, QList<EditorClip> initialClips,
                                                   std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent)
    , _projectId(std::move(projectId))
{
    // A workspace handed in wins over the active one, which is read once here; a later switch does
    // not reach this page.
    _workspace = workspace ? workspace : WorkspaceContextService::instance().activeWorkspace();
    // An empty list is treated like none given, so the page opens with the sample clips.
    _clips = initialClips.isEmpty() ? sampleClips() : std::move(initialClips);

    // The bar is the editor's own: its title is the project's name, a button that renames it.
    auto *frame = new PageFrame(this, u"SimpleTimelineEditorPage"_s,
                                {.title = _title, .body = PageFrame::Body::fixed, .bar = buildTopBar()});
    QVBoxLayout *layout = frame->body();
    auto *rule = new QFrame(this);
    style::setClass(rule, u"divider"_s);
    layout->addWidget(rule);
    // The widgets must exist before the player is set up and before refresh, since both write to
    // members that the build methods fill.
    buildBody(layout);
    _initPlayerForSelectedClip();
    refresh();
}

SimpleTimelineEditorPage::~SimpleTimelineEditorPage()
{
    // The follower and the player can call back into the page, so both are stopped before its
    // members go.
    endFollowing();
    releasePlayer();
}

std::optional<EditorClip> SimpleTimelineEditorPage::_activeClip() const
{
    // Gives a copy, so a change to it has no effect until it is written back to the list at the
    // selected index. An index outside the list gives none, which callers take as nothing to edit.
    if (_selectedIndex >= 0 && _selectedIndex < _clips.size())
        return _clips.at(_selectedIndex);
    return std::nullopt;
}

// ---- frame ------------------------------------------------------------------------------

QWidget *SimpleTimelineEditorPage::buildTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"editorTopBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *back = iconButton(AppIcon::chevronLeft, u"Back"_s, bar);
    back->setObjectName(u"backButton"_s);
    connect(back, &QToolButton::clicked, this, [this] { animations::safePop(this); });
    row->addWidget(back);
    row->addStretch(1);

    auto *titleButton = new QPushButton(bar);
    titleButton->setObjectName(u"titleButton"_s);
    titleButton->setAccessibleName(u"Rename project"_s);
    titleButton->setToolTip(u"Rename project"_s);
    style::setClass(titleButton, u"ghost"_s);
    titleButton->setCursor(Qt::PointingHandCursor);
    auto *titleRow = new QHBoxLayout(titleButton);
    titleRow->setContentsMargins(10, 4, 10, 4);
    titleRow->setSpacing(6);
    auto *film = new IconView(AppIcon::video, ColorRole::primary, 18, titleButton);
    // The icons and the label lie on top of the button; without this they would take the clicks
    // meant for it.
    film->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(film);
    auto *title = new ElidedLabel(_title, titleButton);
    title->setObjectName(u"projectTitle"_s);
    style::setClass(title, u"title-sm"_s);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setMinimumWidth(120);
    title->setMaximumWidth(320);
    // Kept for refreshTitle, which casts it back to ElidedLabel; another kind of label here would
    // break that cast.
    _titleLabel = title;
    titleRow->addWidget(title, 1);
    auto *pencil = new IconView(AppIcon::edit, ColorRole::textSecondary, 16, titleButton);
    pencil->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(pencil);
    titleButton->setMinimumHeight(36);
    // A button with its own layout does not size to it by itself, and the style sheet's sizes
    // replace a minimum set once here: the layout keeps the button at least as wide as the row.
    titleRow->setSizeConstraint(QLayout::SetMinimumSize);
    titleButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The slot cannot wait for a coroutine, so the dialog runs detached under a name of its own.
    connect(titleButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showEditTitleDialog(), u"SimpleEditor.rename"_s); });
    row->addWidget(titleButton, 0);
    row->addStretch(1);

    auto *pro = new QPushButton(u"Pro Multi-Track"_s, bar);
    pro->setObjectName(u"proMultiTrackButton"_s);
    pro->setIcon(icons::icon(AppIcon::sparkles, ColorRole::primary));
    pro->setIconSize({16, 16});
    style::setClass(pro, u"text small"_s);
    connect(pro, &QPushButton::clicked, this, [this] { openMultiTrack(); });
    row->addWidget(pro);

    _renderButton = new QPushButton(u"Render"_s, bar);
    _renderButton->setObjectName(u"renderButton"_s);
    _renderButton->setText(u"⚡ Render"_s);
    // The visible text changes while a render runs and carries a symbol; the accessible name stays
    // plain.
    _renderButton->setAccessibleName(u"Render"_s);
    style::setClass(_renderButton, u"primary small"_s);
    _renderButton->setCursor(Qt::PointingHandCursor);
    connect(_renderButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_startRender(), u"SimpleEditor.render"_s); });
    row->addWidget(_renderButton);
    return bar;
}

void SimpleTimelineEditorPage::buildBody(QVBoxLayout *layout)
{
    layout->addWidget(_buildRenderProgressBar());
    // The preview and the strip share spare height 5 to 3, while the bars and the inspector keep
    // their own heights.
    layout->addWidget(_buildVideoPreviewCanvas(), 5);
    layout->addWidget(_buildPlaybackControlBar());

    // The container stays for the page's life; refreshInspector empties and refills its layout.
    _inspector = new QWidget(this);
    _inspector->setObjectName(u"clipInspector"_s);
    _inspectorLayout = new QVBoxLayout(_inspector);
    _inspectorLayout->setContentsMargins(16, 8, 16, 8);
    _inspectorLayout->setSpacing(6);
    layout->addWidget(_inspector);

    auto *rule = new QFrame(this);
    style::setClass(rule, u"divider"_s);
    layout->addWidget(rule);
    layout->addWidget(_buildTimelineStrip(), 3);
}

QWidget *SimpleTimelineEditorPage::_buildRenderProgressBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(u"renderProgressBar"_s);
    style::setClass(bar, u"tinted"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(new ProgressSpinner(18, 2, ColorRole::primary, bar));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _renderText = editorLabel({}, u"body-sm-medium"_s, bar);
    _renderText->setObjectName(u"renderProgressText"_s);
    _renderStageText = editorLabel({}, u"body-sm"_s, bar);
    _renderStageText->setObjectName(u"renderStageText"_s);
    texts->addWidget(_renderText);
    texts->addWidget(_renderStageText);
    row->addLayout(texts, 1);
    auto *track = new Area(bar);
    track->setFixedSize(kProgressBarWidth, 6);
    track->setObjectName(u"renderProgressTrack"_s);
    track->role = ColorRole::divider;
    // The fill is a child of the track, placed by hand: refreshRenderBar sets its width from the
    // progress.
    auto *fill = new Area(track);
    fill->role = ColorRole::primary;
    fill->setGeometry(0, 0, 0, 6);
    _renderFill = fill;
    row->addWidget(track);
    _renderBar = bar;
    return bar;
}

QWidget *SimpleTimelineEditorPage::_buildVideoPreviewCanvas()
{
    _previewStack = new QStackedWidget(this);
    _previewStack->setObjectName(u"previewCanvas"_s);
    _previewStack->setMinimumHeight(160);
    style::addClass(_previewStack, u"editor-preview"_s);

    // Made without a parent; the stack takes ownership when it is added below.
    auto *canvas = new Area;
    canvas->setObjectName(u"previewArea"_s);
    canvas->fill = Qt::black;
    _videoBox = new QWidget(canvas);
    _videoBox->setObjectName(u"videoBox"_s);
    auto *spinner = new ProgressSpinner(36, 3, ColorRole::primary, canvas);
    // The stage is black in either theme, so the spinner does not follow the theme's colour.
    spinner->setFixedColor(Qt::white);
    _spinner = spinner;
    auto *veil = new PlayVeil(canvas);
    veil->setObjectName(u"playVeil"_s);
    veil->setAccessibleName(u"Play or pause"_s);
    veil->onTap = [this] { _togglePlayPause(); };
    _playVeil = veil;
    _liveOverlay = new QPushButton(canvas);
    _liveOverlay->setObjectName(u"liveOverlay"_s);
    _liveOverlay->setCursor(Qt::PointingHandCursor);
    style::addClass(_liveOverlay, u"editor-live-overlay"_s);
    connect(_liveOverlay, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showTextOverlayEditor(), u"SimpleEditor.overlay"_s); });
    // Reached while a clip plays, when the veil is hidden, so a tap on the picture pauses.
    canvas->onTap = [this] { _togglePlayPause(); };
    // The canvas has no layout because its children overlap, so they are placed here on each
    // resize. The video box is the largest centred square: 800 by 400 gives a side of 400 at x =
    // 200.
    canvas->onResize = [this, canvas] {
        const int side = std::min(canvas->width(), canvas->height());
        _videoBox->setGeometry((canvas->width() - side) / 2, (canvas->height() - side) / 2, side, side);
        if (_videoView)
            _videoView->setGeometry(_videoBox->rect());
        _spinner->move((canvas->width() - _spinner->width()) / 2, (canvas->height() - _spinner->height()) / 2);
        _playVeil->setGeometry(canvas->rect());
        refreshLiveOverlay();
    };
    // With no layout to size it, the spinner needs its size set before the resize handler can
    // centre it.
    _spinner->resize(_spinner->sizeHint());

    auto *empty = new QWidget;
    empty->setObjectName(u"previewEmpty"_s);
    auto *column = new QVBoxLayout(empty);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    auto *roll = new IconView(AppIcon::video, ColorRole::textTertiary, 44, empty);
    column->addWidget(roll, 0, Qt::AlignHCenter);
    auto *none = editorLabel(u"No clips in timeline"_s, u"title-sm"_s, empty);
    style::addClass(none, u"editor-preview-title"_s);
    column->addWidget(none, 0, Qt::AlignHCenter);
    auto *hint = editorLabel(u"Add video clips below to begin editing."_s, u"body-sm"_s, empty);
    style::addClass(hint, u"editor-preview-hint"_s);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    auto *add = new QPushButton(u"Add Clip"_s, empty);
    add->setObjectName(u"emptyAddClip"_s);
    add->setIcon(icons::icon(AppIcon::plus, Qt::white, 16));
    style::setClass(add, u"primary small"_s);
    connect(add, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showAddClipModal(), u"SimpleEditor.add"_s); });
    column->addWidget(add, 0, Qt::AlignHCenter);

    // refreshPreview picks these by index, so the empty page must stay at 0 and the canvas at 1.
    _previewStack->addWidget(empty);
    _previewStack->addWidget(canvas);
    return _previewStack;
}

QWidget *SimpleTimelineEditorPage::_buildPlaybackControlBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"playbackBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 16, 6);
    row->setSpacing(10);
    _playButton = new QToolButton(bar);
    _playButton->setObjectName(u"playPauseButton"_s);
    _playButton->setAutoRaise(true);
    _playButton->setFixedSize(36, 36);
    _playButton->setStyleSheet(u"QToolButton { font-size: 16px; }"_s);
    connect(_playButton, &QToolButton::clicked, this, [this] { _togglePlayPause(); });
    row->addWidget(_playButton);
    _positionText = editorLabel({}, u"code"_s, bar);
    _positionText->setObjectName(u"positionText"_s);
    row->addWidget(_positionText);
    _seek = new QSlider(Qt::Horizontal, bar);
    _seek->setObjectName(u"seekSlider"_s);
    _seek->setAccessibleName(u"Playhead"_s);
    // While the handle is held, refreshPlayback leaves the slider alone and onPlayerPosition
    // leaves the playhead alone, so playback cannot pull the handle away from the pointer.
    connect(_seek, &QSlider::sliderPressed, this, [this] { _isScrubbing = true; });
    connect(_seek, &QSlider::sliderReleased, this, [this] { _isScrubbing = false; });
    // Comes from the user's drags, clicks and keys; changes made by refreshPlayback are blocked
    // from reaching it.
    connect(_seek, &QSlider::valueChanged, this, [this](int value) { setPositionMs(value); });
    row->addWidget(_seek, 1);
    _lengthText = editorLabel({}, u"code"_s, bar);
    _lengthText->setObjectName(u"lengthText"_s);
    row->addWidget(_lengthText);
    return bar;
}

QWidget *SimpleTimelineEditorPage::_buildTimelineStrip()
{
    auto *strip = new QWidget(this);
    strip->setObjectName(u"timelineStrip"_s);
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(16, 10, 16, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    _stripHeader = editorLabel({}, u"label-sm"_s, strip);
    _stripHeader->setObjectName(u"stripHeader"_s);
    _stripTotal = editorLabel({}, u"label-md"_s, strip);
    _stripTotal->setObjectName(u"stripTotal"_s);
    header->addWidget(_stripHeader, 1);
    header->addWidget(_stripTotal);
    column->addLayout(header);

    auto *scroll = new QScrollArea(strip);
    scroll->setObjectName(u"stripScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(kTileHeight + 20);
    auto *row = new QWidget;
    style::setClass(row, u"transparent"_s);
    auto *outer = new QHBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(10);
    outer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The tiles have a layout of their own, so refreshStrip can empty it without touching the add
    // button that follows them.
    _tiles = new QHBoxLayout;
    _tiles->setSpacing(10);
    outer->addLayout(_tiles);
    auto *add = new QPushButton(row);
    add->setObjectName(u"addClipTile"_s);
    add->setAccessibleName(u"Add Clip"_s);
    add->setFixedSize(kAddTileWidth, kTileHeight);
    add->setCursor(Qt::PointingHandCursor);
    style::setClass(add, u"ghost"_s);
    auto *addColumn = new QVBoxLayout(add);
    addColumn->setAlignment(Qt::AlignCenter);
    auto *plus = new IconView(AppIcon::plus, ColorRole::primary, 22, add);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    addColumn->addWidget(plus, 0, Qt::AlignHCenter);
    auto *addText = editorLabel(u"Add Clip"_s, u"label-sm text-accent"_s, add);
    addText->setAttribute(Qt::WA_TransparentForMouseEvents);
    addColumn->addWidget(addText, 0, Qt::AlignHCenter);
    style::addClass(add, u"editor-add-tile"_s);
    connect(add, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showAddClipModal(), u"SimpleEditor.add"_s); });
    outer->addWidget(add);
    outer->addStretch(1);
    scroll->setWidget(row);
    column->addWidget(scroll, 1);
    return strip;
}

// ---- refresh ----------------------------------------------------------------------------

void SimpleTimelineEditorPage::refresh()
{
    // Repaints the page from its fields. It also rebuilds the inspector and the strip, so code
    // that runs while one of their controls is being dragged must call the narrower methods
    // instead.
    refreshTitle();
    refreshRenderBar();
    refreshPreview();
    refreshPlayback();
    refreshInspector();
    refreshStrip();
}

void SimpleTimelineEditorPage::refreshTitle()
{
    static_cast<ElidedLabel *>(_titleLabel)->setFullText(_title);
    // The button is disabled from the start of a render until it ends or fails; _startRender
    // checks the same flag itself.
    _renderButton->setEnabled(!_isRendering);
    _renderButton->setText(_isRendering ? u"◌ Rendering"_s : u"⚡ Render"_s);
}

void SimpleTimelineEditorPage::refreshRenderBar()
{
    _renderBar->setVisible(_isRendering);
    _renderText->setText(u"Rendering Timeline: %1%"_s.arg(_renderProgress));
    _renderStageText->setText(_renderStage);
    // At 15 percent the fill is 80 * 15 / 100 = 12 pixels wide. The clamp keeps it inside the
    // track when a reported progress is outside 0 to 100.
    _renderFill->setGeometry(0, 0, kProgressBarWidth * std::clamp(_renderProgress, 0, 100) / 100, 6);
}

void SimpleTimelineEditorPage::refreshPreview()
{
    const auto clip = _activeClip();
    // The canvas needs both a clip list and a valid selection; otherwise the page with the add
    // button shows.
    _previewStack->setCurrentIndex(!_clips.isEmpty() && clip ? 1 : 0);
    const bool showVideo = _player && _isPlayerReady;
    _videoBox->setVisible(showVideo);
    _spinner->setVisible(!showVideo);
    _playVeil->setVisible(!_isPlaying);
    // The order of the two raises matters: the caption ends up above the veil, so it can still be
    // clicked while playback is paused.
    _playVeil->raise();
    _liveOverlay->raise();
    refreshLiveOverlay();
}

void SimpleTimelineEditorPage::refreshLiveOverlay()
{
    const auto clip = _activeClip();
    // The playhead counts from the trim start, as caption times do, so the two compare directly. A
    // caption with empty text stays hidden.
    const bool shows = clip && clip->textOverlay && !clip->textOverlay->text.isEmpty()
                       && overlayShows(*clip->textOverlay, double(_positionMs) / 1000.0);
    _liveOverlay->setVisible(shows);
    if (!shows)
        return;
    // On the picture's frame, as the render draws it (16:9, inside the square video box), not on
    // the black stage around it; wrapped at words, as the render wraps it.
    const QRect box = _videoBox->geometry();
    // A 400 by 400 box gives a frame of 400 by 225, centred in it.
    const QSize frameSize = QSize(16, 9).scaled(box.size(), Qt::KeepAspectRatio);
    const QRect frame(box.center().x() - frameSize.width() / 2, box.center().y() - frameSize.height() / 2,
                      frameSize.width(), frameSize.height());
    // That frame leaves 400 - 48 = 352 for the caption, and 324 for its text once the padding is
    // taken off. The floor of 60 keeps a usable width in a very small window.
    const int widest = std::max(60, frame.width() - 2 * kOverlaySideGap);
    _liveOverlay->setMaximumWidth(widest);
    _liveOverlay->setText(simpleEditorWrapped(clip->textOverlay->text, _liveOverlay->fontMetrics(),
                                              widest - kOverlayPadding));
    // The button is sized to the wrapped text first, then cut to the widest allowed, since a
    // single long word is not broken.
    _liveOverlay->adjustSize();
    _liveOverlay->resize(std::min(_liveOverlay->width(), widest), _liveOverlay->height());
    const int x = frame.left() + (frame.width() - _liveOverlay->width()) / 2;
    const auto &position = clip->textOverlay->position;
    // The gap shrinks with the frame: at a height of 225 it is 18 instead of 20.
    const int gap = std::min(kOverlayEdgeGap, frame.height() / 12);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get its edge. An
    // unknown position keeps this bottom placement.
    int y = frame.bottom() + 1 - gap - _liveOverlay->height();
    if (position == u"top"_s)
        y = frame.top() + gap;
    else if (position == u"center"_s)
        y = frame.top() + (frame.height() - _liveOverlay->height()) / 2;
    _liveOverlay->move(x, y);
    _liveOverlay->setProperty("placement", position == u"top"_s || position == u"center"_s ? position : u"bottom"_s);
}

void SimpleTimelineEditorPage::refreshPlayback()
{
    const auto clip = _activeClip();
    const double net = std::max(0.0, clip ? netLength(*clip) : kUnknownNetSeconds);
    // The trim may have become shorter than the playhead, so the time shown is held inside the net
    // length; the stored playhead is not changed here.
    const double shown = std::clamp(double(_positionMs) / 1000.0, 0.0, net);
    _playButton->setText(_isPlaying ? u"❚❚"_s : u"▶"_s);
    _playButton->setAccessibleName(_isPlaying ? u"Pause"_s : u"Play"_s);
    _positionText->setText(formatSeconds(shown));
    _lengthText->setText(formatSeconds(net));
    if (!_isScrubbing) {
        // Without the block, setting the range or value would emit valueChanged, which calls
        // setPositionMs and comes back here.
        const QSignalBlocker block(_seek);
        // The slider works in milliseconds, so 5 s is 0 to 5000. A net length of 0 gets a range of
        // one second so that the slider keeps some travel.
        _seek->setRange(0, int(std::lround((net > 0 ? net : 1.0) * 1000)));
        _seek->setValue(int(std::lround(shown * 1000)));
    }
}

void SimpleTimelineEditorPage::refreshInspector()
{
    // Rebuilt only when the clip's shape changes; a drag of its own slider keeps the widgets.
    while (auto *item = _inspectorLayout->takeAt(0)) {
        // takeAt hands over only the layout item, so its widget is let go separately. It goes
        // later because the click that led here may come from a button inside it.
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto clip = _activeClip();
    // With nothing selected the inspector is hidden and left empty.
    _inspector->setVisible(bool(clip));
    if (!clip)
        return;
    const auto view = trimView(*clip);

    auto *header = new QHBoxLayout;
    auto *title = editorLabel(u"Clip #%1 Settings"_s.arg(_selectedIndex + 1), u"title-sm"_s, _inspector);
    title->setObjectName(u"inspectorTitle"_s);
    header->addWidget(title, 1);
    auto *text = new QPushButton(clip->textOverlay ? u"Edit Text"_s : u"Add Text"_s, _inspector);
    text->setObjectName(u"overlayButton"_s);
    style::setClass(text, u"text small"_s);
    connect(text, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showTextOverlayEditor(), u"SimpleEditor.overlay"_s); });
    header->addWidget(text);
    auto *remove = iconButton(AppIcon::trash, u"Remove clip"_s, _inspector, ColorRole::error);
    remove->setObjectName(u"removeClipButton"_s);
    connect(remove, &QToolButton::clicked, this, [this] { _deleteActiveClip(); });
    header->addWidget(remove);
    // Each row sits in a box widget, so the clearing loop above finds it as one item and its
    // labels and buttons go with it. A row added as a bare layout would leave its widgets behind.
    auto *headerBox = new QWidget(_inspector);
    headerBox->setLayout(header);
    header->setContentsMargins(0, 0, 0, 0);
    _inspectorLayout->addWidget(headerBox);

    auto *trimRow = new QHBoxLayout;
    trimRow->setContentsMargins(0, 0, 0, 0);
    auto *trim = editorLabel(u"Trim: %1 - %2 (Net: %3)"_s.arg(formatSeconds(view.start), formatSeconds(view.end),
                                                         formatSeconds(view.end - view.start)),
                       u"body-sm-medium"_s, _inspector);
    trim->setObjectName(u"trimText"_s);
    trimRow->addWidget(trim);
    // Offered only when the trim leaves something out: a 15 s clip trimmed 0 to 5 has it, one
    // trimmed 0 to 15 does not.
    if (view.canReset()) {
        auto *reset = new QPushButton(u"Reset"_s, _inspector);
        reset->setObjectName(u"resetTrimButton"_s);
        style::setClass(reset, u"text small"_s);
        connect(reset, &QPushButton::clicked, this, [this] { _resetTrim(); });
        trimRow->addWidget(reset);
    }
    trimRow->addStretch(1);
    auto *trimBox = new QWidget(_inspector);
    trimBox->setLayout(trimRow);
    _inspectorLayout->addWidget(trimBox);

    auto *slider = new RangeSlider(_inspector);
    slider->setObjectName(u"trimSlider"_s);
    slider->setAccessibleName(u"Trim range"_s);
    // The range is never zero: a clip without length gets one second. The step count still comes
    // from the real length.
    slider->setRange(view.length > 0 ? view.length : 1.0, sliderSteps(view.length));
    slider->setValues(view.start, view.end);
    // Connected after the values are set, so filling the slider cannot count as an edit. The
    // captured label is taken away in the same rebuild as the slider, so it stays valid while the
    // slider can signal.
    connect(slider, &RangeSlider::valuesChanged, this, [this, trim](double start, double end) {
        const auto active = _activeClip();
        if (!active)
            return;
        // In place: the slider stays under the pointer while it is dragged.
        _clips[_selectedIndex] = withTrim(*active, start, end);
        // Read back from the list, because withTrim may have moved a handle to keep the minimum
        // gap; the text shows what was stored.
        const auto now = trimView(_clips[_selectedIndex]);
        trim->setText(u"Trim: %1 - %2 (Net: %3)"_s.arg(formatSeconds(now.start), formatSeconds(now.end),
                                                       formatSeconds(now.end - now.start)));
        refreshPlayback();
        refreshLiveOverlay();
        refreshStrip();
    });
    _inspectorLayout->addWidget(slider);

    auto *fades = new QHBoxLayout;
    fades->setContentsMargins(0, 0, 0, 0);
    fades->addWidget(editorLabel(u"Transitions:"_s, u"body-sm"_s, _inspector));
    // Builds one toggle. The change to apply is passed in as a function of the clip, so both fades
    // share the same click handling.
    const auto chip = [this](const QString &text, const QString &name, bool on, auto apply) {
        auto *button = new QPushButton(text, _inspector);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setChecked(on);
        style::setClass(button, u"chip"_s);
        connect(button, &QPushButton::clicked, this, [this, apply] {
            // The clip is read at the click, not when the chip was made, so captions or trims set
            // in between are kept. The update then rebuilds the chips, and their checked state
            // comes from the clip again.
            if (const auto active = _activeClip())
                _updateActiveClip(apply(*active));
        });
        return button;
    };
    fades->addWidget(chip(u"Fade In (1s)"_s, u"fadeInChip"_s, clip->fadeIn,
                          [](const EditorClip &c) { return c.copyWith({.fadeIn = !c.fadeIn}); }));
    fades->addWidget(chip(u"Fade Out (1s)"_s, u"fadeOutChip"_s, clip->fadeOut,
                          [](const EditorClip &c) { return c.copyWith({.fadeOut = !c.fadeOut}); }));
    fades->addStretch(1);
    auto *fadeBox = new QWidget(_inspector);
    fadeBox->setLayout(fades);
    _inspectorLayout->addWidget(fadeBox);
}

void SimpleTimelineEditorPage::refreshStrip()
{
    _stripHeader->setText(u"TIMELINE (%1 clips) — Drag to reorder"_s.arg(_clips.size()));
    // The sum of net lengths, so a trim drag changes it at once.
    _stripTotal->setText(u"Total: "_s + formatSeconds(totalLength(_clips)));
    while (auto *item = _tiles->takeAt(0)) {
        // A tap, key or drop on one of these tiles can be what led here, so they are freed after
        // its handler has returned.
        if (auto *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < _clips.size(); ++i) {
        const auto &clip = _clips.at(i);
        const bool selected = i == _selectedIndex;
        // Tiles only report indexes; the page decides what happens. Their parent is the row widget
        // that holds the tile layout.
        auto *tile = new ClipTile(
            i, [this](int index) { _onSelectClip(index); },
            [this](int from, int to) { _onReorderClips(from, to); }, _tiles->parentWidget());
        // Named by clip id rather than position, so the name stays with the clip through a
        // reorder.
        tile->setObjectName(u"clipTile-"_s + clip.id);
        tile->setAccessibleName(u"Clip %1"_s.arg(i + 1));
        tile->setProperty("selected", selected);
        tile->setFixedSize(kTileWidth, kTileHeight);
        style::addClass(tile, u"editor-clip-tile"_s);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(8, 6, 8, 6);
        column->setSpacing(2);
        auto *top = new QHBoxLayout;
        auto *badge = new QLabel(u"#%1"_s.arg(i + 1), tile);
        badge->setObjectName(u"tileBadge"_s);
        badge->setProperty("selected", selected);
        style::addClass(badge, selected ? u"editor-tile-badge text-on-primary"_s : u"editor-tile-badge text-primary"_s);
        top->addWidget(badge);
        top->addStretch(1);
        auto *length = new QLabel(formatSeconds(netLength(clip)), tile);
        length->setObjectName(u"tileLength"_s);
        style::addClass(length, u"editor-tile-length"_s);
        top->addWidget(length);
        column->addLayout(top);
        auto *film = new IconView(isStill(clip.assetUrl) ? AppIcon::image : AppIcon::video, ColorRole::textTertiary,
                                  24, tile);
        column->addWidget(film, 1, Qt::AlignCenter);
        auto *marks = new QHBoxLayout;
        marks->setSpacing(4);
        const auto mark = [tile](const QString &name, const QString &glyph, const QString &kind, const QString &tip) {
            auto *m = new QLabel(glyph, tile);
            m->setObjectName(name);
            m->setToolTip(tip);
            style::addClass(m, u"editor-mark editor-mark-"_s + kind);
            return m;
        };
        if (clip.fadeIn)
            marks->addWidget(mark(u"fadeInMark"_s, u"◢"_s, u"fade-in"_s, u"Fade in"_s));
        if (clip.fadeOut)
            marks->addWidget(mark(u"fadeOutMark"_s, u"◣"_s, u"fade-out"_s, u"Fade out"_s));
        // The same test as for the live caption: an overlay with empty text gets no mark.
        if (clip.textOverlay && !clip.textOverlay->text.isEmpty())
            marks->addWidget(mark(u"textMark"_s, u"T"_s, u"text"_s, u"Text overlay"_s));
        marks->addStretch(1);
        column->addLayout(marks);
        _tiles->addWidget(tile);
    }
}

void SimpleTimelineEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The caption's wrap width and place depend on the preview's size, so they are worked out
    // again.
    refreshLiveOverlay();
}

// ---- clip list --------------------------------------------------------------------------

void SimpleTimelineEditorPage::_onSelectClip(int index)
{
    // A tap on the selected tile is ignored, so it does not reload the player or interrupt
    // playback. Indexes outside the list are ignored too.
    if (index == _selectedIndex || index < 0 || index >= _clips.size())
        return;
    _selectedIndex = index;
    _initPlayerForSelectedClip();
    refresh();
}

void SimpleTimelineEditorPage::_onReorderClips(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= _clips.size())
        return;
    // The selection follows the moved clip. Only the old index is checked here, as reorder clamps
    // the new one.
    _selectedIndex = reorder(_clips, oldIndex, newIndex);
    _initPlayerForSelectedClip();
    refresh();
}

void SimpleTimelineEditorPage::_addNewClip(const QString &link, std::optional<double> duration)
{
    // The clip is built from the list as it is before the append, so its id differs from those
    // present and its order is the old count, which is its new index.
    _clips.append(newClip(_clips, link, duration, QDateTime::currentMSecsSinceEpoch()));
    _selectedIndex = int(_clips.size()) - 1;
    _initPlayerForSelectedClip();
    refresh();
}

void SimpleTimelineEditorPage::_updateActiveClip(const EditorClip &clip)
{
    if (!_activeClip())
        return;
    // Replaces the clip without touching the player, so playback goes on through a fade or trim
    // change.
    _clips[_selectedIndex] = clip;
    refresh();
}

namespace {

QStringList idsOf(const QList<EditorClip> &clips)
{
    // The ids in list order tell whether clips were added, removed or moved; changes inside a clip
    // do not show.
    QStringList ids;
    for (const auto &clip : clips)
        ids.append(clip.id);
    return ids;
}

} // namespace

void SimpleTimelineEditorPage::_deleteActiveClip()
{
    if (_clips.isEmpty() || !_activeClip())
        return;
    // Taken before the removal so that undo can put back the whole list and the selection.
    const auto before = _clips;
    const int selectedBefore = _selectedIndex;
    const auto removed = _clips.takeAt(_selectedIndex);
    // After the removal the same index points at the following clip. When the last of three goes,
    // index 2 becomes 1; an empty list falls back to 0, where _activeClip gives none.
    if (_selectedIndex >= _clips.size())
        _selectedIndex = _clips.isEmpty() ? 0 : int(_clips.size()) - 1;
    _initPlayerForSelectedClip();
    refresh();
    // A deletion is offered back rather than asked about first.
    QPointer self = this;
    // Undo works only while the list still has these ids in this order. Once a clip has been
    // added, moved or removed, putting the old list back would undo that too, so the action does
    // nothing.
    const auto after = idsOf(_clips);
    showVSnackBar(this, u"Clip #%1 removed."_s.arg(selectedBefore + 1),
                  SnackBarOptions{}.withDurationMs(6000).withAction(SnackBarAction{
                      u"Undo"_s, {}, [self, before, selectedBefore, after] {
                          if (!self || idsOf(self->_clips) != after)
                              return;
                          self->_clips = before;
                          self->_selectedIndex = selectedBefore;
                          self->_initPlayerForSelectedClip();
                          self->refresh();
                      }}));
}

void SimpleTimelineEditorPage::_resetTrim()
{
    const auto clip = _activeClip();
    if (!clip)
        return;
    const auto view = trimView(*clip);
    const auto previous = *clip;
    // The whole clip is what the inspector shows: its duration, or 10 s when that is unknown.
    _updateActiveClip(withTrim(*clip, 0, view.length));
    QPointer self = this;
    const QString id = clip->id;
    showVSnackBar(this, u"Trim reset to the whole clip."_s,
                  SnackBarOptions{}.withDurationMs(6000).withAction(SnackBarAction{u"Undo"_s, {}, [self, previous, id] {
                      if (!self)
                          return;
                      // Looked up by id because the clip may have moved, or be gone, in which case
                      // nothing changes. Only the two trim fields are put back, so a caption or
                      // fade set since the reset stays.
                      for (auto &c : self->_clips) {
                          if (c.id == id) {
                              c.trimStartSeconds = previous.trimStartSeconds;
                              c.trimEndSeconds = previous.trimEndSeconds;
                          }
                      }
                      self->refresh();
                  }}));
}

// ---- preview ----------------------------------------------------------------------------

void SimpleTimelineEditorPage::releasePlayer()
{
    if (_player) {
        // Disconnected first, so the pause below cannot report back and start a refresh while the
        // player is being taken down.
        disconnect(_player, nullptr, this, nullptr);
        _player->pause();
        // Deleted later because this can run inside one of the player's own signals.
        _player->deleteLater();
    }
    _player = nullptr;
    if (_videoView) {
        _videoView->deleteLater();
        _videoView = nullptr;
    }
    // Both flags describe the player just dropped. Left set, they would hide the spinner or the
    // veil for a clip that has not loaded yet.
    _isPlayerReady = false;
    _isPlaying = false;
}

void SimpleTimelineEditorPage::_initPlayerForSelectedClip()
{
    // The old player goes first, so a clip without a link, or one whose player cannot be made,
    // leaves none behind instead of the previous clip's video.
    releasePlayer();
    const auto clip = _activeClip();
    if (!clip || clip->assetUrl.isEmpty())
        return;
    ClipPlayer *player = nullptr;
    try {
        player = ClipPlayer::create(clip->assetUrl, this);
    } catch (...) {
        // A failure to create the player is not passed on: the page keeps working without a
        // preview, and the clip can still be trimmed, moved or removed.
        return;
    }
    if (!player)
        return;
    // Set before the signals are connected, since the handlers below compare against it.
    _player = player;
    const QString clipId = clip->id;
    // Becomes null once the player is deleted, so a late report fails the test rather than using a
    // dead pointer.
    QPointer<ClipPlayer> made = player;
    // A player that was replaced can still report; only the current one counts.
    connect(player, &ClipPlayer::ready, this, [this, made, clipId](double length) {
        if (made && made == _player)
            onPlayerReady(made, clipId, length);
    });
    connect(player, &ClipPlayer::failed, this, [this, made] {
        if (made && made == _player) {
            _isPlayerReady = false;
            refreshPreview();
        }
    });
    // Called last, so a result reported during the call already finds its handlers.
    player->initialise();
}

void SimpleTimelineEditorPage::onPlayerReady(ClipPlayer *player, const QString &clipId, double lengthSeconds)
{
    _isPlayerReady = true;
    _videoView = player->createView(_videoBox);
    _videoView->setGeometry(_videoBox->rect());
    // Taps pass through the video to the canvas, which toggles playback.
    _videoView->setAttribute(Qt::WA_TransparentForMouseEvents);
    _videoView->show();
    // Connected only now, so positions reported before the media is ready do not move the
    // playhead.
    connect(player, &ClipPlayer::positionChanged, this, [this](qint64 ms) { onPlayerPosition(ms); });
    connect(player, &ClipPlayer::playingChanged, this, [this](bool playing) {
        _isPlaying = playing;
        refreshPreview();
        refreshPlayback();
    });
    // The media's own length replaces a guessed one, and trims are kept inside it.
    for (int i = 0; i < _clips.size(); ++i) {
        auto &clip = _clips[i];
        // The clip is found by id, as it may have moved while the media loaded. Pictures keep the
        // length they were given, and a length of zero or less is not used.
        if (clip.id != clipId || isStill(clip.assetUrl) || !(lengthSeconds > 0))
            continue;
        // Small differences are left alone: 15 s stays when the media reports 15.03, while 14.2
        // replaces it.
        if (!clip.duration || std::abs(*clip.duration - lengthSeconds) > 0.05)
            clip = withMediaLength(clip, lengthSeconds);
    }
    // Shows the first frame of the trim instead of the start of the media: a trim start of 1 s
    // seeks to 1000 ms.
    if (const auto clip = _activeClip(); clip && clip->trimStartSeconds.value_or(0) > 0)
        player->seek(qint64(std::trunc(*clip->trimStartSeconds * 1000)));
    // The new length can change the inspector's range, the tile and the total, so the whole page
    // is refreshed.
    refresh();
}

void SimpleTimelineEditorPage::onPlayerPosition(qint64 mediaMs)
{
    const auto clip = _activeClip();
    if (!clip || !_player)
        return;
    const double start = clip->trimStartSeconds.value_or(0.0);
    const double net = std::max(0.0, netLength(*clip));
    // The player counts from the start of the media, the playhead from the trim start. With a trim
    // of 1 to 6 s, 3500 ms in the media is 2500 on the page, and 6000 gives 5000, which is the
    // end.
    const qint64 local = mediaMs - qint64(std::trunc(start * 1000));
    // Playback stays inside the trim: it stops at the trim end.
    if (_player->isPlaying() && local >= qint64(net * 1000)) {
        _player->pause();
        // Set at once, so the refresh below already shows the paused state.
        _isPlaying = false;
    }
    // The clamp turns a position before the trim start into 0 and one past the end into the net
    // length.
    if (!_isScrubbing)
        _positionMs = std::clamp<qint64>(local, 0, qint64(net * 1000));
    refreshPlayback();
    refreshPreview();
}

void SimpleTimelineEditorPage::_togglePlayPause()
{
    // Until the media is ready there is nothing to play, so the button and taps do nothing.
    if (!_player || !_isPlayerReady)
        return;
    if (_player->isPlaying()) {
        _player->pause();
        _isPlaying = false;
    } else {
        const auto clip = _activeClip();
        if (!clip)
            return;
        const double net = std::max(0.0, netLength(*clip));
        qint64 from = std::min<qint64>(_positionMs, qint64(net * 1000));
        // Within 50 ms of the end, play starts over: with a net length of 5000, a playhead at 4960
        // goes back to 0. Otherwise play would stop again almost at once.
        if (from >= qint64(net * 1000) - 50)
            from = 0;
        _positionMs = from;
        // Turns the playhead back into media time. The seek comes before play so that playback
        // does not begin from the old place.
        _player->seek(qint64(std::trunc(clip->trimStartSeconds.value_or(0.0) * 1000)) + from);
        _player->play();
        _isPlaying = true;
    }
    refreshPreview();
    refreshPlayback();
}

void SimpleTimelineEditorPage::setPositionMs(qint64 positionMs)
{
    // Moves the page's playhead only; the player is sent to it when _togglePlayPause starts
    // playback. The caption is refreshed as well, since it may begin or end at the new time.
    _positionMs = std::max<qint64>(0, positionMs);
    refreshPlayback();
    refreshLiveOverlay();
}

// ---- sheets and dialogs -----------------------------------------------------------------

QCoro::Task<> SimpleTimelineEditorPage::_showAddClipModal()
{
    QPointer self = this;
    const auto choice = co_await simple_editor_dialogs::askAddClipSource(this);
    // The page can be closed while the sheet is open, so self is tested before any member is used.
    // No choice means the sheet was dismissed.
    if (!self || !choice)
        co_return;
    switch (*choice) {
    case simple_editor_dialogs::AddSource::device:
        // Nothing after the switch uses the page, so the choice's own coroutine is the only one
        // that has to check it again.
        co_await _pickVideoFromDevice();
        break;
    case simple_editor_dialogs::AddSource::sample:
        co_await _showSampleClipsPicker();
        break;
    case simple_editor_dialogs::AddSource::link:
        co_await _showUrlInputDialog();
        break;
    }
}

QCoro::Task<> SimpleTimelineEditorPage::_pickVideoFromDevice()
{
    QPointer self = this;
    const auto path = co_await simple_editor_dialogs::pickMediaFile();
    if (self && path && !path->isEmpty())
        // The length is a guess until the player has read the file.
        _addNewClip(*path);
}

QCoro::Task<> SimpleTimelineEditorPage::_showSampleClipsPicker()
{
    QPointer self = this;
    const auto chosen = co_await simple_editor_dialogs::askSample(this);
    // The sample's listed length goes along: one of 12 s is added with that duration and a trim of
    // 0 to 5.
    if (self && chosen)
        _addNewClip(chosen->link, chosen->duration);
}

QCoro::Task<> SimpleTimelineEditorPage::_showUrlInputDialog()
{
    QPointer self = this;
    const auto link = co_await simple_editor_dialogs::askLink(this);
    if (self && link)
        _addNewClip(*link);
}

QCoro::Task<> SimpleTimelineEditorPage::_showTextOverlayEditor()
{
    const auto clip = _activeClip();
    if (!clip)
        co_return;
    QPointer self = this;
    // The id is kept rather than the index, because clips can be moved or the selection changed
    // while the sheet is open.
    const QString id = clip->id;
    const auto edit = co_await simple_editor_dialogs::askOverlay(this, overlayDraft(*clip));
    if (!self || !edit)
        co_return;
    // The sheet belongs to the clip it was opened for, wherever that clip is now.
    for (int i = 0; i < _clips.size(); ++i) {
        if (_clips[i].id != id)
            continue;
        // There are two levels of none: no edit means dismissed and ended above, while an edit
        // without an overlay means the caption is to be removed.
        if (edit->overlay)
            _clips[i] = _clips[i].copyWith({.textOverlay = *edit->overlay});
        else
            _clips[i] = withoutOverlay(_clips[i]);
    }
    refresh();
}

QCoro::Task<> SimpleTimelineEditorPage::_showEditTitleDialog()
{
    QPointer self = this;
    const auto title = co_await simple_editor_dialogs::askTitle(this, _title);
    if (!self || !title)
        co_return;
    // Only the page's title changes here; it reaches the backend with the next save, which
    // _startRender makes.
    _title = *title;
    refreshTitle();
}

// The address is taken by value: the coroutine outlives the call that started it, and a reference
// could point at a string already gone.
QCoro::Task<> SimpleTimelineEditorPage::_showRenderSuccessModal(QString resultUrl)
{
    QPointer self = this;
    const bool post = co_await simple_editor_dialogs::showRenderDone(this, resultUrl);
    if (!self || !post)
        co_return;
    post_this_sheet::PostThisInput input;
    input.resultUrl = resultUrl;
    input.suggestedTitle = _title;
    co_await post_this_sheet::showPostThisSheet(this, PostMediaType::video, input);
}

void SimpleTimelineEditorPage::openMultiTrack()
{
    // Replaces this page: nothing of the clip list carries over.
    pages::replaceCurrent(this, u"MultiTrackTimelineEditorPage"_s);
}

// ---- render -----------------------------------------------------------------------------

QCoro::Task<QList<EditorClip>> SimpleTimelineEditorPage::uploadedClips()
{
    QPointer self = this;
    // Works on a copy, so the page keeps its local paths and the preview goes on playing the
    // user's own file. Edits made during an upload cannot disturb the loop either.
    QList<EditorClip> sent = _clips;
    for (auto &clip : sent) {
        if (!isLocalFile(clip.assetUrl))
            continue;
        const QString path = clip.assetUrl;
        // Links are remembered by path: a file used by two clips goes up once, and a second render
        // does not send it again.
        if (!_uploaded.contains(path)) {
            _renderStage = u"Uploading media..."_s;
            refreshRenderBar();
            const auto link = co_await BasicEditorService::uploadMedia(path);
            // The page is gone, so its members must not be touched. Throwing ends the wait in
            // _startRender, whose handler sees the same and returns without a message.
            if (!self)
                throw AppError(u"The editor was closed."_s);
            _uploaded.insert(path, link);
        }
        clip.assetUrl = _uploaded.value(path);
    }
    co_return sent;
}

QCoro::Task<> SimpleTimelineEditorPage::_startRender()
{
    // One render at a time; the flag is set before the first wait, so a second click finds it.
    if (_isRendering)
        co_return;
    if (_clips.isEmpty()) {
        showVSnackBar(this, u"Add at least one clip before rendering."_s, SnackBarOptions{}.withDurationMs(4000));
        co_return;
    }
    QPointer self = this;
    _isRendering = true;
    _renderProgress = 5;
    _renderStage = u"Saving project..."_s;
    refreshTitle();
    refreshRenderBar();
    const std::optional<QString> workspaceId =
        _workspace && !_workspace->id.isEmpty() ? std::optional<QString>(_workspace->id) : std::nullopt;
    try {
        // The backend never reads the user's files: local ones go up first.
        const auto clips = co_await uploadedClips();
        if (!self)
            co_return;
        // An upload may have changed the stage text, so it is set again before the save.
        _renderStage = u"Saving project..."_s;
        refreshRenderBar();
        // The first render creates the project and keeps its id, so later renders of this page
        // update that project instead of making another.
        if (!_projectId) {
            const auto created = co_await BasicEditorService::createProject(clips, _title, workspaceId);
            if (!self)
                co_return;
            _projectId = created.id;
        } else {
            co_await BasicEditorService::updateProject(*_projectId, clips, _title, workspaceId);
            if (!self)
                co_return;
        }
        // A fixed mark for the step: the percentages before the job starts are set here, and the
        // follower's reports replace them.
        _renderProgress = 15;
        _renderStage = u"Queueing render..."_s;
        refreshRenderBar();
        const auto jobId = co_await BasicEditorService::renderProject(*_projectId, workspaceId);
        if (!self)
            co_return;
        // A follower left from an earlier render is dropped first, so that only one writes to the
        // progress bar. The rendering flag stays set after this coroutine ends; onRenderUpdate
        // clears it.
        endFollowing();
        // Followed by its job: a later render of the same project cannot be mistaken for it.
        _renderJob = JobFollower::follow(
            jobId,
            [self](const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &error) {
                // The callbacks can come long after this coroutine has finished, so they hold the
                // guarded pointer and do nothing once the page is closed.
                if (self)
                    self->onRenderUpdate(status, resultUrl, error);
            },
            [self](int progress, const QString &message) {
                if (!self)
                    return;
                self->_renderProgress = progress;
                self->_renderStage = message.isEmpty() ? u"Processing"_s : message;
                self->refreshRenderBar();
            });
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Reached when an upload, a save or the queueing fails. The flag is cleared so that the
        // user can try again, and uploads already made are kept for that try.
        _isRendering = false;
        refreshTitle();
        refreshRenderBar();
        showVSnackBar(this, u"Failed to start render: "_s + error_text::sentence(error),
                      SnackBarOptions{}.withIsError(true).withDurationMs(6000));
    }
}

void SimpleTimelineEditorPage::onRenderUpdate(const QString &status, const std::optional<QString> &resultUrl,
                                              const std::optional<QString> &error)
{
    // The status text is wrapped in the record only to use its own tests for done and failed.
    EditorJobStatus job;
    job.status = status;
    // A status that is neither done, failed nor cancelled falls through both branches, so the job
    // goes on being followed.
    if (job.isDone()) {
        endFollowing();
        _isRendering = false;
        refreshTitle();
        refreshRenderBar();
        // Without a result address there is nothing to show or post, so the render just ends.
        if (resultUrl && !resultUrl->isEmpty())
            detached_task::runDetached(_showRenderSuccessModal(*resultUrl), u"SimpleEditor.done"_s);
    } else if (job.isFailed() || status == u"cancelled"_s) {
        endFollowing();
        _isRendering = false;
        refreshTitle();
        refreshRenderBar();
        showVSnackBar(this, u"Render failed: "_s + (error && !error->isEmpty() ? *error : u"Unknown error"_s),
                      SnackBarOptions{}.withIsError(true).withDurationMs(6000));
    }
}

void SimpleTimelineEditorPage::endFollowing()
{
    // Does nothing when no job is followed, so it can be called before a new follow, at the end of
    // a job and from the destructor alike.
    if (_renderJob)
        _renderJob->cancel();
    _renderJob.reset();
}
