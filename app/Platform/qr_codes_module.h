#pragma once

// The entry of the module that holds every call into libqrencode (see Platform/app_module.h):
// the studio loads that library only when a QR code is first shown.

#include <QByteArray>

#include <vector>

namespace qr_codes_module {

inline constexpr char name[] = "qr_codes";
inline constexpr char encodeSymbol[] = "vantrel_qr_encode";

// Encodes UTF-8 text: the modules row by row, dark as true, and the modules per side in width;
// false when the text cannot be encoded.
using Encode = bool(const QByteArray &utf8, std::vector<bool> &modules, int &width);

} // namespace qr_codes_module
