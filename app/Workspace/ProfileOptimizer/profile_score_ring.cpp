/*
 * Draws a score as an animated ring with a figure and a caption in its middle. The first show
 * event sets the target share and starts the animation, whose value signal writes _progress and
 * asks for a repaint; paintEvent then derives both the arc length and the figure from _progress.
 * The colour comes from the final score instead, so it stays the same while the arc grows.
 */
#include "Workspace/ProfileOptimizer/profile_score_ring.h"

#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "UI/kit_settings.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kStrokeShare = 0.085;
constexpr qreal kValueFontShare = 0.28;
constexpr qreal kLabelFontShare = 0.095;
constexpr qreal kStartAlpha = 0.55;
constexpr int kTextGap = 2;

} // namespace

ProfileScoreRing::ProfileScoreRing(int score, int size, QString label, QWidget *parent)
    : QWidget(parent)
    , _score(score)
    , _size(size)
    , _label(std::move(label))
{
    setObjectName(u"profileScoreRing"_s);
    setFixedSize(size, size);
    // The accessible name states the final score at once, so it does not follow the running
    // figure.
    setAccessibleName(u"Score %1 of 100"_s.arg(clamped(score)));
    _animation = new QVariantAnimation(this);
    _animation->setDuration(kAnimationMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toReal();
        update();
    });
}

QColor ProfileScoreRing::colorFor(int score)
{
    const AppColors c = AppThemeContext::colors();
    if (score < 55)
        return c.error;
    if (score < 80)
        return c.warning;
    return c.success;
}

int ProfileScoreRing::clamped(int score)
{
    return std::clamp(score, 0, 100);
}

// Rounds rather than truncates: 29 / 100.0 * 100 comes out just under 29 in floating point and
// would otherwise show as 28.
int ProfileScoreRing::shownValue() const
{
    return int(std::lround(_progress * 100));
}

bool ProfileScoreRing::isAnimating() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

void ProfileScoreRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    // Set before either branch, so hiding and showing the ring again neither restarts the
    // animation nor resets the value.
    _started = true;
    const qreal target = clamped(_score) / 100.0;
    if (KitSettings::instance().reducedMotion()) {
        _progress = target;
        update();
        return;
    }
    _animation->setStartValue(0.0);
    _animation->setEndValue(target);
    _animation->start();
}

void ProfileScoreRing::paintRing(QPainter &painter, qreal side, qreal progress, const QColor &color, const QColor &track)
{
    const qreal w = kStrokeShare * side;
    // The pen is centred on the path, so the rectangle is inset by half its width to keep the
    // stroke inside the square: side 120 gives a pen of 10.2 and a rectangle of side 109.8 at 5.1.
    const QRectF arc(w / 2, w / 2, side - w, side - w);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, w, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(arc, 90 * 16, -360 * 16);
    if (progress <= 0)
        return;
    // Qt's gradient runs anticlockwise from its angle while the ring runs clockwise from the
    // top: the ring's start (55%) is the gradient's end, the full colour a whole turn later.
    QConicalGradient sweep(arc.center(), 90);
    QColor start = color;
    start.setAlphaF(kStartAlpha);
    sweep.setColorAt(0, color);
    sweep.setColorAt(1, start);
    painter.setPen(QPen(QBrush(sweep), w, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and a negative span runs clockwise: progress 0.5 gives
    // -2880, half a turn from the top. Progress above 1 is held to one full turn.
    painter.drawArc(arc, 90 * 16, -int(std::lround(std::min(progress, 1.0) * 360 * 16)));
}

void ProfileScoreRing::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    paintRing(p, _size, _progress, colorFor(_score), c.cardBorder);
    QFont value;
    value.setFamily(AppFonts::family(FontRole::display));
    // QFont needs a pixel size above 0, hence the floor of 1; a ring of 120 gets a 34 px figure
    // and an 11 px caption.
    value.setPixelSize(std::max(1, int(std::lround(kValueFontShare * _size))));
    value.setWeight(QFont::ExtraBold);
    QFont caption;
    caption.setFamily(AppFonts::family(FontRole::body));
    caption.setPixelSize(std::max(1, int(std::lround(kLabelFontShare * _size))));
    const QFontMetrics valueMetrics(value);
    const QFontMetrics captionMetrics(caption);
    const int total = valueMetrics.height() + kTextGap + captionMetrics.height();
    const int top = (_size - total) / 2;
    p.setFont(value);
    p.setPen(c.textPrimary);
    p.drawText(QRect(0, top, _size, valueMetrics.height()), Qt::AlignCenter, QString::number(shownValue()));
    p.setFont(caption);
    p.setPen(c.textTertiary);
    p.drawText(QRect(0, top + valueMetrics.height() + kTextGap, _size, captionMetrics.height()), Qt::AlignCenter, _label);
}
