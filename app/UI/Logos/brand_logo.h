#pragma once

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class LogoPainter;

// Which glyph a loose platform or integration name shows.
enum class BrandGlyph { linkedin, instagram, youtube, x, tiktok, facebook, reddit, googleDrive, davinci, finalCut };

namespace brand_logo {
// The brand of a loose name ("LinkedIn", "twitter", "Google Drive", "final_cut_pro"), or none.
std::optional<BrandGlyph> glyphFor(const QString &name);
std::unique_ptr<LogoPainter> painterFor(BrandGlyph glyph);
// The painter's canvas as fractions of the tile's side.
QSizeF canvasFraction(BrandGlyph glyph);
} // namespace brand_logo

// The logo of a platform or integration: a rounded tile in the brand's colours with its glyph
// centred; an unknown name gets a letter badge.
class BrandLogo final : public QWidget {
    Q_OBJECT
public:
    explicit BrandLogo(QString name, int size = 32, QWidget *parent = nullptr);
    ~BrandLogo() override;

    std::optional<BrandGlyph> glyph() const { return _glyph; }
    QSize sizeHint() const override { return QSize(_size, _size); }
    // Paints the tile at the given side into any painter (the widget and pictures use it).
    static void paintTile(QPainter &painter, const QRectF &tile, const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    int _size;
    std::optional<BrandGlyph> _glyph;
};
