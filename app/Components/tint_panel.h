#pragma once

#include <QColor>
#include <QFrame>

#include <optional>

// A rounded panel filled with a tint of one colour (a workspace's accent, a status colour) and
// outlined with another tint of it; with no colour it takes the card colours of the theme.
class TintPanel : public QFrame {
    Q_OBJECT
public:
    TintPanel(std::optional<QColor> color, qreal fill, qreal border, int radius = 16, QWidget *parent = nullptr);
    void setTint(std::optional<QColor> color, qreal fill, qreal border);
    // The whole panel drawn at this opacity (an inactive entry is drawn at half).
    void setOpacity(qreal opacity);
    std::optional<QColor> color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> _color;
    qreal _fill;
    qreal _border;
    int _radius;
    qreal _opacity = 1.0;
};
