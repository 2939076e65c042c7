/*
 * Builds a gradient push button from three layers: the button holds the label, action and loading
 * state, a PressableScale takes taps and focus, and a surface inside it paints everything. Setters
 * change the button's state, then refresh the tap handler, the glow or the surface as needed. The
 * surface reads the labels and state back from its owner at paint time and keeps only the
 * animation values itself. Label fitting goes through shared helpers, so the reported label and
 * the drawn one are cut alike.
 */
#include "UI/Buttons/gradient_button.h"

#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "UI/Layout/pressable_scale.h"
#include "UI/kit_settings.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRadius = 16;
constexpr int kCrossFadeMs = 200;
constexpr int kSpinner = 18;
constexpr int kSpinnerGap = 10;
constexpr int kLabelInset = 16;
// How a button without an action is drawn.
constexpr qreal kIdleOpacity = 0.45;

QRect labelArea(const QRect &button)
{
    return button.adjusted(kLabelInset, 0, -kLabelInset, 0);
}

int busyTextRoom(const QRect &area)
{
    // A button 320 wide has a label area of 288, which leaves 260 for text beside the spinner.
    return area.width() - kSpinner - kSpinnerGap;
}

// Rounded up: a width rounded down makes the elision cut a label that fits.
int textExtent(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The text whole where it fits, else cut with an ellipsis.
QString fitted(const QFont &font, const QString &text, int width)
{
    if (textExtent(font, text) <= width)
        return text;
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}
} // namespace

// Paints the gradient, the idle label and the loading content, cross-fading between them.
class GradientSurface final : public QWidget {
public:
    explicit GradientSurface(GradientButton *owner) : _owner(owner)
    {
        // Tells PressableScale that this widget applies the press scale itself; paintEvent reads
        // it from scaleProperty.
        setProperty(PressableScale::drawsOwnScaleProperty, true);
        setFixedHeight(GradientButton::kHeight);
        setAttribute(Qt::WA_TranslucentBackground);
        _fade = new QVariantAnimation(this);
        _fade->setDuration(kCrossFadeMs);
        connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _loadingMix = v.toReal();
            update();
        });
        _spin = new QVariantAnimation(this);
        _spin->setStartValue(0.0);
        _spin->setEndValue(360.0);
        _spin->setDuration(900);
        // Loops until setLoading stops it, so the spinner costs no repaints while idle.
        _spin->setLoopCount(-1);
        connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _angle = v.toReal();
            update();
        });
    }

    void setLoading(bool loading)
    {
        const qreal target = loading ? 1.0 : 0.0;
        if (loading)
            _spin->start();
        else
            _spin->stop();
        // With reduced motion the content switches at once instead of fading; the spinner still
        // turns.
        if (KitSettings::instance().reducedMotion()) {
            _loadingMix = target;
            update();
            return;
        }
        _fade->stop();
        // Starting from the current mix avoids a jump when loading flips mid-fade: turned off at
        // 0.4, it fades from 0.4 to 0.
        _fade->setStartValue(_loadingMix);
        _fade->setEndValue(target);
        _fade->start();
    }

protected:
    // Installed on the pressable, which holds the keyboard focus. The surface gets no focus events
    // of its own, so without this the ring would not be redrawn when focus changes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The press scale is drawn here: the button's glow is a graphics effect already.
        const qreal scale = property(PressableScale::scaleProperty).isValid()
                                ? property(PressableScale::scaleProperty).toReal() : 1.0;
        if (scale != 1.0) {
            const QPointF centre = QRectF(rect()).center();
            // Moving the origin to the centre and back makes the scale shrink the button evenly
            // instead of towards its top left corner.
            p.translate(centre);
            p.scale(scale, scale);
            p.translate(-centre);
        }
        const AppColors c = AppThemeContext::colors();
        const bool loading = _owner->isLoading();
        // Without an action a tap does nothing, and the button says so.
        const qreal idle = loading || _owner->isActionable() ? 1.0 : kIdleOpacity;
        p.setOpacity(idle);
        const qreal alpha = loading ? 0.6 : 1.0;
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), 0));
        gradient.setColorAt(0.0, color_math::withOpacity(c.accent, alpha));
        gradient.setColorAt(0.5, color_math::withOpacity(c.secondary, alpha));
        gradient.setColorAt(1.0, color_math::withOpacity(c.primaryDark, alpha));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
        // A faint top sheen gives the fill some depth.
        QLinearGradient sheen(QPointF(0, 0), QPointF(0, height()));
        sheen.setColorAt(0.0, QColor(255, 255, 255, 28));
        sheen.setColorAt(0.55, QColor(255, 255, 255, 0));
        p.setBrush(sheen);
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
        // The keyboard's ring: the gradient fill has no border of its own to show it.
        if (parentWidget() && parentWidget()->hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c.textPrimary, 2));
            // Inset by 1 so the pen, 2 wide, stays inside the widget; the radius shrinks by the
            // same amount to stay concentric with the fill.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        }

        const QFont font = AppTypography::button().font();
        p.setFont(font);
        const QRect area = labelArea(rect());
        if (_loadingMix < 1.0) {
            // The two contents have complementary strengths: at a mix of 0.25 the idle label is
            // drawn at 0.75 of its opacity and the loading content at 0.25.
            p.setOpacity(idle * (1.0 - _loadingMix));
            p.setPen(Qt::white);
            p.drawText(area, Qt::AlignCenter, fitted(font, _owner->_label, area.width()));
        }
        if (_loadingMix > 0.0) {
            p.setOpacity(_loadingMix);
            const QString text = _owner->_loadingLabel.value_or(_owner->_label);
            // Capped at the room left, so a long text is elided and the group still fits the label
            // area.
            const int textWidth = qMin(textExtent(font, text), busyTextRoom(area));
            const int total = kSpinner + kSpinnerGap + textWidth;
            // Spinner, gap and text are centred as one group: in an area of 288 with text 100
            // wide, the total is 128 and x is 16 + 80 = 96.
            const int x = area.left() + (area.width() - total) / 2;
            const QRectF spinner(x + 1, (height() - kSpinner) / 2.0 + 1, kSpinner - 2, kSpinner - 2);
            p.setPen(QPen(QColor(255, 255, 255, 60), 2));
            p.drawEllipse(spinner);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated
            // angle turns the 100 degree arc clockwise.
            p.drawArc(spinner, int(-_angle * 16), 100 * 16);
            p.drawText(QRect(x + kSpinner + kSpinnerGap, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fitted(font, text, textWidth));
        }
    }

private:
    GradientButton *_owner;
    // 0 shows only the idle label, 1 only the loading content; values between draw both.
    qreal _loadingMix = 0.0;
    qreal _angle = 0.0;
    QVariantAnimation *_fade = nullptr;
    QVariantAnimation *_spin = nullptr;
};

GradientButton::GradientButton(QString label, std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), _label(std::move(label)), _onPressed(std::move(onPressed))
{
    setObjectName(u"gradientButton"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(_label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The surface and pressable must exist before applyGlow and updateTapHandler run below, since
    // both use them.
    _surface = new GradientSurface(this);
    _pressable = new PressableScale(_surface, {}, 0.98);
    _pressable->installEventFilter(_surface);
    // The keyboard lands on the part that takes Tab and draws the ring.
    setFocusProxy(_pressable);
    layout->addWidget(_pressable);
    setFixedHeight(kHeight);

    // The brand glow: the primary colour, stronger on dark themes, only while idle.
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setOffset(0, 4);
    effect->setBlurRadius(16);
    setGraphicsEffect(effect);
    // A screen may give the button another effect (a fade-in), which deletes this one.
    const QPointer<QGraphicsDropShadowEffect> glow = effect;
    // Run now, on each theme change and on each change of loading. Once the effect is gone the
    // pointer is null, and only the repaint remains.
    const auto applyGlow = [this, glow] {
        if (glow) {
            const AppColors c = AppThemeContext::colors();
            glow->setColor(AppElevation::brandGlow(c.primary, c.brightness).front().color);
            glow->setEnabled(!_loading);
        }
        _surface->update();
    };
    applyGlow();
    connect(&AppTheme::instance(), &AppTheme::applied, this, applyGlow);
    _applyGlow = applyGlow;
    updateTapHandler();
}

void GradientButton::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    _surface->update();
}

void GradientButton::setOnPressed(std::function<void()> onPressed)
{
    _onPressed = std::move(onPressed);
    updateTapHandler();
    _surface->update();
}

void GradientButton::setLoading(bool loading, std::optional<QString> loadingLabel)
{
    // Replaced on every call, even when the loading state stays the same, so the text can change
    // while busy. Passing no label falls back to the idle one.
    _loadingLabel = std::move(loadingLabel);
    if (loading != _loading) {
        // Set before the calls below, which read it. Skipping this block when nothing changed
        // keeps a repeated call from restarting the fade.
        _loading = loading;
        _surface->setLoading(loading);
        updateTapHandler();
        if (_applyGlow)
            _applyGlow();
    }
    _surface->update();
}

QString GradientButton::displayedLabel() const
{
    return _loading ? _loadingLabel.value_or(_label) : _label;
}

QString GradientButton::paintedLabel() const
{
    const QFont font = AppTypography::button().font();
    const QRect area = labelArea(rect());
    // Uses the same widths as paintEvent, so a test for a cut label sees what is drawn once a fade
    // has ended.
    return fitted(font, displayedLabel(), _loading ? busyTextRoom(area) : area.width());
}

void GradientButton::click()
{
    // The same path as a tap: nothing happens while loading or without an action.
    if (isActionable()) {
        KitSettings::instance().feedback(KitFeedback::light);
        _onPressed();
    }
}

QSize GradientButton::sizeHint() const
{
    // The width is only a preference, as the size policy lets layouts stretch it; the height is
    // fixed.
    return QSize(320, kHeight);
}

// Must run after each change to the action or the loading state, so that the pressable holds a
// handler only while a tap can act.
void GradientButton::updateTapHandler()
{
    if (isActionable()) {
        _pressable->setOnTap([this] {
            // Checked again at the moment of the tap, and the action is read through the button,
            // so the current one runs.
            if (isActionable())
                _onPressed();
        });
    } else {
        _pressable->setOnTap({});
    }
}
