/*
 * Drives time-based views and spares repeated painting for still ones. An animated view subscribes
 * to the shared ticker when shown, and each due tick leads to a repaint that can read seconds and
 * shape it with the canvas_motion curves. Still pictures are cached in a pixmap, or painted early
 * on a one-thread pool per lane and handed over through a future. For those, start comes first and
 * take collects the result once; an empty list tells the caller to paint in place.
 */
#include "Onboarding/onboarding_canvas.h"

#include "Theme/app_fonts.h"
#include "animations.h"
#include "engine/first_frame.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <memory>
#include <utility>

namespace {

qreal &frozenClock()
{
    // A negative value means the clock runs freely.
    static qreal frozen = -1;
    return frozen;
}

} // namespace

AnimatedCanvas::AnimatedCanvas(QWidget *parent)
    : QWidget(parent)
{
}

AnimatedCanvas::~AnimatedCanvas()
{
    // The ticker holds a callback that captures this view, and a hide during QWidget's own
    // destruction no longer reaches hideEvent here.
    FrameTicker::instance().unsubscribe(this);
}

qreal AnimatedCanvas::seconds() const
{
    // The pinned value wins over reduced motion and over a hidden view, so tests get the same
    // picture in either case.
    if (frozenClock() >= 0)
        return frozenClock();
    if (animations::reducedMotion() || !_clock.isValid())
        return 0;
    return qreal(_clock.elapsed()) / 1000.0;
}

bool AnimatedCanvas::isRunning() const
{
    return FrameTicker::instance().isSubscribed(this);
}

void AnimatedCanvas::setFrozenClockForTesting(qreal seconds)
{
    frozenClock() = seconds;
}

void AnimatedCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _clock.start();
    _pacer.reset();
    if (!animations::reducedMotion()) {
        FrameTicker::instance().subscribe(this, [this](qint64 now) {
            if (_pacer.due(now))
                advanceFrame();
        }, _pacer.interval());
    }
}

void AnimatedCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    FrameTicker::instance().unsubscribe(this);
    // An invalid clock makes seconds return 0 until the next show starts it again.
    _clock.invalidate();
}

void AnimatedCanvas::advanceFrame()
{
    update();
}

namespace canvas_motion {

qreal pingPong(qreal seconds, qreal periodSeconds, qreal delaySeconds)
{
    if (periodSeconds <= 0)
        return 0;
    const qreal t = seconds - delaySeconds;
    if (t <= 0)
        return 0;
    // With a period of 2 and no delay, second 3 gives phase 1.5, which folds back to 0.5 on the
    // way down; second 4 starts again at 0.
    const qreal phase = std::fmod(t, 2 * periodSeconds) / periodSeconds;   // 0..2
    const qreal linear = phase <= 1 ? phase : 2 - phase;
    static const QEasingCurve curve(QEasingCurve::InOutSine);
    return curve.valueForProgress(linear);
}

qreal loop(qreal seconds, qreal periodSeconds)
{
    if (periodSeconds <= 0)
        return 0;
    // Negative times are held at 0, and the result stays below 1: second 7 of a period of 3 gives
    // a third.
    return std::fmod(qMax<qreal>(0, seconds), periodSeconds) / periodSeconds;
}

qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

QFont textFont(qreal size, int weight, bool mono, qreal letterSpacing)
{
    QFont font(AppFonts::family(mono ? FontRole::mono : FontRole::body));
    // Qt refuses a pixel size of 0 or less, so tiny sizes end up as 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, qreal size,
              int weight, int flags, bool mono, qreal letterSpacing)
{
    drawText(p, rect, text, color, textFont(size, weight, mono, letterSpacing), flags);
}

void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, const QFont &font, int flags)
{
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, flags, text);
    p.restore();
}

QColor faded(QColor c, qreal a)
{
    // The colour's own alpha is replaced, not multiplied: a half-transparent colour faded by 1
    // becomes opaque.
    c.setAlphaF(float(std::clamp<qreal>(a, 0, 1)));
    return c;
}

} // namespace canvas_motion

void KeptPicture::paint(QWidget *view, const std::function<void(QPainter &)> &draw)
{
    const qreal dpr = view->devicePixelRatioF();
    // Moving to a screen with another pixel ratio also calls for a new picture, even at the same
    // logical size. A view of 100 by 40 at ratio 2 gets a pixmap of 200 by 80.
    if (_picture.isNull() || _picture.devicePixelRatio() != dpr || _picture.deviceIndependentSize() != QSizeF(view->size())) {
        _picture = QPixmap(view->size() * dpr);
        // Set before the painter opens, so that draw works in the view's own coordinates.
        _picture.setDevicePixelRatio(dpr);
        // A new pixmap's content is undefined, and whatever draw leaves untouched must let the
        // background through.
        _picture.fill(Qt::transparent);
        QPainter layer(&_picture);
        draw(layer);
    }
    QPainter p(view);
    p.drawPixmap(0, 0, _picture);
}

namespace {

bool &paintsAhead()
{
    static bool paints = true;
    return paints;
}

// A thread per lane paints its pictures ahead, in the order they were asked for: they share its
// font engines, which a thread per picture would each have of their own. It ends soon after the
// first frame's pictures, and its font engines with it.
constexpr int kAheadPainterExpiryMs = 2000;

QThreadPool &aheadPainter(PaintedAhead::Lane lane)
{
    static QPointer<QThreadPool> pools[2];
    QPointer<QThreadPool> &pool = pools[lane == PaintedAhead::Lane::text];
    // The pool belongs to the application and dies with it; the QPointer then turns null, and a
    // later call makes a new pool instead of using a dangling one.
    if (!pool) {
        pool = new QThreadPool(qApp);
        // A single thread is what keeps the lane's jobs in the order they were queued.
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(kAheadPainterExpiryMs);
    }
    return *pool;
}

} // namespace

struct PaintedAhead::Work {
    QString key;
    std::future<QList<QImage>> pictures;
};

PaintedAhead::PaintedAhead() = default;

// Defined below Work because the unique_ptr needs the complete type to delete it.
PaintedAhead::~PaintedAhead() = default;

void PaintedAhead::start(const QString &key, std::function<QList<QImage>()> paint, Lane lane)
{
    // The flag is set even when painting ahead is switched off, so isStarted still reports the
    // call and a later start does nothing.
    if (std::exchange(_started, true) || !paintsAhead())
        return;
    _work = std::make_unique<Work>();
    _work->key = key;
    // A promise cannot be copied; sharing it keeps the job's lambda copyable.
    auto promise = std::make_shared<std::promise<QList<QImage>>>();
    _work->pictures = promise->get_future();
    engine::traceStartStep("picture painting ahead asked for");
    aheadPainter(lane).start([promise, paint = std::move(paint)] {
        try {
            engine::traceStartStep("picture painting ahead");
            QList<QImage> pictures = paint();
            engine::traceStartStep("picture painted ahead");
            promise->set_value(std::move(pictures));
        } catch (...) {
            // The exception travels through the future to take, which answers with an empty list,
            // instead of escaping on the worker thread.
            promise->set_exception(std::current_exception());
        }
    });
}

void PaintedAhead::prepareFonts(Lane lane, const QList<QFont> &fonts)
{
    if (!paintsAhead() || fonts.isEmpty())
        return;
    aheadPainter(lane).start([fonts] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        for (const QFont &font : fonts) {
            p.setFont(font);
            // Asking for metrics makes Qt load the font's engine on this thread; setting the font
            // alone need not. To be of use, this must be queued before the lane's painting.
            p.fontMetrics().height();
        }
        engine::traceStartStep("picture fonts made ahead");
    });
}

QList<QImage> PaintedAhead::take(const QString &key)
{
    // Moving the work out makes a second take return nothing, and start cannot refill it, since
    // _started stays true.
    const std::unique_ptr<Work> work = std::move(_work);
    if (!work)
        return {};
    try {
        // The zero wait only asks whether the pictures are done, so that a real wait shows up in
        // the trace.
        if (work->pictures.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            engine::traceStartStep("waiting for a picture painted ahead");
            work->pictures.wait();
            engine::traceStartStep("picture painted ahead taken");
        }
        QList<QImage> pictures = work->pictures.get();
        // The key is compared after the wait, so pictures for an outdated key still cost their
        // painting time before they are dropped.
        return work->key == key ? pictures : QList<QImage>();
    } catch (...) {
        return {};   // painted in place
    }
}

void PaintedAhead::setPaintsAheadForTesting(bool paints)
{
    paintsAhead() = paints;
}

QImage::Format PaintedAhead::pixmapFormat()
{
    // Made through a QPixmap, so call it on the window's thread and hand the format to the worker
    // as a value.
    return QPixmap(1, 1).toImage().format();
}

PaintedBox::PaintedBox(Painter painter, QWidget *parent)
    : QWidget(parent)
    , _painter(std::move(painter))
{
}

void PaintedBox::setPainter(Painter painter)
{
    _painter = std::move(painter);
    // The kept picture came from the old painter and would otherwise go on being shown at the same
    // size.
    _kept.clear();
    update();
}

void PaintedBox::setKeepsPicture(bool keeps)
{
    _keepsPicture = keeps;
    _kept.clear();
    update();
}

void PaintedBox::paintEvent(QPaintEvent *event)
{
    if (!_painter)
        return;
    // Keeping the picture takes precedence over painting rect by rect.
    if (_keepsPicture) {
        _kept.paint(this, [this](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            _painter(p, QRectF(rect()));
        });
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!_rectByRect || event->region().rectCount() < 2) {
        _painter(p, QRectF(rect()));
        return;
    }
    // The painter runs once per rectangle and is given the full bounds each time; only the clip
    // differs, so it must draw the same thing on every call.
    for (const QRect &area : event->region()) {
        p.setClipRect(area);
        _painter(p, QRectF(rect()));
    }
}
