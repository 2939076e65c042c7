/*
 * Paints loading placeholders whose highlights move in step. One shared clock animates a phase and
 * tells its subscribed widgets to repaint; each box then reads that phase and paints its own part
 * of a sweep laid over the whole loader around it. The clock runs only while it has subscribers
 * and reduced motion is off. The loader itself paints nothing: it holds the boxes and gives them
 * their common frame.
 */
#include "UI/Feedback/shimmer.h"

#include "Theme/app_theme.h"
#include "UI/kit_settings.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

ShimmerClock::ShimmerClock()
{
    _animation = new QVariantAnimation(this);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(kPeriodMs);
    _animation->setLoopCount(-1);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _phase = v.toReal();
        Q_EMIT ticked();
    });
    // Stopping the animation reports no new value, so the extra tick is what repaints the boxes
    // with the highlight at rest.
    connect(&KitSettings::instance(), &KitSettings::reducedMotionChanged, this, [this] {
        updateRunning();
        Q_EMIT ticked();
    });
}

ShimmerClock &ShimmerClock::instance()
{
    static ShimmerClock *clock = new ShimmerClock;   // lives for the process
    return *clock;
}

// The widget's destruction is what unsubscribes it, so there is no call to undo this. A hidden
// widget still counts as a subscriber and keeps the clock running.
void ShimmerClock::subscribe(QWidget *widget)
{
    ++_subscribers;
    connect(this, &ShimmerClock::ticked, widget, qOverload<>(&QWidget::update));
    connect(widget, &QObject::destroyed, this, [this] {
        --_subscribers;
        updateRunning();
    });
    updateRunning();
}

// Acts only when the wanted state differs from the current one, so a further subscriber doesn't
// restart a sweep under way.
void ShimmerClock::updateRunning()
{
    const bool run = _subscribers > 0 && !KitSettings::instance().reducedMotion();
    if (run && _animation->state() != QAbstractAnimation::Running)
        _animation->start();
    else if (!run && _animation->state() == QAbstractAnimation::Running) {
        _animation->stop();
        _phase = 0.35;   // the highlight rests where it shows a little
    }
}

namespace shimmer {

void paint(QPainter &painter, const QPainterPath &shape, const QRectF &frame)
{
    const AppColors c = AppThemeContext::colors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.skeletonBase);
    painter.drawPath(shape);
    // A highlight band travels from beyond the left edge to beyond the right edge.
    const qreal w = qMax<qreal>(frame.width(), 1);
    // The band is one frame wide and moves three widths per sweep: its left end is at -w at phase
    // 0, at 0.5 w at phase 0.5 and at 2 w at phase 1. It is outside the frame at both ends, so the
    // loop has no visible jump.
    const qreal travel = -w + ShimmerClock::instance().phase() * 3 * w;
    QLinearGradient band(QPointF(frame.left() + travel, frame.top()), QPointF(frame.left() + travel + w, frame.top() + frame.height() * 0.2));
    // The highlight colour at zero alpha, rather than plain transparent black, keeps the band's
    // edges from turning grey as they fade.
    QColor clear = c.skeletonHighlight;
    clear.setAlpha(0);
    band.setColorAt(0.0, clear);
    band.setColorAt(0.35, clear);
    band.setColorAt(0.5, c.skeletonHighlight);
    band.setColorAt(0.65, clear);
    band.setColorAt(1.0, clear);
    painter.setBrush(band);
    painter.drawPath(shape);
    painter.restore();
}

} // namespace shimmer

ShimmerBox::ShimmerBox(qreal height, qreal radius, qreal fraction, QWidget *parent)
    : QWidget(parent), _height(height), _radius(radius), _fraction(fraction)
{
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    ShimmerClock::instance().subscribe(this);
}

// The caller owns the box until a layout or parent takes it. Its fraction of 1 plays no part, as a
// fixed width fills the whole widget.
ShimmerBox *ShimmerBox::fixed(qreal width, qreal height, qreal radius)
{
    auto *box = new ShimmerBox(height, radius, 1.0);
    box->_fixedWidth = width;
    box->setFixedWidth(int(width));
    return box;
}

QSize ShimmerBox::sizeHint() const
{
    return QSize(_fixedWidth > 0 ? int(_fixedWidth) : 120, int(_height));
}

void ShimmerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Only a fraction strictly between 0 and 1 narrows the block: 0.55 in a widget 200 wide paints
    // 110 and leaves the rest empty.
    const qreal w = (_fixedWidth > 0 || _fraction >= 1.0 || _fraction <= 0.0) ? width() : width() * _fraction;
    QPainterPath shape;
    // Capped at half the shorter side, so a 44 by 44 box with radius 22 comes out as a circle.
    const qreal r = qMin(_radius, qMin<qreal>(w, height()) / 2);
    shape.addRoundedRect(QRectF(0, 0, w, height()), r, r);
    // The sweep spans the whole loader, so that its boxes shimmer as one.
    QRectF frame = rect();
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<ShimmerLoader *>(up)) {
            // The loader's rectangle in this box's own coordinates: for a box 58 to the right of
            // the loader's edge, the frame starts at x = -58. Outside a loader the box sweeps over
            // itself alone.
            frame = QRectF(mapFrom(up, QPoint(0, 0)), up->size());
            break;
        }
    }
    shimmer::paint(p, shape, frame);
}

// The layout makes the shape a child of the loader, which then deletes it; a null shape leaves the
// loader empty.
ShimmerLoader::ShimmerLoader(QWidget *shape, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shimmerLoader"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (shape)
        layout->addWidget(shape);
}

ShimmerLoader *ShimmerLoader::card(QWidget *parent)
{
    auto *shape = new QWidget;
    auto *layout = new QVBoxLayout(shape);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(new ShimmerBox(140, 16));
    return new ShimmerLoader(shape, parent);
}

ShimmerLoader *ShimmerLoader::listTile(QWidget *parent)
{
    auto *shape = new QWidget;
    auto *rows = new QVBoxLayout(shape);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Each row is 60 high, the 44 circle plus 8 above and below; the two lines with their gap take
    // 32 and fit beside it.
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(14);
        row->addWidget(ShimmerBox::fixed(44, 44, 22), 0, Qt::AlignVCenter);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(8);
        lines->addWidget(new ShimmerBox(13, 6));
        lines->addWidget(new ShimmerBox(11, 5, 0.55));
        row->addLayout(lines, 1);
        rows->addLayout(row);
    }
    return new ShimmerLoader(shape, parent);
}
