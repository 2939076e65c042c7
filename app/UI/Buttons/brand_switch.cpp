/*
 * Paints a check box as a sliding switch with an optional label to its right. The size hint and
 * the painting share the same constants, so a change to the track, ring or gap moves both. The
 * checked, enabled and focus states are read afresh on each paint, and a theme change only has to
 * request a repaint.
 */
#include "UI/Buttons/brand_switch.h"

#include "Theme/app_theme.h"
#include "Theme/color_role.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kBrandSwitchTrackWidth = 38;
constexpr int kBrandSwitchTrackHeight = 20;
constexpr int kBrandSwitchThumb = 14;
constexpr int kBrandSwitchTextGap = 10;
constexpr int kBrandSwitchRing = 3;
} // namespace

BrandSwitch::BrandSwitch(const QString &text, const QColor &onColor, QWidget *parent)
    : QCheckBox(text, parent), _on(onColor)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Painted colours come from the theme at paint time; a switch of theme repaints.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

QSize BrandSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : kBrandSwitchTextGap + metrics.horizontalAdvance(text());
    // Room for the focus ring is reserved on both sides even without focus: 3 + 38 + 3 = 44 wide
    // with no text, and at least 26 high.
    return {kBrandSwitchRing + kBrandSwitchTrackWidth + kBrandSwitchRing + textWidth, qMax(kBrandSwitchTrackHeight + 2 * kBrandSwitchRing, metrics.height())};
}

void BrandSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QColor accent = _on.isValid() ? _on : colorFor(ColorRole::primary);
    QColor track = on ? accent : colorFor(ColorRole::cardBorder);
    QColor thumb = on ? QColor(Qt::white) : colorFor(ColorRole::textTertiary);
    if (!isEnabled()) {
        track.setAlphaF(0.45);
        thumb.setAlphaF(0.6);
    }
    const QRectF trackRect(kBrandSwitchRing, (height() - kBrandSwitchTrackHeight) / 2.0, kBrandSwitchTrackWidth, kBrandSwitchTrackHeight);
    if (hasFocus()) {
        p.setPen(QPen(colorFor(ColorRole::primary), 2));
        p.setBrush(Qt::NoBrush);
        // The ring sits 2 outside the track and its pen adds 1 more, which uses up the 3 reserved.
        const QRectF ring = trackRect.adjusted(-2, -2, 2, 2);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(trackRect, kBrandSwitchTrackHeight / 2.0, kBrandSwitchTrackHeight / 2.0);
    p.setBrush(thumb);
    // The thumb keeps 3 from the track's end: x is 24 when on, 6 when off.
    const qreal x = on ? trackRect.right() - 3 - kBrandSwitchThumb : trackRect.left() + 3;
    p.drawEllipse(QRectF(x, trackRect.center().y() - kBrandSwitchThumb / 2.0, kBrandSwitchThumb, kBrandSwitchThumb));
    if (text().isEmpty())
        return;
    p.setPen(colorFor(isEnabled() ? ColorRole::textPrimary : ColorRole::textTertiary));
    p.setFont(font());
    // Text starts at 41 + 3 + 10 = 54, matching the hint.
    const QRect textRect(int(trackRect.right()) + kBrandSwitchRing + kBrandSwitchTextGap, 0, width(), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}
