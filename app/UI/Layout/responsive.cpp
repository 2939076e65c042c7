/*
 * A window width selects a breakpoint, and the breakpoint selects the side gutter and how far a
 * base width may grow. ResponsiveBody applies both to a child that it places itself, without a
 * QLayout, so it also answers size questions and layout requests for it. The breakpoint comes from
 * the top-level window but the space from the body's own rectangle, so a narrow pane in a wide
 * window still gets the wide gutter.
 */
#include "UI/Layout/responsive.h"

#include <QEvent>

#include <algorithm>

namespace responsive {

Breakpoint breakpointFor(qreal width)
{
    // Each bound belongs to the wider class: 639 is mobile, 640 is tablet.
    if (width < kTabletFrom)
        return Breakpoint::mobile;
    if (width < kLaptopFrom)
        return Breakpoint::tablet;
    if (width < kDesktopFrom)
        return Breakpoint::laptop;
    return Breakpoint::desktop;
}

int gutterFor(Breakpoint bp)
{
    switch (bp) {
    case Breakpoint::mobile: return 16;
    case Breakpoint::tablet: return 24;
    case Breakpoint::laptop: return 32;
    case Breakpoint::desktop: return 40;
    }
    return 16;
}

qreal adaptiveMaxWidth(qreal screenWidth, qreal baseWidth)
{
    qreal factor = 1.0;
    switch (breakpointFor(screenWidth)) {
    case Breakpoint::mobile: factor = 1.0; break;
    case Breakpoint::tablet: factor = 1.35; break;
    case Breakpoint::laptop: factor = 1.75; break;
    case Breakpoint::desktop: factor = 2.2; break;
    }
    // At a width of 1100, a base of 1200 gives 2100 and is cut to 1920. A base of 2000 raises the
    // upper bound to 2000, because std::clamp needs its low bound not above its high one.
    return std::clamp(baseWidth * factor, baseWidth, std::max(baseWidth, kMaxContentWidth));
}

qreal adaptiveMaxWidth(const QWidget *context, qreal baseWidth)
{
    return adaptiveMaxWidth(ResponsiveContext::of(context).screenWidth(), baseWidth);
}

} // namespace responsive

ResponsiveContext ResponsiveContext::of(const QWidget *context)
{
    if (!context)
        return ResponsiveContext(0);
    return ResponsiveContext(context->window()->width());
}

ResponsiveBody::ResponsiveBody(QWidget *child, qreal maxWidth, bool fullWidth, std::optional<QMargins> insets, QWidget *parent)
    : QWidget(parent), _child(child), _maxWidth(maxWidth), _fullWidth(fullWidth), _insets(insets)
{
    // Scroll areas ask the policy, not the widget, whether the height follows the width.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (child)
        child->setParent(this);
}

QMargins ResponsiveBody::currentInsets() const
{
    if (_insets)
        return *_insets;
    const int gutter = ResponsiveContext::of(this).gutter();
    return QMargins(gutter, 16, gutter, 16);
}

int ResponsiveBody::childWidthFor(int innerWidth) const
{
    return _fullWidth ? innerWidth : std::min(innerWidth, int(responsive::adaptiveMaxWidth(this, _maxWidth)));
}

QRect ResponsiveBody::childRect() const
{
    const QRect inner = rect().marginsRemoved(currentInsets());
    const int w = childWidthFor(inner.width());
    // In a 1440 window, a body as wide with base 400 has 1360 inside the gutters; the child gets
    // 880 and starts at 40 + 240 = 280.
    const int x = inner.left() + (inner.width() - w) / 2;
    return QRect(x, inner.top(), std::max(0, w), std::max(0, inner.height()));
}

QSize ResponsiveBody::sizeHint() const
{
    const QMargins m = currentInsets();
    const QSize child = _child ? _child->sizeHint() : QSize();
    return child.grownBy(m);
}

QSize ResponsiveBody::minimumSizeHint() const
{
    const QMargins m = currentInsets();
    const QSize child = _child ? _child->minimumSizeHint() : QSize();
    // A missing hint is (-1, -1); raising it to zero keeps the margins whole.
    return child.expandedTo(QSize(0, 0)).grownBy(m);
}

int ResponsiveBody::heightForWidth(int width) const
{
    const QMargins m = currentInsets();
    if (!_child)
        return m.top() + m.bottom();
    // Margins wider than the body would give a negative width.
    const int childWidth = std::max(0, childWidthFor(width - m.left() - m.right()));
    // A negative answer means no preference, so the size hint's height is used.
    const int wanted = _child->hasHeightForWidth() ? _child->heightForWidth(childWidth) : -1;
    const int height = wanted >= 0 ? wanted : _child->sizeHint().height();
    return std::max(height, _child->minimumSizeHint().height()) + m.top() + m.bottom();
}

void ResponsiveBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_child)
        _child->setGeometry(childRect());
}

bool ResponsiveBody::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && _child) {
        // With no layout here, Qt posts the child's changed hints to this widget as a
        // LayoutRequest.
        _child->setGeometry(childRect());
        updateGeometry();   // what the child wants changed: the scroll area asks again
    }
    return QWidget::event(event);
}
