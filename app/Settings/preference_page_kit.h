#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

class QPainter;
class QWidget;

// What the look and ergonomics pages draw beyond the app's icon set.
namespace preference_kit {

// Line glyphs on the icon set's 24-unit grid.
enum class Glyph { sun, moon, autoBrightness, palette, tune, play, vibration, rows, agenda, note, grid };

QPixmap glyph(Glyph glyph, const QColor &color, int size);
// A square transparent pixmap of the size at twice its pixels, antialiased, painted by the function.
QPixmap painted(int size, const std::function<void(QPainter &)> &paint);
QIcon glyphIcon(Glyph glyph, const QColor &color, int size = 18);


} // namespace preference_kit
