#pragma once

#include <QColor>
#include <QLabel>

#include <functional>

// A label whose text is drawn in a colour that comes with its data (a platform's, a preset's),
// which no theme gives, or in a colour read when it is drawn (one that follows the theme); its
// font and box come from its classes as any label's.
class TintedLabel final : public QLabel {
public:
    TintedLabel(const QString &text, const QColor &color, QWidget *parent = nullptr);
    TintedLabel(const QString &text, std::function<QColor()> color, QWidget *parent = nullptr);
    QColor color() const { return _color(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> _color;
};
