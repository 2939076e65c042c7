#pragma once

#include "Models/social_post.h"
#include "UI/icons.h"

#include <QColor>
#include <QHash>
#include <QPixmap>

class QPushButton;
class QWidget;

#include <memory>
#include <utility>

class QFont;
class QPainter;
class QRect;
class QSize;
struct AppColors;

// Colours, icons and the small painted pieces that every calendar view shares.
namespace calendar_style {

// The colour set the app shows now.
AppColors colors();
QColor statusColor(const AppColors &colors, PostStatus status);
AppIcon platformIcon(const QString &id);
// The one-line labels of the month chips, each elided to its width and laid out once. Eliding
// and shaping a post's text is most of a chip's paint; a repaint of the same chip at the same
// width and font draws the glyphs already shaped. A label follows the post's text, the width,
// the font and the direction, so a changed post or a resized grid never shows a stale one.
class ChipLabels {
public:
    // Enough for the chips of a month under every platform filter; beyond it all are dropped.
    static constexpr qsizetype kCapacity = 1024;

    ChipLabels();
    ~ChipLabels();
    ChipLabels(const ChipLabels &) = delete;
    ChipLabels &operator=(const ChipLabels &) = delete;

    // Draws the post's text in the font and the painter's pen as QPainter::drawText(rect,
    // Qt::AlignLeft | Qt::AlignVCenter, …) draws it elided to the rectangle's width.
    void draw(QPainter &painter, const QRect &rect, const SocialPost &post, const QFont &font);
    // Lays a label out before its first paint; false when it was laid out already.
    bool prepare(const SocialPost &post, const QFont &font, int width, Qt::LayoutDirection direction);
    // The text a chip of this width shows for the post.
    static QString labelText(const SocialPost &post, const QFont &font, int width);

private:
    struct Label;
    // The post's label, and whether it was laid out just now.
    std::pair<std::shared_ptr<Label>, bool> labelFor(const SocialPost &post, const QFont &font, int width,
                                                     Qt::LayoutDirection direction);
    QHash<QString, std::shared_ptr<Label>> _labels;   // by post id
};

// Where a chip's text goes inside the chip.
QRect chipTextRect(const QRect &chip);
// A month chip: tinted with the status colour, a bar on its left, the platform icon and one
// line of the text ("Untitled" when empty).
void paintChip(QPainter &painter, const QRect &rect, const SocialPost &post, const QColor &status, const QFont &font,
               ChipLabels &labels);
// A rounded box in its fill and a 1 px border, drawn once for each look and kept: the calendar's
// cells, cards and rows share a few sizes, and stroking their rounded borders anew was a good
// part of each paint.
QPixmap boxPicture(const QSize &size, const QColor &fill, const QColor &border, qreal radius, qreal devicePixelRatio);
// The picture under the pointer while a post is dragged.
QPixmap ghostPixmap(const SocialPost &post, qreal devicePixelRatio);

// Gives a widget just built its classes. One never polished yet takes them into its first
// polish, as it is shown or measured in a list; a polish now would be done again then, and in
// a view of many posts those polishes are most of its frame.
void tag(QWidget *widget, const QString &classes);

// Keeps a chip with an icon wide enough for its whole text and its icon. The style sheet sizes
// such a chip from its text measured as a mnemonic ("Before & after" loses its "&") and, drawn
// right to left, without its icon; and a chip takes the window's font only once it is shown. So
// the room is asked of the style for what is drawn, again whenever the font or the polish changes.
void keepChipWhole(QPushButton *chip);

} // namespace calendar_style
