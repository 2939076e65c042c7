#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"

#include <QString>

#include <functional>

class QBoxLayout;
class QFrame;
class QLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Pieces the studio screens and the video job tools share.
namespace studio_ui {

// Closes the page that holds the widget, when it lies on a navigator above another one.
void closePage(QWidget *context);

// The page's body below its app bar: a vertical scroll over a centred column of the width.
// Gives the column's layout; the page's own layout receives the scroll area.
QVBoxLayout *scrollingBody(QWidget *page, QVBoxLayout *pageLayout, qreal maxWidth);

// A card frame with a vertical layout of the given spacing.
QFrame *card(QVBoxLayout **layout, const QString &objectName = {}, int spacing = 12);

// A row: icon in the primary colour, bold title and a muted line under it.
QWidget *banner(AppIcon icon, const QString &title, const QString &line, ColorRole iconRole = ColorRole::primary);

// A text button with a leading icon ("Paste", "Sample", "Copy Script").
QPushButton *textButton(AppIcon icon, const QString &text, std::function<void()> onPressed);

// An icon-only button of an app bar, with its tooltip as its accessible name.
QToolButton *iconButton(AppIcon icon, const QString &tooltip, std::function<void()> onPressed);

// Empties a layout that is rebuilt. Its widgets leave the page at once and are deleted once
// control returns to the loop: one of them may be the button whose press is being handled.
void clearLayout(QLayout *layout);

// A section heading.
QLabel *heading(const QString &text);

} // namespace studio_ui
