/*
 * Encodes a text into a square grid of modules and paints it on white. setText stores the
 * encoder's result, so each paint reuses it. A width of 0 marks a blank view, for which painting
 * stops after the background.
 */
#include "Workspace/Sharing/qr_code_view.h"

#include "Platform/app_module.h"
#include "Platform/qr_codes_module.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QPainter>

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
        try {
            auto *encode = app_module::function<qr_codes_module::Encode>(qr_codes_module::name, qr_codes_module::encodeSymbol);
            if (!encode(text.toUtf8(), _modules, _width)) {
                _modules.clear();
                _width = 0;
            }
        } catch (const AppError &error) {
            // The view stays blank, as for a text that cannot be encoded.
            qCWarning(lcMedia).noquote() << error.message();
        }
    }
    update();
}

bool QrCodeView::isDark(int x, int y) const
{
    // Rows lie one after another: at width 21, x = 3 and y = 2 read index 45. Outside the grid
    // everything counts as light.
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
    // For 21 modules in a 100-unit widget, total is 25, module is 4 and origin is (100 - 84) / 2 =
    // 8, two light modules.
    const int total = _width + 2 * kQuietModules;
    const qreal module = qreal(qMin(width(), height())) / total;
    const qreal origin = (qMin(width(), height()) - module * _width) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x11, 0x11, 0x18));
    for (int y = 0; y < _width; ++y) {
        for (int x = 0; x < _width; ++x) {
            // The extra 0.02 makes neighbouring squares overlap, so rounding leaves no gap.
            if (isDark(x, y))
                p.drawRect(QRectF(origin + x * module, origin + y * module, module + 0.02, module + 0.02));
        }
    }
}
