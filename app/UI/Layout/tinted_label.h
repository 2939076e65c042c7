#pragma once

#include <QColor>
#include <QLabel>

// A label whose text is drawn in a colour that comes with its data (a platform's, a preset's),
// which no theme gives; its font and box come from its classes as any label's.
class TintedLabel final : public QLabel {
public:
    TintedLabel(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
};
