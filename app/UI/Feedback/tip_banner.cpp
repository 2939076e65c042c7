/*
 * Shows one tip at a time on a tinted banner and, with two or more, moves on to the next on a
 * timer. A tick changes the index and starts a fade, whose value mixes the old and new tips in the
 * paint. The same text layout serves both the height and the drawing, so the two agree on where
 * lines break. Hovering holds the current tip.
 */
#include "UI/Feedback/tip_banner.h"

#include "Theme/app_theme.h"
#include "UI/icons.h"
#include "UI/kit_settings.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

// Read once when a banner is built, so a change affects only banners made later.
int TipBanner::rotationIntervalMs = 10000;

namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kIcon = 20;
constexpr int kGap = 12;
constexpr int kMinHeight = 48;
constexpr qreal kLineHeight = 1.4;

QFont tipFont() { return AppTypography::bodySmMedium().font(); }

// Lays the text out at the given width with a line height of 1.4; returns its height.
qreal layoutText(const QString &text, int width, QList<QTextLayout *> *out = nullptr)
{
    const QFont font = tipFont();
    const QFontMetricsF fm(font);
    const qreal line = fm.height() * kLineHeight;
    qreal y = 0;
    auto *layout = new QTextLayout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
        l.setLineWidth(width);
        // The extra leading is split evenly above and below the text: a font height of 20 makes a
        // line of 28 with the text 4 down.
        l.setPosition(QPointF(0, y + (line - fm.height()) / 2));
        y += line;
    }
    layout->endLayout();
    // A layout handed out through the list belongs to the caller, who must delete it.
    if (out)
        out->append(layout);
    else
        delete layout;
    return y;
}

} // namespace

TipBanner::TipBanner(QStringList tips, QWidget *parent)
    : QWidget(parent), _tips(std::move(tips))
{
    setObjectName(u"tipBanner"_s);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag layouts wouldn't ask heightForWidth, and wrapped tips wouldn't get their
    // extra lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (_tips.isEmpty())
        setFixedHeight(0);   // takes no space at all
    _fade = new QVariantAnimation(this);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setDuration(kCrossFadeMs);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _mix = v.toReal();
        update();
    });
    // Rotation is set up once: only with two tips or more.
    if (_tips.size() >= 2) {
        _timer = new QTimer(this);
        _timer->setInterval(rotationIntervalMs);
        connect(_timer, &QTimer::timeout, this, &TipBanner::tick);
        _timer->start();
    }
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

QString TipBanner::currentTip() const
{
    return _tips.isEmpty() ? QString() : _tips.value(_index);
}

bool TipBanner::isRotating() const
{
    return _timer && _timer->isActive();
}

// Moves to the next tip, going from the last back to the first. The timer isn't stopped by
// hovering, so after the pointer leaves, the change comes at the next timeout and not at once.
void TipBanner::tick()
{
    // A tick while hovered, or after the banner has left the screen, changes nothing.
    if (_hovered || _tips.size() < 2 || !isVisible())
        return;
    // Kept for the fade, which still draws the outgoing tip.
    _previous = _index;
    _index = (_index + 1) % int(_tips.size());
    // The next tip may wrap to a different number of lines, so the layout has to ask for the
    // height again.
    updateGeometry();
    if (KitSettings::instance().reducedMotion()) {
        // A mix of 1 is the finished state: only the new tip, in place and opaque.
        _mix = 1.0;
        update();
        return;
    }
    _fade->stop();
    _mix = 0.0;
    _fade->start();
}

// What the padding, icon and gap leave over: 480 gives 416. The floor of 40 keeps the wrapping
// width positive in a very narrow banner.
int TipBanner::textWidth(int width) const
{
    return qMax(40, width - 2 * kPadH - kIcon - kGap);
}

// Depends on the tip now shown, so the banner can change height as tips rotate. One line of 28
// gives 28 + 24 = 52; anything that comes out below 48 is raised to it.
int TipBanner::heightForWidth(int width) const
{
    if (_tips.isEmpty())
        return 0;
    const qreal text = layoutText(currentTip(), textWidth(width));
    return qMax(kMinHeight, int(std::ceil(text)) + 2 * kPadV);
}

QSize TipBanner::sizeHint() const
{
    return _tips.isEmpty() ? QSize(0, 0) : QSize(480, heightForWidth(480));
}

QSize TipBanner::minimumSizeHint() const
{
    return _tips.isEmpty() ? QSize(0, 0) : QSize(120, kMinHeight);
}

void TipBanner::paintEvent(QPaintEvent *)
{
    if (_tips.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color_math::withOpacity(c.primary, 0.15), 1));
    p.setBrush(color_math::withOpacity(c.primary, 0.08));
    p.drawRoundedRect(box, 12, 12);
    icons::paint(p, QRectF(kPadH, (height() - kIcon) / 2.0, kIcon, kIcon), AppIcon::lightbulb, c.primary);

    const int x = kPadH + kIcon + kGap;
    const int w = textWidth(width());
    // Keeps the text out of the icon's column and inside the banner while it is shifted.
    p.setClipRect(QRect(x, 0, w + 2, height()));
    p.setPen(c.textPrimary);
    const auto drawTip = [&](const QString &text, qreal opacity, qreal shift) {
        if (opacity <= 0)
            return;
        QList<QTextLayout *> layouts;
        const qreal h = layoutText(text, w, &layouts);
        p.setOpacity(opacity);
        // Centred by its own height, so tips with different line counts share the same middle;
        // shift is a share of that height, downwards.
        layouts.front()->draw(&p, QPointF(x, (height() - h) / 2 + shift * h));
        qDeleteAll(layouts);
    };
    // The new tip rises from 20 % of its height below; the old one sinks away the same way.
    const QEasingCurve in(QEasingCurve::OutCubic);
    // Halfway through the fade the old tip is still at 0.875 opacity and the new one already at
    // 0.875, each 2.5 % of its height below its place.
    const QEasingCurve out(QEasingCurve::InCubic);
    // A negative _previous means there is no outgoing tip to draw.
    if (_mix < 1.0 && _previous >= 0)
        drawTip(_tips.value(_previous), 1.0 - out.valueForProgress(_mix), 0.2 * out.valueForProgress(_mix));
    drawTip(currentTip(), in.valueForProgress(_mix), 0.2 * (1.0 - in.valueForProgress(_mix)));
}

// Sets only the flag that tick checks; a fade already under way runs to its end.
void TipBanner::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    QWidget::enterEvent(event);
}

void TipBanner::leaveEvent(QEvent *event)
{
    _hovered = false;
    QWidget::leaveEvent(event);
}
