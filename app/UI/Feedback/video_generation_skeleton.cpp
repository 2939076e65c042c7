/*
 * Draws a placeholder card for a running video job and moves its progress by the clock alone. The
 * model id is matched once, in the constructor, to get an expected duration. After that a
 * repeating timer drives tick, which counts _elapsed up and retargets the bar, while title,
 * percentage, remaining time and ring are worked out from _elapsed and _estimated at paint time.
 * Two animations write _barFraction and _shimmer and ask for a repaint. Measuring and painting
 * both go through cardWidth, so the height asked for fits the card that is drawn.
 */
#include "UI/Feedback/video_generation_skeleton.h"

#include "Theme/app_theme.h"
#include "UI/icons.h"
#include "UI/kit_settings.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

// Read when a card is constructed, so a change affects only cards made later. One tick counts as
// one second whatever the interval is.
int VideoGenerationSkeleton::tickIntervalMs = 1000;

namespace {

constexpr int kMaxLandscapeWidth = 800;
constexpr int kMaxPortraitWidth = 360;
// Kept free on all four sides of the card for the glow, so conversions between widget size and
// card size add or subtract it twice.
constexpr int kGlowMargin = 14;
constexpr int kFooterHeight = 40;
constexpr int kMinPreviewHeight = 270;   // room for the centre block on narrow cards
constexpr double kSkeletonRadius = 16;

// One row of the matching table: any needle found in the model id selects the row. Needles must be
// lower case, because engineFor lowers the id before comparing.
struct Engine {
    QStringList needles;
    QString label;
    int seconds = 0;
};

// The list is a function-local static, so the pointers engineFor hands out stay valid after it
// returns.
const QList<Engine> &engines()
{
    static const QList<Engine> kEngines = {
        {{u"draft"_s, u"wan"_s}, u"⚡ Fast Draft (Wan 2.1)"_s, 25},
        {{u"kling"_s}, u"🏃 Fal Kling 2.1 Pro"_s, 35},
        {{u"cinematic"_s, u"veo"_s}, u"🎬 Cinematic HD (Veo 3.1)"_s, 50},
        {{u"minimax"_s, u"hailuo"_s}, u"🎭 Fal MiniMax Hailuo"_s, 30},
        {{u"avatar"_s}, u"👤 Zirazu Voruzu Engine"_s, 45},
    };
    return kEngines;
}

// Rows are tried from top to bottom and the first hit wins, so row order matters: an id holding
// both "draft" and "veo" gets the 25 second row, not the 50 second one. Returns nullptr when
// nothing matches, and both callers then supply their own default.
const Engine *engineFor(const QString &modelId)
{
    const QString id = modelId.toLower();
    for (const Engine &e : engines()) {
        for (const QString &needle : e.needles) {
            if (id.contains(needle))
                return &e;
        }
    }
    return nullptr;
}

QFont styled(const TextStyle &style, qreal size, int weight)
{
    QFont f = style.withSize(size).withWeight(weight).font();
    return f;
}

// An invalid border colour means no outline. The half-pixel inset keeps the 1 px stroke inside the
// box, and a radius of half the height gives round ends.
void drawChip(QPainter &p, const QRectF &box, const QColor &fill, const QColor &border)
{
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), box.height() / 2, box.height() / 2);
}

// A small bell drawn from paths so it needs no icon font.
void drawBell(QPainter &p, const QRectF &r, const QColor &color)
{
    // Points are fractions of the rectangle, so the shape scales with it: two mirrored curves form
    // the body, and a small circle below is the clapper.
    QPainterPath bell;
    const double w = r.width(), h = r.height();
    bell.moveTo(r.left() + 0.15 * w, r.top() + 0.75 * h);
    bell.cubicTo(r.left() + 0.25 * w, r.top() + 0.6 * h, r.left() + 0.2 * w, r.top() + 0.15 * h,
                 r.left() + 0.5 * w, r.top() + 0.15 * h);
    bell.cubicTo(r.left() + 0.8 * w, r.top() + 0.15 * h, r.left() + 0.75 * w, r.top() + 0.6 * h,
                 r.left() + 0.85 * w, r.top() + 0.75 * h);
    bell.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(bell);
    p.drawEllipse(QPointF(r.center().x(), r.top() + 0.86 * h), 0.1 * w, 0.1 * w);
}

} // namespace

// _estimated is computed from the member _modelId, not from the parameter, which has already been
// moved from. This relies on _modelId being declared before _estimated in the class.
VideoGenerationSkeleton::VideoGenerationSkeleton(QString modelId, double aspectRatio, QString statusText,
                                                 std::optional<QString> stage, QWidget *parent)
    : QWidget(parent), _modelId(std::move(modelId)), _aspectRatio(aspectRatio),
      _statusText(std::move(statusText)), _stage(std::move(stage)), _estimated(getEstimatedSeconds(_modelId))
{
    setObjectName(u"videoGenerationSkeleton"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a layout ask heightForWidth, so the height follows the aspect ratio when the width
    // changes.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumWidth((isLandscape() ? kMaxLandscapeWidth : kMaxPortraitWidth) + 2 * kGlowMargin);

    // Starts the bar at its 2% minimum, so a sliver is visible before the first tick.
    _barFraction = std::clamp(progressFraction(0, _estimated), 0.02, 1.0);
    // Start and end values are left open here; tick sets them before each run.
    _bar = new QVariantAnimation(this);
    _bar->setDuration(kBarAnimationMs);
    _bar->setEasingCurve(QEasingCurve::OutCubic);
    connect(_bar, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _barFraction = v.toDouble();
        update();
    });

    _sweep = new QVariantAnimation(this);
    _sweep->setStartValue(0.0);
    _sweep->setEndValue(1.0);
    _sweep->setDuration(kShimmerPeriodMs);
    _sweep->setLoopCount(-1);
    connect(_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _shimmer = v.toDouble();
        update();
    });
    // With reduced motion the sweep is not started and _shimmer stays at 0, so the highlight is
    // painted in a fixed place.
    if (!KitSettings::instance().reducedMotion())
        _sweep->start();

    _timer = new QTimer(this);
    _timer->setInterval(tickIntervalMs);
    connect(_timer, &QTimer::timeout, this, &VideoGenerationSkeleton::tick);
    _timer->start();
    // Colours are fetched during painting, so a repaint is enough to pick up a new theme.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

// Minutes are not folded into hours: 75 gives "01:15" and 3600 gives "60:00". Negative input
// counts as zero.
QString VideoGenerationSkeleton::formatTime(int seconds)
{
    seconds = std::max(0, seconds);
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A stage with visible text wins and is returned trimmed; a missing or blank one falls back to
// wording by elapsed time. The limits are fixed seconds, not shares of the estimate: 7 still gives
// the first message and 8 the second.
QString VideoGenerationSkeleton::getStageMessage(int elapsed, const std::optional<QString> &stage)
{
    if (stage && !stage->trimmed().isEmpty())
        return stage->trimmed();
    if (elapsed < 8)
        return u"Initializing AI model & prompt…"_s;
    if (elapsed < 22)
        return u"Generating Hero Scene…"_s;
    if (elapsed < 36)
        return u"Rendering temporal coherence & motion…"_s;
    return u"Finalizing 1080p frames & audio pass…"_s;
}

QString VideoGenerationSkeleton::getModelLabel(const QString &modelId)
{
    const Engine *e = engineFor(modelId);
    return e ? e->label : u"✨ AI Video Generator"_s;
}

int VideoGenerationSkeleton::getEstimatedSeconds(const QString &modelId)
{
    const Engine *e = engineFor(modelId);
    return e ? e->seconds : 35;
}

// Up to 0.95 this is plain elapsed over estimate. Beyond that a flattening curve takes over: with
// an estimate of 35, second 35 gives 0.95 and second 45 gives 0.95 + 0.04 * (1 - 1/2) = 0.97. The
// curve can start just before the estimate, where t - e is negative: 34 of 35 gives about 0.946,
// still above the 0.943 of second 33. An estimate of zero or less gives a constant 0.5, which also
// avoids the division.
double VideoGenerationSkeleton::progressFraction(int t, int e)
{
    double p = e <= 0 ? 0.5 : double(t) / double(e);
    if (p > 0.95)
        p = 0.95 + 0.04 * (1.0 - 1.0 / (1.0 + 0.1 * double(t - e)));
    return p;
}

int VideoGenerationSkeleton::secondsLeft(int t, int e)
{
    return std::clamp(e - t, 0, 999);
}

int VideoGenerationSkeleton::percentShown(int t, int e)
{
    // A tiny epsilon keeps exact ratios such as 12/25 from truncating to 47.
    return int(std::floor(progressFraction(t, e) * 100.0 + 1e-9));
}

// Passing nullopt or blank text returns the title to the timed messages. _elapsed is left alone.
void VideoGenerationSkeleton::setStage(std::optional<QString> stage)
{
    _stage = std::move(stage);
    update();
}

void VideoGenerationSkeleton::setStatusText(QString text)
{
    _statusText = std::move(text);
    update();
}

bool VideoGenerationSkeleton::isTicking() const
{
    return _timer->isActive();
}

// Limits extreme shapes: a 9:16 video has ratio 0.5625 and is shown at 0.68, so a 360 px card gets
// a preview of about 529 px instead of 640.
double VideoGenerationSkeleton::previewRatio() const
{
    return isLandscape() ? std::clamp(_aspectRatio, 1.0, 2.4) : std::clamp(_aspectRatio, 0.68, 2.4);
}

// At second 10 of 35 with no stage set, this reads "Generating Hero Scene… (00:10 / est. ~35s)".
QString VideoGenerationSkeleton::titleText() const
{
    return getStageMessage(_elapsed, _stage) + u" ("_s + formatTime(_elapsed) + u" / est. ~"_s
        + QString::number(_estimated) + u"s)"_s;
}

// At second 10 of 35 this reads "28% rendered · est. ~25s remaining". From second 35 on no time is
// left, so the wording changes while the percentage keeps creeping.
QString VideoGenerationSkeleton::progressText() const
{
    const QString percent = QString::number(percentShown(_elapsed, _estimated));
    const int left = secondsLeft(_elapsed, _estimated);
    if (left < 1)
        return percent + u"% rendered · finalizing generation…"_s;
    return percent + u"% rendered · est. ~"_s + QString::number(left) + u"s remaining"_s;
}

// Follows the orientation only, not the exact ratio.
QString VideoGenerationSkeleton::aspectLabel() const
{
    return isLandscape() ? u"16:9 Cinema"_s : u"9:16 Vertical"_s;
}

void VideoGenerationSkeleton::tick()
{
    ++_elapsed;
    const double target = std::clamp(progressFraction(_elapsed, _estimated), 0.02, 1.0);
    if (KitSettings::instance().reducedMotion()) {
        _barFraction = target;
    } else {
        // Starting a running animation has no effect, so it is stopped first. The new run begins
        // at the value now on screen, which avoids a jump when a shortened tick interrupts the
        // previous run.
        _bar->stop();
        _bar->setStartValue(_barFraction);
        _bar->setEndValue(target);
        _bar->start();
    }
    update();
}

// Takes the width offered to the widget and returns that of the card inside it. A widget narrower
// than both margins gives 0 rather than a negative width.
int VideoGenerationSkeleton::cardWidth(int available) const
{
    return std::max(0, std::min(available - 2 * kGlowMargin, isLandscape() ? kMaxLandscapeWidth : kMaxPortraitWidth));
}

// For a 16:9 video in 500 px the card is 472 wide and the preview would be about 266 high; the
// minimum lifts it to 270, and footer and margins make 338.
int VideoGenerationSkeleton::heightForWidth(int width) const
{
    const int w = cardWidth(width);
    const int preview = std::max(kMinPreviewHeight, int(std::round(w / previewRatio())));
    return preview + kFooterHeight + 2 * kGlowMargin;
}

QSize VideoGenerationSkeleton::sizeHint() const
{
    const int w = (isLandscape() ? kMaxLandscapeWidth : kMaxPortraitWidth) + 2 * kGlowMargin;
    return QSize(w, heightForWidth(w));
}

void VideoGenerationSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const AppColors c = AppThemeContext::colors(this);
    const int w = cardWidth(width());
    // Centred when the widget is wider than the card allows. The height comes from the widget's
    // real height, so extra space from a layout goes to the preview, not to the footer.
    const QRectF card((width() - w) / 2.0, kGlowMargin, w, height() - 2 * kGlowMargin);

    // A soft primary glow below the card.
    p.setPen(Qt::NoPen);
    // Six faint layers from wide to narrow overlap into a soft falloff. The widest spread is 2 + 6
    // * 2 = 14, equal to kGlowMargin, so it just fits at the sides.
    for (int i = 6; i >= 1; --i) {
        const double spread = 2 + i * 2.0;
        p.setBrush(color_math::withOpacity(c.primary, 0.08 / 6.0));
        p.drawRoundedRect(card.translated(0, 8).adjusted(-spread, -spread, spread, spread), kSkeletonRadius + spread, kSkeletonRadius + spread);
    }

    QPainterPath shape;
    shape.addRoundedRect(card, kSkeletonRadius, kSkeletonRadius);
    p.setBrush(c.card);
    p.drawPath(shape);

    p.save();
    // The preview and footer are plain rectangles; the clip gives them the card's rounded corners.
    // The restore below drops it again.
    p.setClipPath(shape);
    const QRectF preview(card.left(), card.top(), card.width(), card.height() - kFooterHeight);
    paintPreview(p, preview);

    const QRectF footer(card.left(), preview.bottom(), card.width(), kFooterHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surface);
    p.drawRect(footer);
    p.setPen(QPen(c.cardBorder, 1));
    p.drawLine(footer.topLeft(), footer.topRight());
    p.setPen(c.textSecondary);
    p.setFont(styled(AppTypography::caption(), 12, 400));
    const QRectF statusBox = footer.adjusted(16, 0, -16, 0);
    p.drawText(statusBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(_statusText, Qt::ElideRight, int(statusBox.width())));
    p.restore();

    // The outline comes last so that neither preview nor footer covers it. Its inset is half the
    // 1.5 px pen.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color_math::withOpacity(c.primary, 0.35), 1.5));
    p.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), kSkeletonRadius, kSkeletonRadius);
}

// Paints from back to front: background and shimmer, the chips at the top, the centred block, then
// the note at the bottom. It changes pen, brush and font without restoring them, so the caller
// sets its own afterwards.
void VideoGenerationSkeleton::paintPreview(QPainter &p, const QRectF &area) const
{
    const AppColors c = AppThemeContext::colors(this);
    // Shimmer placeholder: a diagonal surface gradient with a sweeping primary highlight.
    QLinearGradient base(area.topLeft(), area.bottomRight());
    base.setColorAt(0, c.surface);
    base.setColorAt(0.5, color_math::withOpacity(c.surface, 0.6));
    base.setColorAt(1, c.surface);
    p.setPen(Qt::NoPen);
    p.setBrush(c.surface);
    p.drawRect(area);
    p.setBrush(base);
    p.drawRect(area);
    {
        const double span = area.width() + area.height();
        // As _shimmer goes from 0 to 1, x moves from one area height left of the area to its right
        // edge: for 800 by 450, from -450 to 800 relative to the left. The gradient's end stops
        // are transparent, so nothing is tinted outside the band.
        const double x = area.left() - area.height() + _shimmer * span;
        QLinearGradient sweep(QPointF(x - 120, area.top()), QPointF(x + 120, area.bottom()));
        const QColor rest = color_math::withOpacity(c.surface, 0.8);
        sweep.setColorAt(0, color_math::withOpacity(rest, 0));
        sweep.setColorAt(0.5, color_math::withOpacity(c.primary, 0.15));
        sweep.setColorAt(1, color_math::withOpacity(rest, 0));
        p.setBrush(sweep);
        p.drawRect(area);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color_math::withOpacity(Qt::white, 0.04), 1));
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));

    // Top: engine chip on the left, aspect chip on the right.
    const QFont chipFont = styled(AppTypography::labelSm(), 11.5, 700);
    const QFont aspectFont = styled(AppTypography::caption(), 10.5, 400);
    const QFontMetricsF chipFm(chipFont);
    const QFontMetricsF aspectFm(aspectFont);
    const double chipH = 26;
    const double aspectW = aspectFm.horizontalAdvance(aspectLabel()) + 20;
    const QRectF aspectBox(area.right() - 14 - aspectW, area.top() + 14, aspectW, chipH);
    // The aspect chip is measured first and the engine chip gets what is left of it, minus an 8 px
    // gap, but no less than 60 px. The 38 px taken off for the label are the 28 before the text,
    // which hold the icon, and the 10 after it.
    const double maxChip = std::max(60.0, aspectBox.left() - 8 - (area.left() + 14));
    const QString label = chipFm.elidedText(getModelLabel(_modelId), Qt::ElideRight, maxChip - 38);
    const QRectF chipBox(area.left() + 14, area.top() + 14, std::min(maxChip, chipFm.horizontalAdvance(label) + 38), chipH);
    drawChip(p, chipBox, color_math::withOpacity(c.background, 0.85), color_math::withOpacity(c.primary, 0.3));
    icons::paint(p, QRectF(chipBox.left() + 9, chipBox.center().y() - 7, 14, 14), AppIcon::sparkles, c.primary);
    p.setFont(chipFont);
    p.setPen(c.textPrimary);
    p.drawText(chipBox.adjusted(28, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
    drawChip(p, aspectBox, color_math::withOpacity(c.background, 0.85), QColor());
    p.setFont(aspectFont);
    p.setPen(c.textTertiary);
    p.drawText(aspectBox, Qt::AlignCenter, aspectLabel());

    // Centre: ring in a circle, title, progress line and bar.
    const double fraction = progressFraction(_elapsed, _estimated);
    const QFont titleFont = [] {
        QFont f = styled(AppTypography::titleMd(), 16, 700);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        return f;
    }();
    const QFont lineFont = styled(AppTypography::captionMedium(), 12.5, 500);
    const QFontMetricsF titleFm(titleFont);
    const QFontMetricsF lineFm(lineFont);
    const double textWidth = area.width() - 40;
    // The title may wrap, so its height is measured before the block can be centred. Width and
    // flags must match the later drawText call, or the lines below would be misplaced.
    const QRectF titleMeasure = titleFm.boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap | Qt::AlignHCenter, titleText());
    // From top to bottom: circle 58, gap 14, title, gap 6, progress line, gap 12, bar 6. The steps
    // added to y below must repeat these numbers to keep the block centred.
    const double blockH = 58 + 14 + titleMeasure.height() + 6 + lineFm.height() + 12 + 6;
    double y = area.center().y() - blockH / 2;
    const QPointF centre(area.center().x(), y + 29);
    p.setPen(QPen(color_math::withOpacity(c.primary, 0.5), 2));
    p.setBrush(color_math::withOpacity(c.primary, 0.12));
    p.drawEllipse(centre, 28, 28);
    // The inset of 1.4 is half the pen width, so the stroke stays within a 30 px square.
    const QRectF ring(centre.x() - 15 + 1.4, centre.y() - 15 + 1.4, 30 - 2.8, 30 - 2.8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color_math::withOpacity(c.primary, 0.18), 2.8));
    p.drawEllipse(ring);
    p.setPen(QPen(c.primary, 2.8, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Hence
    // 90 * 16 starts at the top and the negative span runs clockwise: a fraction of 0.5 gives
    // -2880, half a turn.
    p.drawArc(ring, 90 * 16, -int(std::round(std::clamp(fraction, 0.0, 1.0) * 360 * 16)));
    y += 58 + 14;
    p.setFont(titleFont);
    p.setPen(c.textPrimary);
    const QRectF titleBox(area.left() + 20, y, textWidth, titleMeasure.height());
    p.drawText(titleBox, Qt::TextWordWrap | Qt::AlignHCenter, titleText());
    y += titleMeasure.height() + 6;
    p.setFont(lineFont);
    p.setPen(c.textSecondary);
    p.drawText(QRectF(area.left() + 20, y, textWidth, lineFm.height()), Qt::AlignHCenter, progressText());
    y += lineFm.height() + 12;
    const double trackW = std::clamp(area.width() - 20, 120.0, 260.0);
    const QRectF track(area.center().x() - trackW / 2, y, trackW, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(c.surface, 0.9));
    p.drawRoundedRect(track, 3, 3);
    // The fill is a share of the track: 0.48 of a 260 px track is 124.8 px.
    const QRectF fill(track.left(), track.top(), trackW * std::clamp(_barFraction, 0.02, 1.0), 6);
    for (int i = 3; i >= 1; --i) {
        p.setBrush(color_math::withOpacity(c.primary, 0.6 / 5.0));
        p.drawRoundedRect(fill.adjusted(-i, -i, i, i), 3 + i, 3 + i);
    }
    p.setBrush(c.brandGradient(fill));
    p.drawRoundedRect(fill, 3, 3);

    // Bottom: the bell and the reassurance line.
    const QFont noteFont = styled(AppTypography::caption(), 11, 400);
    const QFontMetricsF noteFm(noteFont);
    const QString note = u"Feel free to switch tabs or minimize — we'll chime when it's done."_s;
    // Leaves 16 px on each side, and 18 px for the 12 px bell and the gap after it. The same 18 px
    // is added to noteW, so bell and text are centred as one unit.
    const double noteMax = area.width() - 32 - 18;
    const QString shown = noteFm.elidedText(note, Qt::ElideRight, noteMax);
    const double noteW = noteFm.horizontalAdvance(shown) + 18;
    const double noteY = area.bottom() - 12 - noteFm.height();
    const double noteX = area.center().x() - noteW / 2;
    drawBell(p, QRectF(noteX, noteY + (noteFm.height() - 12) / 2, 12, 12), c.textTertiary);
    p.setFont(noteFont);
    p.setPen(c.textTertiary);
    // This drawText overload takes the baseline, not the top, so the ascent is added.
    p.drawText(QPointF(noteX + 18, noteY + noteFm.ascent()), shown);
}
