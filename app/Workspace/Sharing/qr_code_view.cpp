#include "Workspace/Sharing/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

namespace {

constexpr int kQuietModules = 2;

} // namespace

QrCodeView::QrCodeView(int size, QWidget *parent) : QWidget(parent), _size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("QR code"));
}

void QrCodeView::setText(const QString &text)
{
    _text = text;
    _modules.clear();
    _width = 0;
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        if (QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1)) {
            _width = code->width;
            _modules.resize(size_t(_width) * size_t(_width));
            for (int i = 0; i < _width * _width; ++i)
                _modules[size_t(i)] = (code->data[i] & 1) != 0;
            QRcode_free(code);
        }
    }
    update();
}

bool QrCodeView::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _width)
        return false;
    return _modules[size_t(y) * size_t(_width) + size_t(x)];
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (_width == 0)
        return;
    const int total = _width + 2 * kQuietModules;
    const qreal module = qreal(qMin(width(), height())) / total;
    const qreal origin = (qMin(width(), height()) - module * _width) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x11, 0x18));
    for (int y = 0; y < _width; ++y) {
        for (int x = 0; x < _width; ++x) {
            if (isDark(x, y))
                p.drawRect(QRectF(origin + x * module, origin + y * module, module + 0.02, module + 0.02));
        }
    }
}
