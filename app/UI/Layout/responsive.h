#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

// Width classes, in order: screens compare positions ("laptop or wider").
enum class Breakpoint { mobile, tablet, laptop, desktop };

namespace responsive {

inline constexpr qreal kTabletFrom = 640;
inline constexpr qreal kLaptopFrom = 1024;
inline constexpr qreal kDesktopFrom = 1440;
inline constexpr qreal kSideNavFrom = 900;
inline constexpr qreal kMaxContentWidth = 1920;

Breakpoint breakpointFor(qreal width);
int gutterFor(Breakpoint bp);
// The base width widened by the breakpoint (1, 1.35, 1.75, 2.2), kept within base..1920.
qreal adaptiveMaxWidth(qreal screenWidth, qreal baseWidth);
qreal adaptiveMaxWidth(const QWidget *context, qreal baseWidth);

} // namespace responsive

// The breakpoint facts of the window that a widget belongs to.
class ResponsiveContext {
public:
    explicit ResponsiveContext(qreal screenWidth) : _width(screenWidth) {}
    static ResponsiveContext of(const QWidget *context);

    qreal screenWidth() const { return _width; }
    Breakpoint bp() const { return responsive::breakpointFor(_width); }
    int gutter() const { return responsive::gutterFor(bp()); }
    bool isDesktop() const { return bp() == Breakpoint::desktop; }
    bool hasSideNav() const { return _width >= responsive::kSideNavFrom; }

private:
    qreal _width;
};

// The centred page body: the child fills the width up to the adaptive maximum (or all of it in
// full-width mode), inset by the breakpoint's gutter at the sides and 16 above and below unless
// insets are given.
class ResponsiveBody final : public QWidget {
    Q_OBJECT
public:
    ResponsiveBody(QWidget *child, qreal maxWidth = 1200, bool fullWidth = false,
                   std::optional<QMargins> insets = std::nullopt, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // As tall as the child wants at the width it gets: a scroll area then scrolls a long body
    // rather than squeezing what is in it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The rectangle the child gets at the current size.
    QRect childRect() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QMargins currentInsets() const;
    int childWidthFor(int innerWidth) const;

    QPointer<QWidget> _child;
    qreal _maxWidth;
    bool _fullWidth;
    std::optional<QMargins> _insets;
};
