#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QString>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the account and preference pages share: the page frame with its back arrow, the
// upper-case section heading with its caption, a card of rows and a switch row.
namespace settings_parts {

// Stands the page on PageFrame: its title bar with the back arrow, the title and an optional
// action at the right, and a scrolling column of the width. Gives the column's layout.
QVBoxLayout *scaffold(QWidget *page, const QString &title, int maxWidth = 760, QWidget *action = nullptr);

// Shows the scaffold's back arrow only while it can close the page: when the page lies above
// another on its navigator, or is the first page of a navigator whose owner closes it (the
// settings pane). Alone on a navigator there is nothing to go back to. Called when it is shown.
void showBackArrowWhenClosable(QWidget *page);

QWidget *sectionHeader(const QString &title, const QString &caption);

// The card at the top of a page: a large icon tile, a title and one line on the page's purpose.
QFrame *headerCard(AppIcon icon, const QColor &color, const QString &title, const QString &line);

// A card whose rows the caller adds to the layout given back.
QFrame *card(QVBoxLayout **rows);

// A divider between the rows of a card, inset 16 on both sides.
QWidget *divider();

// The icon on a rounded square tinted with its colour, at the opacity given; a role's colour
// follows a theme switch.
QLabel *iconTile(AppIcon icon, const QColor &color, int size = 36, qreal tint = 0.15, QWidget *parent = nullptr);
QLabel *iconTile(AppIcon icon, ColorRole role, int size = 36, qreal tint = 0.15, QWidget *parent = nullptr);

// A row: icon tile, title and description, and a switch at the right, given back in box. A
// tinted switch's track takes the row's colour while it is on; otherwise the theme's.
enum class SwitchTrack { theme, rowColour };
QWidget *switchRow(AppIcon icon, const QColor &color, const QString &title, const QString &description,
                   QCheckBox **box, SwitchTrack track = SwitchTrack::theme);

QLabel *label(const QString &text, const QString &classes);

} // namespace settings_parts
