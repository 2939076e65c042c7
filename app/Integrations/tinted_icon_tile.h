#pragma once

#include <QColor>
#include <QLabel>

// An icon on a rounded tile in a tint of a colour that comes with the entry (a channel's, a
// page's own), which no theme gives; the tint is drawn over whatever lies beneath.
class TintedIconTile final : public QLabel {
public:
    TintedIconTile(const QColor &color, qreal alpha, qreal radius, QWidget *parent = nullptr);
    void setTint(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    qreal _alpha;
    qreal _radius;
};
