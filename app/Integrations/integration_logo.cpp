/*
 * Paints connector logos with QPainter, at whatever size is asked for. The kind's name is looked
 * up in styleFor(), which gives a LogoStyle: background, optional border and a function that draws
 * the mark. paint() fills the rounded square, then calls that function on top with both the inner
 * glyph square and the whole logo. Marks are letters, shapes built from fractions of the glyph
 * square, or a tile from BrandLogo. The drawing helpers leave their pen, brush and font set on the
 * painter, and the save and restore in paint() undo that.
 */
#include "Integrations/integration_logo.h"

#include "UI/Logos/brand_logo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// horizontal runs from left to right, diagonal from the top left corner to the bottom right.
enum class Fill { solid, horizontal, diagonal };

// Filled by position in the helpers and in styleFor(), so a change in the order of the fields has
// to be made there too.
struct LogoStyle {
    QColor background;
    QColor backgroundEnd;          // the gradient's end, when Fill is not solid
    Fill fill = Fill::solid;
    // Empty means no outline; paint() also insets the square only when this is set.
    std::optional<QColor> border;
    // Draws the mark inside the glyph square (0.55 of the logo, centred); `logo` is the whole square.
    std::function<void(QPainter &, const QRectF &glyph, const QRectF &logo)> mark;
};

// Works on its own copy; alpha runs from 0 (clear) to 1 (opaque) and replaces the one the colour
// had.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// QColor::fromRgb ignores the alpha byte and gives an opaque colour; translucent ones have to go
// through withAlpha().
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// Centres the text in the whole logo, not in the glyph square. `share` is the font's pixel size as
// a part of the logo's width: 0.38 of a 40 pixel logo is 15.2, rounded to 15.
void letters(QPainter &p, const QRectF &logo, const QString &text, qreal share, const QColor &color,
             bool serif = false, bool italic = false)
{
    QFont font = p.font();
    // The families are tried in order, and the style hint guides the choice when none is
    // installed.
    font.setFamilies(serif ? QStringList{u"Noto Serif"_s, u"DejaVu Serif"_s, u"serif"_s}
                           : QStringList{u"Inter"_s, u"DejaVu Sans"_s, u"sans-serif"_s});
    font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
    // Qt rejects a pixel size of zero, which a tiny logo would round down to, hence the floor of
    // 1.
    font.setPixelSize(qMax(1, qRound(logo.width() * share)));
    font.setWeight(QFont::Black);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(color);
    p.drawText(logo, Qt::AlignCenter, text);
}

// The line width grows with the glyph but never falls below 1, so small logos keep visible lines:
// a glyph 8.8 wide would give 0.97 and gets 1, one 22 wide gets 2.42.
QPen strokePen(const QColor &color, const QRectF &glyph, qreal share = 0.11)
{
    QPen pen(color, qMax<qreal>(1.0, glyph.width() * share));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A rounded frame cut into three rows by two lines at its thirds, with one upright at 38% that
// leaves a narrow first column.
void tableGrid(QPainter &p, const QRectF &g, const QColor &color)
{
    const QRectF box = g.adjusted(g.width() * 0.08, g.height() * 0.12, -g.width() * 0.08, -g.height() * 0.12);
    p.setPen(strokePen(color, g, 0.09));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, g.width() * 0.08, g.width() * 0.08);
    for (int i = 1; i < 3; ++i) {
        const qreal y = box.top() + box.height() * i / 3.0;
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
    const qreal x = box.left() + box.width() * 0.38;
    p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
}

void addToDrive(QPainter &p, const QRectF &g, const QColor &color)
{
    // The three-sided drive triangle with a plus at its lower right.
    QPainterPath tri;
    const QPointF top(g.center().x(), g.top() + g.height() * 0.1);
    const QPointF left(g.left() + g.width() * 0.02, g.bottom() - g.height() * 0.2);
    const QPointF right(g.right() - g.width() * 0.2, g.bottom() - g.height() * 0.2);
    tri.moveTo(top);
    tri.lineTo(right);
    tri.lineTo(left);
    tri.closeSubpath();
    p.setPen(strokePen(color, g, 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tri);
    // The plus just reaches the glyph's edges: with a width of 100 its centre is at 86 and its
    // arms run from 72 to 100.
    const QPointF c(g.right() - g.width() * 0.14, g.bottom() - g.height() * 0.14);
    const qreal arm = g.width() * 0.14;
    p.drawLine(c - QPointF(arm, 0), c + QPointF(arm, 0));
    p.drawLine(c - QPointF(0, arm), c + QPointF(0, arm));
}

// The globe takes the upper left 70% of the glyph and leaves the corner for the handle. The inner
// ellipse loses 28% on both sides and so reads as a meridian.
void globeSearch(QPainter &p, const QRectF &g, const QColor &color)
{
    p.setPen(strokePen(color, g, 0.09));
    p.setBrush(Qt::NoBrush);
    const QRectF globe(g.left(), g.top(), g.width() * 0.7, g.height() * 0.7);
    p.drawEllipse(globe);
    p.drawEllipse(globe.adjusted(globe.width() * 0.28, 0, -globe.width() * 0.28, 0));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    // The handle starts just outside the circle. With a glyph 100 wide it starts at 64.4 on both
    // axes, while the circle passes the diagonal near 59.7; the round cap of the thicker pen
    // bridges that gap.
    const QPointF from(globe.right() - globe.width() * 0.08, globe.bottom() - globe.height() * 0.08);
    p.setPen(strokePen(color, g, 0.14));
    p.drawLine(from, QPointF(g.right() - g.width() * 0.05, g.bottom() - g.height() * 0.05));
}

// One closed outline of three curves: from the tip down the right side to the bottom, up the left
// side to a shoulder at 30% of the height, then through a dip back to the tip. It is filled
// without a pen, so no line width adds to the shape.
void flame(QPainter &p, const QRectF &g, const QColor &color)
{
    QPainterPath path;
    const qreal w = g.width(), h = g.height();
    path.moveTo(g.left() + w * 0.5, g.top());
    path.cubicTo(g.left() + w * 0.95, g.top() + h * 0.35, g.left() + w * 0.95, g.top() + h * 0.75,
                 g.left() + w * 0.5, g.bottom());
    path.cubicTo(g.left() + w * 0.05, g.top() + h * 0.75, g.left() + w * 0.1, g.top() + h * 0.45,
                 g.left() + w * 0.32, g.top() + h * 0.3);
    path.cubicTo(g.left() + w * 0.34, g.top() + h * 0.45, g.left() + w * 0.42, g.top() + h * 0.5,
                 g.left() + w * 0.5, g.top());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

void chainLink(QPainter &p, const QRectF &g, const QColor &color)
{
    p.setPen(strokePen(color, g, 0.11));
    p.setBrush(Qt::NoBrush);
    const qreal w = g.width() * 0.52, h = g.height() * 0.34, r = h / 2;
    p.save();
    // The origin has to move to the glyph's centre before the rotation, or the pills would swing
    // around the painter's old origin.
    p.translate(g.center());
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-w + r * 0.6, -h / 2, w, h), r, r);
    p.drawRoundedRect(QRectF(-r * 0.6, -h / 2, w, h), r, r);
    p.restore();
}

// A wide bar above two equal blocks. With a glyph 100 wide the gap is 10 and each block 45 wide;
// the bar is 36 high and the blocks fill the rest from 46 to 100.
void layoutBlocks(QPainter &p, const QRectF &g, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal gap = g.width() * 0.1;
    const qreal half = (g.width() - gap) / 2;
    const qreal rr = g.width() * 0.08;
    p.drawRoundedRect(QRectF(g.left(), g.top(), g.width(), half * 0.8), rr, rr);
    p.drawRoundedRect(QRectF(g.left(), g.top() + half * 0.8 + gap, half, g.height() - half * 0.8 - gap), rr, rr);
    p.drawRoundedRect(QRectF(g.left() + half + gap, g.top() + half * 0.8 + gap, half, g.height() - half * 0.8 - gap), rr, rr);
}

// Four cells with rounded squares on one diagonal and circles on the other. The cell size comes
// from the width alone, so the glyph has to be square.
void mosaic(QPainter &p, const QRectF &g, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal gap = g.width() * 0.1;
    const qreal cell = (g.width() - gap) / 2;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            const QRectF square(g.left() + col * (cell + gap), g.top() + row * (cell + gap), cell, cell);
            if (row == col)
                p.drawRoundedRect(square, cell * 0.2, cell * 0.2);
            else
                p.drawEllipse(square);
        }
    }
}

// The six corners go round the outline in order, since drawPolygon joins them as given and closes
// the last to the first.
void bolt(QPainter &p, const QRectF &g, const QColor &color)
{
    const qreal w = g.width(), h = g.height();
    QPolygonF shape{{g.left() + w * 0.58, g.top()},
                    {g.left() + w * 0.15, g.top() + h * 0.58},
                    {g.left() + w * 0.48, g.top() + h * 0.58},
                    {g.left() + w * 0.4, g.bottom()},
                    {g.left() + w * 0.85, g.top() + h * 0.4},
                    {g.left() + w * 0.52, g.top() + h * 0.4}};
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(shape);
}

// The uprights lean, their tops 10% of the width to the right of their feet. The crossbars are
// shifted against each other by 4% to follow that slant.
void hashSign(QPainter &p, const QRectF &g, const QColor &color)
{
    p.setPen(strokePen(color, g, 0.11));
    const qreal w = g.width(), h = g.height();
    p.drawLine(QPointF(g.left() + w * 0.4, g.top() + h * 0.08), QPointF(g.left() + w * 0.3, g.bottom() - h * 0.08));
    p.drawLine(QPointF(g.left() + w * 0.7, g.top() + h * 0.08), QPointF(g.left() + w * 0.6, g.bottom() - h * 0.08));
    p.drawLine(QPointF(g.left() + w * 0.12, g.top() + h * 0.36), QPointF(g.right() - w * 0.08, g.top() + h * 0.36));
    p.drawLine(QPointF(g.left() + w * 0.08, g.top() + h * 0.64), QPointF(g.right() - w * 0.12, g.top() + h * 0.64));
}

void chatBubble(QPainter &p, const QRectF &g, const QColor &color)
{
    QPainterPath path;
    const QRectF bubble(g.left(), g.top(), g.width(), g.height() * 0.78);
    path.addRoundedRect(bubble, g.width() * 0.22, g.width() * 0.22);
    // The tail starts one unit inside the bubble so that the two shapes overlap and no seam shows
    // between them.
    QPolygonF tail{{g.left() + g.width() * 0.22, bubble.bottom() - 1},
                   {g.left() + g.width() * 0.12, g.bottom()},
                   {g.left() + g.width() * 0.46, bubble.bottom() - 1}};
    path.addPolygon(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // A path fills by the odd-even rule by default, which would leave the overlap as a hole;
    // simplified() merges the shapes into one outline first.
    p.drawPath(path.simplified());
}

// The mark for unknown kinds: a body with a round knob centred on its top edge and another on its
// right edge. Half of each knob lies inside the body, so simplified() is needed here too.
void puzzle(QPainter &p, const QRectF &g, const QColor &color)
{
    QPainterPath path;
    const qreal w = g.width(), h = g.height();
    const QRectF body(g.left() + w * 0.1, g.top() + h * 0.22, w * 0.68, h * 0.68);
    path.addRoundedRect(body, w * 0.06, w * 0.06);
    path.addEllipse(QPointF(body.center().x(), body.top()), w * 0.14, w * 0.14);
    path.addEllipse(QPointF(body.right(), body.center().y()), w * 0.14, w * 0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path.simplified());
}

// Takes 0.6 of the logo, a little more than the glyph square, and so measures from the whole logo.
void editorMark(QPainter &p, const QRectF &logo, const QString &name)
{
    const qreal side = logo.width() * 0.6;
    BrandLogo::paintTile(p, QRectF(logo.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), name);
}

LogoStyle editorStyle(QRgb background, QRgb border, const QString &name)
{
    // The name is captured by copy because the stored function is called after this one has
    // returned.
    return {rgb(background), {}, Fill::solid, withAlpha(rgb(border), 0.3),
            [name](QPainter &p, const QRectF &, const QRectF &logo) { editorMark(p, logo, name); }};
}

// Binds a colour to one of the shape functions above, which share the same parameters, so that it
// fits LogoStyle::mark. The whole-logo argument is dropped.
template <typename Glyph>
LogoStyle glyphStyle(QColor background, QColor end, Fill fill, QColor glyphColor, Glyph glyph,
                     std::optional<QColor> border = std::nullopt)
{
    return {background, end, fill, border,
            [glyphColor, glyph](QPainter &p, const QRectF &g, const QRectF &) { glyph(p, g, glyphColor); }};
}

// The table of known kinds, matched exactly and with regard to case. A kind added here is at once
// known to isKnown() and drawn by paint().
std::optional<LogoStyle> styleFor(const QString &kind)
{
    const QColor white = Qt::white;
    if (kind == u"davinci")
        return editorStyle(0xFF1E1E2E, 0xFFE11D48, kind);
    if (kind == u"premiere")
        return editorStyle(0xFF00005B, 0xFF818CF8, kind);
    if (kind == u"aftereffects")
        return editorStyle(0xFF1D0047, 0xFFA78BFA, kind);
    if (kind == u"finalcut")
        return editorStyle(0xFF1E293B, 0xFF22D3EE, kind);
    if (kind == u"linkedin")
        return LogoStyle{rgb(0xFF0A66C2), {}, Fill::solid, {},
                         [white](QPainter &p, const QRectF &, const QRectF &logo) { letters(p, logo, u"in"_s, 0.5, white); }};
    if (kind == u"notion")
        return LogoStyle{white, {}, Fill::solid, withAlpha(Qt::black, 0.12),
                         [](QPainter &p, const QRectF &, const QRectF &logo) { letters(p, logo, u"N"_s, 0.55, Qt::black, true); }};
    if (kind == u"gsheets")
        return glyphStyle(rgb(0xFF0F9D58), {}, Fill::solid, white, tableGrid);
    if (kind == u"gcalendar")
        return LogoStyle{rgb(0xFF4285F4), {}, Fill::solid, {},
                         [white](QPainter &p, const QRectF &, const QRectF &logo) { letters(p, logo, u"31"_s, 0.38, white); }};
    // At 20% alpha the square is a tint, and what lies beneath it shows through.
    if (kind == u"gdrive")
        return glyphStyle(withAlpha(rgb(0xFF34A853), 0.2), {}, Fill::solid, rgb(0xFF34A853), addToDrive);
    if (kind == u"apify")
        return glyphStyle(rgb(0xFF00C6FF), rgb(0xFF0072FF), Fill::horizontal, white, globeSearch);
    if (kind == u"semrush")
        return glyphStyle(rgb(0xFFFF642D), {}, Fill::solid, white, flame);
    if (kind == u"calendly")
        return LogoStyle{rgb(0xFF006BFF), {}, Fill::solid, {},
                         [white](QPainter &p, const QRectF &, const QRectF &logo) { letters(p, logo, u"C"_s, 0.55, white); }};
    if (kind == u"biolink")
        return glyphStyle(rgb(0xFF00C6FF), rgb(0xFF00F2FE), Fill::horizontal, withAlpha(Qt::black, 0.87), chainLink);
    if (kind == u"canva")
        return LogoStyle{rgb(0xFF00C4CC), rgb(0xFF7D2AE8), Fill::diagonal, {},
                         [white](QPainter &p, const QRectF &, const QRectF &logo) {
                             // The two flags ask for sans-serif and italic.
                             letters(p, logo, u"C"_s, 0.55, white, false, true);
                         }};
    if (kind == u"figma")
        return glyphStyle(rgb(0xFF1E1E1E), {}, Fill::solid, rgb(0xFFA259FF), layoutBlocks, withAlpha(white, 0.12));
    if (kind == u"adobe")
        return glyphStyle(rgb(0xFFFA0F00), rgb(0xFFFF5C00), Fill::diagonal, white, mosaic);
    if (kind == u"zapier")
        return glyphStyle(rgb(0xFFFF4F00), {}, Fill::solid, white, bolt);
    if (kind == u"slack")
        return glyphStyle(rgb(0xFF4A154B), {}, Fill::solid, white, hashSign);
    if (kind == u"whatsapp")
        return glyphStyle(rgb(0xFF25D366), rgb(0xFF0088CC), Fill::horizontal, white, chatBubble);
    return std::nullopt;
}

} // namespace

namespace integration_logo {

bool isKnown(const QString &logoType) { return styleFor(logoType).has_value(); }

void paint(QPainter &p, const QRectF &square, const QString &logoType, const QColor &accent)
{
    // `accent` matters only for a kind without a style; known kinds keep their own colours.
    const LogoStyle style = styleFor(logoType).value_or(
        glyphStyle(accent, {}, Fill::solid, Qt::white, puzzle));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal radius = square.width() * 0.28;
    QBrush brush(style.background);
    if (style.fill != Fill::solid) {
        // The gradient's ends are points of this square, so the colours span it wherever it lies
        // on the painter.
        QLinearGradient gradient(square.topLeft(), style.fill == Fill::horizontal ? square.topRight() : square.bottomRight());
        gradient.setColorAt(0, style.background);
        gradient.setColorAt(1, style.backgroundEnd);
        brush = QBrush(gradient);
    }
    p.setBrush(brush);
    p.setPen(style.border ? QPen(*style.border, 1.0) : QPen(Qt::NoPen));
    // A pen 1 wide is centred on its path. Moving the edge in by 0.5 keeps the outline inside the
    // square: on 0 to 40 the path runs from 0.5 to 39.5 and the line covers 0 to 1 and 39 to 40.
    p.drawRoundedRect(style.border ? square.adjusted(0.5, 0.5, -0.5, -0.5) : square, radius, radius);
    // A 40 pixel square gets a glyph of 22 that starts 9 in from each side.
    const qreal glyphSide = square.width() * 0.55;
    const QRectF glyph(square.center() - QPointF(glyphSide / 2, glyphSide / 2), QSizeF(glyphSide, glyphSide));
    style.mark(p, glyph, square);
    p.restore();
}

} // namespace integration_logo

IntegrationLogo::IntegrationLogo(QString logoType, QColor accent, int size, QWidget *parent)
    : QWidget(parent)
    , _logoType(std::move(logoType))
    , _accent(std::move(accent))
    , _size(size)
{
    // The size is fixed, so a layout cannot stretch the widget out of its square shape.
    setFixedSize(size, size);
}

void IntegrationLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    integration_logo::paint(p, QRectF(rect()), _logoType, _accent);
}
