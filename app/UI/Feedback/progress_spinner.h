/*
 * Declares a fixed-size widget that animates itself while shown; callers only choose its size,
 * stroke and colour.
 */
#pragma once

#include "Theme/color_role.h"

#include <QWidget>

class QVariantAnimation;

// A circular, indeterminate progress spinner in a theme colour (or a fixed one).
class ProgressSpinner final : public QWidget {
    Q_OBJECT
public:
    ProgressSpinner(int diameter, qreal strokeWidth, ColorRole role, QWidget *parent = nullptr);
    void setFixedColor(const QColor &color);
    QSize sizeHint() const override { return QSize(_diameter, _diameter); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _diameter;
    qreal _stroke;
    ColorRole _role;
    // While this is invalid, the colour of _role is used.
    QColor _fixed;
    // Gives an arc of about 201 degrees if painted before the animation has set a phase.
    qreal _phase = 0.3;
    QVariantAnimation *_spin = nullptr;
};
