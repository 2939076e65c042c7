#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces the video job tools' forms and cards share.
namespace video_job_ui {

// A selectable tile: a checkable chip holding a column of labels, tinted and bordered with the
// accent colour while checked.
QPushButton *tile(const QString &objectName, QVBoxLayout **content);
// A label inside a tile, which lets the tile take the clicks.
QLabel *tileLabel(const QString &text, const QString &classes);

// A numbered step of an explanation panel: the number in a filled circle, the bold title with
// ": " and the description, wrapping as needed.
QWidget *step(int number, const QString &title, const QString &description);
// The text of a step's label, for a step whose description follows the form.
QString stepText(const QString &title, const QString &description);

// A thin line between the rows of a card.
QWidget *divider();

// A switch row: the title over a muted line, the switch at the end.
QWidget *switchRow(QCheckBox **box, const QString &title, const QString &line, const QString &objectName);

// A small shape of an aspect ratio ("9:16", "1:1", "16:9") drawn as an outlined frame.
QWidget *ratioIcon(const QString &ratio, QWidget *parent = nullptr);
// A small dot of a colour.
QWidget *dot(const QColor &color, int diameter = 10);

} // namespace video_job_ui
