#pragma once

// Modules: the parts of the app that need large libraries live in small libraries of their own
// beside app.so (data/<name>.so) and are loaded on first use, so that starting the studio does
// not load what only a few screens need.

#include <QtGlobal>

namespace app_module {

// The address of a function of a module. Raises AppError when the module or the function is
// missing; a module, once loaded, stays loaded.
QFunctionPointer resolve(const char *module, const char *symbol);

template <typename Function>
Function *function(const char *module, const char *symbol)
{
    return reinterpret_cast<Function *>(resolve(module, symbol));
}

} // namespace app_module
