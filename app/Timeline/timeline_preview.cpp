/*
 * Shows the frame at the playhead: a video for the primary lane, a smaller one for the B-roll
 * lane, and a painted overlay with placeholders, caption, guides and timecode. On each change
 * signal of the timeline state the canvas brings both players in line with the active clips,
 * places its child widgets and repaints. Players load asynchronously, so a lane stays on its
 * placeholder until its player reports ready, which runs the same steps again. The overlay keeps
 * no state of its own and reads the canvas and the timeline state whenever it paints.
 */
#include "Timeline/timeline_preview.h"

#include "Components/clip_player.h"
#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Timeline/timeline_state.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// How far a player may be from the playhead before it is moved. Players run on their own clock, so
// a tight limit would cause a seek on nearly every update and make playback stutter.
constexpr qint64 kDriftToleranceMs = 300;
constexpr QColor kViolet{0x8B, 0x5C, 0xF6};
constexpr QColor kPink{0xEC, 0x48, 0x99};
constexpr QColor kPreviewCyan{0x22, 0xD3, 0xEE};
constexpr QColor kSlate{0x33, 0x41, 0x55};

} // namespace

namespace timeline_preview {

// Gives minutes:seconds.frames, where frames count from 0 to 24 within the second. 65.5 becomes
// "01:05.12", as 0.5 × 25 = 12.5 is cut to 12. Negative times show as zero, and minutes run on
// past 59 instead of turning into hours.
QString _formatTimecode(double seconds)
{
    const double clamped = std::max(0.0, seconds);
    const qint64 minutes = qint64(clamped / 60);
    const int secs = int(std::fmod(clamped, 60.0));
    const int frames = int((clamped - std::floor(clamped)) * timeline::kFramesPerSecond);
    return u"%1:%2.%3"_s.arg(minutes, 2, 10, QChar(u'0')).arg(secs, 2, 10, QChar(u'0')).arg(frames, 2, 10, QChar(u'0'));
}

// Converts timeline time to source time: the distance into the clip plus what is trimmed off the
// front. For a clip that starts at 5 s with 1 s trimmed, a playhead at 7 s gives 3000 ms.
qint64 wantedPositionMs(const TimelineClip &clip, double playhead)
{
    return qint64((playhead - clip.timelineStart + clip.sourceTrimIn) * 1000.0);
}

// Works in both directions, player ahead or behind. Being off by exactly 300 ms is still accepted;
// 301 ms asks for a seek.
bool needsSeek(qint64 playerMs, qint64 wantedMs)
{
    return std::llabs(playerMs - wantedMs) > kDriftToleranceMs;
}

} // namespace timeline_preview

// Everything over the pictures: placeholders, the B-roll badge, the caption, the safe-zone
// guide and the timecode. It lets every press through to the controls and views below.
class PreviewOverlay final : public QWidget {
public:
    // Being a child of the canvas, the overlay does not outlive it, so the plain pointer stays
    // good for painting.
    explicit PreviewOverlay(NlePreviewCanvas *canvas) : QWidget(canvas), _canvas(canvas)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(u"previewOverlay"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintCaption(QPainter &painter, const QRectF &frame, const TimelineClip &clip);
    void paintSafeZones(QPainter &painter, const QRectF &frame);
    NlePreviewCanvas *_canvas;
};

NlePreviewCanvas::NlePreviewCanvas(MultiTrackTimelineNotifier *state, QWidget *parent)
    : QWidget(parent), _state(state)
{
    setObjectName(u"nlePreviewCanvas"_s);
    setMinimumSize(220, 180);
    // Created before the two controls, because Qt stacks later siblings on top and the controls
    // should lie above the overlay.
    _overlay = new PreviewOverlay(this);

    _aspect = new QComboBox(this);
    _aspect->setObjectName(u"aspectRatioDropdown"_s);
    _aspect->setAccessibleName(u"Aspect ratio"_s);
    // The enum value travels as item data, so choosing and selecting an entry go by preset and not
    // by row number.
    for (const AspectRatioPreset preset : timeline::allAspectRatios())
        _aspect->addItem(timeline::aspectRatioLabel(preset), int(preset));
    // activated fires only when the user picks an entry, so placeChildren() setting the index does
    // not write back to the state.
    connect(_aspect, &QComboBox::activated, this, [this](int index) {
        if (_state)
            _state->setAspectRatio(AspectRatioPreset(_aspect->itemData(index).toInt()));
    });
    _safeZones = new QPushButton(u"▦ Safe Zones"_s, this);
    _safeZones->setObjectName(u"safeZonesToggle"_s);
    _safeZones->setCursor(Qt::PointingHandCursor);
    connect(_safeZones, &QPushButton::clicked, state, &MultiTrackTimelineNotifier::toggleSafeZones);

    // Players are synced before the children are placed, since opening a new link replaces the
    // lane's view and clears its ready flag, both of which placeChildren() reads. The overlay is a
    // separate widget and gets its own repaint request.
    connect(state, &MultiTrackTimelineNotifier::changed, this, [this] {
        _syncControllers();
        placeChildren();
        update();
        _overlay->update();
    });
    // Loads the clips already active at construction, without waiting for the first change signal.
    _syncControllers();
}

NlePreviewCanvas::~NlePreviewCanvas()
{
    delete _primary.player;
    delete _bRoll.player;
}

QRectF NlePreviewCanvas::frameRect() const
{
    const double ratio = timeline::aspectRatioValue(_state ? _state->project().aspectRatio : AspectRatioPreset::vertical_9_16);
    // Margins keep the picture clear of the rest: 52 at the top for the controls, which start at
    // 12, and 40 at the bottom for the timecode badge, 26 high and 12 above the edge.
    const QRectF space = QRectF(rect()).adjusted(16, 52, -16, -40);
    // Tries the full height first and falls back to the full width if that is too wide. In a 400 ×
    // 600 canvas the space is 368 × 508: 9:16 fits at about 286 × 508, while 16:9 would need 903
    // across and so becomes 368 × 207.
    QSizeF size(space.height() * ratio, space.height());
    if (size.width() > space.width())
        size = QSizeF(space.width(), space.width() / ratio);
    return {space.center().x() - size.width() / 2, space.center().y() - size.height() / 2, size.width(), size.height()};
}

// The box has a fixed size in pixels and hangs 18 inside the frame's top right corner; it does not
// scale with the frame.
QRectF NlePreviewCanvas::bRollRect() const
{
    const QRectF frame = frameRect();
    return {frame.right() - 18 - 140, frame.top() + 18, 140, 90};
}

void NlePreviewCanvas::_syncControllers()
{
    if (!_state)
        return;
    syncLane(_primary, _state->activeV1Clip());
    syncLane(_bRoll, _state->activeV2Clip());
}

// Brings one lane in line with its active clip and can be called as often as wanted: a player
// already on the right link, near the right position and in the right play state is left alone.
void NlePreviewCanvas::syncLane(Lane &lane, const std::optional<TimelineClip> &clip)
{
    // Without a clip, or with one that has no link, the player is only paused and hidden. It stays
    // loaded along with its link, so coming back to the same source needs no reload.
    if (!clip || clip->assetUrl.isEmpty()) {
        if (lane.player && lane.player->isPlaying())
            lane.player->pause();
        if (lane.view)
            lane.view->hide();
        return;
    }
    // Compares links and not clip ids, so two clips cut from the same source share the open player
    // and moving between them costs at most a seek.
    if (lane.link != clip->assetUrl)
        openPlayer(lane, clip->assetUrl);
    // Still loading, or failed to open. In the first case the ready handler calls
    // _syncControllers() again, so the seek and the play state are made up for then.
    if (!lane.ready || !lane.player)
        return;
    if (lane.view)
        lane.view->show();
    const qint64 wanted = timeline_preview::wantedPositionMs(*clip, _state->playheadSeconds());
    if (timeline_preview::needsSeek(lane.player->position(), wanted))
        lane.player->seek(wanted);
    // play() and pause() are called only when the player's state differs from the timeline's, not
    // on each update.
    if (_state->isPlaying() && !lane.player->isPlaying())
        lane.player->play();
    else if (!_state->isPlaying() && lane.player->isPlaying())
        lane.player->pause();
}

void NlePreviewCanvas::openPlayer(Lane &lane, const QString &link)
{
    // The link is stored before the attempt, so one that cannot be opened is not tried again on
    // each change signal, only after the lane has moved to another link and back.
    lane.link = link;
    lane.ready = false;
    // The view was made by the player, so it goes first.
    delete lane.view;
    delete lane.player;
    ClipPlayer *player = nullptr;
    try {
        player = ClipPlayer::create(link, this);
    } catch (...) {
        return;   // not a link a player can open: the placeholder stays
    }
    lane.player = player;
    // The handler keeps this pointer beyond the call, so the lane passed in must live as long as
    // the canvas; _primary and _bRoll do, being its members.
    Lane *target = &lane;
    // Only the lane's current player may mark it ready: a late answer of a replaced player
    // (its link changed while it was loading) is ignored.
    connect(player, &ClipPlayer::ready, this, [this, target, player] {
        if (target->player != player)
            return;
        target->ready = true;
        target->view = player->createView(this);
        target->view->setObjectName(target == &_primary ? u"primaryVideoView"_s : u"bRollVideoView"_s);
        // The new view lands on top of its siblings. Raising the overlay and then the controls
        // restores the order: pictures, painting, controls.
        _overlay->raise();
        _aspect->raise();
        _safeZones->raise();
        placeChildren();
        // Shows the view, seeks to the playhead and starts playing if the timeline is running, all
        // of which syncLane() skipped while the lane was not ready.
        _syncControllers();
        update();
        _overlay->update();
    });
    // Called last, after the player is stored and the handler connected, so even an answer that
    // comes during this call is caught and recognised as the current player's.
    player->initialise();
}

void NlePreviewCanvas::placeChildren()
{
    const QRectF frame = frameRect();
    if (_primary.view)
        _primary.view->setGeometry(frame.toRect());
    // Sits 2 pixels inside the box whose rounded border the overlay draws.
    if (_bRoll.view)
        _bRoll.view->setGeometry(bRollRect().adjusted(2, 2, -2, -2).toRect());
    if (_primary.view)
        _primary.view->setVisible(_primary.ready && _state && _state->activeV1Clip());
    if (_bRoll.view)
        _bRoll.view->setVisible(_bRoll.ready && _state && _state->activeV2Clip());
    // Covers the whole canvas and not just the frame, because the timecode badge lies below the
    // picture.
    _overlay->setGeometry(rect());
    const int barTop = 12;
    _aspect->adjustSize();
    _aspect->move(16, barTop);
    _safeZones->adjustSize();
    _safeZones->move(width() - 16 - _safeZones->width(), barTop);
    if (!_state)
        return;
    // Keeps the box silent while it follows the project, so that this update is not taken for a
    // choice.
    const QSignalBlocker block(_aspect);
    _aspect->setCurrentIndex(_aspect->findData(int(_state->project().aspectRatio)));
    const bool on = _state->showSafeZones();
    _safeZones->setProperty("on", on);
    style::setClass(_safeZones, u"preview-safe-zones"_s);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, so without this
    // the button would keep its old look.
    style::repolish(_safeZones);
}

void NlePreviewCanvas::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

// Gives the overlay its text for a primary lane without a picture: the title of a clip that is not
// showing yet, or the time at which the lane is empty.
QString NlePreviewCanvas::primaryPlaceholderText() const
{
    if (!_state)
        return {};
    const auto clip = _state->activeV1Clip();
    if (!clip)
        return u"No Media at "_s + timeline_preview::_formatTimecode(_state->playheadSeconds());
    return clip->title;
}

void NlePreviewCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);
    const QRectF frame = frameRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 120));
    // A shadow: 4 wider than the frame on each side and reaching 8 below it. The frame is drawn
    // next and covers the rest.
    painter.drawRoundedRect(frame.adjusted(-4, 2, 4, 8), 8, 8);
    painter.setBrush(QColor(0x0B, 0x0F, 0x19));
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.drawRect(frame);
}

void PreviewOverlay::paintEvent(QPaintEvent *)
{
    const auto *state = _canvas->_state.data();
    if (!state)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = _canvas->frameRect();
    painter.save();
    // Keeps captions and guides inside the picture, even when the frame is too small for them. The
    // restore() further down lifts the clip again, as the badge is drawn outside the frame.
    painter.setClipRect(frame);

    // Primary layer when it has no picture.
    const auto v1 = state->activeV1Clip();
    if (!v1 || !_canvas->_primary.ready) {
        if (v1) {
            QColor fill = v1->color ? QColor::fromRgba(*v1->color) : kSlate;
            // Replaces the alpha stored in the clip's colour, so an opaque lane colour becomes a
            // light tint.
            fill.setAlphaF(0.3);
            painter.fillRect(frame, fill);
        }
        QFont font = painter.font();
        font.setPointSizeF(10);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 190));
        const QString glyph = v1 ? u"◌"_s : u"🎞"_s;
        QFont big = font;
        big.setPointSizeF(22);
        painter.setFont(big);
        painter.drawText(QRectF(frame.left(), frame.center().y() - 40, frame.width(), 36), Qt::AlignCenter, glyph);
        painter.setFont(font);
        painter.drawText(QRectF(frame.left() + 8, frame.center().y(), frame.width() - 16, 40),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _canvas->primaryPlaceholderText());
    }

    // B-roll box.
    if (const auto v2 = state->activeV2Clip()) {
        const QRectF box = _canvas->bRollRect();
        // The fill and glyph stand in for a missing picture; the border and badge below are drawn
        // either way, on top of the video once it shows.
        if (!_canvas->_bRoll.ready) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(kViolet.red(), kViolet.green(), kViolet.blue(), 90));
            painter.drawRoundedRect(box, 8, 8);
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, u"▤"_s);
        }
        painter.setPen(QPen(kViolet, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8, 8);
        QFont small = painter.font();
        small.setPointSizeF(7);
        small.setBold(true);
        painter.setFont(small);
        const QRectF badge(box.left() + 6, box.top() + 6, 56, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kViolet);
        painter.drawRoundedRect(badge, 4, 4);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, u"▤ B-ROLL"_s);
    }

    if (const auto caption = state->activeCaptionClip())
        paintCaption(painter, frame, *caption);
    if (state->showSafeZones())
        paintSafeZones(painter, frame);
    painter.restore();

    // Timecode badge at the bottom left of the canvas.
    QFont mono(AppFonts::family(FontRole::mono));
    mono.setPointSizeF(9.5);
    mono.setBold(true);
    QFont monoSmall(AppFonts::family(FontRole::mono));
    monoSmall.setPointSizeF(8);
    const QString code = timeline_preview::_formatTimecode(state->playheadSeconds()) + u" / "_s
                         + timeline_preview::_formatTimecode(state->totalDuration());
    // Counted from the start of the timeline, unlike the frame part of the timecode: at 7.5 s the
    // code reads "00:07.12" and this F187.
    const QString frameNo = u"F"_s + QString::number(qint64(state->playheadSeconds() * timeline::kFramesPerSecond));
    const double codeWidth = QFontMetricsF(mono).horizontalAdvance(code);
    const double frameWidth = QFontMetricsF(monoSmall).horizontalAdvance(frameNo);
    // The width follows the layout below: the code starts 22 in, the frame number 10 after it, and
    // 14 are left at the right end.
    const QRectF badge(16, height() - 12 - 26, 14 + 10 + codeWidth + 10 + frameWidth + 12, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 170));
    painter.drawRoundedRect(badge, 8, 8);
    const AppColors colors = AppThemeContext::colors(this);
    painter.setBrush(state->isPlaying() ? colors.success : QColor(Qt::gray));
    painter.drawEllipse(QPointF(badge.left() + 12, badge.center().y()), 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(mono);
    painter.drawText(QRectF(badge.left() + 22, badge.top(), codeWidth + 2, badge.height()), Qt::AlignVCenter, code);
    painter.setFont(monoSmall);
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawText(QRectF(badge.left() + 22 + codeWidth + 10, badge.top(), frameWidth + 4, badge.height()),
                     Qt::AlignVCenter, frameNo);
}

void PreviewOverlay::paintCaption(QPainter &painter, const QRectF &frame, const TimelineClip &clip)
{
    // A caption clip without an overlay still shows: its title is the text and it goes to the
    // bottom.
    const QString text = clip.textOverlay ? clip.textOverlay->text : clip.title;
    const QString position = clip.textOverlay ? clip.textOverlay->position : u"bottom"_s;
    QFont font = painter.font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Black);
    painter.setFont(font);
    const QRectF room(frame.left() + 16, frame.top(), frame.width() - 32, frame.height());
    // Measures the wrapped text within the frame less 16 on each side, before the box is placed.
    // Only the size is used; the position is set by the moves below.
    QRectF textBox = painter.fontMetrics().boundingRect(room.toRect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    QRectF box = textBox.adjusted(-12, -8, 12, 8);
    // Anything other than "top" or "center" goes to the bottom, 64 above the frame's edge. With a
    // frame bottom of 560 and a box 46 high the top is 560 - 64 - 46 = 450.
    double top = position == u"top"_s      ? frame.top() + 48
                 : position == u"center"_s ? frame.center().y() - box.height() / 2
                                           : frame.bottom() - 64 - box.height();
    box.moveTop(top);
    box.moveLeft(frame.center().x() - box.width() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kPink.red(), kPink.green(), kPink.blue(), 60));
    painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 12, 12);
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.setPen(QPen(kPink, 1.5));
    painter.drawRoundedRect(box, 10, 10);
    // Takes off exactly the padding added above, which returns the measured size, so the text
    // wraps as it did when measured. Change both together.
    const QRectF inner = box.adjusted(12, 8, -12, -8);
    painter.setPen(QColor(0, 0, 0, 160));
    // A dark copy one pixel down and right, drawn first, keeps the white text readable.
    painter.drawText(inner.translated(1, 1), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void PreviewOverlay::paintSafeZones(QPainter &painter, const QRectF &frame)
{
    painter.setPen(QPen(kPreviewCyan, 1.2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The wider insets at the right and bottom leave space for the icon column and the caption
    // bars drawn below.
    painter.drawRoundedRect(frame.adjusted(16, 40, -60, -90), 10, 10);
    QFont small = painter.font();
    small.setPointSizeF(7);
    painter.setFont(small);
    const std::pair<const char *, const char *> icons[] = {{"♥", "12.4K"}, {"💬", "842"}, {"🔖", "3.1K"}, {"➦", "Share"}};
    double y = frame.bottom() - 110;
    // Runs backwards because the column is built upwards from the bottom: "Share" comes first and
    // lowest, the heart last and highest. Each entry needs 43 in height, a 30 circle, a gap of 1
    // and a 12 label, and the step of 56 leaves 13 between entries.
    for (auto it = std::rbegin(icons); it != std::rend(icons); ++it) {
        const QRectF circle(frame.right() - 12 - 30, y - 44, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawEllipse(circle);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, QString::fromUtf8(it->first));
        painter.drawText(QRectF(circle.left() - 10, circle.bottom() + 1, circle.width() + 20, 12), Qt::AlignCenter,
                         QString::fromUtf8(it->second));
        y -= 44 + 12;
    }
    // At most 170 wide and otherwise 94 less than the frame, which is the 14 at the left plus 80
    // kept free at the right for the icons: a frame 200 wide gives 106.
    const QRectF chip(frame.left() + 14, frame.bottom() - 12 - 30, std::min(170.0, frame.width() - 94), 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawRoundedRect(chip, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(chip.adjusted(6, 0, 0, 0), Qt::AlignVCenter, u"@creator • Safe Boundary"_s);
    painter.fillRect(QRectF(frame.left() + 14, chip.bottom() + 6, std::min(140.0, frame.width() - 94), 6),
                     QColor(255, 255, 255, 50));
    QFont label = small;
    label.setBold(true);
    painter.setFont(label);
    painter.setPen(kPreviewCyan);
    // drawText() with a point takes the baseline, so the ascent is added to put the top of the
    // letters 14 below the frame's edge.
    painter.drawText(QPointF(frame.left() + 14, frame.top() + 14 + painter.fontMetrics().ascent()),
                     u"SAFE ZONE OVERLAY (TikTok/Reels)"_s);
}
