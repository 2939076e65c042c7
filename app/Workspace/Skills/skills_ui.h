#pragma once

#include <QColor>
#include <QString>

class QFont;
class QLabel;
class QPushButton;
class QWidget;

// Small pieces the skills tab and its sheets share.
namespace skills_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr);
// The colour emoji face the setup installs, at a pixel size; the text face stays as fallback.
QFont emojiFont(int pixelSize);
// A square tile with an emoji, filled with the colour at 12% and outlined with it at 20%.
QWidget *emojiTile(const QString &emoji, const QColor &color, int size, int emojiSize, QWidget *parent = nullptr);
// A small rounded label in the colour on the colour at the given opacity.
QLabel *badge(const QString &text, const QColor &color, QWidget *parent = nullptr, qreal fill = 0.12);
// A button filled with the colour, white text.
QPushButton *filledButton(const QString &text, const QColor &color, const QString &objectName,
                          QWidget *parent = nullptr);

} // namespace skills_ui
