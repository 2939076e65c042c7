#pragma once

#include "Models/social_post.h"
#include "UI/icons.h"

#include <QColor>
#include <QPixmap>

class QFont;
class QPainter;
class QRect;
struct AppColors;

// Colours, icons and the small painted pieces that every calendar view shares.
namespace calendar_style {

// The colour set the app shows now.
AppColors colors();
QColor statusColor(const AppColors &colors, PostStatus status);
AppIcon platformIcon(const QString &id);
// A month chip: tinted with the status colour, a bar on its left, the platform icon and one
// line of the text ("Untitled" when empty).
void paintChip(QPainter &painter, const QRect &rect, const SocialPost &post, const QColor &status, const QFont &font);
// The picture under the pointer while a post is dragged.
QPixmap ghostPixmap(const SocialPost &post, qreal devicePixelRatio);

} // namespace calendar_style
