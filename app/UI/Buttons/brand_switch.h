#pragma once

#include <QCheckBox>
#include <QColor>

// A switch whose track takes a platform's own colour while it is on; the rest follows the theme.
// Keyboard focus draws a ring around the track.
class BrandSwitch final : public QCheckBox {
    Q_OBJECT
public:
    // An invalid colour: the theme's primary colour.
    BrandSwitch(const QString &text, const QColor &onColor, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    QColor _on;
};
