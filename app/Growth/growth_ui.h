#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"

#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Pieces the growth tool screens share.
namespace growth_ui {

// The page's app bar with its back arrow and title, and the scrolling column below it.
QVBoxLayout *pageBody(QWidget *page, const QString &objectName, const QString &title, qreal maxWidth);
QLabel *text(const QString &text, const QString &classes, QWidget *parent = nullptr);
// A chip that is checked while selected.
QToolButton *choiceChip(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
// A card holding a spinner over a title and a line.
QFrame *loadingCard(const QString &objectName, const QString &title, const QString &line);
// A tinted card in the error colour: an icon, a title and the message.
QFrame *errorCard(const QString &objectName, const QString &title, const QString &message, QVBoxLayout **layout = nullptr);
// A card with a large dimmed icon, a title and a centred line.
QFrame *emptyCard(const QString &objectName, AppIcon icon, const QString &title, const QString &line);
// Puts the text on the clipboard and confirms with a floating snackbar for two seconds.
void copyText(QWidget *context, const QString &text, const QString &message);

} // namespace growth_ui
