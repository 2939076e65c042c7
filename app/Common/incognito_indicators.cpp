/*
 * Two widgets mirror one flag, the incognito mode held by StudioPrivacyService: a banner with a
 * button that turns it off, and a chip that flips it. A click does not change a widget's own look.
 * It sends the wanted value to the service, and the service's changed signal then runs sync(),
 * which shows or hides the banner and restyles the chip, so widgets on different screens stay in
 * step. The chip also keeps a blend factor from 0 to 1, which a short fade moves and paintEvent()
 * turns into colours.
 */
#include "Common/incognito_indicators.h"

#include "Services/State/studio_privacy_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

// The incognito colour is the same in every theme.
const QColor kIncognito(0x63, 0x66, 0xF1);
constexpr int kChipFadeMs = 200;

// Blends the four channels, alpha included, in a straight line from a at t = 0 to b at t = 1. With
// alphas 1.0 and 0.20, t = 0.5 gives 0.60. Keep t within 0 to 1, the range that fromRgbF expects
// of its results.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Starts the change and returns without its outcome. Callers must wait for the changed signal
// instead of reading the mode straight after this call.
void setIncognito(bool on)
{
    detached_task::runDetached(StudioPrivacyService::instance().setIncognitoMode(on), u"StudioPrivacyService.setIncognitoMode"_s);
}

class IncognitoBadge final : public QWidget {
public:
    IncognitoBadge() { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(kIncognito, 0.22));
        p.drawEllipse(rect());
        // The 16 pixel icon sits 8 pixels in from each side: 8 + 16 + 8 = 32.
        icons::paint(p, QRectF(8, 8, 16, 16), AppIcon::visibilityOff, kIncognito);
    }
};

} // namespace

IncognitoActiveBanner::IncognitoActiveBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"incognitoActiveBanner"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new IncognitoBadge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(u"Incognito Mode Active"_s);
    title->setFont(AppTypography::label().withSize(12.5).withWeight(700).font());
    style::addClass(title, u"text-primary"_s);
    auto *line = new QLabel(u"Outputs & prompt history are not saved to the cloud or local logs."_s);
    line->setFont(AppTypography::bodySm().withSize(11).font());
    line->setWordWrap(true);
    style::addClass(line, u"text-tertiary"_s);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    _turnOff = new QPushButton(u"Turn Off"_s);
    _turnOff->setObjectName(u"incognitoTurnOff"_s);
    style::addClass(_turnOff, u"text incognito-off"_s);
    _turnOff->setCursor(Qt::PointingHandCursor);
    // Sends a plain false rather than the opposite of the current mode, so a repeated press cannot
    // switch incognito back on.
    connect(_turnOff, &QPushButton::clicked, this, [] { setIncognito(false); });
    row->addWidget(_turnOff, 0, Qt::AlignVCenter);
    connect(&StudioPrivacyService::instance(), &StudioPrivacyService::changed, this, &IncognitoActiveBanner::sync);
    // The signal reports later changes, so the first visibility has to be set by hand.
    sync();
}

void IncognitoActiveBanner::sync()
{
    // Hidden widgets take no room in a layout.
    setVisible(StudioPrivacyService::instance().incognitoMode());
}

void IncognitoActiveBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(kIncognito, 0.35), 1));
    p.setBrush(withOpacity(kIncognito, 0.12));
    // The pen is 1 pixel wide and centred on its path. The half pixel inset keeps the outline
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

IncognitoToggleChip::IncognitoToggleChip(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"incognitoToggleChip"_s);
    setCursor(Qt::PointingHandCursor);
    // The chip can be reached with Tab for keyPressEvent(), while a mouse click does not move the
    // focus away from the prompt.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _fade = new QVariantAnimation(this);
    _fade->setDuration(kChipFadeMs);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _mix = v.toReal();
        update();
    });
    // Taken over before sync() runs, so that sync() finds no difference and sets just the tooltip.
    // Otherwise a chip created while the mode is on would fade in from the off look.
    _on = StudioPrivacyService::instance().incognitoMode();
    _mix = _on ? 1.0 : 0.0;
    connect(&StudioPrivacyService::instance(), &StudioPrivacyService::changed, this, &IncognitoToggleChip::sync);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    sync();
}

void IncognitoToggleChip::sync()
{
    const bool on = StudioPrivacyService::instance().incognitoMode();
    setToolTip(on ? u"Incognito ON: Prompt and outputs are not recorded"_s
                  : u"Incognito OFF: Generates normally with history"_s);
    // A signal that leaves the mode as it was must not restart the fade.
    if (on == _on)
        return;
    // The icon and font weight follow _on at once; the colours follow _mix and lag behind during
    // the fade.
    _on = on;
    // The label is bolder when on, so sizeHint() changes and the layout has to ask for it again.
    updateGeometry();
    if (animations::reducedMotion()) {
        _mix = on ? 1.0 : 0.0;
        update();
        return;
    }
    _fade->stop();
    // Starting from the current blend lets a flip in mid-fade turn round without a jump: at 0.4 on
    // the way to 1, it runs from 0.4 back to 0.
    _fade->setStartValue(_mix);
    _fade->setEndValue(on ? 1.0 : 0.0);
    _fade->start();
}

QSize IncognitoToggleChip::sizeHint() const
{
    const QFont font = AppTypography::label().withSize(11.5).withWeight(_on ? 700 : 500).font();
    const int text = QFontMetrics(font).horizontalAdvance(u"Incognito"_s);
    // Left padding, icon, gap, text and right padding. The first three add up to 32, the x at
    // which paintEvent() draws the text, and both methods must use the same font. A text of 54
    // pixels gives a width of 98.
    return QSize(12 + 14 + 6 + text + 12, 30);
}

void IncognitoToggleChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const QColor fill = mix(c.card, withOpacity(kIncognito, 0.20), _mix);
    const QColor border = mix(c.cardBorder, withOpacity(kIncognito, 0.60), _mix);
    const QColor ink = mix(c.textTertiary, kIncognito, _mix);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height gives round ends: at height 30 the inset rectangle is 29 high and the radius
    // 14.5, below the cap of 20.
    const qreal radius = qMin<qreal>(20, r.height() / 2);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    icons::paint(p, QRectF(12, (height() - 14) / 2.0, 14, 14), _on ? AppIcon::visibilityOff : AppIcon::visibility, ink);
    p.setFont(AppTypography::label().withSize(11.5).withWeight(_on ? 700 : 500).font());
    p.setPen(ink);
    p.drawText(QRect(32, 0, width() - 32 - 10, height()), Qt::AlignLeft | Qt::AlignVCenter, u"Incognito"_s);
}

// Works from the shown state, so a second press before the service has reported the first asks for
// the same value again.
void IncognitoToggleChip::toggle()
{
    // The opposite of what the chip shows.
    setIncognito(!_on);
}

void IncognitoToggleChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release inside the chip, so a press can be cancelled by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void IncognitoToggleChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        toggle();
        return;
    }
    // The base class ignores keys it has no use for, which passes them on to the parent widget.
    QWidget::keyPressEvent(event);
}
