#pragma once

#include "Theme/color_role.h"

#include <QLabel>
#include <QMargins>

#include <functional>

struct AppColors;

// A short text in a colour over a tint of that colour (a status, a category, an accent), or the
// text alone in it (plain()). The colour is worked out from the active theme each time the label
// is painted, so it follows a theme switch; a colour that comes with the data (a platform's, a
// preset's), which no theme gives, stays as given.
class TintLabel final : public QLabel {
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
    // The text alone in the colour, its type and box from the label's classes as any label's.
    static Look plain() { return {.fill = 0, .radius = 0, .padding = {}, .fontSize = 0, .alignment = Qt::AlignLeft | Qt::AlignVCenter}; }
    using ColorOf = std::function<QColor(const AppColors &)>;

    TintLabel(const QString &text, ColorOf colorOf, const Look &look, QWidget *parent = nullptr);
    TintLabel(const QString &text, ColorRole role, const Look &look, QWidget *parent = nullptr);
    TintLabel(const QString &text, const QColor &color, const Look &look, QWidget *parent = nullptr);

    // The colour it is painted in now.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorOf _colorOf;
    Look _look;
};
