#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"
#include "UI/icon_view.h"

#include <QWidget>

// A single icon painted in a theme colour (or a fixed one), repainted on theme changes.
class IconView final : public QWidget {
    Q_OBJECT
public:
    IconView(AppIcon icon, ColorRole role, int size, QWidget *parent = nullptr);
    void setIcon(AppIcon icon);
    void setRole(ColorRole role);
    void setFixedColor(const QColor &color);   // overrides the role
    AppIcon iconKind() const { return _icon; }
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon _icon;
    ColorRole _role;
    QColor _fixed;
    int _size;
};
