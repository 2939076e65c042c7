#pragma once

#include <QColor>

class QPainter;
class QRectF;
enum class AppIcon;

// The one look of the app's transient messages, toasts and snackbars alike: a centred card at
// most kMaxWidth wide; a success is filled with the success colour and an error with the error
// colour, anything else is a card of the theme.
namespace message_card {

enum class Tone { plain, success, error };

inline constexpr int kMaxWidth = 600;
inline constexpr int kMargin = 16;
inline constexpr int kRadius = 12;

// The card's width inside a host of this width, without shadow room.
int widthIn(int hostWidth);
// What the text and the icon are drawn in on the card (the given accent on a plain card).
QColor ink(Tone tone, const QColor &plainAccent);
// The icon as it stands on the card: a badge's white mark would vanish on a filled one, so
// there it is drawn as a line icon.
AppIcon glyph(Tone tone, AppIcon icon);
// The card with its shadow, in the active theme's colours.
void paint(QPainter &painter, const QRectF &card, Tone tone);

} // namespace message_card
