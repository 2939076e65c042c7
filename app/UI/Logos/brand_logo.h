#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class LogoPainter;

// Which vector glyph a badge draws (the marks that are not letters or icons).
enum class BrandGlyph { linkedin, instagram, youtube, x, tiktok, facebook, reddit, googleDrive, davinci, finalCut };

// The badge a loose name picks, in the order the rules are tried.
enum class BrandKind {
    linkedin, instagram, youtube, x, tiktok, facebook, threads, reddit, pinterest, whatsapp, telegram, notion,
    calendly, googleDrive, googleSheets, googleCalendar, davinci, premierePro, afterEffects, finalCutPro, apple,
    google, fallback,
};

namespace brand_logo {
// Lower case without white space, "_" or "-": "Final Cut Pro" and "final_cut-pro" give "finalcutpro".
QString normalizeName(const QString &name);
BrandKind kindFor(const QString &name);
// The vector glyph of the name's badge, when its mark is one.
std::optional<BrandGlyph> glyphFor(const QString &name);
std::unique_ptr<LogoPainter> painterFor(BrandGlyph glyph);
// The painter's canvas as fractions of the tile's side.
QSizeF canvasFraction(BrandGlyph glyph);
// The letter of the fallback badge: the name's first character upper-cased, "?" when empty.
QString fallbackLetter(const QString &name);
} // namespace brand_logo

// One finished badge: background, optional hairline border and its mark.
struct BrandBadge {
    enum class Mark { painter, text, phone, send, table, apple };
    QBrush background{};
    std::optional<QColor> border{};
    double cornerShare = 0.22;
    Mark mark = Mark::text;
    std::optional<BrandGlyph> glyph{};
    QString text{};
    QColor ink = Qt::white;
    double markShare = 0.5;  // the text's font size or the glyph's side, as a share of the side
    int weight = 700;
    bool italic = false;
    bool serif = false;
};

// A small square badge for a platform, service or video editor from a loosely written name;
// names that match no rule get a neutral badge with their first letter.
class BrandLogo final : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(QString name, int size = 32, QWidget *parent = nullptr);
    ~BrandLogo() override;

    BrandKind kind() const { return _kind; }
    std::optional<BrandGlyph> glyph() const { return brand_logo::glyphFor(_name); }
    QSize sizeHint() const override { return QSize(_size, _size); }
    // Paints the badge into any painter (the widget and pictures use it).
    static void paintTile(QPainter &painter, const QRectF &tile, const QString &name);
    // The badge of a name, as the widget draws it.
    static BrandBadge badgeFor(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static BrandBadge _buildLinkedIn();
    static BrandBadge _buildInstagram();
    static BrandBadge _buildYouTube();
    static BrandBadge _buildX();
    static BrandBadge _buildTikTok();
    static BrandBadge _buildFacebook();
    static BrandBadge _buildThreads();
    static BrandBadge _buildReddit();
    static BrandBadge _buildPinterest();
    static BrandBadge _buildWhatsApp();
    static BrandBadge _buildTelegram();
    static BrandBadge _buildNotion();
    static BrandBadge _buildCalendly();
    static BrandBadge _buildGoogleDrive();
    static BrandBadge _buildGoogleSheets();
    static BrandBadge _buildGoogleCalendar();
    static BrandBadge _buildDaVinci();
    static BrandBadge _buildPremierePro();
    static BrandBadge _buildAfterEffects();
    static BrandBadge _buildFinalCutPro();
    static BrandBadge _buildApple();
    static BrandBadge _buildGoogle();
    static BrandBadge _buildFallback(const QString &name);

    QString _name;
    int _size;
    BrandKind _kind;
};
