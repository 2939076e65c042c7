#pragma once

#include <QWidget>

#include <vector>

// A QR code of a text, dark modules on white with a quiet zone, scaled to the widget.
class QrCodeView final : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(int size, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return _text; }
    // Modules per side, 0 when nothing is encoded.
    int moduleCount() const { return _width; }
    bool isDark(int x, int y) const;
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    int _size;
    int _width = 0;
    std::vector<bool> _modules;
};
