// Everything that calls libqrencode, in a module of its own: the studio loads it only when a QR
// code is first shown.
#include "Platform/qr_codes_module.h"

#include <qrencode.h>

#include <type_traits>

extern "C" Q_DECL_EXPORT bool vantrel_qr_encode(const QByteArray &utf8, std::vector<bool> &modules, int &width)
{
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return false;
    width = code->width;
    modules.resize(size_t(width) * size_t(width));
    for (size_t i = 0; i < modules.size(); ++i)
        modules[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    return true;
}

static_assert(std::is_same_v<decltype(vantrel_qr_encode), qr_codes_module::Encode>);
