/*
 * Turns a loosely written name into a square badge and paints it. kindFor reduces the name to one
 * BrandKind by ordered rules, badgeFor turns that kind into a BrandBadge value, and paintTile
 * draws background, border and mark from the value. The mark takes one of three routes: a
 * LogoPainter on its own centred canvas, text in a font sized from the tile, or a simple shape
 * from paintGlyph. The name is classified again at each paint, so painting needs no widget and
 * works on any painter.
 */
#include "UI/Logos/brand_logo.h"

#include "UI/Logos/logo_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Goes through fromRgba because the QColor constructor that takes a QRgb drops its alpha:
// 0x3DFFFFFF has to stay white at 61 of 255, about 24 percent, for the faint borders.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

// Replaces the alpha byte of value rather than scaling it, so 0xFFEA77FF with 0.3 gives the same
// colour at 30 percent.
QColor withOpacity(QRgb value, double opacity)
{
    QColor c = argb(value);
    c.setAlphaF(float(opacity));
    return c;
}

// Sets mark and glyph together: paintTile dereferences glyph unchecked whenever the mark is
// painter, so a badge with one and not the other must not be built.
BrandBadge painterBadge(QBrush background, BrandGlyph glyph, std::optional<QColor> border = std::nullopt)
{
    BrandBadge badge;
    badge.background = std::move(background);
    badge.border = border;
    badge.mark = BrandBadge::Mark::painter;
    badge.glyph = glyph;
    return badge;
}

// The share is the font's pixel size relative to the tile's side, and the weight is on QFont's
// numeric scale. Slant and serif keep their defaults; builders that want them set them on the
// returned badge.
BrandBadge textBadge(QBrush background, QString text, QColor ink, double share, int weight,
                     std::optional<QColor> border = std::nullopt)
{
    BrandBadge badge;
    badge.background = std::move(background);
    badge.border = border;
    badge.mark = BrandBadge::Mark::text;
    badge.text = std::move(text);
    badge.ink = std::move(ink);
    badge.markShare = share;
    badge.weight = weight;
    return badge;
}

// For the marks paintGlyph draws. The painter mark does not belong here, since glyph stays empty;
// ink keeps its white default.
BrandBadge glyphBadge(QBrush background, BrandBadge::Mark mark, double share)
{
    BrandBadge badge;
    badge.background = std::move(background);
    badge.mark = mark;
    badge.markShare = share;
    return badge;
}

// The small white marks drawn here rather than taken from the icon set.
void paintGlyph(QPainter &p, BrandBadge::Mark mark, const QRectF &box, const QColor &ink)
{
    // One unit serves both axes because paintTile passes a square box.
    const double s = box.width();
    // Filled shapes are the starting state; the stroked marks below swap in a pen and clear the
    // brush.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (mark) {
    case BrandBadge::Mark::phone: {
        QPen pen(ink, s * 0.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // An open path is filled as if it were closed, so a brush left on would turn the curved
        // stroke into a solid blob.
        p.setBrush(Qt::NoBrush);
        QPainterPath handset;
        handset.moveTo(box.left() + s * 0.2, box.top() + s * 0.15);
        handset.cubicTo(box.left() + s * 0.05, box.top() + s * 0.5, box.left() + s * 0.5, box.top() + s * 0.95,
                        box.left() + s * 0.85, box.top() + s * 0.8);
        p.drawPath(handset);
        break;
    }
    case BrandBadge::Mark::send: {
        // The fourth point is pulled in from the line between the first and the third, which makes
        // the notch in the plane's tail.
        QPolygonF plane{{box.left(), box.top() + s * 0.42}, {box.right(), box.top() + s * 0.1},
                        {box.left() + s * 0.62, box.bottom()}, {box.left() + s * 0.45, box.top() + s * 0.6}};
        p.drawPolygon(plane);
        break;
    }
    case BrandBadge::Mark::table: {
        // Below a box of about 11 units, 0.09 of the side would be thinner than one unit, so the
        // line is held at 1; with a share of 0.55 that concerns tiles under about 20.
        QPen pen(ink, std::max(1.0, s * 0.09));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF frame = box.adjusted(s * 0.05, s * 0.12, -s * 0.05, -s * 0.12);
        p.drawRoundedRect(frame, s * 0.08, s * 0.08);
        // The rules lie at a half and a quarter of the frame's height and the upright at 35
        // percent of its width, which leaves narrow upper rows, a tall lower one and a narrow
        // first column.
        p.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
        p.drawLine(QPointF(frame.left(), frame.top() + frame.height() * 0.25),
                   QPointF(frame.right(), frame.top() + frame.height() * 0.25));
        p.drawLine(QPointF(frame.left() + frame.width() * 0.35, frame.top()),
                   QPointF(frame.left() + frame.width() * 0.35, frame.bottom()));
        break;
    }
    case BrandBadge::Mark::apple: {
        // The two ellipses overlap between 0.44 and 0.56 of the width. simplified() merges them
        // into one outline; under the path's default odd-even rule the overlap would otherwise
        // stay unfilled.
        QPainterPath body;
        body.addEllipse(QRectF(box.left() + s * 0.08, box.top() + s * 0.28, s * 0.48, s * 0.66));
        body.addEllipse(QRectF(box.left() + s * 0.44, box.top() + s * 0.28, s * 0.48, s * 0.66));
        p.drawPath(body.simplified());
        p.drawEllipse(QRectF(box.left() + s * 0.5, box.top(), s * 0.2, s * 0.26));
        // The bite is painted, not cut out: it has to match the black background set in
        // _buildApple, and would show as a black dot on any other tile colour.
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(box.right() - s * 0.18, box.top() + s * 0.42, s * 0.3, s * 0.3));
        break;
    }
    // paintTile handles these two itself; they are listed so that the switch names each mark.
    case BrandBadge::Mark::painter:
    case BrandBadge::Mark::text: break;
    }
}

} // namespace

namespace brand_logo {

QString normalizeName(const QString &name)
{
    // Static, so the pattern is compiled once although painting a badge comes through here each
    // time.
    static const QRegularExpression kSeparators(u"[\\s_-]+"_s);
    return name.toLower().remove(kSeparators);
}

// The first rule that matches wins, so their order is part of the result. Parts are searched in
// the normalized name and must therefore be lower case without separators: "final cut" would match
// nothing, "finalcut" does.
BrandKind kindFor(const QString &name)
{
    const QString n = normalizeName(name);
    const auto has = [&n](const char *part) { return n.contains(QLatin1StringView(part)); };
    if (has("linkedin")) return BrandKind::linkedin;
    if (has("instagram") || has("reel")) return BrandKind::instagram;
    if (has("youtube") || has("short")) return BrandKind::youtube;
    // A single "x" is compared with the whole name, since as a part it would also claim names such
    // as "Dropbox".
    if (has("twitter") || n == u"x"_s || has("tweet")) return BrandKind::x;
    if (has("tiktok")) return BrandKind::tiktok;
    if (has("facebook") || has("meta")) return BrandKind::facebook;
    if (has("threads")) return BrandKind::threads;
    if (has("reddit")) return BrandKind::reddit;
    if (has("pinterest")) return BrandKind::pinterest;
    if (has("whatsapp")) return BrandKind::whatsapp;
    if (has("telegram")) return BrandKind::telegram;
    if (has("notion")) return BrandKind::notion;
    if (has("calendly")) return BrandKind::calendly;
    // The service rules stand before the plain "google" rule at the end: "Google Drive" becomes
    // "googledrive", which holds both parts and must stop here.
    if (has("drive")) return BrandKind::googleDrive;
    if (has("sheet")) return BrandKind::googleSheets;
    if (has("calendar") || has("gcal")) return BrandKind::googleCalendar;
    if (has("davinci") || has("resolve")) return BrandKind::davinci;
    if (has("premiere") || n == u"ppro"_s) return BrandKind::premierePro;
    // The short forms are whole-name matches as well; "ae" as a part would catch "aerial".
    if (has("aftereffects") || n == u"ae"_s || n == u"aeft"_s) return BrandKind::afterEffects;
    if (has("finalcut") || has("fcp")) return BrandKind::finalCutPro;
    // Comes after the editor rules, so "Apple Final Cut Pro" gets the editor's badge and not the
    // apple.
    if (has("apple")) return BrandKind::apple;
    if (has("google")) return BrandKind::google;
    // An empty name, or one made up of separators, also ends here.
    return BrandKind::fallback;
}

// The kinds listed are those whose builders call painterBadge. paintTile reads the glyph from the
// badge and not from here, so both places have to agree when a kind gains or loses a vector glyph.
std::optional<BrandGlyph> glyphFor(const QString &name)
{
    switch (kindFor(name)) {
    case BrandKind::linkedin: return BrandGlyph::linkedin;
    case BrandKind::instagram: return BrandGlyph::instagram;
    case BrandKind::youtube: return BrandGlyph::youtube;
    case BrandKind::x: return BrandGlyph::x;
    case BrandKind::tiktok: return BrandGlyph::tiktok;
    case BrandKind::facebook: return BrandGlyph::facebook;
    case BrandKind::reddit: return BrandGlyph::reddit;
    case BrandKind::googleDrive: return BrandGlyph::googleDrive;
    case BrandKind::davinci: return BrandGlyph::davinci;
    case BrandKind::finalCutPro: return BrandGlyph::finalCut;
    default: return std::nullopt;
    }
}

// Makes a new painter at each call and hands it to the caller. A new glyph needs a case here and
// in canvasFraction: paintTile uses the result without a null check.
std::unique_ptr<LogoPainter> painterFor(BrandGlyph glyph)
{
    switch (glyph) {
    case BrandGlyph::linkedin: return std::make_unique<_LinkedInPainter>();
    case BrandGlyph::instagram: return std::make_unique<_InstagramPainter>();
    case BrandGlyph::youtube: return std::make_unique<_TrianglePainter>(QColor(0xFF, 0xFF, 0xFF));
    case BrandGlyph::x: return std::make_unique<_XPainter>();
    case BrandGlyph::tiktok: return std::make_unique<_TikTokPainter>();
    case BrandGlyph::facebook: return std::make_unique<_FacebookPainter>();
    case BrandGlyph::reddit: return std::make_unique<_RedditPainter>();
    case BrandGlyph::googleDrive: return std::make_unique<_GoogleDrivePainter>();
    case BrandGlyph::davinci: return std::make_unique<_DaVinciPainter>();
    case BrandGlyph::finalCut: return std::make_unique<_FinalCutPainter>();
    }
    return nullptr;
}

// Width and height differ where the logo is not square: on a tile of 32, facebook gets 17.6 by
// 22.4 and youtube 16 by 12.8.
QSizeF canvasFraction(BrandGlyph glyph)
{
    switch (glyph) {
    case BrandGlyph::linkedin: return {0.65, 0.65};
    case BrandGlyph::instagram: return {0.62, 0.62};
    case BrandGlyph::youtube: return {0.5, 0.4};
    case BrandGlyph::x: return {0.6, 0.6};
    case BrandGlyph::tiktok: return {0.65, 0.65};
    case BrandGlyph::facebook: return {0.55, 0.7};
    case BrandGlyph::reddit: return {0.65, 0.65};
    case BrandGlyph::googleDrive: return {0.65, 0.65};
    case BrandGlyph::davinci: return {0.7, 0.7};
    case BrandGlyph::finalCut: return {0.7, 0.7};
    }
    // Reached only by a value outside the enumeration.
    return {0.6, 0.6};
}

// Works on the name as given, not the normalized one, so a leading "_" is itself the letter.
QString fallbackLetter(const QString &name)
{
    if (name.isEmpty())
        return u"?"_s;
    // A leading surrogate pair is one character.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return name.left(length).toUpper();
}

} // namespace brand_logo

// The kind is computed from the member, not the parameter, which has been moved from by then. This
// relies on _name being declared before _kind, as members are initialized in declaration order.
BrandLogo::BrandLogo(QString name, int size, QWidget *parent)
    : QWidget(parent), _name(std::move(name)), _size(size), _kind(brand_logo::kindFor(_name))
{
    setFixedSize(size, size);
    setToolTip(_name);
}

BrandLogo::~BrandLogo() = default;

BrandBadge BrandLogo::_buildLinkedIn() { return painterBadge(argb(0xFF0A66C2), BrandGlyph::linkedin); }

// The gradient's centre is (0.1, 1.1) in tile fractions, just below the lower left corner. That
// corner is 0.14 away, or 9 percent of the radius, and so nearly yellow; the upper right one is
// 1.42 away, or 95 percent, and so nearly purple.
BrandBadge BrandLogo::_buildInstagram()
{
    QRadialGradient g(QPointF(0.5 - 0.4, 0.5 + 0.6), 1.5);
    // Makes the coordinates fractions of the filled shape. In the default mode the radius would be
    // 1.5 units and almost the whole tile would take the last colour.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, argb(0xFFFFC107));
    g.setColorAt(0.25, argb(0xFFF44336));
    g.setColorAt(0.6, argb(0xFFE91E63));
    g.setColorAt(1.0, argb(0xFF9C27B0));
    BrandBadge badge = painterBadge(QBrush(g), BrandGlyph::instagram);
    // Slightly rounder than the default 0.22: 8 instead of about 7 on a tile of 32.
    badge.cornerShare = 0.25;
    return badge;
}

BrandBadge BrandLogo::_buildYouTube() { return painterBadge(argb(0xFFFF0000), BrandGlyph::youtube); }
BrandBadge BrandLogo::_buildX() { return painterBadge(QColor(Qt::black), BrandGlyph::x); }
BrandBadge BrandLogo::_buildTikTok() { return painterBadge(argb(0xFF010101), BrandGlyph::tiktok); }
BrandBadge BrandLogo::_buildFacebook() { return painterBadge(argb(0xFF1877F2), BrandGlyph::facebook); }
BrandBadge BrandLogo::_buildThreads() { return textBadge(argb(0xFF101010), u"@"_s, Qt::white, 0.7, 900, argb(0x3DFFFFFF)); }
BrandBadge BrandLogo::_buildReddit() { return painterBadge(argb(0xFFFF4500), BrandGlyph::reddit); }

BrandBadge BrandLogo::_buildPinterest()
{
    // textBadge has no parameters for slant and serif, so they are set afterwards.
    BrandBadge badge = textBadge(argb(0xFFE60023), u"P"_s, Qt::white, 0.65, 900);
    badge.italic = true;
    badge.serif = true;
    return badge;
}

BrandBadge BrandLogo::_buildWhatsApp() { return glyphBadge(argb(0xFF25D366), BrandBadge::Mark::phone, 0.55); }
BrandBadge BrandLogo::_buildTelegram() { return glyphBadge(argb(0xFF229ED9), BrandBadge::Mark::send, 0.55); }

BrandBadge BrandLogo::_buildNotion()
{
    BrandBadge badge = textBadge(QColor(Qt::black), u"N"_s, Qt::white, 0.65, 900, argb(0x4DFFFFFF));
    badge.serif = true;
    return badge;
}

BrandBadge BrandLogo::_buildCalendly() { return textBadge(argb(0xFF006BFF), u"C"_s, Qt::white, 0.65, 900); }
BrandBadge BrandLogo::_buildGoogleDrive() { return painterBadge(argb(0xFF1E1F29), BrandGlyph::googleDrive); }
BrandBadge BrandLogo::_buildGoogleSheets() { return glyphBadge(argb(0xFF0F9D58), BrandBadge::Mark::table, 0.55); }
// Two digits need a smaller share than a single letter: 14 pixels on a tile of 32, against 21 for
// 0.65.
BrandBadge BrandLogo::_buildGoogleCalendar() { return textBadge(argb(0xFF4285F4), u"31"_s, Qt::white, 0.45, 800); }
BrandBadge BrandLogo::_buildDaVinci() { return painterBadge(argb(0xFF141419), BrandGlyph::davinci, argb(0x1FFFFFFF)); }

BrandBadge BrandLogo::_buildPremierePro()
{
    // The border repeats the ink at 30 percent, so the two colour values have to be changed
    // together.
    return textBadge(argb(0xFF00005B), u"Pr"_s, argb(0xFFEA77FF), 0.5, 800, withOpacity(0xFFEA77FF, 0.3));
}

BrandBadge BrandLogo::_buildAfterEffects()
{
    return textBadge(argb(0xFF00005B), u"Ae"_s, argb(0xFF9999FF), 0.5, 800, withOpacity(0xFF9999FF, 0.3));
}

BrandBadge BrandLogo::_buildFinalCutPro() { return painterBadge(argb(0xFF18181B), BrandGlyph::finalCut, argb(0x1FFFFFFF)); }
BrandBadge BrandLogo::_buildApple() { return glyphBadge(QColor(Qt::black), BrandBadge::Mark::apple, 0.65); }
BrandBadge BrandLogo::_buildGoogle() { return textBadge(QColor(Qt::white), u"G"_s, argb(0xFF4285F4), 0.65, 900); }

BrandBadge BrandLogo::_buildFallback(const QString &name)
{
    // The alpha works out at int(25.5) = 25, about a tenth, so the surface behind the tile shows
    // through and the white letter depends on that surface for contrast.
    return textBadge(QColor(255, 255, 255, int(255 * 0.1)), brand_logo::fallbackLetter(name), Qt::white, 0.5, 700);
}

// The switch has no default, which lets a compiler warn when a new kind has no builder. The
// fallback leaves the switch because its builder alone needs the name.
BrandBadge BrandLogo::badgeFor(const QString &name)
{
    switch (brand_logo::kindFor(name)) {
    case BrandKind::linkedin: return _buildLinkedIn();
    case BrandKind::instagram: return _buildInstagram();
    case BrandKind::youtube: return _buildYouTube();
    case BrandKind::x: return _buildX();
    case BrandKind::tiktok: return _buildTikTok();
    case BrandKind::facebook: return _buildFacebook();
    case BrandKind::threads: return _buildThreads();
    case BrandKind::reddit: return _buildReddit();
    case BrandKind::pinterest: return _buildPinterest();
    case BrandKind::whatsapp: return _buildWhatsApp();
    case BrandKind::telegram: return _buildTelegram();
    case BrandKind::notion: return _buildNotion();
    case BrandKind::calendly: return _buildCalendly();
    case BrandKind::googleDrive: return _buildGoogleDrive();
    case BrandKind::googleSheets: return _buildGoogleSheets();
    case BrandKind::googleCalendar: return _buildGoogleCalendar();
    case BrandKind::davinci: return _buildDaVinci();
    case BrandKind::premierePro: return _buildPremierePro();
    case BrandKind::afterEffects: return _buildAfterEffects();
    case BrandKind::finalCutPro: return _buildFinalCutPro();
    case BrandKind::apple: return _buildApple();
    case BrandKind::google: return _buildGoogle();
    case BrandKind::fallback: break;
    }
    return _buildFallback(name);
}

// Expects a square tile: the corner radius, font size and shape marks are taken from its width
// alone. The painter's state is saved first and given back at the end, so callers can go on
// drawing with it.
void BrandLogo::paintTile(QPainter &p, const QRectF &tile, const QString &name)
{
    const BrandBadge badge = badgeFor(name);
    const double side = tile.width();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double radius = side * badge.cornerShare;
    p.setPen(badge.border ? QPen(*badge.border, 0.5) : QPen(Qt::NoPen));
    p.setBrush(badge.background);
    // The border is 0.5 wide and centred on its path, so moving the path in by 0.25 keeps the
    // whole line within the tile.
    p.drawRoundedRect(badge.border ? tile.adjusted(0.25, 0.25, -0.25, -0.25) : tile, radius, radius);
    switch (badge.mark) {
    case BrandBadge::Mark::painter: {
        const QSizeF fraction = brand_logo::canvasFraction(*badge.glyph);
        const QSizeF canvas(side * fraction.width(), tile.height() * fraction.height());
        // Logo painters draw from (0, 0), so the origin moves to the canvas's top left corner. For
        // a canvas of 20.8 on a tile of 32 at the origin that is (5.6, 5.6).
        p.translate(tile.center() - QPointF(canvas.width() / 2, canvas.height() / 2));
        brand_logo::painterFor(*badge.glyph)->paint(p, canvas);
        break;
    }
    case BrandBadge::Mark::text: {
        // Starts from the painter's own font, so text without the serif flag keeps the caller's
        // family.
        QFont font = p.font();
        if (badge.serif) {
            font.setFamilies({u"DejaVu Serif"_s, u"Liberation Serif"_s, u"serif"_s});
            font.setStyleHint(QFont::Serif);
        }
        // The size is rounded and held at 1 or more, as setPixelSize takes only positive sizes: 32
        // * 0.65 = 20.8 gives 21.
        font.setPixelSize(std::max(1, int(std::lround(side * badge.markShare))));
        font.setWeight(QFont::Weight(badge.weight));
        font.setItalic(badge.italic);
        p.setFont(font);
        p.setPen(badge.ink);
        p.drawText(tile, Qt::AlignCenter, badge.text);
        break;
    }
    // The shape marks share this branch; a new one needs only its case in paintGlyph. With a share
    // of 0.55 on a tile of 32 the box is 17.6 wide with a margin of 7.2 on each side.
    default: {
        const double markSide = side * badge.markShare;
        const QRectF box(tile.center() - QPointF(markSide / 2, markSide / 2), QSizeF(markSide, markSide));
        paintGlyph(p, badge.mark, box, badge.ink);
        break;
    }
    }
    // Undoes the translation, font, pen, brush and hints; no branch above may return before it.
    p.restore();
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Draws the whole badge whatever region the event names; the fixed size set in the constructor
    // keeps the rectangle square.
    paintTile(p, QRectF(rect()), _name);
}
