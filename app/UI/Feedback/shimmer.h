#pragma once

#include <QObject>
#include <QWidget>

class QPainter;
class QPainterPath;
class QVBoxLayout;

// One clock for every shimmer on screen: a sweep every 1400 ms, standing still while reduced
// motion is on.
class ShimmerClock final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1400;
    static ShimmerClock &instance();
    qreal phase() const { return _phase; }   // 0..1 across one sweep
    void subscribe(QWidget *widget);

Q_SIGNALS:
    void ticked();

private:
    ShimmerClock();
    void updateRunning();
    qreal _phase = 0;
    class QVariantAnimation *_animation = nullptr;
    int _subscribers = 0;
};

namespace shimmer {
// Fills the shape with the placeholder base colour and the sweeping highlight, the sweep laid
// over the frame rectangle (in the painter's coordinates) so that several boxes share it.
void paint(QPainter &painter, const QPainterPath &shape, const QRectF &frame);
} // namespace shimmer

// A placeholder block of ShimmerLoader: a fixed or fractional width, a height and a radius.
class ShimmerBox final : public QWidget {
    Q_OBJECT
public:
    // fraction < 1: that share of the available width; fraction >= 1 or 0: the full width.
    ShimmerBox(qreal height, qreal radius, qreal fraction = 1.0, QWidget *parent = nullptr);
    static ShimmerBox *fixed(qreal width, qreal height, qreal radius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, int(_height)); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _height;
    qreal _radius;
    qreal _fraction;
    qreal _fixedWidth = -1;
};

// Shimmering grey placeholders in the shape of a card or of list rows.
class ShimmerLoader final : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerLoader(QWidget *shape, QWidget *parent = nullptr);
    static ShimmerLoader *card(QWidget *parent = nullptr);
    static ShimmerLoader *listTile(QWidget *parent = nullptr);
};
