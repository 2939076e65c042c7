/*
 * Paints the introduction's animated art: an orb drawn from elapsed time alone, and a framed video
 * with a breathing glow and an overlay of badges. Once the hero has been painted, the video's
 * frames come from a file on disk, from a child process that writes that file, or from a player
 * whose first pass is kept as it is painted and then looped from memory. The clip being closed
 * marks the switch from player to loop. The glow and the overlay are cached as pictures under keys
 * made from the state they show.
 */
#include "Onboarding/introduction_heroes.h"

#include "Onboarding/intro_frames.h"
#include "Platform/media_backend.h"
#include "animations.h"
#include "engine/first_frame.h"
#include "engine/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <QTransform>
#include <QtMath>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;
using canvas_motion::faded;
using canvas_motion::lerp;
using canvas_motion::loop;
using canvas_motion::pingPong;

namespace {

const QColor kHeroNearBlack(0x05, 0x05, 0x0D);
const QColor kHeroPurple(0x7C, 0x3A, 0xED);
const QColor kHeroMagenta(0xE0, 0x40, 0xFB);
const QColor kHeroCyan(0x06, 0xB6, 0xD4);
const QColor kHeroGreen(0x22, 0xC5, 0x5E);
constexpr qreal kFrameRadius = 28;

// One value for the whole process, created on first use. While it is empty the bundled asset is
// played.
QString &videoPathOverride()
{
    static QString path;
    return path;
}

bool &keepsFramesOnDisk()
{
    static bool keeps = false;
    return keeps;
}

// Empty means that the running program itself is started as the decoder.
QString &decoderProgram()
{
    static QString program;
    return program;
}

int &decoderDeadlineMs()
{
    static int deadline = LogoRevealVideoHero::kDecodeDeadlineMs;
    return deadline;
}

// A soft round glow: the colour at `opacity` in the middle fading to nothing at the edge.
void glow(QPainter &p, const QRectF &rect, const QColor &color, qreal opacity)
{
    QRadialGradient g(rect.center(), rect.width() / 2);
    g.setColorAt(0, faded(color, opacity));
    g.setColorAt(1, faded(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(rect);
}

// Looks beside the executable, then in its data folder, then one folder up. The first match wins,
// and the result is empty when none exists.
QString assetPath(const QString &relative)
{
    const QString base = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {QDir(base).filePath(relative), QDir(base).filePath(QString(u"data/"_s + relative)),
                                     QDir(base).filePath(QString(u"../"_s + relative))}) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace

namespace intro_painting {

// Draws each dash as an arc of its own, so the count stays exact at every radius. A dash of 14 on
// a radius of 100 spans 14 / 100 * 180 / pi, about 8 degrees; with 24 dashes one starts every 15
// degrees. Qt takes arcs in sixteenths of a degree, hence the factor 16.
void paintDashedCircle(QPainter &p, const QPointF &centre, const QColor &color, int dashCount, qreal radius,
                       qreal dashLength, qreal strokeWidth)
{
    if (dashCount <= 0 || radius <= 0)
        return;
    p.save();
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const qreal sweepDegrees = dashLength / radius * 180.0 / M_PI;
    for (int i = 0; i < dashCount; ++i) {
        // Qt measures angles counter-clockwise; the dashes go clockwise from the right.
        const qreal start = -(i * 360.0 / dashCount);
        p.drawArc(box, int(start * 16), int(-sweepDegrees * 16));
    }
    p.restore();
}

// The outline is pulled in by half the stroke, so the whole line stays inside the rectangle: a
// width of 1 moves it by 0.5.
void paintSpecularGlassBorder(QPainter &p, const QRectF &rect, qreal radius, qreal strokeWidth)
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, faded(Qt::white, 0.35));
    g.setColorAt(0.35, faded(kHeroPurple, 0.45));
    g.setColorAt(0.65, faded(kHeroMagenta, 0.3));
    g.setColorAt(1, faded(Qt::white, 0));
    p.save();
    p.setPen(QPen(QBrush(g), strokeWidth));
    p.setBrush(Qt::NoBrush);
    const qreal inset = strokeWidth / 2;
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

void paintLogo(QPainter &p, const QRectF &rect)
{
    // Loaded once, on the first call, and a missing file is remembered as well. QPixmap ties this
    // function to the GUI thread.
    static const QPixmap bundled = [] {
        const QString path = assetPath(u"assets/logo.png"_s);
        return path.isEmpty() ? QPixmap() : QPixmap(path);
    }();
    if (!bundled.isNull()) {
        p.drawPixmap(rect.toRect(), bundled);
        return;
    }
    // The mark drawn: a gradient tile with a bold "V".
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, kHeroPurple);
    g.setColorAt(1, kHeroMagenta);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(rect, rect.width() * 0.24, rect.width() * 0.24);
    // The heights are taken from the width too, so the mark expects a square rectangle.
    QPainterPath v;
    const qreal w = rect.width();
    v.moveTo(rect.left() + w * 0.26, rect.top() + w * 0.28);
    v.lineTo(rect.left() + w * 0.5, rect.top() + w * 0.74);
    v.lineTo(rect.left() + w * 0.74, rect.top() + w * 0.28);
    QPen pen(Qt::white, w * 0.11);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
    p.restore();
}

} // namespace intro_painting

IconOrb::IconOrb(const OnboardData &page, bool entrance, int size, QWidget *parent)
    : AnimatedCanvas(parent)
    , _page(page)
    , _entrance(entrance)
    , _size(size)
{
    setFixedSize(size, size);
    // Clicks go through to the widget behind the orb.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameInterval(kFrameMs);
}

// Works everything out from the elapsed seconds and keeps nothing between frames. The order of
// drawing matters: rings, glow, disc, core, icon and highlight each lie over what came before.
void IconOrb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = seconds();
    const qreal S = _size;
    const qreal pulse = pingPong(t, kPulseSeconds);
    const qreal rotation = loop(t, kRotationSeconds);
    const QColor c1 = _page.first;
    const QColor c2 = _page.second;
    const QPointF centre(width() / 2.0, height() / 2.0);

    // Fades in while growing about the centre: halfway through, opacity is 0.5 and scale 0.85. The
    // transform stays set for all that follows, so the whole orb enters as one. With reduced
    // motion it stands at full size from the start.
    if (_entrance && !animations::reducedMotion()) {
        const qreal e = std::clamp<qreal>(t / kEntranceSeconds, 0, 1);
        p.setOpacity(e);
        p.translate(centre);
        p.scale(lerp(0.7, 1.0, e), lerp(0.7, 1.0, e));
        p.translate(-centre);
    }

    p.save();
    p.translate(centre);
    p.rotate(360.0 * rotation);
    intro_painting::paintDashedCircle(p, {0, 0}, faded(c1, 0.3 + 0.1 * pulse), 24, 0.95 * S / 2, 14, 1.2);
    p.restore();
    p.save();
    p.translate(centre);
    // The inner ring turns the other way at 0.6 of the outer one's speed.
    p.rotate(-360.0 * 0.6 * rotation);
    intro_painting::paintDashedCircle(p, {0, 0}, faded(c2, 0.25 + 0.1 * pulse), 16, 0.8 * S / 2, 10, 1.5);
    p.restore();

    // Glow disc with its two soft shadows.
    const qreal glowD = 0.65 * S + 6 * pulse;
    const QRectF glowRect(centre.x() - glowD / 2, centre.y() - glowD / 2, glowD, glowD);
    const qreal blur = 40 + 10 * pulse;
    // The first glow reaches blur / 2 + 4 beyond the disc, 24 pixels at pulse 0 and 29 at pulse 1.
    glow(p, glowRect.adjusted(-blur / 2 - 4, -blur / 2 - 4, blur / 2 + 4, blur / 2 + 4), c1, 0.35 + 0.1 * pulse);
    glow(p, glowRect.adjusted(-12, -12, 12, 12), c2, 0.2);
    QLinearGradient disc(glowRect.topLeft(), glowRect.bottomRight());
    disc.setColorAt(0, faded(c1, 0.15));
    disc.setColorAt(1, faded(c2, 0.15));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(glowRect);

    const qreal coreD = 0.55 * S;
    const QRectF core(centre.x() - coreD / 2, centre.y() - coreD / 2, coreD, coreD);
    QLinearGradient coreFill(core.topLeft(), core.bottomRight());
    coreFill.setColorAt(0, faded(c1, 0.5));
    coreFill.setColorAt(1, faded(c2, 0.5));
    p.setBrush(coreFill);
    p.setPen(QPen(faded(Qt::white, 0.15), 1.5));
    p.drawEllipse(core);
    const qreal iconSize = 0.24 * S;
    icons::paint(p, QRectF(centre.x() - iconSize / 2, centre.y() - iconSize / 2, iconSize, iconSize), _page.icon, Qt::white);

    p.setPen(Qt::NoPen);
    p.setBrush(faded(Qt::white, 0.12));
    p.drawRoundedRect(QRectF(0.275 * S, 0.22 * S, 30, 14), 10, 10);
}

LogoRevealVideoHero::LogoRevealVideoHero(bool active, bool large, QWidget *parent)
    : AnimatedCanvas(parent)
    , _active(active)
    , _large(large)
{
    setCursor(Qt::PointingHandCursor);
    // The height comes from the size hint and does not stretch with the layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFrameInterval(kGlowFrameMs);
    // The overlay stands still between state changes: painted once, then copied. The first
    // picture comes from a worker.
    _overlay = new PaintedBox([this](QPainter &p, const QRectF &area) {
        // Paints a new picture only when the key has changed. One prepared by the worker is used
        // if it is handed out for this key; an empty list means that the overlay is painted here.
        if (const QString key = overlayKey(); key != _overlayKey) {
            _overlayKey = key;
            if (QList<QImage> ahead = _firstOverlay.take(key); !ahead.isEmpty()) {
                _overlayPicture = QPixmap::fromImage(std::move(ahead.first()), Qt::NoOpaqueDetection);
            } else {
                const qreal dpr = _overlay->devicePixelRatioF();
                // The pixmap is sized in device pixels and then told its ratio, so drawing stays
                // in widget units: an area of 400 by 300 at 1.5 needs 600 by 450.
                _overlayPicture = QPixmap((area.size() * dpr).toSize());
                _overlayPicture.setDevicePixelRatio(dpr);
                _overlayPicture.fill(Qt::transparent);
                QPainter layer(&_overlayPicture);
                layer.setRenderHint(QPainter::Antialiasing);
                layer.setRenderHint(QPainter::TextAntialiasing);
                paintOverlay(layer, overlayLook());
            }
        }
        p.drawPixmap(0, 0, _overlayPicture);
    }, this);
    _overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    _overlay->setPaintsRectByRect(true);
}

LogoRevealVideoHero::~LogoRevealVideoHero()
{
    // Disconnected before the kill, so the child's end cannot call back into a hero being
    // destroyed. The wait lasts one second at most.
    if (_decoder) {
        _decoder->disconnect(this);
        _decoder->kill();
        _decoder->waitForFinished(1000);
    }
    if (!_controller)
        return;
    // The player lets go of the sink before either goes: its pipeline still delivers frames
    // to the sink while it stops.
    _controller->stop();
    _controller->setVideoOutput(nullptr);
    // Deleted here rather than left to the parent's clean-up, which fixes the order: the player
    // first, the sink later.
    delete _controller.data();
}

void LogoRevealVideoHero::setVideoPathForTesting(const QString &path)
{
    videoPathOverride() = path;
}

void LogoRevealVideoHero::setKeepsFramesOnDisk(bool keeps)
{
    keepsFramesOnDisk() = keeps;
}

// Applies to decoders started afterwards; one already running keeps its program and its deadline.
void LogoRevealVideoHero::setFrameDecoderForTesting(const QString &program, int deadlineMs)
{
    decoderProgram() = program;
    decoderDeadlineMs() = deadlineMs;
}

// In device pixels, as the frames are stored: a frame 340 wide on a display with ratio 2 is kept
// 680 wide.
QSize LogoRevealVideoHero::shownSize() const
{
    return (frameSize() * devicePixelRatioF()).toSize();
}

// Takes over the frames on disk and starts the loop from its beginning; on failure the hero's
// state is untouched. This is tried first at the start and once more when the child has finished.
bool LogoRevealVideoHero::loadKeptFrames(QSize shown)
{
    const QString path = videoPathOverride().isEmpty() ? assetPath(kVideoAsset) : videoPathOverride();
    if (!intro_frames::load(intro_frames::keptFramesFile(path, shown), shown, _clip, _nativeSize))
        return false;
    _fromDisk = true;
    _ready = true;
    _loopPlaying = _active;
    _loopPositionMs = 0;
    // No frame has the index -1, so the next advance fetches a picture whatever the position.
    _loopIndex = -1;
    // An invalid clock starts at the next advance, so time spent loading does not count as playing
    // time.
    _loopTick.invalidate();
    update();
    _overlay->update();
    return true;
}

// Starts the decoder with the clip and the size and waits for its end without blocking. The frames
// come back through the cache file, not through a pipe.
void LogoRevealVideoHero::decodeApart(const QString &path, QSize shown)
{
    auto *child = new QProcess(this);
    _decoder = child;
    child->setProgram(decoderProgram().isEmpty() ? QCoreApplication::applicationFilePath() : decoderProgram());
    child->setArguments(intro_frames::decodeArguments(path, shown));
    child->setStandardOutputFile(QProcess::nullDevice());
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QPointer<LogoRevealVideoHero> self = this;
    // The one way out of a decode: an empty text means success. The size is the one the child was
    // given, not the current one, because a resize in the meantime would lead to another file
    // name.
    auto done = [self, child, shown](const QString &failure) {
        child->deleteLater();
        // A child that is no longer the current decoder is ignored.
        if (!self || self->_decoder != child)
            return;
        self->_decoder = nullptr;
        if (failure.isEmpty() && self->loadKeptFrames(shown))
            return;
        self->fail(failure.isEmpty() ? u"the decoded frames cannot be read"_s : failure);
    };
    connect(child, &QProcess::finished, this, [child, done](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            done(u"the frame decoder stopped: "_s + child->errorString());
        else
            done(code == 0 ? QString() : QStringLiteral("the frame decoder failed (%1)").arg(code));
    });
    connect(child, &QProcess::errorOccurred, this, [child, done](QProcess::ProcessError error) {
        // Only a failed start is handled here, since Qt sends no finished signal for it. A crash
        // sends both signals and is reported once, through finished.
        if (error == QProcess::FailedToStart)
            done(u"the frame decoder cannot be started: "_s + child->errorString());
    });
    // A decoder that hangs is stopped; its end is reported as a crash.
    QTimer::singleShot(decoderDeadlineMs(), child, [child] { child->kill(); });
    child->start();
    update();
    _overlay->update();
}

// A compact hero is 340 wide. A large one is 490 in windows wider than 1200 and 440 otherwise, so
// exactly 1200 still gives 440.
qreal LogoRevealVideoHero::frameWidthFor(bool large, int windowWidth)
{
    if (!large)
        return 340;
    return windowWidth > 1200 ? 490 : 440;
}

int LogoRevealVideoHero::frameWidth() const
{
    // Before the first layout the width is 0 and the nominal frame width stands in. After it the
    // frame gives way to a narrow widget but keeps at least 120: with 400 available a 440 frame
    // becomes 400, with 80 available it becomes 120.
    const int available = width() > 0 ? width() - 2 * kGlowMargin : int(frameWidthFor(_large, window()->width()));
    return int(qMin<qreal>(frameWidthFor(_large, window()->width()), qMax(available, 120)));
}

QSizeF LogoRevealVideoHero::frameSize() const
{
    // The clip's own shape counts only while it is ready and has not failed; otherwise the fixed
    // aspect holds. A clip of 1920 by 1080 in a frame 440 wide gives a height of 247.5. Once the
    // player is gone the stored native size takes its place.
    qreal aspect = kAspect;
    if (!_failed && _ready) {
        const QSize native = _controller ? _controller->videoResolution() : _nativeSize;
        if (native.width() > 0 && native.height() > 0)
            aspect = qreal(native.width()) / native.height();
    }
    const qreal w = frameWidth();
    return QSizeF(w, w / aspect);
}

QRectF LogoRevealVideoHero::frameRect() const
{
    const QSizeF size = frameSize();
    return QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

// Used for painting and for hit testing alike, so the badge is clickable exactly where it is
// drawn.
QRectF LogoRevealVideoHero::soundBadgeRect() const
{
    const QRectF frame = frameRect();
    return QRectF(frame.right() - 12 - 96, frame.top() + 12, 96, 24);
}

// Built from the nominal width and the fixed aspect, so the space asked for does not jump when the
// clip's real shape becomes known.
QSize LogoRevealVideoHero::sizeHint() const
{
    const qreal w = frameWidthFor(_large, window()->width());
    return QSize(int(w) + 2 * kGlowMargin, int(w / kAspect) + 2 * kGlowMargin);
}

bool LogoRevealVideoHero::isPlaying() const
{
    // A closed clip means that frames loop from memory and a flag tells the state; before that the
    // player is asked.
    if (_clip.isClosed())
        return _loopPlaying;
    return _controller && _controller->playbackState() == media::PlaybackState::Playing;
}

bool LogoRevealVideoHero::hasPlayer() const
{
    return bool(_controller);
}

// Steers whichever source is in use, the loop or the player, and does nothing while there is
// neither.
void LogoRevealVideoHero::setPlaying(bool playing)
{
    if (_clip.isClosed()) {
        _loopPlaying = playing;
        // Drops the running clock, so the length of a pause is not added to the loop position on
        // resuming.
        _loopTick.invalidate();
        // The loop has no signal of its own for this change; with a player, its state signal
        // repaints the overlay.
        _overlay->update();
    } else if (_controller) {
        if (playing)
            _controller->play();
        else
            _controller->pause();
    }
}

void LogoRevealVideoHero::showEvent(QShowEvent *event)
{
    AnimatedCanvas::showEvent(event);
    // Resumes only what hiding had paused. A clip the user paused stays paused, and so does one
    // made inactive while hidden.
    if (_pausedByHide && _ready && _active)
        setPlaying(true);
    _pausedByHide = false;
    if (_initStarted || _initQueued)
        return;
    // Set at once, so showing the hero again before the delay is over does not queue a second
    // start.
    _initQueued = true;
    // Loading the media stack takes longer than the whole first frame: the hero paints its
    // frame first and the video starts a moment later, only while the hero is still on screen.
    QPointer<LogoRevealVideoHero> self = this;
    engine::whenFirstPainted(this, [self] {
        QTimer::singleShot(kVideoStartDelayMs, self, [self] {
            if (self && self->isVisible() && !self->_initStarted)
                self->_initVideo();
        });
    });
}

void LogoRevealVideoHero::hideEvent(QHideEvent *event)
{
    AnimatedCanvas::hideEvent(event);
    // Nothing decodes for a view nobody sees.
    if (isPlaying()) {
        // Reached only while playing, so a pause made by the user is never marked as caused by
        // hiding.
        setPlaying(false);
        _pausedByHide = true;
    }
}

QRegion LogoRevealVideoHero::glowRegion() const
{
    const QRectF frame = frameRect();
    // The glow's widest reach: scaled by at most 1.08, shifted by up to 14 by 10, three
    // 6-pixel rings around that.
    const qreal grow = 0.04;
    // Scaling by 1.08 about the centre adds 4 percent on each side. A frame 440 wide therefore
    // needs 17.6 + 14 + 18 + 2 = 51.6 pixels to the left and right. These numbers mirror those in
    // paintHalos(): a halo made larger there would be cut off here.
    const QRectF reach = frame.adjusted(-frame.width() * grow - 14 - 18 - 2, -frame.height() * grow - 10 - 18 - 2,
                                        frame.width() * grow + 14 + 18 + 2, frame.height() * grow + 10 + 18 + 2);
    // The opaque frame hides the glow inside it, all but the rounded corners and the soft edge.
    const qreal r = kFrameRadius;
    // Two crossed bands, one narrowed at the top and bottom and one at the sides, cover the frame
    // but leave its four corners in the region.
    const QRegion inside = QRegion(frame.adjusted(2, r, -2, -r).toRect()) + QRegion(frame.adjusted(r, 2, -r, -2).toRect());
    return QRegion(reach.toAlignedRect()) - inside;
}

// Moves the loop on and asks for a repaint of only the parts that changed, not the whole widget.
void LogoRevealVideoHero::advanceFrame()
{
    if (_clip.isClosed())
        advanceLoop();
    QRegion moving;
    // The glow moves in whole steps, so frames that fall within one step cost no repaint.
    if (glowStep() != _glowStepShown) {
        _glowStepShown = glowStep();
        moving += glowRegion();
    }
    if (!_ready && !showsPoster()) {
        const QPointF centre = frameRect().center();
        moving += QRect(int(centre.x()) - 16, int(centre.y()) - 16, 32, 32);   // the loading ring
    }
    if (!moving.isEmpty())
        update(moving);
}

// Picks the source of the frames: with disk frames enabled, the kept file or a decoder child;
// otherwise a player in this process. A missing clip ends in fail().
void LogoRevealVideoHero::_initVideo()
{
    if (_initStarted)
        return;   // started once; no retry
    _initStarted = true;
    const QString path = videoPathOverride().isEmpty() ? assetPath(kVideoAsset) : videoPathOverride();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        fail(QString(u"the asset "_s + kVideoAsset + u" was not found"_s));
        return;
    }
    // The frames kept by an earlier run loop at once; the first run has them decoded by a
    // child, so the studio never loads the media stack for them.
    if (keepsFramesOnDisk()) {
        const QSize shown = shownSize();
        if (!loadKeptFrames(shown))
            decodeApart(path, shown);
        return;
    }
    _controller = media::createPlayer(this);
    _sink = media::createVideoSink(this);
    _controller->setVideoOutput(_sink);
    QPointer<LogoRevealVideoHero> self = this;
    // Only marks that a frame is waiting and asks for a repaint. Frames arriving between two
    // paints fold into one, so the first pass keeps just the pictures that were really painted.
    connect(_sink, &media::VideoSink::frameChanged, this, [self] {
        if (!self || !self->_ready)
            return;
        // Converted when painted: the pipeline waits while this slot runs, and the first
        // conversion can take long enough for it to give up.
        self->_frameArrived = true;
        self->_frameFresh = true;
        self->update(self->frameRect().toAlignedRect());
    });
    // Errors count only until the clip is ready; later ones leave the picture as it is.
    connect(_controller, &media::Player::errorOccurred, this, [self](const QString &message) {
        if (self && !self->_ready)
            self->fail(message);
    });
    connect(_controller, &media::Player::mediaStatusChanged, this, [self](media::MediaStatus status) {
        if (!self || self->_ready || self->_failed)
            return;
        if (status == media::MediaStatus::Invalid) {
            self->fail(u"the video cannot be played"_s);
            return;
        }
        // Either state will do, whichever comes first. The ready flag then keeps this handler from
        // running its start a second time.
        if (status != media::MediaStatus::Loaded && status != media::MediaStatus::Buffered)
            return;
        // One pass is decoded; its frames loop from memory after it.
        if (self->_active)
            self->_controller->play();
        self->_ready = true;
        self->update();
    });
    // A handler of its own, because the one above returns early once the clip is ready.
    connect(_controller, &media::Player::mediaStatusChanged, this, [self](media::MediaStatus status) {
        if (self && self->_ready && !self->_failed && status == media::MediaStatus::EndOfMedia)
            self->_endFirstPass();
    });
    connect(_controller, &media::Player::playbackStateChanged, _overlay, qOverload<>(&QWidget::update));
    // The source is set last, so the handlers are in place before loading begins.
    _controller->setSource(QUrl::fromLocalFile(path));
}

void LogoRevealVideoHero::keepFrame()
{
    if (_clip.isClosed() || !_controller || _picture.isNull())
        return;
    // Scaled once while being kept, so looping needs no scaling as long as the shown size stays
    // the same. The time stored is the player's position at painting.
    _clip.keep(_controller->position(), _picture.scaled(shownSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void LogoRevealVideoHero::_endFirstPass()
{
    if (_clip.isClosed() || !_controller || !_ready)
        return;
    // A pass painted too rarely to loop (hardly a frame kept) is decoded once more.
    if (_clip.frameCount() < 2) {
        // The few frames are dropped before the replay, so the second pass fills an empty clip.
        _clip.clear();
        _controller->setPosition(0);
        _controller->play();
        return;
    }
    // Native size and duration are read before releasePlayer(), which clears the controller they
    // come from.
    _nativeSize = _controller->videoResolution();
    _clip.close(_controller->duration());
    releasePlayer();
    _loopPlaying = _active;
    _loopPositionMs = 0;
    _loopIndex = -1;
    _loopTick.invalidate();
    _overlay->update();
}

// Hands the work from the player to the kept frames. The hero's slots are cut first, so stopping
// cannot run them again, and the player's deletion is queued ahead of the sink's. The overlay's
// own connection stays; it only repaints.
void LogoRevealVideoHero::releasePlayer()
{
    // The sink's last frame is not wanted: the kept ones take over.
    if (_sink)
        _sink->disconnect(this);
    _controller->disconnect(this);
    _controller->stop();
    _controller->setVideoOutput(nullptr);
    // Not from inside the player's own signal.
    _controller->deleteLater();
    _controller = nullptr;
    if (_sink)
        _sink->deleteLater();
    _sink = nullptr;
    _frameFresh = false;
}

// Goes by elapsed time rather than counting ticks, so slow painting skips frames instead of
// slowing the clip. With a duration of 5000 ms, 33 ms after position 4990 the loop stands at 23.
void LogoRevealVideoHero::advanceLoop()
{
    if (!_loopPlaying || _clip.frameCount() == 0)
        return;
    if (_loopTick.isValid())
        _loopPositionMs = (_loopPositionMs + _loopTick.restart()) % _clip.duration();
    else
        _loopTick.start();
    const int index = _clip.indexAt(_loopPositionMs);
    // The same frame is still due, so nothing is fetched or repainted.
    if (index == _loopIndex)
        return;
    _loopIndex = index;
    _clip.frameInto(index, _picture);
    update(frameRect().toAlignedRect());
}

// Logs the reason, stops the player and drops the pending frame and the picture, so no half-played
// image remains. The glow's key contains the failed flag, so the next paint makes its layers anew.
void LogoRevealVideoHero::fail(const QString &error)
{
    qCWarning(lcMedia).noquote() << u"Logo reveal video initialization failed: "_s << error;
    _failed = true;
    if (_controller)
        _controller->stop();
    if (_sink)
        _sink->clear();
    _frameArrived = false;
    _frameFresh = false;
    _picture = QImage();
    update();
    _overlay->update();
}

// Before the clip is ready the wish is only stored; each way of becoming ready then reads it to
// decide whether to play.
void LogoRevealVideoHero::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    if (_ready)
        setPlaying(active);
}

void LogoRevealVideoHero::_togglePlayPause()
{
    // Ready alone is not enough: there must be a player or a closed clip to steer.
    if (!_ready || (!_controller && !_clip.isClosed()))
        return;
    setPlaying(!isPlaying());
}

void LogoRevealVideoHero::_toggleMute()
{
    if (!_ready || (!_controller && !_clip.isClosed()))
        return;
    // While the kept frames loop, this changes only what the badge shows.
    _muted = !_muted;
    // The sound output exists from the first unmute on: a muted clip needs no audio device.
    // The kept frames carry no sound.
    if (_controller) {
        if (!_muted)
            _controller->enableAudioOutput();
        _controller->setVolume(_muted ? 0.0f : 1.0f);
    }
    _overlay->update();
}

void LogoRevealVideoHero::mousePressEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (showsPoster() || !frameRect().contains(at))
        return;
    // The badge lies inside the frame and is therefore tested first; the rest of the frame toggles
    // playing. Presses on the glow around it do nothing.
    if (soundBadgeRect().contains(at))
        _toggleMute();
    else
        _togglePlayPause();
}

// Keeps the overlay as large as the hero and, on the first resize only, has the first glow and
// overlay pictures painted ahead. If the size changes again before the first paint, the keys
// differ and the pictures are painted on the spot.
void LogoRevealVideoHero::resizeEvent(QResizeEvent *event)
{
    AnimatedCanvas::resizeEvent(event);
    _overlay->setGeometry(rect());
    if (!_firstGlow.isStarted())
        _firstGlow.start(glowKey(), [low = glowPainter(0)] { return QList<QImage>{low()}; });
    if (!_firstOverlay.isStarted()) {
        // Made here for the same reason as the glow's.
        const qreal dpr = _overlay->devicePixelRatioF();
        QImage canvas((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(dpr);
        // The worker gets a copy of the look and a canvas, so it never reads the widget. It paints
        // a QImage because a QPixmap belongs to the GUI thread.
        _firstOverlay.start(overlayKey(), [look = overlayLook(), canvas = std::move(canvas)]() mutable {
            canvas.fill(Qt::transparent);
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            paintOverlay(p, look);
            p.end();
            return QList<QImage>{std::move(canvas)};
        }, PaintedAhead::Lane::text);
    }
}

int LogoRevealVideoHero::glowStep() const
{
    // Rounds the smooth wave to whole steps: with 20 steps, a wave value of 0.52 gives 10.4 and so
    // step 10.
    return qRound(pingPong(seconds(), kAmbientSeconds) * kGlowSteps);
}

void LogoRevealVideoHero::paintHalos(QPainter &p, const QRectF &frame, int extreme, bool failed)
{
    // Takes 0 for the faint end and 1 for the bright end, which scale the halos by 1.05 and 1.08.
    // The strengths in between come from blending the two finished pictures.
    const qreal a = extreme;
    const qreal scale = 1.05 + 0.03 * a;
    auto shape = [&](const QPointF &shift) {
        const QSizeF s(frame.width() * scale, frame.height() * scale);
        return QRectF(frame.center() + shift - QPointF(s.width() / 2, s.height() / 2), s);
    };
    // The opaque frame is drawn over the halos' middle: they are filled as rings around a hole
    // it covers, which leaves most of their area unblended.
    const QRectF hidden = frame.adjusted(kFrameRadius, kFrameRadius, -kFrameRadius, -kFrameRadius);
    auto paintHalo = [&](const QRectF &r, const QColor &c, qreal opacity) {
        for (int i = 3; i >= 1; --i) {
            QPainterPath ring;
            // Odd-even filling turns the inner rectangle into a hole. The three rings overlap,
            // each with a third of the opacity, so the glow is densest near the frame and thins
            // out in steps of 6 pixels.
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRoundedRect(r.adjusted(-6.0 * i, -6.0 * i, 6.0 * i, 6.0 * i), 36 + 6 * i, 36 + 6 * i);
            ring.addRect(hidden);
            p.setPen(Qt::NoPen);
            p.setBrush(faded(c, opacity / 3));
            p.drawPath(ring);
        }
    };
    if (failed) {
        // A failed hero gets one still halo; paintEvent() leaves out the bright layer in that
        // case.
        paintHalo(shape({}), kHeroPurple, 0.3);
    } else {
        paintHalo(shape({}), kHeroPurple, lerp(0.26, 0.34, a));
        paintHalo(shape({14, -10}), kHeroMagenta, lerp(0.15, 0.21, a));
        paintHalo(shape({-14, 10}), kHeroCyan, lerp(0.10, 0.14, a));
    }
}

void LogoRevealVideoHero::paintBacking(QPainter &p, const QRectF &frame)
{
    p.setPen(Qt::NoPen);
    p.setBrush(faded(Qt::black, 0.5));
    p.drawRoundedRect(frame.translated(0, 10), kFrameRadius, kFrameRadius);   // the drop shadow
    p.setBrush(kHeroNearBlack);
    p.drawRoundedRect(frame, kFrameRadius, kFrameRadius);
}

// Names all that the glow layers are rebuilt for: widget size, frame size, pixel ratio and the
// failed state.
QString LogoRevealVideoHero::glowKey() const
{
    const QRectF frame = frameRect();
    return QStringLiteral("%1x%2 %3x%4@%5 %6")
        .arg(width()).arg(height()).arg(frame.width()).arg(frame.height()).arg(devicePixelRatioF()).arg(_failed);
}

// Returns a job that holds copies of what it needs, so it can run on a worker or right here. It
// moves its canvas out when run, so each job may be called only once.
std::function<QImage()> LogoRevealVideoHero::glowPainter(int extreme) const
{
    const QRect reach = glowRegion().boundingRect();
    const qreal dpr = devicePixelRatioF();
    // Made on the window's thread, whose heap's pages are present ahead of the start: a
    // worker's fresh memory would fault on its first write, page by page.
    QImage canvas(reach.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    return [reach, frame = frameRect(), failed = _failed, extreme, canvas = std::move(canvas)]() mutable {
        QImage picture = std::move(canvas);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shifts widget coordinates so that the region's top left corner falls on the picture's
        // origin.
        painter.translate(-reach.topLeft());
        paintHalos(painter, frame, extreme, failed);
        paintBacking(painter, frame);
        painter.end();
        return picture;
    };
}

void LogoRevealVideoHero::paintEvent(QPaintEvent *event)
{
    const QRectF frame = frameRect();
    const int step = glowStep();
    // Done before drawing, so this paint shows the newest frame and the first pass keeps it.
    takeFreshFrame();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The breathing glow is the bright halos faded in over the faint ones: both are painted
    // once per size, with the frame's shadow and backing, and each step only blends them. The
    // first frame paints them too, rather than the glow straight onto the window and the same
    // again into the layers (the faint one on a worker while the window lays out); the bright one
    // waits for the first step that shows it.
    const QRect reach = glowRegion().boundingRect();
    if (const QString key = glowKey(); key != _glowKey) {
        _glowKey = key;
        QList<QImage> ahead = _firstGlow.take(key);
        _glowLow = QPixmap::fromImage(ahead.isEmpty() ? glowPainter(0)() : std::move(ahead.first()));
        // The bright layer of the old size is dropped and painted again only when a step needs it.
        _glowHigh = QPixmap();
    }
    // The bright layer's opacity: step 5 of 20 blends it in at 0.25, and step 0 leaves it out.
    const qreal share = _failed ? 0 : qreal(step) / kGlowSteps;
    if (share > 0 && _glowHigh.isNull())
        _glowHigh = QPixmap::fromImage(glowPainter(1)());
    // Rectangle by rectangle: a copy clipped to one rectangle is a plain blit, while under a
    // clip of several it is blended span by span and handed to worker threads.
    for (const QRect &area : event->region()) {
        p.setClipRect(area);
        p.drawPixmap(reach.topLeft(), _glowLow);
        if (share > 0) {
            p.setOpacity(share);
            p.drawPixmap(reach.topLeft(), _glowHigh);
            p.setOpacity(1);
        }
        paintFrame(p, frame);
    }
}

// Converts the waiting frame at most once, however many areas are repainted. Without a sink the
// picture becomes null, which keepFrame() passes over.
void LogoRevealVideoHero::takeFreshFrame()
{
    if (!_frameFresh)
        return;
    _frameFresh = false;
    _picture = _sink ? _sink->picture(media::VideoSink::Conversion::Cpu420) : QImage();
    keepFrame();
}

// Draws the logo for the poster; otherwise the picture once there is one, and the loading ring
// until the clip is ready.
void LogoRevealVideoHero::paintFrame(QPainter &p, const QRectF &frame) const
{
    if (showsPoster()) {
        intro_painting::paintLogo(p, QRectF(frame.center().x() - 40, frame.center().y() - 40, 80, 80));
        return;
    }
    if (_ready && !_picture.isNull()) {
        // The picture as the fill of the rounded frame, with no clip path per video frame.
        QBrush picture(_picture);
        // Moves the texture to the frame's corner and stretches it to fit: a picture 680 wide in a
        // frame 340 wide is scaled by 0.5.
        picture.setTransform(QTransform::fromTranslate(frame.left(), frame.top())
                                 .scale(frame.width() / _picture.width(), frame.height() / _picture.height()));
        p.setPen(Qt::NoPen);
        p.setBrush(picture);
        // Rows may be copied directly only when one picture pixel meets one device pixel: ratio 1,
        // equal size and no transform beyond a shift.
        const bool asShown = p.device()->devicePixelRatio() == 1 && _picture.size() == frame.size().toSize()
                             && p.transform().type() <= QTransform::TxTranslate;
        if (!asShown) {
            p.drawRoundedRect(frame, kFrameRadius, kFrameRadius);
        } else {
            // A picture kept at the size it is shown: its rows between the rounded ends are
            // copied as they are; only the ends are filled as a shape.
            const int left = qCeil(frame.left() - 0.5);
            const int firstRow = qCeil(frame.top() - 0.5);
            const int top = qCeil(frame.top()) + int(kFrameRadius);
            const int bottom = qFloor(frame.bottom()) - int(kFrameRadius);
            // With the frame's top at 20, firstRow is 20 and top is 48, so copying starts at
            // picture row 28, below the rounded corners.
            p.drawImage(QPoint(left, top), _picture, QRect(0, top - firstRow, _picture.width(), bottom - top));
            // The bands meet the copied rows without overlapping, since a QRect made from two
            // points includes both: the upper one ends at top - 1 and the lower one begins at
            // bottom. One extra pixel on each side leaves room for the smoothed edge.
            for (const QRect &end : {QRect(QPoint(left - 1, qFloor(frame.top())), QPoint(left + _picture.width(), top - 1)),
                                     QRect(QPoint(left - 1, bottom), QPoint(left + _picture.width(), qCeil(frame.bottom())))}) {
                p.save();
                // Intersecting keeps the clip to the area that paintEvent() is working on.
                p.setClipRect(end, Qt::IntersectClip);
                p.drawRoundedRect(frame, kFrameRadius, kFrameRadius);
                p.restore();
            }
        }
    }
    if (!_ready) {
        // The small spinning ring while the video loads.
        const qreal turn = loop(seconds(), 1.0);
        QPen pen(kHeroPurple, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF ring(frame.center().x() - 12, frame.center().y() - 12, 24, 24);
        // An arc of 270 degrees whose start moves clockwise, once around per second.
        p.drawArc(ring, int(-turn * 360 * 16), 270 * 16);
    }
}

QFont LogoRevealVideoHero::badgeFont()
{
    return canvas_motion::textFont(9.5, 700, true, 1.0);
}

LogoRevealVideoHero::OverlayLook LogoRevealVideoHero::overlayLook() const
{
    // A snapshot of values, so paintOverlay() needs no hero and can run on the worker.
    return {frameRect(), soundBadgeRect(), soundBadgeText(), badgeFont(),
            showsPoster(), _ready, isPlaying(), _muted};
}

// The four flags follow as digits in the order poster, ready, muted, playing: a clip playing
// without sound ends in "0111".
QString LogoRevealVideoHero::overlayKey() const
{
    return QStringLiteral("%1x%2@%3 %4%5%6%7")
        .arg(width()).arg(height()).arg(_overlay->devicePixelRatioF())
        .arg(showsPoster()).arg(_ready).arg(_muted).arg(isPlaying());
}

void LogoRevealVideoHero::paintOverlay(QPainter &p, const OverlayLook &look)
{
    const QRectF &frame = look.frame;
    if (look.poster) {
        intro_painting::paintSpecularGlassBorder(p, frame, kFrameRadius, 1);
        return;
    }
    QPainterPath clip;
    clip.addRoundedRect(frame, kFrameRadius, kFrameRadius);
    p.save();
    p.setClipPath(clip);
    // Edges fading into the background.
    QRadialGradient vignette(frame.center(), frame.width() * 0.62);
    vignette.setColorAt(0.7, faded(kHeroNearBlack, 0));
    vignette.setColorAt(1, faded(kHeroNearBlack, 0.55));
    p.fillRect(frame, vignette);
    // Darkens a strip from one edge inwards, from 0.8 down to nothing at the second point.
    auto fade = [&](const QRectF &r, QPointF from, QPointF to) {
        QLinearGradient g(from, to);
        g.setColorAt(0, faded(kHeroNearBlack, 0.8));
        g.setColorAt(1, faded(kHeroNearBlack, 0));
        p.fillRect(r, g);
    };
    fade(QRectF(frame.left(), frame.top(), frame.width(), 48), frame.topLeft(), QPointF(frame.left(), frame.top() + 48));
    fade(QRectF(frame.left(), frame.bottom() - 60, frame.width(), 60), QPointF(frame.left(), frame.bottom()),
         QPointF(frame.left(), frame.bottom() - 60));
    fade(QRectF(frame.left(), frame.top(), 44, frame.height()), frame.topLeft(), QPointF(frame.left() + 44, frame.top()));
    fade(QRectF(frame.right() - 44, frame.top(), 44, frame.height()), QPointF(frame.right(), frame.top()),
         QPointF(frame.right() - 44, frame.top()));

    auto badge = [&](const QRectF &r) {
        p.setPen(QPen(faded(Qt::white, 0.14), 0.8));
        p.setBrush(faded(QColor(0x10, 0x10, 0x1C), 0.72));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    };
    const QRectF left(frame.left() + 12, frame.top() + 12, 92, 24);
    badge(left);
    p.setPen(Qt::NoPen);
    p.setBrush(faded(kHeroGreen, 0.35));
    p.drawEllipse(QPointF(left.left() + 13, left.center().y()), 5, 5);
    p.setBrush(kHeroGreen);
    p.drawEllipse(QPointF(left.left() + 13, left.center().y()), 3, 3);
    canvas_motion::drawText(p, left.adjusted(22, 0, -8, 0), u"AI REVEAL"_s, Qt::white, look.badgeFont,
                            Qt::AlignVCenter | Qt::AlignLeft);
    const QRectF &right = look.soundBadge;
    badge(right);
    icons::paint(p, QRectF(right.left() + 9, right.center().y() - 7, 14, 14), look.muted ? AppIcon::mic : AppIcon::musicNote,
                 Qt::white);
    canvas_motion::drawText(p, right.adjusted(28, 0, -8, 0), look.soundText, Qt::white, look.badgeFont,
                            Qt::AlignVCenter | Qt::AlignLeft);

    // Shown only for a ready clip that stands still; before that the loading ring has the middle
    // of the frame.
    if (look.ready && !look.playing) {
        const QRectF button(frame.center().x() - 26, frame.center().y() - 26, 52, 52);
        p.setPen(QPen(faded(Qt::white, 0.25), 1));
        p.setBrush(faded(Qt::black, 0.55));
        p.drawEllipse(button);
        QPainterPath arrow;
        // The tip reaches 11 to the right and the base only 6 to the left, which puts the
        // triangle's centre of mass close to the button's centre.
        arrow.moveTo(button.center() + QPointF(-6, -10));
        arrow.lineTo(button.center() + QPointF(11, 0));
        arrow.lineTo(button.center() + QPointF(-6, 10));
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(arrow);
    }
    // Lifts the rounded clip first, so the border's outer edge is not cut.
    p.restore();
    intro_painting::paintSpecularGlassBorder(p, frame, kFrameRadius, 1);
}
