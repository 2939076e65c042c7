#pragma once

#include "Theme/color_role.h"

#include <QColor>
#include <QMargins>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <functional>

struct AppColors;
enum class AppIcon;

// Widgets in a colour that is not one of the theme's (a workspace's accent, a platform's own, a
// status of data): the colour is painted, so no style rule is made for each colour. Size, padding
// and type come from the style sheet's classes as for any widget of their kind.
namespace accent_ink {

enum class Look {
    filled,     // the colour as ground, white text
    tinted,     // a tint of the colour as ground with its outline, the theme's text
    outlined,   // text and outline in the colour
    text,       // text in the colour only
    ringed,     // a light tint of the colour ringed in it (a round icon button that is on)
};

// An icon centred on a rounded tile of a tint of the colour, for a label's picture.
QPixmap tintedIconTile(AppIcon icon, const QColor &color, int side, int glyph, int radius, qreal fill, qreal ratio);

} // namespace accent_ink

class AccentButton final : public QPushButton {
    Q_OBJECT
public:
    AccentButton(const QString &text, const QColor &color, accent_ink::Look look, int radius, QWidget *parent = nullptr);
    QColor color() const { return _color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    accent_ink::Look _look;
    int _radius;
};

// A link-like tool button (icon beside text) in a colour of data.
class AccentToolButton final : public QToolButton {
    Q_OBJECT
public:
    AccentToolButton(const QColor &color, accent_ink::Look look, int radius, QWidget *parent = nullptr);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    accent_ink::Look _look;
    int _radius;
};

// A line of text in a colour of data, or one worked out from the active theme at each paint, so it
// follows a theme switch; plain (the text alone, its type and box from the label's classes) or on
// a tint of that colour (a status, a category, an accent). One line may be cut with an ellipsis.
class AccentLabel final : public QLabel {
    Q_OBJECT
public:
    struct Look {
        qreal fill = 0.15;     // the tint's opacity
        qreal border = 0.0;    // the outline's opacity; none at 0
        int radius = 6;
        QMargins padding{8, 2, 8, 2};
        int fontSize = 10;     // pixels; at 0 the label's classes give the type
        int fontWeight = 600;
        Qt::Alignment alignment = Qt::AlignCenter;
    };
    // The text alone in the colour.
    static Look plain() { return {.fill = 0, .radius = 0, .padding = {}, .fontSize = 0, .alignment = Qt::AlignLeft | Qt::AlignVCenter}; }
    using ColorOf = std::function<QColor(const AppColors &)>;

    AccentLabel(const QString &text, const QColor &color, QWidget *parent = nullptr);
    AccentLabel(const QString &text, ColorOf colorOf, QWidget *parent = nullptr);
    AccentLabel(const QString &text, ColorOf colorOf, const Look &look, QWidget *parent = nullptr);
    AccentLabel(const QString &text, ColorRole role, const Look &look, QWidget *parent = nullptr);
    AccentLabel(const QString &text, const QColor &color, const Look &look, QWidget *parent = nullptr);
    // The colour it is painted in now.
    QColor color() const;
    void setColor(const QColor &color);
    void setElided(bool elided);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorOf _colorOf;
    Look _look;
    bool _elided = false;
};
