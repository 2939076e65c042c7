#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QTimer;
class QPainter;
class QRectF;

// A custom-painted view whose picture moves with time: a frame timer runs while it is shown
// and the clock starts afresh each time it appears. Under reduced motion the clock stands at 0.
class AnimatedCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameIntervalMs = 16;

    explicit AnimatedCanvas(QWidget *parent = nullptr);

    // Seconds since the view appeared (0 under reduced motion or while hidden).
    qreal seconds() const;
    bool isRunning() const;

    // Tests pin the clock to a value (seconds); a negative value frees it again.
    static void setFrozenClockForTesting(qreal seconds);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *_frames = nullptr;
    QElapsedTimer _clock;
};

namespace canvas_motion {

// 0 → 1 → 0 over two periods, eased in and out (an animation run forward then in reverse).
qreal pingPong(qreal seconds, qreal periodSeconds, qreal delaySeconds = 0);
// 0 → 1 repeating from the start.
qreal loop(qreal seconds, qreal periodSeconds);
qreal lerp(qreal from, qreal to, qreal t);

// Text drawn in a rectangle in one colour with the given font settings.
void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color, qreal size,
              int weight, int flags, bool mono = false, qreal letterSpacing = 0);

} // namespace canvas_motion

// A plain view painted by a function (bars, dots, pills of the onboarding screens).
class PaintedBox final : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QRectF &)>;
    explicit PaintedBox(Painter painter, QWidget *parent = nullptr);
    void setPainter(Painter painter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Painter _painter;
};
