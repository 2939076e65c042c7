#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;

namespace integration_logo {
// The logo of one connector kind in a rounded square; an unknown kind draws the accent-coloured
// square with a puzzle piece.
void paint(QPainter &painter, const QRectF &square, const QString &logoType, const QColor &accent);
// True for the kinds this file draws a mark of its own for (the editors come from BrandLogo).
bool isKnown(const QString &logoType);
} // namespace integration_logo

// A connector logo as a widget of `size` by `size` logical pixels.
class IntegrationLogo final : public QWidget {
    Q_OBJECT
public:
    IntegrationLogo(QString logoType, QColor accent, int size, QWidget *parent = nullptr);
    const QString &logoType() const { return _logoType; }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _logoType;
    QColor _accent;
    int _size;
};
