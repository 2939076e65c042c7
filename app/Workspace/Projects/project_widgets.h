#pragma once

#include "Routes/page_registry.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QVariant>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

// Small painted pieces shared by the Home and Projects tabs. They read the active theme when
// they paint, so a theme change needs only a repaint.

// A rounded box: the theme's card colour and card border, or a tint of one colour (fill and
// border at their own opacities). Its children are laid out on it as on any widget.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(qreal radius, QWidget *parent = nullptr);

    struct Tint {
        QColor color;
        qreal fill = 0.1;
        qreal border = 0.4;
        qreal borderWidth = 1.5;
    };
    // A tint from a function, read at each paint; none gives the card look.
    void setTint(std::function<std::optional<Tint>()> tint);
    void setRadius(qreal radius);
    // Taps anywhere that no child takes.
    void setOnTap(std::function<void()> onTap);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qreal _radius;
    std::function<std::optional<Tint>()> _tint;
    std::function<void()> _onTap;
};

// An icon in one colour on a rounded tile of the same colour at 12 % opacity.
class IconTile final : public QWidget {
    Q_OBJECT
public:
    IconTile(AppIcon icon, std::function<QColor()> color, int tileSize, int iconSize, qreal radius,
             QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(_tile, _tile); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon _icon;
    std::function<QColor()> _color;
    int _tile;
    int _iconSize;
    qreal _radius;
};

// A white bold label on a pill filled with the accent gradient.
class GradientPill final : public QAbstractButton {
    Q_OBJECT
public:
    GradientPill(const QString &text, std::optional<AppIcon> icon = std::nullopt, qreal radius = 14,
                 QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<AppIcon> _icon;
    qreal _radius;
};

namespace project_widgets {
// The colour at an opacity.
QColor alpha(QColor color, qreal opacity);
// Pushes the page of that class name with the page fade; completes with its result, or at once
// with none when the page is not part of this build.
QCoro::Task<std::optional<QVariant>> openPage(QWidget *context, QString name, pages::PageArgs args = pages::PageArgs());
// The same, for a caller that does not wait.
void openPageDetached(QWidget *context, const QString &name, pages::PageArgs args = pages::PageArgs());
// A page that is a tab of the shell around the context (Projects, Workspaces …) shows as that
// tab, with the shell's side rail; any other page opens above.
void openTabOrPageDetached(QWidget *context, const QString &name);
}
