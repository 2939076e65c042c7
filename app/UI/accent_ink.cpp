/*
 * Paints buttons, labels and icon tiles in a colour handed in by the caller or worked out from the
 * theme. Both button classes keep a colour, a look and a radius, and pass themselves to one shared
 * painter, which reads hover, press, focus and enabled state from the widget at each paint. The
 * label keeps a function in place of a colour and calls it whenever it paints, so a theme change
 * needs no more than a repaint. The base classes' own painting is not called; they still supply
 * text, font, icon and size hints.
 */
#include "UI/accent_ink.h"

#include "Theme/app_theme.h"
#include "UI/icons.h"

#include <QPainter>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

// The ground, outline, icon and text of a button in a colour of data; the look it shares with
// the theme's buttons (hover, press, disabled, the keyboard's ring) is worked out here.
void paintAccentButton(QAbstractButton *button, const QColor &color, accent_ink::Look look, int radius)
{
    using accent_ink::Look;
    const AppColors c = AppThemeContext::colors(button);
    const bool enabled = button->isEnabled();
    // Hover and press count only while enabled, so the cases below need no disabled check for
    // them.
    const bool hovered = enabled && button->underMouse();
    const bool pressed = enabled && button->isDown();
    QColor ground = Qt::transparent;
    QColor edge = Qt::transparent;
    QColor ink = color;
    switch (look) {
    case Look::filled:
        // The order sets the priority: disabled, then pressed, then hovered. The factors are
        // percentages of the colour's brightness: a value of 200 drops to about 185 when pressed
        // and rises to 224 under the mouse.
        ground = !enabled ? withOpacity(color, 0.5) : pressed ? color.darker(108) : hovered ? color.lighter(112) : color;
        ink = enabled ? QColor(Qt::white) : withOpacity(Qt::white, 0.7);
        break;
    case Look::tinted:
        ground = withOpacity(color, hovered ? 0.24 : 0.18);
        edge = withOpacity(color, 0.5);
        ink = c.textPrimary;
        break;
    case Look::ringed:
        ground = withOpacity(color, hovered ? 0.28 : 0.20);
        edge = color;
        break;
    case Look::outlined:
        edge = withOpacity(color, enabled ? 0.65 : 0.3);
        // The outline is all that differs from the plain text look; ground and ink come from the
        // next case.
        [[fallthrough]];
    case Look::text:
        ground = pressed ? withOpacity(color, 0.16) : hovered ? withOpacity(color, 0.10) : QColor(Qt::transparent);
        if (!enabled)
            ink = withOpacity(color, 0.45);
        break;
    }
    // The keyboard's ring in the theme's text colour, as on the theme's own buttons.
    if (button->hasFocus())
        edge = c.textPrimary;

    QPainter p(button);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the line on whole
    // pixels: a button 100 wide gets a path from 0.5 to 99.5 and a line covering 0 to 1 and 99 to
    // 100.
    const QRectF box = QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height, so a large radius gives a pill: 99 on a button 28 high becomes
    // 14.
    const qreal round = std::min<qreal>(radius, button->height() / 2.0);
    p.setPen(edge.alpha() ? QPen(edge, look == Look::ringed ? 1.5 : 1.0) : QPen(Qt::NoPen));
    p.setBrush(ground);
    p.drawRoundedRect(box, round, round);

    const QFontMetrics metrics(button->font());
    const bool hasIcon = !button->icon().isNull();
    const QSize iconSize = hasIcon ? button->iconSize() : QSize();
    const int gap = hasIcon && !button->text().isEmpty() ? 4 : 0;
    // Centred; cut only where the button is narrower than its content (the sheet's padding
    // gives it room otherwise).
    const int room = button->width() - 4 - iconSize.width() - gap;
    const QString label = metrics.elidedText(button->text(), Qt::ElideRight, qMax(0, room));
    const int total = iconSize.width() + gap + (label.isEmpty() ? 0 : metrics.horizontalAdvance(label));
    // With a width of 100, a 16-pixel icon and text 50 wide, the room is 76, the total 70, the
    // icon starts at 15 and the text at 35.
    int x = (button->width() - total) / 2;
    if (hasIcon) {
        // The icon keeps its own colours rather than the ink; one made from a role turns to the
        // tertiary text colour in disabled mode.
        button->icon().paint(&p, QRect(x, (button->height() - iconSize.height()) / 2, iconSize.width(), iconSize.height()),
                             Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        x += iconSize.width() + gap;
    }
    if (!label.isEmpty()) {
        // The pen still holds the outline, and drawText takes its colour from the pen.
        p.setPen(ink);
        p.setFont(button->font());
        p.drawText(QRect(x, 0, button->width() - x, button->height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

} // namespace

QPixmap accent_ink::tintedIconTile(AppIcon icon, const QColor &color, int side, int glyph, int radius, qreal fill, qreal ratio)
{
    QPixmap tile(QSize(side, side) * ratio);
    // Set before the painter opens, so drawing below is in logical units: side 32 at ratio 2 has
    // 64 pixels a side, and a glyph of 18 sits at 7.
    tile.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the corners outside the rounded tile are not
    // painted over.
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, fill));
    p.drawRoundedRect(QRectF(0, 0, side, side), radius, radius);
    p.drawPixmap((side - glyph) / 2, (side - glyph) / 2, icons::pixmap(icon, color, glyph, ratio));
    return tile;
}

AccentButton::AccentButton(const QString &text, const QColor &color, accent_ink::Look look, int radius, QWidget *parent)
    : QPushButton(text, parent), _color(color), _look(look), _radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the hover shades depend on.
    setAttribute(Qt::WA_Hover);
}

void AccentButton::setColor(const QColor &color)
{
    _color = color;
    update();
}

void AccentButton::paintEvent(QPaintEvent *)
{
    paintAccentButton(this, _color, _look, _radius);
}

AccentToolButton::AccentToolButton(const QColor &color, accent_ink::Look look, int radius, QWidget *parent)
    : QToolButton(parent), _color(color), _look(look), _radius(radius)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AccentToolButton::paintEvent(QPaintEvent *)
{
    paintAccentButton(this, _color, _look, _radius);
}

AccentLabel::AccentLabel(const QString &text, const QColor &color, QWidget *parent)
    : AccentLabel(text, color, plain(), parent)
{
}

AccentLabel::AccentLabel(const QString &text, ColorOf colorOf, QWidget *parent)
    : AccentLabel(text, std::move(colorOf), plain(), parent)
{
}

AccentLabel::AccentLabel(const QString &text, ColorOf colorOf, const Look &look, QWidget *parent)
    : QLabel(text, parent), _colorOf(std::move(colorOf)), _look(look)
{
    // Keeps QLabel from reading markup in the text, so its size hints measure the same characters
    // that paintEvent draws.
    setTextFormat(Qt::PlainText);
    setAlignment(look.alignment);
    // The padding is held as contents margins, so QLabel's size hints and the contentsRect used in
    // paintEvent both allow for it.
    setContentsMargins(look.padding);
    // Only the type: the colours are painted below.
    if (look.fontSize > 0)
        setStyleSheet(u"QLabel { font-size: %1px; font-weight: %2; }"_s.arg(look.fontSize).arg(look.fontWeight));
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

AccentLabel::AccentLabel(const QString &text, ColorRole role, const Look &look, QWidget *parent)
    : AccentLabel(text, [role](const AppColors &) { return colorFor(role); }, look, parent)
{
}

AccentLabel::AccentLabel(const QString &text, const QColor &color, const Look &look, QWidget *parent)
    : AccentLabel(text, [color](const AppColors &) { return color; }, look, parent)
{
}

QColor AccentLabel::color() const
{
    // Calling an empty function would throw, so a label without one takes the secondary text
    // colour.
    return _colorOf ? _colorOf(AppThemeContext::colors(this)) : AppThemeContext::colors(this).textSecondary;
}

void AccentLabel::setColor(const QColor &color)
{
    // Replaces any function that followed the theme; from here on the colour is constant.
    _colorOf = [color](const AppColors &) { return color; };
    update();
}

void AccentLabel::setElided(bool elided)
{
    _elided = elided;
    // The minimum width depends on this flag, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize AccentLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    // Zero width lets a layout squeeze the label below its text, which paintEvent then cuts.
    return _elided ? QSize(0, hint.height()) : hint;
}

void AccentLabel::paintEvent(QPaintEvent *)
{
    const QColor ink = color();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal round = std::min<qreal>(_look.radius, height() / 2.0);
    if (_look.border > 0) {
        p.setPen(QPen(withOpacity(ink, _look.border), 1));
        p.setBrush(withOpacity(ink, _look.fill));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), round, round);
    } else if (_look.fill > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(ink, _look.fill));
        p.drawRoundedRect(QRectF(rect()), round, round);
    }
    p.setPen(ink);
    p.setFont(font());
    // An 80 by 20 label with padding 8, 2 and no margin leaves 64 by 16 for the text.
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int flags = int(alignment());
    QString shown = text();
    // Wrapping takes precedence: a label that wraps is not cut, even when set to be elided.
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    else if (_elided)
        shown = fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
    p.drawText(area, flags, shown);
}
