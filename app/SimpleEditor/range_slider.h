#pragma once

#include <QWidget>

// A slider with two handles over 0..maximum in a fixed number of steps; the handles never
// cross. Painted in the theme's accent.
class RangeSlider final : public QWidget {
    Q_OBJECT
public:
    explicit RangeSlider(QWidget *parent = nullptr);

    void setRange(double maximum, int steps);
    void setValues(double start, double end);
    double maximum() const { return _maximum; }
    int steps() const { return _steps; }
    double start() const { return _start; }
    double end() const { return _end; }
    QSize sizeHint() const override { return {240, 28}; }

signals:
    // While a handle is dragged, and for the arrow keys.
    void valuesChanged(double start, double end);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double valueAt(int x) const;
    int xOf(double value) const;
    double snapped(double value) const;
    void moveHandle(bool startHandle, double value);

    double _maximum = 1;
    int _steps = 2;
    double _start = 0;
    double _end = 1;
    int _dragging = -1;  // 0: start, 1: end
    bool _focusEnd = false;
};
