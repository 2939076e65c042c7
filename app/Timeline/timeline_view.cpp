/*
 * Paints the whole timeline on one widget and works out from coordinates what the mouse is over;
 * clips are not child widgets. Time maps to x through the zoom and the horizontal offset, and
 * painting, hit testing and dragging must agree on that mapping. A press records its target in
 * _drag, and later moves send small changes to the notifier. Its changed() signal comes back to
 * onStateChanged(), which refits the scroll ranges, follows the playhead during playback and asks
 * for a repaint. The scroll position lives in the two scroll bars, and the cache holds drawn
 * capsules and measured labels between frames.
 */
#include "Timeline/timeline_view.h"

#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "Timeline/timeline_capsules.h"
#include "Timeline/timeline_state.h"
#include "UI/icons.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using namespace timeline_view;

namespace {

constexpr QColor kPlayheadRed{0xEF, 0x44, 0x44};
constexpr QColor kLockAmber{0xF5, 0x9E, 0x0B};
// Reserved along the right and bottom edges. laneArea() subtracts it and resizeEvent() places the
// bars in it.
constexpr int kScrollBarSize = 10;
constexpr int kHeaderIcon = 16;
// Labels of deleted clips are dropped with the rest once this many are kept.
constexpr qsizetype kMaxCachedLabels = 4096;

// Used for both painting and hit testing, so the icon and its click area move together. The eye
// covers 46 to 30 pixels from the header's right edge and the lock 24 to 8, which leaves a gap of
// 6. laneTop is a widget coordinate with the scroll offset already taken off.
QRectF eyeRect(double laneTop)
{
    return {kHeaderWidth - 46.0, laneTop + (kLaneHeight - kHeaderIcon) / 2.0, double(kHeaderIcon), double(kHeaderIcon)};
}

QRectF lockRect(double laneTop)
{
    return {kHeaderWidth - 24.0, laneTop + (kLaneHeight - kHeaderIcon) / 2.0, double(kHeaderIcon), double(kHeaderIcon)};
}

// Sets the opacity and leaves the colour itself as it is; the blending happens when it is painted.
QColor mixed(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

namespace timeline_view {

// At zoom 45 a clip of 3 seconds is 135 wide. One of 0.2 seconds would be 9 and is raised to the
// minimum, so a short clip covers more of the lane than its time. Code that asks where a capsule
// ends must therefore use this width and not the clip's end time.
double capsuleWidth(double durationSeconds, double zoom)
{
    return std::clamp(durationSeconds * zoom, double(kMinCapsuleWidth), double(kMaxCapsuleWidth));
}

// Leaves some room after the last clip. The result is at least the visible width, so a short
// project gives a scroll range of zero and not a negative one.
double contentWidth(double totalSeconds, double zoom, double visibleWidth)
{
    return std::max(totalSeconds * zoom + kTrailingSpace, visibleWidth);
}

// Seconds between ticks, chosen so they do not crowd: at zoom 45 they are 45 pixels apart, at 25
// they are 50 apart, and at 15 they are 75 apart.
double rulerStep(double zoom)
{
    if (zoom >= 40)
        return 1;
    if (zoom >= 25)
        return 2;
    return 5;
}

// Below zoom 60 just the multiples of five get a label. With a step of 2 the ticks fall on even
// seconds, so labels then appear at 0, 10, 20 and so on. The exact comparison works because ticks
// are whole numbers.
bool rulerLabelled(double seconds, double zoom)
{
    const bool major = std::fmod(seconds, 5.0) == 0.0;
    return major || zoom >= 60;
}

// Minutes do not roll over into hours: 65 seconds gives 01:05 and 3725 gives 62:05. Fractions are
// dropped.
QString rulerLabel(double seconds)
{
    const int whole = int(seconds);
    return u"%1:%2"_s.arg(whole / 60, 2, 10, QChar(u'0')).arg(whole % 60, 2, 10, QChar(u'0'));
}

// Takes x and offset in content pixels, without the header. Near or past the right edge, the new
// offset puts x at kAutoScrollLead from that edge; near or before the left edge, it puts x at
// kAutoScrollMargin from it, or scrolls to zero when there is less room. No value means the view
// can stay where it is, which includes a playhead near the left edge of an unscrolled view.
std::optional<double> autoScrollOffset(double x, double visible, double offset)
{
    if (x > offset + visible - kAutoScrollMargin)
        return x - visible + kAutoScrollLead;
    if (x < offset + kAutoScrollMargin && offset > 0)
        return std::max(0.0, x - kAutoScrollMargin);
    return std::nullopt;
}

} // namespace timeline_view

// What a frame would otherwise work out again for every visible clip. An antialiased, outlined
// rounded rectangle costs far more to fill than to copy, and with hundreds of clips on screen
// those fills made single frames miss 60 fps; eliding a title is the next cost. Entries are
// keyed by everything they are drawn from, so renames, trims and zooms simply miss.
struct MultiTrackTimelineView::PaintCache {
    // The measured text of one clip. Title, duration and content width are the inputs it was made
    // from; the other fields are results.
    struct Label {
        QString title;
        double duration = -1;
        // Labels are made for content wider than 24, so this start value cannot match and a fresh
        // entry is filled on first use.
        double contentWidth = -1;
        QString durationText;
        double badgeWidth = 0;   // 0: no badge fits
        QString elidedTitle;
    };
    CapsulePainter capsules;
    QHash<QString, Label> labels;
    // The fonts the labels were measured with. When either changes, the stored widths no longer
    // hold and the labels are dropped.
    QFont titleFont;
    QFont badgeFont;
};

// Defined here because destroying the cache needs the complete PaintCache type, which exists in
// this file alone.
MultiTrackTimelineView::~MultiTrackTimelineView() = default;

MultiTrackTimelineView::MultiTrackTimelineView(MultiTrackTimelineNotifier *state, QWidget *parent)
    : QWidget(parent), _state(state), _cache(std::make_unique<PaintCache>())
{
    setObjectName(u"multiTrackTimelineView"_s);
    setAccessibleName(u"Timeline"_s);
    // Without tracking, move events arrive only while a button is down, and the hover cursors
    // would not work.
    setMouseTracking(true);
    // A click on a clip gives the timeline the keyboard, so Delete, Space and Ctrl+Z reach the
    // page's shortcuts even when nothing in the page had focus before (opened from the palette).
    setFocusPolicy(Qt::ClickFocus);
    // Every pixel is painted below, so the backing store need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(kRulerHeight + kLaneHeight * 2);
    _horizontalScroll = new QScrollBar(Qt::Horizontal, this);
    _horizontalScroll->setObjectName(u"timelineHorizontalScroll"_s);
    _lanesVerticalScroll = new QScrollBar(Qt::Vertical, this);
    _lanesVerticalScroll->setObjectName(u"timelineVerticalScroll"_s);
    connect(_horizontalScroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    // The header column is painted with the lanes' offset, so the two always line up.
    connect(_lanesVerticalScroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(state, &MultiTrackTimelineNotifier::changed, this, &MultiTrackTimelineView::onStateChanged);
    updateScrollRanges();
}

double MultiTrackTimelineView::horizontalOffset() const
{
    return _horizontalScroll->value();
}

// The ranges are refitted first because a scroll bar clamps its value: against an outdated,
// shorter range the wanted offset would be cut off. Offsets end up as whole pixels.
void MultiTrackTimelineView::setHorizontalOffset(double offset)
{
    updateScrollRanges();
    _horizontalScroll->setValue(int(std::lround(offset)));
}

double MultiTrackTimelineView::verticalOffset() const
{
    return _lanesVerticalScroll->value();
}

void MultiTrackTimelineView::setVerticalOffset(double offset)
{
    _lanesVerticalScroll->setValue(int(std::lround(offset)));
}

// The part of the widget where clips show: right of the header, below the ruler and inside the
// scroll bars. The lower limit of zero keeps a very small widget from producing a negative size.
QRectF MultiTrackTimelineView::laneArea() const
{
    return QRectF(kHeaderWidth, kRulerHeight, std::max(0, width() - kHeaderWidth - kScrollBarSize),
                  std::max(0, height() - kRulerHeight - kScrollBarSize));
}

double MultiTrackTimelineView::visibleLaneWidth() const
{
    return laneArea().width();
}

// Content time to widget x. With zoom 45 and an offset of 100, second 4 lies 80 pixels right of
// the header. The mouse handlers use the inverse when they seek, so both must change together.
double MultiTrackTimelineView::xOf(double seconds) const
{
    return kHeaderWidth + seconds * _state->zoom() - horizontalOffset();
}

// Fits both bars to the project, zoom and widget size. setRange() also pulls the current value
// into the new range, so zooming out or deleting clips cannot leave the view scrolled beyond the
// content.
void MultiTrackTimelineView::updateScrollRanges()
{
    if (!_state)
        return;
    const QRectF area = laneArea();
    const double content = contentWidth(_state->totalDuration(), _state->zoom(), area.width());
    _horizontalScroll->setRange(0, int(std::max(0.0, content - area.width())));
    _horizontalScroll->setPageStep(int(area.width()));
    const double lanes = double(_state->project().tracks.size()) * kLaneHeight;
    _lanesVerticalScroll->setRange(0, int(std::max(0.0, lanes - area.height())));
    _lanesVerticalScroll->setPageStep(int(area.height()));
}

// There is no layout, so the scroll bars are placed by hand. They start beside the header and
// below the ruler, because those two stay put along the respective axis.
void MultiTrackTimelineView::resizeEvent(QResizeEvent *)
{
    _horizontalScroll->setGeometry(kHeaderWidth, height() - kScrollBarSize, width() - kHeaderWidth - kScrollBarSize,
                                   kScrollBarSize);
    _lanesVerticalScroll->setGeometry(width() - kScrollBarSize, kRulerHeight, kScrollBarSize,
                                      height() - kRulerHeight - kScrollBarSize);
    updateScrollRanges();
}

// The ranges come first, since following the playhead depends on them. While paused the view does
// not follow, so seeking leaves the scroll position to the user.
void MultiTrackTimelineView::onStateChanged()
{
    updateScrollRanges();
    if (_state && _state->isPlaying())
        _autoScrollPlayhead();
    update();
}

void MultiTrackTimelineView::_autoScrollPlayhead()
{
    // A content coordinate, without header width or scroll offset, as autoScrollOffset() expects.
    const double x = _state->playheadSeconds() * _state->zoom();
    if (const auto offset = autoScrollOffset(x, visibleLaneWidth(), horizontalOffset()))
        setHorizontalOffset(*offset);
}

// Where a clip is drawn, in widget coordinates, possibly outside the visible area. An unknown id
// gives an empty rectangle. The formula has to match the one in paintEvent().
QRectF MultiTrackTimelineView::capsuleRect(const QString &clipId) const
{
    const auto &tracks = _state->project().tracks;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        for (const TimelineClip &clip : tracks[i].clips) {
            if (clip.id != clipId)
                continue;
            const double top = kRulerHeight + i * kLaneHeight + kCapsuleInset - verticalOffset();
            return {xOf(clip.timelineStart), top, capsuleWidth(clip.timelineDuration, _state->zoom()),
                    double(kCapsuleHeight)};
        }
    }
    return {};
}

// Goes from the fixed parts inwards: ruler, lane row, header column, then clips. Ruler and header
// are tested before clips because a scrolled clip's rectangle can reach underneath them. On an
// empty stretch of a lane the result carries the track id but keeps its default kind.
MultiTrackTimelineView::Hit MultiTrackTimelineView::hitAt(const QPointF &p) const
{
    Hit hit;
    if (!_state)
        return hit;
    const auto &tracks = _state->project().tracks;
    if (p.y() < kRulerHeight) {
        if (p.x() >= kHeaderWidth)
            hit.kind = Hit::ruler;
        return hit;
    }
    const int lane = int(std::floor((p.y() - kRulerHeight + verticalOffset()) / kLaneHeight));
    if (lane < 0 || lane >= tracks.size())
        return hit;
    const TimelineTrack &track = tracks[lane];
    hit.trackId = track.id;
    const double laneTop = kRulerHeight + lane * kLaneHeight - verticalOffset();
    if (p.x() < kHeaderWidth) {
        // The icons accept clicks 4 pixels around them. The enlarged areas overlap by 2 pixels,
        // from 28 to 26 before the header's edge, and the eye wins there because it is tested
        // first.
        hit.kind = eyeRect(laneTop).adjusted(-4, -4, 4, 4).contains(p)    ? Hit::eye
                   : lockRect(laneTop).adjusted(-4, -4, 4, 4).contains(p) ? Hit::lock
                                                                          : Hit::header;
        return hit;
    }
    const double zoom = _state->zoom();
    // Later clips are drawn over earlier ones, so they are hit first.
    for (qsizetype i = track.clips.size() - 1; i >= 0; --i) {
        const TimelineClip &clip = track.clips[i];
        const QRectF rect(xOf(clip.timelineStart), laneTop + kCapsuleInset, capsuleWidth(clip.timelineDuration, zoom),
                          kCapsuleHeight);
        if (!rect.contains(p))
            continue;
        hit.clipId = clip.id;
        hit.kind = Hit::clip;
        // A locked lane reports no trim handles, so its clips can still be selected but a press at
        // their ends does not start a trim.
        if (!track.isLocked) {
            if (p.x() < rect.left() + kHandleWidth)
                hit.kind = Hit::leftHandle;
            else if (p.x() >= rect.right() - kHandleWidth)
                hit.kind = Hit::rightHandle;
        }
        return hit;
    }
    return hit;
}

void MultiTrackTimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_state)
        return;
    const Hit hit = hitAt(event->position());
    // Cleared on each left press and set again just for targets that can be dragged, so a press on
    // an icon or a header does not continue an earlier drag.
    _drag = {};
    _lastX = event->position().x();
    switch (hit.kind) {
    case Hit::ruler:
        _drag = hit;
        _state->seekTo((event->position().x() - kHeaderWidth + horizontalOffset()) / _state->zoom());
        break;
    case Hit::eye: _state->toggleTrackVisibility(hit.trackId); break;
    case Hit::lock: _state->toggleTrackLock(hit.trackId); break;
    case Hit::clip:
    case Hit::leftHandle:
    case Hit::rightHandle:
        // Keeps ids and not references to the clip, because edits made during the drag replace the
        // project.
        _drag = hit;
        _state->selectClip(hit.clipId, hit.trackId);
        break;
    default: break;
    }
}

void MultiTrackTimelineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!_state)
        return;
    // With the left button up this is plain hovering, which changes the cursor and nothing else.
    if (!(event->buttons() & Qt::LeftButton)) {
        const Hit hover = hitAt(event->position());
        setCursor(hover.kind == Hit::leftHandle || hover.kind == Hit::rightHandle ? Qt::SizeHorCursor
                  : hover.kind == Hit::clip || hover.kind == Hit::eye || hover.kind == Hit::lock
                      ? Qt::PointingHandCursor
                      : Qt::ArrowCursor);
        return;
    }
    const double x = event->position().x();
    const double dx = x - _lastX;
    _lastX = x;
    if (_drag.kind == Hit::ruler) {
        _state->seekTo((x - kHeaderWidth + horizontalOffset()) / _state->zoom());
        return;
    }
    // A drag that did not begin on a clip has no clip id and ends here, as does purely vertical
    // movement.
    if (dx == 0 || _drag.clipId.isEmpty())
        return;
    // Each update moves from the clip as last drawn, so a snapped clip stays until the pointer
    // moves faster than the snapping distance.
    const auto clip = _state->project().findClip(_drag.clipId);
    // The clip can disappear in mid-drag, for example through a delete or an undo.
    if (!clip)
        return;
    // Pixels to seconds: 9 pixels at zoom 45 are 0.2 seconds.
    const double delta = dx / _state->zoom();
    if (_drag.kind == Hit::leftHandle)
        _state->trimClipIn(clip->id, clip->timelineStart + delta);
    else if (_drag.kind == Hit::rightHandle)
        _state->trimClipOut(clip->id, clip->timelineEnd() + delta);
    else if (_drag.kind == Hit::clip) {
        // A press on a locked lane still counts as a clip hit so that it can select, which is why
        // the lock has to be checked before moving.
        const auto track = _state->trackOfClip(clip->id);
        if (track && !track->isLocked)
            _state->moveClip(clip->id, clip->timelineStart + delta);
    }
}

// The edits were applied on the way, so letting go has nothing left to commit.
void MultiTrackTimelineView::mouseReleaseEvent(QMouseEvent *)
{
    _drag = {};
}

void MultiTrackTimelineView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    // Shift or a mainly sideways gesture scrolls along time. With Shift held a plain wheel may
    // report its turn in y alone, so y stands in when x is zero. A usual notch of 120 moves 120
    // pixels sideways or 60 up or down.
    if (event->modifiers() & Qt::ShiftModifier || std::abs(delta.x()) > std::abs(delta.y()))
        _horizontalScroll->setValue(_horizontalScroll->value() - (delta.x() ? delta.x() : delta.y()));
    else
        _lanesVerticalScroll->setValue(_lanesVerticalScroll->value() - delta.y() / 2);
    // Accepted even at the end of the range, so a surrounding scroll area does not start moving
    // instead.
    event->accept();
}

// Paints in layers: lanes and clips, ruler, header column, playhead. The order matters, because
// the header covers ruler ticks and labels that run out to the left, and the playhead must lie on
// top of all.
void MultiTrackTimelineView::paintEvent(QPaintEvent *event)
{
    if (!_state)
        return;
    const AppColors colors = AppThemeContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.surface);
    const double zoom = _state->zoom();
    const QRectF area = laneArea();
    const auto &tracks = _state->project().tracks;
    const double vOffset = verticalOffset();
    // The seconds in view: an offset of 90 at zoom 45 with a lane area 900 wide shows seconds 2 to
    // 22.
    const double visibleFrom = horizontalOffset() / zoom;
    const double visibleTo = (horizontalOffset() + area.width()) / zoom;
    // Clips are drawn only where this repaint reaches (with room for the selection halo).
    const QRectF exposed = QRectF(event->rect()).adjusted(-kCapsuleHalo, -kCapsuleHalo, kCapsuleHalo, kCapsuleHalo);
    const double clipsFrom = std::max(visibleFrom, (exposed.left() - kHeaderWidth + horizontalOffset()) / zoom);
    const double clipsTo = std::min(visibleTo, (exposed.right() - kHeaderWidth + horizontalOffset()) / zoom);

    // Lanes and their clips, clipped to the lane area.
    painter.save();
    painter.setClipRect(QRectF(kHeaderWidth, kRulerHeight, width() - kHeaderWidth, area.height()));
    QFont titleFont = font();
    titleFont.setPointSizeF(9);
    QFont badgeFont(AppFonts::family(FontRole::mono));
    badgeFont.setPointSizeF(8);
    // Checked once before drawing, so no label is dropped while a frame is being put together.
    // Past the limit the whole set goes, and the clips on screen are measured again.
    if (titleFont != _cache->titleFont || badgeFont != _cache->badgeFont || _cache->labels.size() > kMaxCachedLabels) {
        _cache->labels.clear();
        _cache->titleFont = titleFont;
        _cache->badgeFont = badgeFont;
    }
    const QString selected = _state->selectedClipId().value_or(QString());
    struct CapsuleText {
        QRectF capsule;
        PaintCache::Label label;   // a copy: the hash moves its entries as it grows
    };
    std::vector<CapsuleText> texts;
    texts.reserve(64);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QFontMetricsF titleMetrics(titleFont);
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const TimelineTrack &track = tracks[i];
        const double laneTop = kRulerHeight + i * kLaneHeight - vOffset;
        if (laneTop > height() || laneTop + kLaneHeight < kRulerHeight || laneTop > exposed.bottom()
            || laneTop + kLaneHeight < exposed.top())
            continue;
        // A line one pixel wide centred on a half coordinate fills exactly one pixel row; on a
        // whole coordinate, antialiasing would smear it over two.
        painter.setPen(QPen(colors.divider, 1));
        painter.drawLine(QPointF(kHeaderWidth, laneTop + kLaneHeight - 0.5), QPointF(width(), laneTop + kLaneHeight - 0.5));
        for (const TimelineClip &clip : track.clips) {
            // Only capsules that reach into view are drawn (a capsule is never under 28 wide).
            const double minSeconds = kMinCapsuleWidth / zoom;
            // Uses the drawn length and not the real one: at zoom 45 a clip of 0.2 seconds is
            // drawn 28 pixels wide, about 0.62 seconds. Judged by its real end it would vanish at
            // the left edge while still partly in view.
            if (clip.timelineStart > clipsTo || clip.timelineStart + std::max(clip.timelineDuration, minSeconds) < clipsFrom)
                continue;
            const QColor base = QColor::fromRgba(clip.color.value_or(timeline::trackColor(track.type)));
            const bool isSelected = clip.id == selected;
            const QRectF capsule(xOf(clip.timelineStart), laneTop + kCapsuleInset,
                                 capsuleWidth(clip.timelineDuration, zoom), kCapsuleHeight);
            // Trim handles, only on unlocked lanes, drawn when selected.
            _cache->capsules.draw(painter, capsule, base, isSelected, !track.isLocked && isSelected);

            // Text goes in two passes below, so the painter switches fonts twice a frame, not per clip.
            const QRectF content = capsule.adjusted(12, 0, -12, 0);
            // Capsules up to 48 wide stay blank, as the two insets of 12 leave too little for
            // text.
            if (content.width() <= 24)
                continue;
            PaintCache::Label &label = _cache->labels[clip.id];
            // Scrolling changes none of these three, so it reuses the label; a rename, trim or
            // zoom that alters one of them measures it again.
            if (label.title != clip.title || label.duration != clip.timelineDuration
                || label.contentWidth != content.width()) {
                label.title = clip.title;
                label.duration = clip.timelineDuration;
                label.contentWidth = content.width();
                label.durationText = QString::number(clip.timelineDuration, 'f', 1) + u's';
                const double badgeWidth = badgeMetrics.horizontalAdvance(label.durationText) + 8;
                // The badge gives way when it would leave the title 30 pixels or less. With a
                // badge of 40, content of 70 shows the title alone over the full width; content of
                // 100 shows both, and the title gets 54 after the gap of 6.
                label.badgeWidth = content.width() <= badgeWidth + 30 ? 0 : badgeWidth;
                const double room = content.width() - (label.badgeWidth > 0 ? label.badgeWidth + 6 : 0);
                label.elidedTitle = titleMetrics.elidedText(clip.title, Qt::ElideRight, room);
            }
            texts.push_back({capsule, label});
        }
    }
    // Duration badges, then titles, 12 in from both ends of each capsule.
    painter.setFont(badgeFont);
    for (const CapsuleText &text : texts) {
        if (text.label.badgeWidth <= 0)
            continue;
        const double badgeWidth = text.label.badgeWidth;
        const QRectF badge(text.capsule.right() - 12 - badgeWidth, text.capsule.center().y() - 8, badgeWidth, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.drawRoundedRect(badge, 4, 4);
        painter.setPen(colors.textPrimary);
        painter.drawText(badge, Qt::AlignCenter, text.label.durationText);
    }
    painter.setFont(titleFont);
    painter.setPen(colors.textPrimary);
    for (const CapsuleText &text : texts) {
        const QRectF content = text.capsule.adjusted(12, 0, -12, 0);
        // Must be the same room the title was shortened for, otherwise the text would be cut off
        // or run under the badge.
        const double room = content.width() - (text.label.badgeWidth > 0 ? text.label.badgeWidth + 6 : 0);
        painter.drawText(QRectF(content.left(), text.capsule.top(), room, text.capsule.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text.label.elidedTitle);
    }
    painter.restore();

    // Ruler.
    painter.fillRect(QRectF(kHeaderWidth, 0, width() - kHeaderWidth, kRulerHeight), colors.surface);
    painter.setPen(QPen(colors.divider, 1));
    painter.drawLine(QPointF(kHeaderWidth, kRulerHeight - 0.5), QPointF(width(), kRulerHeight - 0.5));
    QFont rulerFont(AppFonts::family(FontRole::mono));
    rulerFont.setPointSizeF(9);
    painter.setFont(rulerFont);
    const double step = rulerStep(zoom);
    // Rounded down to a multiple of the step, so ticks stay tied to time zero and do not slide
    // with the view: from second 7.3 with step 2 they start at 6. The extra ticks at either end
    // let partly visible labels show.
    const double firstTick = std::floor(visibleFrom / step) * step;
    const QColor textColor = colors.textTertiary;
    for (double s = std::max(0.0, firstTick); s <= visibleTo + step; s += step) {
        const double x = xOf(s);
        // Adding whole steps to a whole start stays exact, so comparing the remainder with zero is
        // reliable. These ticks are longer and stronger than the rest.
        const bool major = std::fmod(s, 5.0) == 0.0;
        painter.setPen(QPen(major ? mixed(textColor, 0.8) : colors.cardBorder, major ? 1.2 : 1.0));
        painter.drawLine(QPointF(x, major ? 12 : 20), QPointF(x, kRulerHeight));
        if (rulerLabelled(s, zoom)) {
            painter.setPen(textColor);
            // drawText() with a point places the baseline, so the ascent is added to put the top
            // of the text 2 pixels down.
            painter.drawText(QPointF(x + 3, 2 + painter.fontMetrics().ascent()), rulerLabel(s));
        }
    }

    // Header column.
    painter.fillRect(QRectF(0, 0, kHeaderWidth, height()), colors.surface);
    painter.setPen(QPen(colors.divider, 1));
    painter.drawLine(QPointF(kHeaderWidth - 0.5, 0), QPointF(kHeaderWidth - 0.5, height()));
    QFont headerFont = font();
    headerFont.setPointSizeF(8.5);
    headerFont.setBold(true);
    painter.setFont(headerFont);
    painter.setPen(colors.textSecondary);
    painter.drawText(QRectF(12, 0, kHeaderWidth - 12, kRulerHeight), Qt::AlignVCenter, u"☰  TRACKS"_s);
    painter.save();
    // Keeps rows scrolled up or down from painting over the "TRACKS" cell or below the lane area.
    painter.setClipRect(QRectF(0, kRulerHeight, kHeaderWidth, area.height()));
    const QString selectedTrack = _state->selectedTrackId().value_or(QString());
    // The icons are requested for the screen's pixel density, so they stay sharp on scaled
    // displays.
    const qreal dpr = painter.device()->devicePixelRatioF();
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const TimelineTrack &track = tracks[i];
        const double top = kRulerHeight + i * kLaneHeight - vOffset;
        const QColor typeColor = QColor::fromRgba(timeline::trackColor(track.type));
        const bool isSelected = track.id == selectedTrack;
        if (isSelected) {
            painter.fillRect(QRectF(0, top, kHeaderWidth, kLaneHeight), mixed(typeColor, 0.12));
            painter.fillRect(QRectF(0, top, 3, kLaneHeight), typeColor);
        }
        painter.setPen(QPen(colors.divider, 1));
        painter.drawLine(QPointF(0, top + kLaneHeight - 0.5), QPointF(kHeaderWidth, top + kLaneHeight - 0.5));
        const QRectF badge(10, top + 16, 24, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mixed(typeColor, 0.18));
        painter.drawRoundedRect(badge, 5, 5);
        QFont labelFont = headerFont;
        labelFont.setPointSizeF(8);
        painter.setFont(labelFont);
        painter.setPen(typeColor);
        painter.drawText(badge, Qt::AlignCenter, timeline::trackLabel(track.type));
        QFont nameFont = font();
        nameFont.setPointSizeF(8.5);
        nameFont.setBold(isSelected);
        painter.setFont(nameFont);
        painter.setPen(track.isVisible ? colors.textPrimary : colors.textTertiary);
        // Ends 50 pixels before the header's edge, 4 short of the eye icon, so long names are
        // shortened before they reach it.
        const QRectF nameRect(40, top, kHeaderWidth - 40 - 50, kLaneHeight);
        painter.drawText(nameRect, Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(track.name, Qt::ElideRight, int(nameRect.width())));
        // Cached copies: rendering the icons' vector shapes again each frame is a cost of its own.
        painter.drawPixmap(eyeRect(top).topLeft(),
                           icons::pixmap(track.isVisible ? AppIcon::visibility : AppIcon::visibilityOff,
                                         track.isVisible ? colors.textSecondary : colors.textTertiary, kHeaderIcon, dpr));
        painter.drawPixmap(lockRect(top).topLeft(),
                           icons::pixmap(AppIcon::lock, track.isLocked ? kLockAmber : mixed(colors.textTertiary, 0.5),
                                         kHeaderIcon, dpr));
    }
    painter.restore();

    // Playhead over ruler and lanes.
    const double playheadX = xOf(_state->playheadSeconds());
    // The head reaches 6 pixels to either side of the line. The test and the clip below allow that
    // much over the header, so the head is whole at time zero in an unscrolled view, and a
    // playhead scrolled further left is not drawn.
    if (playheadX >= kHeaderWidth - 6 && playheadX <= width()) {
        painter.save();
        painter.setClipRect(QRectF(kHeaderWidth - 6, 0, width() - kHeaderWidth + 6, kRulerHeight + area.height()));
        painter.fillRect(QRectF(playheadX - 1, 0, 2, kRulerHeight + area.height()), kPlayheadRed);
        QPainterPath head;
        // The line's left edge less 5 more pixels. The head is 12 wide, so its tip at left + 6
        // falls exactly on the playhead's x.
        const double left = playheadX - 1 - 5;
        head.moveTo(left, 0);
        head.lineTo(left + 12, 0);
        head.lineTo(left + 12, 7.2);
        head.lineTo(left + 6, 12);
        head.lineTo(left, 7.2);
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPlayheadRed);
        painter.drawPath(head);
        painter.restore();
    }
}
