/*
 * Draws and animates the showcase panel: a backdrop of drifting colour discs, a headline whose
 * second line rotates through words, and a feature card with a progress line and a rail of chips.
 * The backdrop takes its frames from the shared FrameTicker, while the headline and the card run
 * on their own Qt timers and animations. In all three, refreshMotion is the gate: it runs on show
 * and when the ergonomics service reports a change, and either starts the motion or puts the
 * widget in a still state. Hiding a widget stops or pauses its cycle, and showing it again carries
 * on from the kept phase, word or feature.
 */
#include "Authentication/auth_showcase.h"

#include "Authentication/auth_controls.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/icon_view.h"
#include "animations.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace auth_showcase {
bool _reduceMotion(const QWidget *)
{
    return animations::reducedMotion();
}

// Takes the colour by value, so the caller's theme colour stays unchanged; the opacity replaces
// any alpha it had.
QColor alpha(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}
} // namespace auth_showcase

using auth_showcase::alpha;

namespace {

// Fades to nothing at the rim, which hides the ellipse's edge. The caller must have set Qt::NoPen,
// or an outline would show.
void paintDisc(QPainter &painter, QPointF centre, qreal radius, const QColor &color, qreal opacity)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, alpha(color, opacity));
    gradient.setColorAt(1, alpha(color, 0));
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// Follows the reduced-motion switch on an open page.
template<typename Widget>
void followMotionSwitch(Widget *widget)
{
    // The widget is the connection's context, so the connection ends when the widget is destroyed.
    QObject::connect(&StudioErgonomicsService::instance(), &StudioErgonomicsService::changed, widget,
                     [widget] { widget->refreshMotion(); });
}

// A chip of the feature rail.
class RailChip final : public QWidget {
public:
    RailChip(const ShowcaseFeature &feature, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _feature(feature), _onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(feature.title);
        QFont font = AppTypography::bodySm().font();
        font.setPointSizeF(12.5);
        setFont(font);
    }
    // A repaint is enough, with no new layout, because sizeHint measures the bold title whether or
    // not the chip is current.
    void setCurrent(bool current)
    {
        _current = current;
        update();
    }
    bool isCurrent() const { return _current; }
    QSize sizeHint() const override
    {
        QFont bold = font();
        bold.setBold(true);
        // Icon 14, gap 6, the title in bold, and 24 of padding: a title 80 wide gives a chip of
        // 124. Measuring in the plain font would leave the current chip's bold title short of
        // room.
        return QSize(14 + 6 + QFontMetrics(bold).horizontalAdvance(_feature.title) + 24, 32);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the chip cancels the tap.
        if (rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }
    void enterEvent(QEnterEvent *) override { _hover = true; update(); }
    void leaveEvent(QEvent *) override { _hover = false; update(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto colors = AppThemeContext::colors(this);
        // The half-pixel insets centre the 1-pixel border on whole pixels. The top keeps 2 more
        // free so that the hover lift, from 2.5 up to 0.5, is not cut off by the widget's edge.
        QRectF box = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -0.5);
        if (_hover)
            box.translate(0, -2);
        if (_current) {
            painter.setPen(QPen(alpha(colors.accentGradientEnd, 0.45), 1));
            painter.setBrush(alpha(colors.accentGradientEnd, 0.14));
        } else {
            painter.setPen(QPen(colors.cardBorder, 1));
            painter.setBrush(QColor(255, 255, 255, _hover ? 16 : 8));
        }
        painter.drawRoundedRect(box, 10, 10);
        const QColor iconColor = _current ? colors.accentGradientEnd : colors.textTertiary;
        icons::paint(painter, QRectF(box.left() + 10, box.center().y() - 7, 14, 14), _feature.icon, iconColor);
        QFont text = font();
        text.setBold(_current);
        painter.setFont(text);
        painter.setPen(_current ? colors.textPrimary : colors.textTertiary);
        // The text starts at 30: 10 of padding, the 14 icon and the 6 gap.
        painter.drawText(box.adjusted(30, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, _feature.title);
    }

private:
    ShowcaseFeature _feature;
    std::function<void()> _onTap;
    bool _current = false;
    bool _hover = false;
};

// Holds no progress itself: it asks the callback for a share from 0 to 1 at each paint, so the
// owner has to call update() when the value moves. The share is not clamped here.
class ProgressLine final : public QWidget {
public:
    ProgressLine(std::function<double()> value, QWidget *parent) : QWidget(parent), _value(std::move(value))
    {
        setFixedHeight(2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const auto colors = AppThemeContext::colors(this);
        painter.setBrush(colors.cardBorder);
        painter.drawRoundedRect(rect(), 1, 1);
        painter.setBrush(alpha(colors.accentGradientEnd, 0.75));
        painter.drawRoundedRect(QRectF(0, 0, width() * _value(), height()), 1, 1);
    }

private:
    std::function<double()> _value;
};

// Lays chips out in rows that wrap.
class WrapRow final : public QWidget {
public:
    using QWidget::QWidget;
    // Rows follow the order of these calls. A child added once the row is visible would also need
    // show(), as Qt does not show late children by itself.
    void add(QWidget *child)
    {
        child->setParent(this);
        _children.append(child);
    }
    // Runs the same pass as resizeEvent without moving anything, so the height promised to the
    // layout matches the rows actually laid out.
    int heightForWidth(int width) const override { return place(width, false); }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return QSize(400, place(400, false)); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Returns the total height; const still allows moving the children, since just the pointers
    // belong to this object. Chips of 120, 100 and 90 by 32 in a width of 300 start at x 0 and
    // 128; the third would reach 326, so it wraps to y 40 and the height is 72.
    int place(int width, bool move) const
    {
        int x = 0, y = 0, rowHeight = 0;
        for (auto *child : _children) {
            const QSize size = child->sizeHint();
            // The x > 0 test keeps a chip wider than the whole row on its own line instead of
            // leaving an empty row above it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + 8;
                rowHeight = 0;
            }
            if (move)
                child->setGeometry(x, y, size.width(), size.height());
            x += size.width() + 8;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
    QList<QWidget *> _children;
};

} // namespace

// ---- aurora

AuthAurora::AuthAurora(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
        // step() never yields a phase of -1, so this forces the cached picture to be redrawn in
        // the new colours.
        _picturePhase = -1;
        update();
    });
    followMotionSwitch(this);
    // The widget is not visible yet, so this call matters for reduced motion; otherwise showEvent
    // starts the drift.
    refreshMotion();
}

// The ticker's callback captures this object, so it must be unsubscribed before the object goes
// away.
AuthAurora::~AuthAurora() { stop(); }

bool AuthAurora::isRunning() const { return FrameTicker::instance().isSubscribed(this); }

void AuthAurora::start()
{
    if (isRunning())
        return;
    // Carry on from where the discs stood.
    FrameTicker &ticker = FrameTicker::instance();
    // Backdates the start by the part of the cycle already done: with _phase at 0.25 it lies a
    // quarter cycle back, and the next step() computes about 0.25 again instead of jumping to 0.
    _startedAt = ticker.now() - qint64(_phase * kCycleMs);
    _pacer.reset();
    ticker.subscribe(this, [this](qint64 now) { step(now); });
}

void AuthAurora::stop() { FrameTicker::instance().unsubscribe(this); }

void AuthAurora::step(qint64 nowMs)
{
    if (!_pacer.due(nowMs))
        return;
    const qint64 into = (nowMs - _startedAt) % kCycleMs;
    // Rounds the phase down to one of kSteps positions; with 100 steps, 0.237 becomes 0.23. Frames
    // that land on the same position cause no repaint.
    const double quantised = std::floor(double(into) / kCycleMs * kSteps) / kSteps;
    if (quantised != _phase) {
        _phase = quantised;
        update();
    }
}

// Can be called at any time: start() returns early when already subscribed, and a hidden widget is
// left alone until showEvent.
void AuthAurora::refreshMotion()
{
    if (auth_showcase::_reduceMotion(this)) {
        stop();
        _phase = kStillValue;
        update();
    } else if (isVisible()) {
        start();
    }
}

void AuthAurora::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshMotion();
}

void AuthAurora::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stop();
}

void AuthAurora::paintEvent(QPaintEvent *)
{
    constexpr int kShrink = 4;
    // The discs are drawn at a quarter of the size and scaled up, which is much less to fill and
    // hardly visible on soft gradients. Rounding up keeps the right and bottom edges covered: a
    // width of 1001 gives 251, which scales back to 1004.
    const QSize small((width() + kShrink - 1) / kShrink, (height() + kShrink - 1) / kShrink);
    // The picture is reused until the phase or size changes, so repaints for other reasons just
    // copy it.
    if (_picturePhase != _phase || _picture.size() != small) {
        _picturePhase = _phase;
        _picture = QPixmap(small);
        _picture.fill(Qt::transparent);
        QPainter painter(&_picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const auto colors = AppThemeContext::colors(this);
        const double a = 2 * std::numbers::pi * _phase;
        const double w = small.width(), h = small.height();
        const double s = 0.85 * std::min(w, h);
        // Centres are shares of the picture, and radii follow its shorter side. This disc stands
        // at 0.22 of the width and 0.33 of the height at phase 0, and at 0.32 and 0.26 at phase
        // 0.25.
        paintDisc(painter, {w * (0.22 + 0.10 * std::sin(a)), h * (0.26 + 0.07 * std::cos(a))}, s, colors.accent, 0.20);
        paintDisc(painter, {w * (0.78 + 0.09 * std::cos(0.8 * a)), h * (0.68 + 0.08 * std::sin(0.8 * a))}, 0.9 * s,
                  colors.accentGradientEnd, 0.18);
        paintDisc(painter, {w * (0.55 + 0.12 * std::sin(1.2 + 0.55 * a)), h * (0.12 + 0.06 * std::cos(0.55 * a))},
                  0.7 * s, colors.accentGradientEnd, 0.10);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(0, 0, small.width() * kShrink, small.height() * kShrink), _picture, QRectF(_picture.rect()));
}

// ---- headline

KineticHeadline::KineticHeadline(QString lead, QStringList words, int fontSize, QWidget *parent)
    : QWidget(parent), _lead(std::move(lead)), _words(std::move(words)), _fontSize(fontSize)
{
    setObjectName(u"kineticHeadline"_s);
    // Wakes only when a word is due; a precise timer never fires early.
    _ticker = new QTimer(this);
    _ticker->setTimerType(Qt::PreciseTimer);
    _ticker->setInterval(_wordMs);
    // The elapsed time counts from _startedAt, which refreshMotion sets whenever it starts the
    // timer.
    connect(_ticker, &QTimer::timeout, this, [this] { _tick(QDateTime::currentMSecsSinceEpoch() - _startedAt); });
    _entrance = new QVariantAnimation(this);
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    _entrance->setDuration(kEnterMs);
    _entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _enter = value.toDouble();
        // Repaints are paced, but the final value is always painted; otherwise the word could stay
        // slightly faded and too low.
        if (_enter >= 1.0 || _entrancePacer.due(FrameTicker::instance().now()))
            update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    followMotionSwitch(this);
}

bool KineticHeadline::isTicking() const { return _ticker->isActive(); }

// Both values have to change together, because _tick compares the elapsed time with _wordMs and
// would ignore a timer running faster than that.
void KineticHeadline::setWordIntervalForTesting(int ms)
{
    _wordMs = ms;
    _ticker->setInterval(ms);
}

void KineticHeadline::refreshMotion()
{
    if (auth_showcase::_reduceMotion(this)) {
        _ticker->stop();
        _entrance->stop();
        // Stopping an entrance halfway would leave the word half faded, so it is set to its
        // resting state.
        _enter = 1.0;
        update();
    } else if (isVisible() && !_ticker->isActive()) {
        // The clock restarts but _index stays, so the word on show gets a full interval before the
        // next one.
        _startedAt = QDateTime::currentMSecsSinceEpoch();
        _lastChange = 0;
        _ticker->start();
    }
}

void KineticHeadline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshMotion();
}

void KineticHeadline::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // An entrance already under way is left to play out.
    _ticker->stop();
}

void KineticHeadline::_tick(qint64 elapsedMs)
{
    // With fewer than two words there is nothing to rotate.
    if (_words.size() < 2 || elapsedMs - _lastChange < _wordMs)
        return;
    _index = (_index + 1) % int(_words.size());
    _lastChange = elapsedMs;
    if (auth_showcase::_reduceMotion(this)) {
        _enter = 1.0;
        update();
    } else {
        // Stopping first makes start() play from 0 even when the previous entrance is still
        // running.
        _entrance->stop();
        _entrance->start();
    }
}

QSize KineticHeadline::sizeHint() const
{
    QFont font = AppTypography::displayLarge().font();
    font.setPixelSize(_fontSize);
    // Two lines of 1.05 times the font size plus 8 to spare: size 40 gives 92. The constructor
    // fixes the height to this.
    return QSize(480, int(std::ceil(_fontSize * 1.05 * 2 + 8)));
}

void KineticHeadline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto colors = AppThemeContext::colors(this);
    QFont font = AppTypography::displayLarge().font();
    font.setPixelSize(_fontSize);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1.4);
    painter.setFont(font);
    const qreal line = _fontSize * 1.05;
    painter.setPen(colors.textPrimary);
    painter.drawText(QRectF(0, 0, width(), line), Qt::AlignLeft | Qt::AlignVCenter, _lead);
    if (_words.isEmpty())
        return;
    const QString word = _words.value(_index);
    // The word rises into place as it fades in: at size 40 a line is 42, so with _enter at 0.5 the
    // word sits 9.45 too low at half opacity.
    const qreal rise = (1.0 - _enter) * 0.45 * line;
    const QRectF box(0, line + rise, width(), line);
    // The gradient ends at the measured width of the word, so a short word shows the full range of
    // colours too.
    QLinearGradient gradient(box.topLeft(), QPointF(QFontMetricsF(font).horizontalAdvance(word), box.top()));
    gradient.setColorAt(0, colors.accent);
    gradient.setColorAt(1, colors.accentGradientEnd);
    painter.setOpacity(_enter);
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, word);
}

// ---- features

const QList<ShowcaseFeature> &showcaseFeatures()
{
    // The list's order is both the order of the chips and the order of rotation; an entry without
    // a tag shows no pill.
    static const QList<ShowcaseFeature> features = {
        {AppIcon::briefcase, u"Workspaces"_s,
         u"A brand kit, knowledge base, calendar and analytics per brand — every tool inherits the workspace you are in."_s, u"CORE"_s},
        {AppIcon::sparkles, u"AI generators"_s, u"Scripts, hooks, captions, hashtags and ideas grounded in your niche"_s, std::nullopt},
        {AppIcon::user, u"Zirazu voruzu"_s,
         u"Train a custom avatar once, then generate talking-head videos with your own voice and script."_s, u"VIDEO"_s},
        {AppIcon::video, u"Motion graphics"_s,
         u"Branded intros, stat callouts, lower thirds and burned-in captions rendered from your brand kit."_s, u"RENDER"_s},
        {AppIcon::calendar, u"Calendar & publishing"_s,
         u"Drag-and-drop scheduling, platform filters, overload warnings and direct LinkedIn publishing."_s, u"PLAN"_s},
        {AppIcon::forum, u"Chat with your data"_s,
         u"Ask questions against your knowledge base, past posts and analytics — answers cite your own content."_s, std::nullopt},
        {AppIcon::link, u"Share projects"_s,
         u"Send a link with read or edit access; collaborators see owner and role on every shared project."_s, std::nullopt},
        {AppIcon::diagnostics, u"Analytics & brand deals"_s,
         u"Track what performed, surface insights, and manage inbound brand deals in one place."_s, std::nullopt},
    };
    return features;
}

FeatureSpotlight::FeatureSpotlight(QList<ShowcaseFeature> features, QWidget *parent)
    : QWidget(parent), _features(std::move(features))
{
    setObjectName(u"featureSpotlight"_s);
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    _card = new QFrame(this);
    _card->setObjectName(u"spotlightCard"_s);
    style::addClass(_card, u"card"_s);
    auto *cardRow = new QHBoxLayout(_card);
    cardRow->setContentsMargins(18, 16, 18, 16);
    cardRow->setSpacing(14);
    _icon = new IconView(AppIcon::briefcase, ColorRole::accentGradientEnd, 22, _card);
    cardRow->addWidget(_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    _title = new QLabel(_card);
    QFont titleFont = AppTypography::titleMd().font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    style::addClass(_title, u"text-primary"_s);
    _pill = new QLabel(_card);
    style::addClass(_pill, u"feature-tag"_s);
    QFont pillFont = AppTypography::label().font();
    pillFont.setPointSizeF(10);
    pillFont.setBold(true);
    pillFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    _pill->setFont(pillFont);
    titleRow->addWidget(_title);
    titleRow->addWidget(_pill);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    _description = new QLabel(_card);
    _description->setWordWrap(true);
    _description->setFont(AppTypography::bodySm().font());
    style::addClass(_description, u"text-tertiary"_s);
    texts->addWidget(_description);
    cardRow->addLayout(texts, 1);
    column->addWidget(_card);

    _progress = new QVariantAnimation(this);
    _progress->setStartValue(0.0);
    _progress->setEndValue(1.0);
    _progress->setDuration(kFeatureMs);
    _bar = new ProgressLine([this] { return progress(); }, this);
    // The bar reads progress() when it paints, so a repaint skipped by the pacer loses nothing but
    // smoothness.
    connect(_progress, &QVariantAnimation::valueChanged, _bar, [this] {
        if (_barPacer.due(FrameTicker::instance().now()))
            _bar->update();
    });
    // The progress animation is also the clock of the rotation: there is no other timer, so
    // pausing the bar holds the feature on show.
    connect(_progress, &QVariantAnimation::finished, this, &FeatureSpotlight::_advance);
    column->addWidget(_bar);

    auto *rail = new WrapRow(this);
    for (int i = 0; i < _features.size(); ++i) {
        auto *chip = new RailChip(_features[i], [this, i] { _select(i); }, rail);
        rail->add(chip);
        _chips.append(chip);
    }
    column->addWidget(rail);
    // Has to follow the building of the card and the chips, since it fills all of them from
    // _index.
    showCurrent();
    followMotionSwitch(this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { showCurrent(); });
}

double FeatureSpotlight::progress() const
{
    // Covers the resting bar, before the first start and after refreshMotion has reset it. An
    // animation that ran to its end is stopped too, but its time is not 0, so it still reads as
    // full.
    if (_progress->state() == QAbstractAnimation::Stopped && _progress->currentTime() == 0)
        return 0.0;
    return _progress->currentValue().toDouble();
}

bool FeatureSpotlight::isProgressRunning() const { return _progress->state() == QAbstractAnimation::Running; }

void FeatureSpotlight::setFeatureDurationForTesting(int ms) { _progress->setDuration(ms); }

// Brings the card and the chips in line with _index; code that changes _index must call this
// afterwards.
void FeatureSpotlight::showCurrent()
{
    if (_features.isEmpty())
        return;
    const auto &feature = _features[_index];
    _icon->setIcon(feature.icon);
    _title->setText(feature.title);
    _description->setText(feature.description);
    _pill->setVisible(feature.tag.has_value());
    // Without a tag the pill keeps its old text, which is not seen because the pill is hidden.
    if (feature.tag)
        _pill->setText(*feature.tag);
    // The cast holds because the constructor puts nothing but RailChip objects into _chips.
    for (int i = 0; i < _chips.size(); ++i)
        static_cast<RailChip *>(_chips[i])->setCurrent(i == _index);
    fadeInLater(_card, 0, 280);
}

void FeatureSpotlight::_advance()
{
    if (_features.isEmpty())
        return;
    // Wraps around: with eight features, index 7 is followed by 0.
    _index = (_index + 1) % int(_features.size());
    showCurrent();
    if (!_hovered && !auth_showcase::_reduceMotion(this)) {
        _progress->stop();
        _progress->start();
    }
}

void FeatureSpotlight::_select(int index)
{
    if (index < 0 || index >= _features.size())
        return;
    _index = index;
    showCurrent();
    // A feature picked without hovering gets its full time. While hovered, the progress keeps its
    // paused position, and _hover carries on from there when the pointer leaves.
    if (!_hovered && !auth_showcase::_reduceMotion(this)) {
        _progress->stop();
        _progress->start();
    }
}

void FeatureSpotlight::_hover(bool hovered)
{
    _hovered = hovered;
    if (hovered) {
        if (isProgressRunning())
            _progress->pause();
    } else if (!auth_showcase::_reduceMotion(this)) {
        // resume() keeps the time already run; start() begins at 0 and serves the case where the
        // progress has stopped, for instance after reduced motion was turned off under the
        // pointer.
        if (_progress->state() == QAbstractAnimation::Paused)
            _progress->resume();
        else if (!isProgressRunning())
            _progress->start();
    }
}

void FeatureSpotlight::refreshMotion()
{
    if (auth_showcase::_reduceMotion(this)) {
        _progress->stop();
        _progress->setCurrentTime(0);
        // Repaints directly, because the pacer could swallow the update caused by the reset and
        // leave the old fill on screen.
        _bar->update();
    } else if (isVisible() && !isProgressRunning() && !_hovered && _progress->state() != QAbstractAnimation::Paused) {
        _progress->start();
    }
}

void FeatureSpotlight::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _hover(true);
}

void FeatureSpotlight::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _hover(false);
}

void FeatureSpotlight::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag tells a pause made by hideEvent from one made by hovering; just the former is
    // undone here. This comes before refreshMotion, which does not touch a paused animation.
    if (_pausedByHide && !_hovered && !auth_showcase::_reduceMotion(this))
        _progress->resume();
    _pausedByHide = false;
    refreshMotion();
}

void FeatureSpotlight::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Time spent hidden does not count toward the feature's turn. A progress already paused by
    // hovering is not flagged, so showing the page does not resume it.
    if (isProgressRunning()) {
        _progress->pause();
        _pausedByHide = true;
    }
}
