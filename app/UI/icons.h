#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QRectF;

// The studio's own line-icon set (24-unit grid).
enum class AppIcon {
    check, close, checkCircle, errorCircle, infoCircle, warning, errorOutline, infoOutline,
    lightbulb, visibility, visibilityOff, refresh, copy, globe, briefcase, camera, playScreen,
    hashTag, forum, musicNote, thumbUp, verified, chevronLeft, chevronRight, chevronDown, chevronUp,
    sparkles, build, diagnostics, search, settings, plus, mic, history, magicWand, home, folder,
    business, calendar, explore, trash, edit, download, upload, link, image, video, send, star,
    heart, moreHorizontal, logout, user, lock,
};

namespace icons {

// The icon drawn in one colour inside the rectangle.
void paint(QPainter &painter, const QRectF &rect, AppIcon icon, const QColor &color);
QPixmap pixmap(AppIcon icon, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(AppIcon icon, const QColor &color, int size = 20);

} // namespace icons

// Which colour of the active theme a widget paints with; lets custom-painted widgets follow
// theme changes without keeping a colour of their own.
enum class ColorRole {
    background, surface, surfaceElevated, card, cardBorder, primary, primaryDark, secondary,
    accent, accentGradientEnd, textPrimary, textSecondary, textTertiary, textOnPrimary, success,
    warning, error, info, divider,
};
QColor colorFor(ColorRole role);

// A single icon painted in a theme colour (or a fixed one), repainted on theme changes.
class IconView final : public QWidget {
    Q_OBJECT
public:
    IconView(AppIcon icon, ColorRole role, int size, QWidget *parent = nullptr);
    void setIcon(AppIcon icon);
    void setRole(ColorRole role);
    void setFixedColor(const QColor &color);   // overrides the role
    AppIcon iconKind() const { return _icon; }
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon _icon;
    ColorRole _role;
    QColor _fixed;
    int _size;
};
