#include "UI/Logos/brand_logo.h"

#include "UI/Logos/logo_painters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString normalised(const QString &name)
{
    static const QRegularExpression kNotAlnum(u"[^a-z0-9]"_s);
    return name.toLower().remove(kNotAlnum);
}

QColor letterColor(const QString &name)
{
    // A stable hue per name so the same unknown brand always looks the same.
    const int hue = int(qHash(name.toLower()) % 360);
    return QColor::fromHsl(hue, 150, 110);
}

} // namespace

namespace brand_logo {

std::optional<BrandGlyph> glyphFor(const QString &name)
{
    const QString n = normalised(name);
    if (n.isEmpty())
        return std::nullopt;
    struct Entry {
        QString key;
        BrandGlyph glyph;
    };
    // Exact ids first; then names that start with the brand ("linkedinpage", "youtubeshorts").
    static const QList<Entry> kExact = {
        {u"x"_s, BrandGlyph::x}, {u"twitter"_s, BrandGlyph::x}, {u"xtwitter"_s, BrandGlyph::x},
        {u"fb"_s, BrandGlyph::facebook}, {u"ig"_s, BrandGlyph::instagram}, {u"yt"_s, BrandGlyph::youtube},
        {u"gdrive"_s, BrandGlyph::googleDrive}, {u"fcp"_s, BrandGlyph::finalCut},
        {u"fcpx"_s, BrandGlyph::finalCut}, {u"resolve"_s, BrandGlyph::davinci},
    };
    static const QList<Entry> kPrefix = {
        {u"linkedin"_s, BrandGlyph::linkedin}, {u"instagram"_s, BrandGlyph::instagram},
        {u"youtube"_s, BrandGlyph::youtube}, {u"tiktok"_s, BrandGlyph::tiktok},
        {u"facebook"_s, BrandGlyph::facebook}, {u"reddit"_s, BrandGlyph::reddit},
        {u"googledrive"_s, BrandGlyph::googleDrive}, {u"davinci"_s, BrandGlyph::davinci},
        {u"finalcut"_s, BrandGlyph::finalCut}, {u"twitter"_s, BrandGlyph::x},
    };
    for (const Entry &e : kExact) {
        if (n == e.key)
            return e.glyph;
    }
    for (const Entry &e : kPrefix) {
        if (n.startsWith(e.key))
            return e.glyph;
    }
    return std::nullopt;
}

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
    return {0.6, 0.6};
}

} // namespace brand_logo

BrandLogo::BrandLogo(QString name, int size, QWidget *parent)
    : QWidget(parent), _name(std::move(name)), _size(size), _glyph(brand_logo::glyphFor(_name))
{
    setFixedSize(size, size);
    setToolTip(_name);
}

BrandLogo::~BrandLogo() = default;

void BrandLogo::paintTile(QPainter &p, const QRectF &tile, const QString &name)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double radius = tile.width() * 0.22;
    const auto glyph = brand_logo::glyphFor(name);
    if (!glyph) {
        p.setBrush(letterColor(name));
        p.drawRoundedRect(tile, radius, radius);
        QFont font = p.font();
        font.setPixelSize(std::max(1, int(tile.height() * 0.48)));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        const QString trimmed = name.trimmed();
        p.drawText(tile, Qt::AlignCenter, trimmed.isEmpty() ? u"?"_s : trimmed.left(1).toUpper());
        p.restore();
        return;
    }
    QBrush fill;
    switch (*glyph) {
    case BrandGlyph::linkedin: fill = QColor(0x0A, 0x66, 0xC2); break;
    case BrandGlyph::instagram: {
        QLinearGradient g(tile.bottomLeft(), tile.topRight());
        g.setColorAt(0, QColor(0xF5, 0x85, 0x29));
        g.setColorAt(0.5, QColor(0xDD, 0x2A, 0x7B));
        g.setColorAt(1, QColor(0x81, 0x34, 0xAF));
        fill = g;
        break;
    }
    case BrandGlyph::youtube: fill = QColor(0xFF, 0x00, 0x00); break;
    case BrandGlyph::x: fill = QColor(0x0F, 0x0F, 0x0F); break;
    case BrandGlyph::tiktok: fill = QColor(0x01, 0x01, 0x01); break;
    case BrandGlyph::facebook: fill = QColor(0x18, 0x77, 0xF2); break;
    case BrandGlyph::reddit: fill = QColor(0xFF, 0x45, 0x00); break;
    case BrandGlyph::googleDrive: fill = QColor(0xFF, 0xFF, 0xFF); break;
    case BrandGlyph::davinci: fill = QColor(0x1C, 0x1C, 0x22); break;
    case BrandGlyph::finalCut: fill = QColor(0x11, 0x18, 0x27); break;
    }
    p.setBrush(fill);
    p.drawRoundedRect(tile, radius, radius);
    const QSizeF fraction = brand_logo::canvasFraction(*glyph);
    const QSizeF canvas(tile.width() * fraction.width(), tile.height() * fraction.height());
    p.translate(tile.center() - QPointF(canvas.width() / 2, canvas.height() / 2));
    brand_logo::painterFor(*glyph)->paint(p, canvas);
    p.restore();
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintTile(p, QRectF(rect()), _name);
}
