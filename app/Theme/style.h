#pragma once

#include <QString>

class QRect;
class QWidget;

// Widgets carry style classes, never colours: the generated style sheet gives each class its
// look in the active theme. Classes are kept in the "class" property, separated by spaces.
namespace style {

void addClass(QWidget *widget, const QString &cls);
void removeClass(QWidget *widget, const QString &cls);
void setClass(QWidget *widget, const QString &classes);   // replaces every class
void toggleClass(QWidget *widget, const QString &cls, bool on);
bool hasClass(const QWidget *widget, const QString &cls);
// Gives the widget a tone: its tone classes ("tone-text", "tone-fill", …) draw in that colour,
// by rules in the sheet of the page it stands on (page_sheet), never in the application's.
// A tone is an accent's name (accentName) or a theme colour ("primary", "success", "warning",
// "error", "info", "text", "text2", "text3"), which follows the active theme.
void setTone(QWidget *widget, const QString &tone);
// Re-applies the style sheet after a property the sheet reads has changed.
void repolish(QWidget *widget);
// Cuts a pop-up window to its rounded panel. A translucent window's corners are black where the
// desktop does not composite; a window shaped this way shows no corners whatever the desktop.
void roundWindow(QWidget *window, const QRect &panel, qreal radius);

} // namespace style
