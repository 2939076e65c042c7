#pragma once

#include "Theme/color_role.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

// The studio's own line-icon set (24-unit grid).
enum class AppIcon {
    check, close, checkCircle, errorCircle, infoCircle, warning, errorOutline, infoOutline,
    lightbulb, visibility, visibilityOff, refresh, copy, globe, briefcase, camera, playScreen,
    hashTag, forum, musicNote, thumbUp, verified, chevronLeft, chevronRight, chevronDown, chevronUp,
    sparkles, build, diagnostics, search, settings, plus, mic, history, magicWand, home, folder,
    business, calendar, explore, trash, edit, download, upload, link, image, video, send, star,
    heart, moreHorizontal, logout, user, lock, trendingUp, radar, pdfFile, swapVertical, list, addCircle,
    uploadFile, editNote, notes, calculator, restore, openInNew, atSign, playCircle, tableChart, grid, palette,
    inventory, helpCircle, article, moreVertical, clock, viewMonth, viewWeek, viewDay, viewAgenda, linkOff,
    flash, layers, viewCarousel, storefront, bookmark, contentPaste, closedCaption, subtitles, fingerprint,
    travelExplore, psychology, hub, adClick, target, personPin, package, tune, videoLibrary, videoFile, cloud,
    translate,
    cloudOff, terminal,
};

namespace icons {

// The icon drawn in one colour inside the rectangle.
void paint(QPainter &painter, const QRectF &rect, AppIcon icon, const QColor &color);
QPixmap pixmap(AppIcon icon, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(AppIcon icon, const QColor &color, int size = 20);
// The icon in the role's colour of the theme active when it paints (the tertiary text colour
// while disabled), so it follows a theme switch without being set again.
QIcon icon(AppIcon icon, ColorRole role);

} // namespace icons
