#pragma once

#include "Theme/color_role.h"

#include <QWidget>

// A small rounded tag: a tint of a theme colour, its outline and a bold label in it
// ("NEW", "3 NEW"), or, filled, a solid count bubble.
class TintBadge final : public QWidget {
    Q_OBJECT
public:
    enum class Look { tinted, filled };
    TintBadge(QString text, ColorRole role, int fontSize = 10, Look look = Look::tinted, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QString _text;
    ColorRole _role;
    int _fontSize;
    Look _look;
};
