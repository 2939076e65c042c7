#pragma once

// The host's modules: libraries in data/ beside the engine library (and the host), loaded the
// first time a plugin needs what they hold, so that starting the studio does not load them.

#include <QString>
#include <QtGlobal>

namespace host_module {

// The address of a function of data/<fileName>; null, with the reason in error, when the
// module or the function is missing. A module, once loaded, stays loaded.
QFunctionPointer resolve(const char *fileName, const char *symbol, QString &error);

template <typename Function>
Function *function(const char *fileName, const char *symbol, QString &error)
{
    return reinterpret_cast<Function *>(resolve(fileName, symbol, error));
}

} // namespace host_module
