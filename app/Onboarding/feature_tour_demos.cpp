/*
 * Paints the small animated scenes shown on the tour's pages. FeatureDemoScene::paintEvent()
 * prepares the painter, insets the widget's area and passes it with the elapsed seconds to the
 * paintScene() of the concrete scene. Each scene works out its picture from these two values alone
 * and stores nothing between frames, so any frame can be drawn at any time and size. Scenes that
 * do not name the time argument stand still. builders() supplies a function for each scene, in the
 * order of the tour's steps.
 */
#include "Onboarding/feature_tour_demos.h"

#include "UI/icons.h"

#include <QPainter>
#include <QPainterPath>

#include <array>

using namespace Qt::StringLiterals;
using canvas_motion::drawText;
using canvas_motion::lerp;
using canvas_motion::pingPong;

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kViolet(0x8B, 0x5C, 0xF6);
const QColor kPink(0xEC, 0x48, 0x99);
const QColor kCyan(0x06, 0xB6, 0xD4);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kRed(0xEF, 0x44, 0x44);
const QColor kRose(0xE1, 0x1D, 0x48);
constexpr qreal kPad = 16;

// Replaces the colour's alpha and does not multiply it, so applying it to an already transparent
// colour forgets the earlier value. The colour comes in by value, which leaves the shared
// constants unchanged. The amount has to lie between 0 and 1.
QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(float(a));
    return c;
}

void heading(QPainter &p, const QRectF &rect, const QString &text, int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    drawText(p, rect, text, alpha(kWhite, 0.8), 10.5, 600, flags, true, 1.2);
}

// An invalid outline, which is the default, means no border at all. The pen and brush stay set on
// the painter afterwards, so code that draws a shape directly after this has to choose its own
// first.
void roundedBox(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &outline = {})
{
    p.setPen(outline.isValid() ? QPen(outline, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
}

// Scales about the centre: the side and the offset both come from the scaled size, so a pulsing
// icon does not drift. A size of 28 at scale 1.15 gives a side of 32.2 that starts 16.1 left of
// and above the centre.
void scaledIcon(QPainter &p, const QPointF &centre, qreal size, qreal scale, AppIcon icon, const QColor &color)
{
    const qreal s = size * scale;
    icons::paint(p, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), icon, color);
}

} // namespace

FeatureDemoScene::FeatureDemoScene(QWidget *parent)
    : AnimatedCanvas(parent)
{
    setMinimumHeight(kFrameHeight);
    // Presses go to the widgets behind the scene, which has nothing to click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FeatureDemoScene::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The inset of 16 on each side is applied here once, so scenes can place things right at the
    // edges of their area without touching the frame.
    paintScene(p, QRectF(rect()).adjusted(kPad, kPad, -kPad, -kPad), seconds());
}

void CreationHubDemo::paintScene(QPainter &p, const QRectF &area, qreal t)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(area.left() + 4, area.top() + 9), 4, 4);
    heading(p, QRectF(area.left() + 14, area.top(), area.width() - 14, 18), u"CREATION TOOLBELT ACTIVE"_s);
    struct Tile { const char *label; AppIcon icon; QColor color; };
    const std::array<Tile, 4> tiles{{{"Script", AppIcon::edit, kGreen}, {"Video Gen", AppIcon::video, kViolet},
                                     {"Images", AppIcon::sparkles, kPink}, {"Audio", AppIcon::musicNote, kCyan}}};
    const qreal gap = 10;
    // Three gaps separate four tiles: an area 430 wide gives (430 - 30) / 4 = 100, with tiles
    // starting at 0, 110, 220 and 330, and the last one ends exactly at the right edge.
    const qreal w = (area.width() - gap * 3) / 4;
    const QRectF row(area.left(), area.top() + 32, area.width(), area.height() - 32);
    for (int i = 0; i < 4; ++i) {
        const QRectF tile(row.left() + i * (w + gap), row.top(), w, row.height());
        roundedBox(p, tile, 12, alpha(tiles[i].color, 0.10), alpha(tiles[i].color, 0.7));
        // The last argument grows by 0.2 with each tile, so the icons pulse one after another
        // instead of together.
        const qreal scale = lerp(0.9, 1.15, pingPong(t, 1.2, 0.2 * i));
        scaledIcon(p, QPointF(tile.center().x(), tile.top() + tile.height() * 0.42), 28, scale, tiles[i].icon, tiles[i].color);
        drawText(p, QRectF(tile.left(), tile.bottom() - 30, tile.width(), 20), QString::fromLatin1(tiles[i].label),
                 kWhite, 11.5, 600, Qt::AlignCenter);
    }
}

void VideoStudioDemo::paintScene(QPainter &p, const QRectF &area, qreal t)
{
    // The card has a fixed size of 130 by 150 and is centred by subtracting half of each, so it
    // does not grow with the area.
    const QRectF card(area.center().x() - 65, area.center().y() - 75, 130, 150);
    roundedBox(p, card, 14, QColor(0x14, 0x14, 0x24), alpha(kPink, 0.6));
    const QRectF top(card.left() + 10, card.top() + 8, card.width() - 20, 16);
    drawText(p, top, u"9:16 REEL"_s, alpha(kWhite, 0.85), 8.5, 700, Qt::AlignLeft | Qt::AlignVCenter, true);
    const QRectF badge(top.right() - 40, top.top() + 1, 40, 14);
    roundedBox(p, badge, 7, alpha(kGreen, 0.25), alpha(kGreen, 0.8));
    drawText(p, badge, u"AI LIVE"_s, kGreen, 7.5, 700, Qt::AlignCenter, true);
    const qreal scale = lerp(0.9, 1.1, pingPong(t, 0.8));
    scaledIcon(p, QPointF(card.center().x(), card.top() + 66), 40, scale, AppIcon::playScreen, kPink);
    drawText(p, QRectF(card.left(), card.top() + 92, card.width(), 16), u"Faceless + Audio"_s, kWhite, 10, 600, Qt::AlignCenter);
    const QRectF bar(card.left() + 12, card.bottom() - 18, card.width() - 24, 5);
    roundedBox(p, bar, 2.5, alpha(kWhite, 0.12));
    // The filled part is a fixed 0.72 of the track, about 76 of its 106 pixels; of this scene only
    // the play icon moves.
    roundedBox(p, QRectF(bar.left(), bar.top(), bar.width() * 0.72, bar.height()), 2.5, kPink);
}

void CaptionsDemo::paintScene(QPainter &p, const QRectF &area, qreal t)
{
    heading(p, QRectF(area.left(), area.top(), area.width(), 18), u"KINETIC KARAOKE PREVIEW"_s, Qt::AlignCenter);
    const std::array<QString, 4> words{u"VIRAL"_s, u"HOOKS"_s, u"THAT"_s, u"CONVERT"_s};
    // Widths are set by hand and paired with the words by index, so a changed word needs its width
    // checked too. With the gaps the row is 62 + 66 + 52 + 86 + 24 = 290 wide and begins 145 left
    // of the centre.
    const std::array<qreal, 4> widths{62, 66, 52, 86};
    const qreal gap = 8;
    qreal total = gap * 3;
    for (qreal w : widths)
        total += w;
    qreal x = area.center().x() - total / 2;
    const qreal y = area.center().y() - 16;
    for (int i = 0; i < 4; ++i) {
        const bool lit = i == 1;
        // The highlighted box starts 3 higher and is 6 taller, which keeps its middle on the same
        // line as the others, 16 below y.
        const QRectF box(x, lit ? y - 3 : y, widths[i], lit ? 38 : 32);
        roundedBox(p, box, 8, lit ? kAmber : QColor(0x1C, 0x1C, 0x2C), lit ? QColor() : alpha(kWhite, 0.12));
        // A band of light sweeping across the box.
        const qreal sweep = pingPong(t, 1.5, 0.3 * i);
        // The band is 0.6 of the box's width and moves with the sweep: at 0.5 in a box 66 wide it
        // runs from 13.2 to 52.8. Both ends are fully transparent, so nothing is added outside the
        // band even though the whole box is filled.
        QLinearGradient shine(box.left() + (sweep - 0.3) * box.width(), 0, box.left() + (sweep + 0.3) * box.width(), 0);
        shine.setColorAt(0, alpha(kWhite, 0));
        shine.setColorAt(0.5, alpha(kWhite, 0.18));
        shine.setColorAt(1, alpha(kWhite, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawRoundedRect(box, 8, 8);
        // Drawn after the light, which would otherwise brighten the word along with the box.
        drawText(p, box, words[i], lit ? QColor(Qt::black) : kWhite, lit ? 13.5 : 12, 800, Qt::AlignCenter);
        x += widths[i] + gap;
    }
    drawText(p, QRectF(area.left(), area.bottom() - 22, area.width(), 18), u"MrVexo / Dravik Style Preset"_s,
             alpha(kWhite, 0.6), 11, 500, Qt::AlignCenter);
}

void TeleprompterDemo::paintScene(QPainter &p, const QRectF &area, qreal t)
{
    // This is a radius, not a diameter, and it swings between 3.5 and 6.5 around a fixed centre.
    const qreal dot = 5 * lerp(0.7, 1.3, pingPong(t, 0.6));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(area.left() + 6, area.top() + 10), dot, dot);
    drawText(p, QRectF(area.left() + 18, area.top(), 120, 20), u"REC 00:24"_s, kWhite, 11, 700, Qt::AlignLeft | Qt::AlignVCenter, true);
    const QRectF pill(area.right() - 86, area.top() + 1, 86, 18);
    roundedBox(p, pill, 9, alpha(kWhite, 0.08), alpha(kWhite, 0.18));
    drawText(p, pill, u"Speed: 1.2x"_s, alpha(kWhite, 0.85), 10, 600, Qt::AlignCenter);
    const QRectF panel(area.left(), area.top() + 30, area.width(), area.height() - 30);
    roundedBox(p, panel, 12, alpha(kWhite, 0.04), alpha(kWhite, 0.10));
    const std::array<QString, 3> lines{u"Here are 3 secret AI tools that 99% of creators miss…"_s,
                                       u"First, you don't need a full production crew…"_s,
                                       u"Second, automated kinetic captions drive 2x watch time…"_s};
    const std::array<QColor, 3> colors{kGreen, alpha(kWhite, 0.55), alpha(kWhite, 0.3)};
    // The 16 is the padding of 8 above and below the lines; a panel 136 high leaves 40 for each of
    // them.
    const qreal lineH = (panel.height() - 16) / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF line(panel.left() + 12, panel.top() + 8 + i * lineH, panel.width() - 24, lineH);
        const QString text = QString(u"•  \u201C"_s + lines[i] + u"\u201D"_s);
        QFont f = font();
        // The pixel size of a font is a whole number, so the text is measured at 12 although it is
        // drawn at 11.5. The quotation marks are added before the measuring, so a long line loses
        // its closing mark to the ellipsis.
        f.setPixelSize(12);
        drawText(p, line, QFontMetricsF(f).elidedText(text, Qt::ElideRight, line.width()), colors[i], 11.5,
                 i == 0 ? 700 : 500, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void DubbingDemo::paintScene(QPainter &p, const QRectF &area, qreal t)
{
    constexpr int kBars = 14;
    const qreal barW = 4;
    const qreal gap = 5;
    // Fourteen bars and thirteen gaps: 14 * 4 + 13 * 5 = 121, used below to centre the row.
    const qreal total = kBars * barW + (kBars - 1) * gap;
    const qreal baseline = area.top() + 62;
    for (int n = 0; n < kBars; ++n) {
        // The base heights repeat every five bars as 15, 23, 31, 39 and 47, and the offset of 0.06
        // for each bar makes the movement run along the row like a wave. The tallest bar swings
        // between 14.1 and 56.4.
        const qreal h = (15 + 8 * (n % 5)) * lerp(0.3, 1.2, pingPong(t, 0.6, 0.06 * n));
        // The baseline is the middle of the bars, not their foot, so they grow upwards and
        // downwards alike. At its tallest a bar reaches about 28 above it, which stays inside the
        // 62 left at the top.
        const QRectF bar(area.center().x() - total / 2 + n * (barW + gap), baseline - h / 2, barW, h);
        roundedBox(p, bar, 2, kCyan);
    }
    const std::array<QString, 4> chips{u"EN (Original)"_s, u"ES (Spanish)"_s, u"FR (French)"_s, u"DE (German)"_s};
    // The 18 stands for three gaps of 6. An area 338 wide gives chips of 80 that fill the row;
    // from 434 upwards they stay at 104 and the row is centred.
    const qreal chipW = qMin<qreal>(104, (area.width() - 18) / 4);
    const qreal rowW = chipW * 4 + 18;
    for (int i = 0; i < 4; ++i) {
        const QRectF chip(area.center().x() - rowW / 2 + i * (chipW + 6), area.bottom() - 30, chipW, 24);
        const bool lit = i == 0;
        roundedBox(p, chip, 12, lit ? alpha(kCyan, 0.25) : alpha(kWhite, 0.06), lit ? kCyan : alpha(kWhite, 0.15));
        drawText(p, chip, chips[i], lit ? kWhite : alpha(kWhite, 0.7), 10, lit ? 700 : 500, Qt::AlignCenter);
    }
}

void HooksDemo::paintScene(QPainter &p, const QRectF &area, qreal)
{
    heading(p, QRectF(area.left(), area.top(), area.width(), 18), u"A/B VIRALITY TESTING"_s);
    // The hook is a QString because its ellipsis character is not part of Latin-1, through which
    // the badge and the score are converted. Those two must stay within that character set.
    struct Row { const char *badge; QString hook; const char *score; bool lit; };
    const std::array<Row, 2> rows{{{"HOOK A", u"Stop making content until you see this…"_s, "94% Ret.", true},
                                   {"HOOK B", u"Today I am sharing 3 quick tips…"_s, "61% Ret.", false}}};
    // The 34 is the 28 kept for the heading plus the gap of 6 between the rows. An area 154 high
    // gives rows of 60, starting at 28 and 94, the second ending at the bottom edge.
    const qreal rowH = (area.height() - 34) / 2;
    for (int i = 0; i < 2; ++i) {
        const Row &row = rows[i];
        const QRectF box(area.left(), area.top() + 28 + i * (rowH + 6), area.width(), rowH);
        roundedBox(p, box, 10, row.lit ? alpha(kAmber, 0.12) : alpha(kWhite, 0.04),
                   row.lit ? alpha(QColor(0xF9, 0x73, 0x16), 0.8) : alpha(kWhite, 0.10));
        const QRectF badge(box.left() + 10, box.center().y() - 10, 58, 20);
        roundedBox(p, badge, 6, row.lit ? QColor(0xF9, 0x73, 0x16) : alpha(kWhite, 0.12));
        drawText(p, badge, QString::fromLatin1(row.badge), kWhite, 9, 700, Qt::AlignCenter, true);
        const QRectF score(box.right() - 76, box.top(), 66, box.height());
        drawText(p, score, QString::fromLatin1(row.score), row.lit ? kGreen : alpha(kWhite, 0.5), 11.5, 700,
                 Qt::AlignRight | Qt::AlignVCenter);
        // The hook gets what the badge and score leave over, 10 after the one and 6 before the
        // other, so both have to be placed first. Longer text is cut to this width below.
        const QRectF hook(badge.right() + 10, box.top(), score.left() - badge.right() - 16, box.height());
        QFont f = p.font();
        f.setPixelSize(12);
        const QString quoted = QString(u"\u201C"_s + row.hook + u"\u201D"_s);
        drawText(p, hook, QFontMetricsF(f).elidedText(quoted, Qt::ElideRight, hook.width()),
                 row.lit ? kWhite : alpha(kWhite, 0.5), 12, 600, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void PublisherDemo::paintScene(QPainter &p, const QRectF &area, qreal)
{
    heading(p, QRectF(area.left(), area.top(), area.width(), 18), u"ONE-CLICK MULTI-CHANNEL DISPATCH"_s, Qt::AlignCenter);
    struct Tile { AppIcon icon; QColor color; };
    const std::array<Tile, 4> tiles{{{AppIcon::briefcase, QColor(0x0A, 0x66, 0xC2)},
                                     {AppIcon::playScreen, QColor(0xFF, 0x00, 0x00)},
                                     {AppIcon::send, QColor(0xE7, 0xE9, 0xEA)},
                                     {AppIcon::forum, QColor(0xFF, 0x45, 0x00)}}};
    const qreal size = 64;
    const qreal gap = 14;
    // Four tiles of 64 and three gaps of 14 make 298. The size is fixed, so the row is centred but
    // does not shrink in a narrower area.
    const qreal rowW = 4 * size + 3 * gap;
    for (int i = 0; i < 4; ++i) {
        const QRectF tile(area.center().x() - rowW / 2 + i * (size + gap), area.top() + 30, size, size + 8);
        roundedBox(p, tile, 12, alpha(kWhite, 0.05), alpha(kWhite, 0.12));
        scaledIcon(p, QPointF(tile.center().x(), tile.top() + 28), 28, 1.0, tiles[i].icon, tiles[i].color);
        // The tile is 72 high: the large icon covers 14 to 42 from its top and the check mark 51
        // to 65, so the two do not meet.
        scaledIcon(p, QPointF(tile.center().x(), tile.bottom() - 14), 14, 1.0, AppIcon::checkCircle, kGreen);
    }
    drawText(p, QRectF(area.left(), area.bottom() - 22, area.width(), 18), u"Automated aspect ratio & format conversion"_s,
             alpha(kWhite, 0.6), 11, 500, Qt::AlignCenter);
}

void WorkspacesDemo::paintScene(QPainter &p, const QRectF &area, qreal)
{
    heading(p, QRectF(area.left(), area.top(), area.width(), 20), u"ACTIVE WORKSPACE"_s);
    const QRectF pill(area.right() - 70, area.top() + 1, 70, 18);
    roundedBox(p, pill, 9, alpha(QColor(0xA8, 0x55, 0xF7), 0.2), alpha(QColor(0xA8, 0x55, 0xF7), 0.7));
    drawText(p, pill, u"Client #1"_s, kWhite, 10, 600, Qt::AlignCenter);
    // Uses 84 where there is room and otherwise whatever is left below the heading. The badge and
    // the text are placed from the card's middle, so they stay centred in either case.
    const QRectF card(area.left(), area.top() + 34, area.width(), qMin<qreal>(84, area.height() - 34));
    roundedBox(p, card, 14, alpha(kWhite, 0.05), alpha(kWhite, 0.12));
    const QRectF badge(card.left() + 14, card.center().y() - 24, 48, 48);
    // The gradient runs in the painter's coordinates from corner to corner of the badge, so it has
    // to be built from the badge's actual position.
    QLinearGradient g(badge.topLeft(), badge.bottomRight());
    g.setColorAt(0, QColor(0xA8, 0x55, 0xF7));
    g.setColorAt(1, QColor(0x7E, 0x22, 0xCE));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(badge, 12, 12);
    // A lightning bolt.
    QPainterPath bolt;
    const QPointF c = badge.center();
    // The six points form three pairs mirrored through the centre, such as (3, -14) and (-3, 14),
    // which keeps the bolt balanced in the badge. A change to one point needs the opposite change
    // to its partner.
    bolt.moveTo(c + QPointF(3, -14));
    bolt.lineTo(c + QPointF(-8, 2));
    bolt.lineTo(c + QPointF(0, 2));
    bolt.lineTo(c + QPointF(-3, 14));
    bolt.lineTo(c + QPointF(8, -2));
    bolt.lineTo(c + QPointF(0, -2));
    bolt.closeSubpath();
    p.setBrush(kWhite);
    p.drawPath(bolt);
    // The width leaves 14 between badge and text and 10 before the card's right edge.
    const QRectF text(badge.right() + 14, card.top(), card.right() - badge.right() - 24, card.height());
    drawText(p, QRectF(text.left(), text.center().y() - 20, text.width(), 20), u"Nexus Growth Agency"_s, kWhite, 14, 700,
             Qt::AlignLeft | Qt::AlignVCenter);
    drawText(p, QRectF(text.left(), text.center().y() + 1, text.width(), 18), u"Tone: Direct & Authoritative · B2B SaaS"_s,
             alpha(kWhite, 0.6), 11, 500, Qt::AlignLeft | Qt::AlignVCenter);
}

void CalendarDemo::paintScene(QPainter &p, const QRectF &area, qreal)
{
    heading(p, QRectF(area.left(), area.top(), area.width(), 18), u"CONTENT PIPELINE & OPTIMAL TIMING"_s);
    const std::array<const char *, 5> days{"MON", "TUE", "WED", "THU", "FRI"};
    const qreal gap = 8;
    // Five cells have four gaps between them: an area 532 wide gives (532 - 32) / 5 = 100 for each
    // cell.
    const qreal w = (area.width() - 4 * gap) / 5;
    for (int i = 0; i < 5; ++i) {
        const bool lit = i == 2;
        // The cells keep a height of 84 and end 112 below the top, while the caption starts 22
        // above the bottom, so an area less than 134 high would let them overlap.
        const QRectF cell(area.left() + i * (w + gap), area.top() + 28, w, 84);
        roundedBox(p, cell, 10, lit ? alpha(kRose, 0.22) : alpha(kWhite, 0.05), lit ? kRose : alpha(kWhite, 0.10));
        drawText(p, QRectF(cell.left(), cell.top() + 8, cell.width(), 16), QString::fromLatin1(days[i]),
                 alpha(kWhite, 0.7), 10, 700, Qt::AlignCenter, true);
        // The dates are simply 14 plus the index, so MON shows 14 and the highlighted WED shows
        // 16; no real calendar is read.
        drawText(p, QRectF(cell.left(), cell.top() + 26, cell.width(), 28), QString::number(14 + i), kWhite, 20, 800,
                 Qt::AlignCenter);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? kRose : kGreen);
        p.drawEllipse(QPointF(cell.center().x(), cell.bottom() - 14), 4, 4);
    }
    drawText(p, QRectF(area.left(), area.bottom() - 22, area.width(), 18),
             u"Optimal posting slot: 09:30 AM EST (high engagement)"_s, alpha(kWhite, 0.65), 11, 500, Qt::AlignCenter);
}

namespace feature_tour_demos {

// The tour joins these to its steps by position, so the order is part of the contract. Each call
// of a function makes a new scene without a parent, and the caller has to give it one; the tour
// does so by adding it to the frame's layout.
QList<std::function<QWidget *()>> builders()
{
    return {
        [] { return new CreationHubDemo; }, [] { return new VideoStudioDemo; }, [] { return new CaptionsDemo; },
        [] { return new TeleprompterDemo; }, [] { return new DubbingDemo; }, [] { return new HooksDemo; },
        [] { return new PublisherDemo; }, [] { return new WorkspacesDemo; }, [] { return new CalendarDemo; },
    };
}

} // namespace feature_tour_demos
