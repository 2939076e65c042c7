#pragma once

// The functions of the module that holds every call into libzip (see app_module.h). Both return
// false with a user-facing text in error when the archive cannot be written or read.

#include "Utils/zip_archive.h"

namespace zip_archive::module {

inline constexpr char name[] = "zip_support";
inline constexpr char writeSymbol[] = "vantrel_zip_write";
inline constexpr char readSymbol[] = "vantrel_zip_read";

// Entries are unique by name when they reach write.
using Write = bool(const QList<Entry> &entries, QByteArray &archive, QString &error);
using Read = bool(const QByteArray &archive, const ReadLimits &limits, Contents &contents, QString &error);

} // namespace zip_archive::module
