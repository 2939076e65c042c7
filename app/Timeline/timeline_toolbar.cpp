/*
 * Builds the row of buttons, zoom slider and two menus, and turns presses into calls on the
 * notifier. The buttons do not update themselves: the notifier emits changed(), and refresh() then
 * sets glyphs, icons, enabled states and the slider from it, so a change made elsewhere in the
 * editor shows up the same way. Menu entries are told apart by a string value, which leads either
 * to a preset clip, a reset or one of the page's export callbacks. Deletes and resets run at once
 * and are followed by a snack bar offering to take them back. The bar's own width decides whether
 * it folds.
 */
#include "Timeline/timeline_toolbar.h"

#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_widgets.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// How long the offer stays on screen. The undo point itself lasts until the next edit, so undo()
// still works after the snack bar has gone.
constexpr int kUndoSnackMs = 6000;

// The glyph is the button's text, and the tooltip doubles as the accessible name because a bare
// symbol tells a screen reader nothing. An empty glyph is for buttons that get a themed icon from
// refresh().
QToolButton *iconButton(const QString &glyph, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(32, 32);
    return button;
}

QWidget *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    style::addClass(line, u"divider-v"_s);
    line->setFixedSize(1, 24);
    return line;
}

// Makes the clip an "Add Media" entry inserts, starting at the playhead. The id is a lane prefix
// plus the time in milliseconds, for example "clip-v1-1700000000000"; two made in the same
// millisecond would match, and addClip() then adds a suffix. A value that is none of the first
// three ends in the soundtrack branch, so callers must filter unknown values first.
TimelineClip presetClip(const QString &value, double playhead, qint64 now)
{
    TimelineClip clip;
    clip.timelineStart = playhead;
    const QString stamp = QString::number(now);
    if (value == u"add_v1"_s) {
        clip.id = u"clip-v1-"_s + stamp;
        clip.trackId = u"v1"_s;
        clip.title = u"New A-Roll Scene"_s;
        clip.assetUrl = timeline::sampleVideoUrl(u"hook.mp4"_s);
        clip.timelineDuration = 5.0;
        // Colours are ARGB: alpha FF, then red 3B, green 82, blue F6. The timeline view reads them
        // with QColor::fromRgba, so without the leading FF the clip would be drawn transparent.
        clip.color = 0xFF3B82F6;
    } else if (value == u"add_v2"_s) {
        clip.id = u"clip-v2-"_s + stamp;
        clip.trackId = u"v2"_s;
        clip.title = u"Action B-Roll Overlay"_s;
        clip.assetUrl = timeline::sampleVideoUrl(u"zoom.mp4"_s);
        clip.timelineDuration = 3.5;
        clip.fadeIn = clip.fadeOut = true;
        clip.color = 0xFF8B5CF6;
    } else if (value == u"add_caption"_s) {
        clip.id = u"clip-t1-"_s + stamp;
        clip.trackId = u"t1"_s;
        clip.title = u"NEW VIRAL CALLOUT 🔥"_s;
        clip.timelineDuration = 3.0;
        clip.color = 0xFFEC4899;
        TextOverlay overlay;
        // The caption's words start out equal to the clip title, but they are two separate values
        // from here on.
        overlay.text = clip.title;
        overlay.position = u"center"_s;
        clip.textOverlay = overlay;
    } else {
        clip.id = u"clip-a2-"_s + stamp;
        clip.trackId = u"a2"_s;
        clip.title = u"Upbeat Tech House"_s;
        clip.assetUrl = timeline::sampleMusicUrl();
        clip.timelineDuration = 10.0;
        clip.volume = 0.4;
        clip.fadeIn = clip.fadeOut = true;
        clip.color = 0xFFF59E0B;
    }
    return clip;
}

} // namespace

// Creates the children once, in the order they appear from left to right, and connects them. Their
// changing looks are left to refresh(), called at the end.
NleActionToolbar::NleActionToolbar(MultiTrackTimelineNotifier *state, Actions actions, QWidget *parent)
    : QWidget(parent), _state(state), _actions(std::move(actions))
{
    setObjectName(u"nleActionToolbar"_s);
    setFixedHeight(52);
    // The bar takes the column's width and folds to compact itself; its buttons never widen the page.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 6, kInset, 6);
    row->setSpacing(4);

    // Transport.
    auto *start = iconButton(u"⏮"_s, u"Jump to Start (Home)"_s, u"jumpToStart"_s, this);
    connect(start, &QToolButton::clicked, state, &MultiTrackTimelineNotifier::jumpToStart);
    auto *back = iconButton(u"⏪"_s, u"Step Back 1 Frame (-0.04s)"_s, u"stepBack"_s, this);
    // The notifier is also the connection's context object, so Qt drops the connection when it is
    // destroyed and the captured raw pointer is not used after that.
    connect(back, &QToolButton::clicked, state, [state] { state->stepFrame(-1); });
    _play = iconButton(u"▶"_s, u"Play"_s, u"playPause"_s, this);
    _play->setAutoRaise(false);
    _play->setFixedSize(36, 36);
    connect(_play, &QToolButton::clicked, state, &MultiTrackTimelineNotifier::togglePlay);
    auto *forward = iconButton(u"⏩"_s, u"Step Forward 1 Frame (+0.04s)"_s, u"stepForward"_s, this);
    connect(forward, &QToolButton::clicked, state, [state] { state->stepFrame(1); });
    auto *end = iconButton(u"⏭"_s, u"Jump to End (End)"_s, u"jumpToEnd"_s, this);
    connect(end, &QToolButton::clicked, state, &MultiTrackTimelineNotifier::jumpToEnd);
    // The buttons need one common type for the braced list to be deduced, hence the casts to
    // QWidget.
    for (QWidget *w : {static_cast<QWidget *>(start), static_cast<QWidget *>(back), static_cast<QWidget *>(_play),
                       static_cast<QWidget *>(forward), static_cast<QWidget *>(end)})
        row->addWidget(w);
    row->addSpacing(6);
    row->addWidget(verticalDivider(this));
    row->addSpacing(6);

    // Editing.
    _split = new QPushButton(u"✂ Split"_s, this);
    _split->setObjectName(u"splitButton"_s);
    _split->setAccessibleName(u"Split"_s);
    style::addClass(_split, u"ghost"_s);
    connect(_split, &QPushButton::clicked, this, &NleActionToolbar::split);
    _duplicate = iconButton({}, u"Duplicate Clip"_s, u"duplicateClip"_s, this);
    // The selection is looked up at the time of the click, so the handler acts on the current clip
    // and does nothing when there is none.
    connect(_duplicate, &QToolButton::clicked, this, [this] {
        if (const auto clip = _state->selectedClip())
            _state->duplicateClip(clip->id);
    });
    _delete = iconButton({}, u"Delete Clip"_s, u"deleteClip"_s, this);
    connect(_delete, &QToolButton::clicked, this, &NleActionToolbar::deleteSelected);
    _snap = iconButton(u"✦"_s, u"Magnetic Snapping (ON)"_s, u"snapToggle"_s, this);
    connect(_snap, &QToolButton::clicked, state, &MultiTrackTimelineNotifier::toggleSnap);
    timeline::keepTextWhole(_split);
    row->addWidget(_split);
    row->addWidget(_duplicate);
    row->addWidget(_delete);
    row->addWidget(_snap);
    // Takes up the spare width, which pushes the zoom group and the menus to the right end.
    row->addStretch(1);

    // Zoom, only when there is room.
    _zoomGroup = new QWidget(this);
    auto *zoomRow = new QHBoxLayout(_zoomGroup);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(4);
    auto *zoomOut = iconButton(u"−"_s, u"Zoom Out"_s, u"zoomOut"_s, _zoomGroup);
    connect(zoomOut, &QToolButton::clicked, state, &MultiTrackTimelineNotifier::zoomOut);
    _zoomSlider = new QSlider(Qt::Horizontal, _zoomGroup);
    _zoomSlider->setObjectName(u"zoomSlider"_s);
    _zoomSlider->setAccessibleName(u"Zoom"_s);
    _zoomSlider->setRange(int(MultiTrackTimelineNotifier::kMinZoom), int(MultiTrackTimelineNotifier::kMaxZoom));
    _zoomSlider->setFixedWidth(90);
    // The slider works in whole numbers while the zoom is a double. Comparing whole parts keeps a
    // zoom of 45.7 from being cut to 45 when the slider merely reports 45.
    connect(_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        if (_state && int(_state->zoom()) != value)
            _state->setZoom(value);
    });
    auto *zoomIn = iconButton(u"+"_s, u"Zoom In"_s, u"zoomIn"_s, _zoomGroup);
    connect(zoomIn, &QToolButton::clicked, state, &MultiTrackTimelineNotifier::zoomIn);
    _zoomLabel = new QLabel(_zoomGroup);
    _zoomLabel->setObjectName(u"zoomPercent"_s);
    _zoomLabel->setFont(QFont(AppFonts::family(FontRole::mono), 9));
    _zoomLabel->setMinimumWidth(40);
    zoomRow->addWidget(zoomOut);
    zoomRow->addWidget(_zoomSlider);
    zoomRow->addWidget(zoomIn);
    zoomRow->addWidget(_zoomLabel);
    zoomRow->addSpacing(6);
    // The divider belongs to the group, so it disappears together with the zoom controls in
    // compact mode.
    zoomRow->addWidget(verticalDivider(_zoomGroup));
    row->addWidget(_zoomGroup);

    // Add Media, then Export: menus whose entries run by their value.
    using Entry = std::pair<const char *, const char *>;
    // Builds a button with a drop-down menu. The choose callback is copied into the connection of
    // each action, because this lambda and its arguments are gone by the time an entry is picked.
    const auto menuButton = [this, row](const QString &label, const QString &name, const QString &tooltip,
                                        const QString &cls, std::initializer_list<Entry> entries,
                                        std::function<void(const QString &)> choose) {
        auto *button = new QPushButton(label, this);
        button->setObjectName(name);
        button->setToolTip(tooltip);
        style::addClass(button, cls);
        auto *menu = new QMenu(button);
        menu->setObjectName(name + u"Menu"_s);
        for (const auto &[value, text] : entries) {
            // A null value stands for a separator line.
            if (!value) {
                menu->addSeparator();
                continue;
            }
            // The label may hold characters beyond ASCII, such as the sparkle on the reset entry,
            // so it is read as UTF-8; the values are plain ASCII.
            QAction *action = menu->addAction(QString::fromUtf8(text));
            action->setObjectName(QString::fromLatin1(value));
            connect(action, &QAction::triggered, this, [choose, v = QString::fromLatin1(value)] { choose(v); });
        }
        // setMenu() does not take ownership. The menu is deleted with the button because the
        // button is its parent.
        button->setMenu(menu);
        timeline::keepTextWhole(button, 24);
        row->addWidget(button);
    };
    // A new clip entry needs its value in the check in _handleAddMediaAction() and a branch in
    // presetClip(); without the first, picking it does nothing.
    menuButton(u"+ Add Media"_s, u"addMediaButton"_s, u"Add Media to Timeline"_s, u"ghost"_s,
               {{"add_v1", "Add Video Clip to V1"},
                {"add_v2", "Add B-Roll to V2"},
                {"add_caption", "Add Kinetic Caption to T1"},
                {"add_audio", "Add Audio / Soundtrack"},
                {nullptr, nullptr},
                {"load_sample", "✨ Reset to Demo Showcase"}},
               [this](const QString &value) { _handleAddMediaAction(value); });
    menuButton(u"⚡ Export"_s, u"exportButton"_s, u"Export & Render Options"_s, u"primary small"_s,
               {{"render", "Cloud Render MP4 (FastAPI)"},
                {"desktop_nle", "Launch in Premiere / DaVinci"},
                {"fcpxml", "Download Apple FCPXML 1.8"}},
               [this](const QString &value) { runExport(value); });

    connect(state, &MultiTrackTimelineNotifier::changed, this, &NleActionToolbar::refresh);
    // Connecting does not replay earlier changes, so the first state has to be read by hand.
    refresh();
}

// Copies the notifier's state onto the controls. It sends nothing back, so it may run on any
// changed() without starting a loop.
void NleActionToolbar::refresh()
{
    if (!_state)
        return;
    const AppColors colors = AppThemeContext::colors(this);
    _play->setText(_state->isPlaying() ? u"⏸"_s : u"▶"_s);
    _play->setToolTip(_state->isPlaying() ? u"Pause"_s : u"Play"_s);
    style::setClass(_play, u"timeline-play"_s);
    const bool hasSelection = _state->selectedClip().has_value();
    _duplicate->setEnabled(hasSelection);
    _delete->setEnabled(hasSelection);
    _duplicate->setIcon(icons::icon(AppIcon::copy, hasSelection ? colors.textPrimary : colors.textTertiary, 18));
    _delete->setIcon(icons::icon(AppIcon::trash, hasSelection ? colors.error : colors.textTertiary, 18));
    _snap->setText(_state->snapEnabled() ? u"✦"_s : u"✧"_s);
    _snap->setToolTip(_state->snapEnabled() ? u"Magnetic Snapping (ON)"_s : u"Magnetic Snapping (OFF)"_s);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the button is
    // repolished after this is set.
    _snap->setProperty("on", _state->snapEnabled());
    style::setClass(_snap, u"timeline-snap"_s);
    style::repolish(_snap);
    // Mutes valueChanged until the function ends, so moving the slider to match the notifier does
    // not come back as a zoom request.
    const QSignalBlocker block(_zoomSlider);
    _zoomSlider->setValue(int(_state->zoom()));
    // The default zoom of 45 reads as 100%. The ends of the range, 15 and 120, come out as 33% and
    // 266%, since the fraction is dropped.
    _zoomLabel->setText(QString::number(int(_state->zoom() / MultiTrackTimelineNotifier::kDefaultZoom * 100)) + u'%');
}

// With a clip selected, a split that fails ends here instead of cutting some other clip. Without a
// selection, the V1 clip under the playhead is tried. The selection is read first, so the decision
// does not depend on what the split does to it.
void NleActionToolbar::split()
{
    const bool hadSelection = _state->selectedClip().has_value();
    if (_state->splitClipAtPlayhead() || hadSelection)
        return;
    if (const auto clip = _state->activeV1Clip())
        _state->splitClipAtPlayhead(clip->id);
}

// The selected clip is held as a copy, so its title can still be quoted once the clip has left the
// project.
void NleActionToolbar::deleteSelected()
{
    const auto clip = _state->selectedClip();
    if (!clip)
        return;
    _state->deleteClip(clip->id);
    // No confirmation, but the clip can be taken back until the next edit.
    offerUndo(u"Deleted \"%1\"."_s.arg(clip->title));
}

void NleActionToolbar::offerUndo(const QString &message)
{
    // The callback holds its own guarded pointer to the notifier and not the toolbar, so pressing
    // "Undo" after the notifier is gone does nothing.
    QPointer<MultiTrackTimelineNotifier> state = _state;
    showVSnackBar(this, message,
                  SnackBarOptions{}.withDurationMs(kUndoSnackMs).withAction(SnackBarAction{
                      u"Undo"_s, {}, [state] {
                          if (state)
                              state->undo();
                      }}));
    // Remembered so that undo() can tell this offer from a later message.
    _undoOffer = currentVSnackBar(this);
}

void NleActionToolbar::undo()
{
    if (!_state || !_state->undo())
        return;
    // Another message may have taken the offer's place, and that one must stay. When there was
    // nothing to restore, the early return leaves the snack bar alone too.
    if (_undoOffer && currentVSnackBar(this) == _undoOffer)
        hideVSnackBar(this);
}

// Loads the sample straight away, without a question; the way back is the undo offer that follows.
void NleActionToolbar::confirmReset()
{
    _state->loadSampleProject();
    offerUndo(u"Timeline reset to the demo showcase."_s);
}

void NleActionToolbar::_handleAddMediaAction(const QString &value)
{
    if (!_state)
        return;
    if (value == u"load_sample"_s) {
        confirmReset();
        return;
    }
    // presetClip() would turn an unknown value into a soundtrack, so such values stop here.
    if (value != u"add_v1"_s && value != u"add_v2"_s && value != u"add_caption"_s && value != u"add_audio"_s)
        return;
    const TimelineClip clip = presetClip(value, _state->playheadSeconds(), _state->nowMs());
    _state->addClip(clip.trackId, clip);
}

void NleActionToolbar::runExport(const QString &value)
{
    // Points at the chosen callback without copying it, or at nothing for an unknown value. A
    // callback the page left empty is skipped below, since calling an empty std::function throws.
    const std::function<void()> *action = value == u"render"_s        ? &_actions.onStartRender
                                          : value == u"desktop_nle"_s ? &_actions.onLaunchDesktopNle
                                          : value == u"fcpxml"_s      ? &_actions.onExportFcpXml
                                                                      : nullptr;
    if (action && *action)
        (*action)();
}

void NleActionToolbar::setCompact(bool compact)
{
    _compact = compact;
    _zoomGroup->setVisible(!compact);
    _split->setText(compact ? u"✂"_s : u"✂ Split"_s);
    // The label has just changed length, so this is applied again for the new text.
    timeline::keepTextWhole(_split);
}

void NleActionToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The threshold applies to the width inside both insets: a bar 777 wide leaves 749 and folds,
    // one 778 wide leaves 750 and does not. The second test below also corrects a zoom group whose
    // visibility disagrees with the mode. Folding does not change the bar's width, as its size
    // policy ignores the content, so this does not feed back into another resize.
    const bool compact = width() - 2 * kInset < kCompactBelow;
    if (compact != _compact || _zoomGroup->isVisible() == compact)
        setCompact(compact);
}

void NleActionToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const AppColors colors = AppThemeContext::colors(this);
    painter.fillRect(rect(), colors.surface);
    painter.setPen(colors.divider);
    painter.drawLine(0, 0, width(), 0);
    // Rows count from zero, so the bottom line of the 52 high bar sits at 51.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
