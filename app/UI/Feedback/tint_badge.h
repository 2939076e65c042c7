#pragma once

#include "Theme/color_role.h"

#include <QWidget>

// A small rounded tag: a tint of a theme colour, its outline and a bold label in it
// ("NEW", "3 NEW"), or, filled, a solid count bubble. A fixed colour (a product's own) stands
// in for the role where the tag speaks for something outside the theme.
class TintBadge final : public QWidget {
    Q_OBJECT
public:
    enum class Look { tinted, filled };
    TintBadge(QString text, ColorRole role, int fontSize = 10, Look look = Look::tinted, QWidget *parent = nullptr);
    TintBadge(QString text, const QColor &color, int fontSize = 10, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setRole(ColorRole role);
    void setColor(const QColor &color);
    QString text() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QString _text;
    ColorRole _role;
    QColor _fixed;
    int _fontSize;
    Look _look;
};
