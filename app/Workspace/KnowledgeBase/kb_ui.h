#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// Small pieces the knowledge-base screens share.
namespace kb_ui {

// How long the screens' notices stay, and the colour of failures and removal.
inline constexpr int kSnackMs = 4000;
inline constexpr QColor kRedAccent(0xFF, 0x52, 0x52);

QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr);
QToolButton *iconButton(AppIcon icon, const QColor &color, const QString &tooltip, const QString &name,
                        QWidget *parent = nullptr);
// A small bold badge: the colour's text on a 12 % tint, outlined at 30 %.
QLabel *badge(const QString &text, const QColor &color, QWidget *parent = nullptr);
// A card on the theme's card colour and border.
QWidget *card(QWidget *parent = nullptr);

} // namespace kb_ui
