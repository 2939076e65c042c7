#pragma once

#include "UI/frame_ticker.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QPainter;
class QRectF;

// A custom-painted view whose picture moves with time. It takes frames from the shared
// FrameTicker, at most one per frame interval, only while it is shown (a hidden or minimised
// window hides it too), and its clock starts afresh each time it appears. Under reduced
// motion the clock stands at 0 and no frames come.
class AnimatedCanvas : public QWidget {
    Q_OBJECT
public:
    explicit AnimatedCanvas(QWidget *parent = nullptr);
    ~AnimatedCanvas() override;

    // Seconds since the view appeared (0 under reduced motion or while hidden).
    qreal seconds() const;
    bool isRunning() const;
    int frameInterval() const { return _pacer.interval(); }

    // Tests pin the clock to a value (seconds); a negative value frees it again.
    static void setFrozenClockForTesting(qreal seconds);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Views whose motion is slow take frames less often (never more often than the cap).
    void setFrameInterval(int ms) { _pacer.setInterval(ms); }
    // One frame: repaints the view; views repaint only the part that moves.
    virtual void advanceFrame();

private:
    FramePacer _pacer;
    QElapsedTimer _clock;
};

namespace canvas_motion {

// 0 → 1 → 0 over two periods, eased in and out (an animation run forward then in reverse).
qreal pingPong(qreal seconds, qreal periodSeconds, qreal delaySeconds = 0);
// 0 → 1 repeating from the start.
qreal loop(qreal seconds, qreal periodSeconds);
qreal lerp(qreal from, qreal to, qreal t);
// The colour at that opacity, held to 0..1.
QColor faded(QColor c, qreal a);

// The font of these settings; a worker painting text is given one made on the window's thread.
QFont textFont(qreal size, int weight, bool mono = false, qreal letterSpacing = 0);
// Text drawn in a rectangle in one colour with the given font settings.
void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, qreal size,
              int weight, int flags, bool mono = false, qreal letterSpacing = 0);
void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, const QFont &font, int flags);

} // namespace canvas_motion

// The picture of a view whose look changes only with its size, painted once per size and pixel
// ratio and then copied: such a view is repainted whenever something moves behind it, and
// laying out its text or filling its shapes again each time is what a frame would cost.
class KeptPicture {
public:
    // Paints the view: draws its picture first when there is none of its size yet.
    void paint(QWidget *view, const std::function<void(QPainter &)> &draw);
    // Keeps a picture painted elsewhere: the next paint of the view's size copies it.
    void keep(QPixmap picture) { _picture = std::move(picture); }
    void clear() { _picture = QPixmap(); }

private:
    QPixmap _picture;
};

// Pictures painted on a worker thread ahead of a view's first paint, while the window lays out
// its other views. That paint takes them when they were painted for what it would paint now (the
// key), and paints them itself otherwise.
class PaintedAhead {
public:
    // Pictures of text and icons are painted on a thread of their own, beside the shapes and
    // gradients: each thread's font engines are its own, and sharing them keeps their count low.
    enum class Lane { shapes, text };
    PaintedAhead();
    ~PaintedAhead();   // waits for a painting still under way
    // Once per view: later calls do nothing. The function runs on the lane's worker thread: it
    // paints images from the values it holds, nothing of the view.
    void start(const QString &key, std::function<QList<QImage>()> paint, Lane lane = Lane::shapes);
    // The lane's worker makes the font engines of these fonts first, as its painter makes them:
    // made before the window measures its own text, they no longer hold the font database while
    // the window waits for it.
    static void prepareFonts(Lane lane, const QList<QFont> &fonts);
    // Whether start was called: a caller whose function holds the pictures' memory makes it
    // only for the first call.
    bool isStarted() const { return _started; }
    // The pictures painted for this key, once they are done; none when none were started, they
    // were taken before, or they were painted for another key.
    QList<QImage> take(const QString &key);
    // The format a pixmap of this screen is painted in: a picture in it shows exactly as one
    // painted straight into the pixmap.
    static QImage::Format pixmapFormat();
    // Tests compare the pictures painted ahead with those painted in place.
    static void setPaintsAheadForTesting(bool paints);

private:
    struct Work;
    std::unique_ptr<Work> _work;
    bool _started = false;
};

// A plain view painted by a function (bars, dots, pills of the onboarding screens).
class PaintedBox final : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QRectF &)>;
    explicit PaintedBox(Painter painter, QWidget *parent = nullptr);
    void setPainter(Painter painter);
    // Paints each rectangle of an update apart, the painter clipped to it: for painters that
    // only copy pictures, which a clip of one rectangle turns into plain blits.
    void setPaintsRectByRect(bool apart) { _rectByRect = apart; }
    // For painters whose picture depends on the size alone: painted once, then copied.
    void setKeepsPicture(bool keeps);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Painter _painter;
    bool _rectByRect = false;
    bool _keepsPicture = false;
    KeptPicture _kept;
};
