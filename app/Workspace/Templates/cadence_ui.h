#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QIcon;
class QLabel;
class QPushButton;
struct CadenceChoice;

// Small pieces that the cadences screen and its sheets share.
namespace cadence_ui {

// A colour at an opacity, as a style sheet writes it.
QString rgba(const QColor &color, qreal alpha);
QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr);
// A bold label in a colour on a tint of it.
QLabel *badge(const QString &text, const QColor &color, QWidget *parent = nullptr);
// An icon and a text on a tint of a colour.
QWidget *pill(AppIcon icon, const QString &text, const QColor &color, QWidget *parent = nullptr);
// An icon for a chip: in the colour while the chip is off, white on the filled chip.
QIcon chipIcon(AppIcon icon, const QColor &color);

} // namespace cadence_ui

// A wrapping row of single-choice chips: the chip whose id the getter gives is selected (none
// when it matches no chip); choosing another chip hands its id to the setter. Choosing the
// selected chip again changes nothing.
class ChoiceChips final : public QWidget {
    Q_OBJECT
public:
    ChoiceChips(const QList<CadenceChoice> &choices, std::function<QString()> current,
                std::function<void(const QString &)> choose, QWidget *parent = nullptr);
    // Selects the chip of the current value again.
    void refresh();
    QPushButton *chip(const QString &id) const;
    QString selectedId() const;

private:
    std::function<QString()> _current;
    QList<std::pair<QString, QPushButton *>> _chips;
};
