/*
 * Draws a two-handled slider and turns mouse and arrow-key input into a start and an end value.
 * Pixels become values through valueAt and values become pixels through xOf, both with the same
 * half-handle margin at the sides. Dragging and the Left and Right keys all end in moveHandle,
 * which snaps the value, stops one handle at the other, repaints and emits valuesChanged.
 * setValues stores without emitting and clamps to the current maximum, so setRange has to come
 * first.
 */
#include "SimpleEditor/range_slider.h"

#include "Theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHandle = 16;

} // namespace

RangeSlider::RangeSlider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RangeSlider::setRange(double maximum, int steps)
{
    // A maximum of zero or less becomes 1 and steps are at least 1, since later code divides by
    // both.
    _maximum = maximum > 0 ? maximum : 1;
    _steps = std::max(steps, 1);
    update();
}

void RangeSlider::setValues(double start, double end)
{
    _start = std::clamp(std::min(start, end), 0.0, _maximum);
    _end = std::clamp(std::max(start, end), 0.0, _maximum);
    update();
}

double RangeSlider::valueAt(int x) const
{
    // At width 240 the span is 224, so x = 120 gives 112 / 224, half the maximum.
    const int left = kHandle / 2;
    const int span = std::max(1, width() - kHandle);
    return std::clamp(double(x - left) / span, 0.0, 1.0) * _maximum;
}

int RangeSlider::xOf(double value) const
{
    return kHandle / 2 + int(std::lround(value / _maximum * std::max(1, width() - kHandle)));
}

double RangeSlider::snapped(double value) const
{
    // With maximum 10 and 20 steps the step is 0.5, so 3.3 becomes 3.5.
    const double step = _maximum / _steps;
    return std::clamp(std::round(value / step) * step, 0.0, _maximum);
}

void RangeSlider::moveHandle(bool startHandle, double value)
{
    value = snapped(value);
    if (startHandle)
        _start = std::min(value, _end);
    else
        _end = std::max(value, _start);
    update();
    emit valuesChanged(_start, _end);
}

void RangeSlider::paintEvent(QPaintEvent *)
{
    const auto colors = AppThemeContext::colors(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int mid = height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.divider);
    painter.drawRoundedRect(QRect(kHandle / 2, mid - 2, width() - kHandle, 4), 2, 2);
    painter.setBrush(colors.primary);
    painter.drawRoundedRect(QRect(QPoint(xOf(_start), mid - 2), QPoint(xOf(_end), mid + 2)), 2, 2);
    for (int i = 0; i < 2; ++i) {
        const int x = xOf(i == 0 ? _start : _end);
        painter.setBrush(colors.primary);
        painter.setPen(QPen(colors.surface, 2));
        painter.drawEllipse(QPoint(x, mid), kHandle / 2, kHandle / 2);
        if (hasFocus() && _focusEnd == (i == 1)) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colors.primary, 1));
            painter.drawEllipse(QPoint(x, mid), kHandle / 2 + 3, kHandle / 2 + 3);
        }
    }
}

void RangeSlider::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    // The nearer handle is taken and a tie goes to the start. When both handles sit on one spot, a
    // press to the right takes the end, so they can be pulled apart either way.
    _dragging = std::abs(x - xOf(_start)) <= std::abs(x - xOf(_end)) && !(x > xOf(_end)) ? 0 : 1;
    _focusEnd = _dragging == 1;
    moveHandle(_dragging == 0, valueAt(x));
}

void RangeSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging >= 0)
        moveHandle(_dragging == 0, valueAt(int(event->position().x())));
}

void RangeSlider::mouseReleaseEvent(QMouseEvent *)
{
    _dragging = -1;
}

void RangeSlider::keyPressEvent(QKeyEvent *event)
{
    const double step = _maximum / _steps;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down switch which handle Left and Right move.
        _focusEnd = !_focusEnd;
        update();
        return;
    case Qt::Key_Left:
        moveHandle(!_focusEnd, (_focusEnd ? _end : _start) - step);
        return;
    case Qt::Key_Right:
        moveHandle(!_focusEnd, (_focusEnd ? _end : _start) + step);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
