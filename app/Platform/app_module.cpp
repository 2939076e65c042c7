/*
 * Finds functions in libraries that are loaded at first use. resolve() looks up or creates the
 * QLibrary for a module, loads it if needed and returns the symbol's address, raising AppError
 * when either step fails.
 */
#include "Platform/app_module.h"

#include "Utils/app_error.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace app_module {

namespace {

// The folder of the library this code is in: the modules are built beside it.
QString moduleFolder()
{
    // dladdr maps the address of resolve() back to the library file that contains it, so the
    // result does not depend on the working directory.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&resolve), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QFunctionPointer resolve(const char *module, const char *symbol)
{
    static QMutex mutex;
    static std::map<std::string, std::unique_ptr<QLibrary>> libraries;
    const QMutexLocker lock(&mutex);
    // A failed load leaves its entry here unloaded, so the next call for that module tries again.
    std::unique_ptr<QLibrary> &library = libraries[module];
    if (!library)
        library = std::make_unique<QLibrary>(QDir(moduleFolder()).filePath(QString::fromLatin1(module) + u".so"_s));
    if (!library->isLoaded() && !library->load())
        throw AppError(u"A part of the studio could not be loaded (%1): %2"_s.arg(QString::fromLatin1(module), library->errorString()));
    const QFunctionPointer found = library->resolve(symbol);
    if (!found)
        throw AppError(u"A part of the studio is incomplete (%1 has no %2)."_s.arg(QString::fromLatin1(module), QString::fromLatin1(symbol)));
    return found;
}

} // namespace app_module
