/*
 * Finds functions by name in libraries that sit in the data folder next to the binary holding
 * engine::Engine::instance. resolve() keeps one QLibrary for each file name, loads it on first use
 * and reports failures through error.
 */
#include "host_module.h"

#include "engine/engine.h"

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

namespace host_module {

namespace {

QString moduleFolder()
{
    Dl_info info{};
    QString folder;
    if (dladdr(reinterpret_cast<void *>(&engine::Engine::instance), &info) != 0 && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir(folder).filePath(u"data"_s);
}

} // namespace

QFunctionPointer resolve(const char *fileName, const char *symbol, QString &error)
{
    static QMutex mutex;
    static std::map<std::string, std::unique_ptr<QLibrary>> libraries;
    const QMutexLocker lock(&mutex);
    std::unique_ptr<QLibrary> &library = libraries[fileName];
    // The entry stays in the map after a failed load, so a later call tries the load again; the
    // lock covers both the map and the load.
    if (!library)
        library = std::make_unique<QLibrary>(QDir(moduleFolder()).filePath(QString::fromLatin1(fileName)));
    if (!library->isLoaded() && !library->load()) {
        error = library->errorString();
        return nullptr;
    }
    const QFunctionPointer found = library->resolve(symbol);
    if (!found)
        error = u"%1 has no %2"_s.arg(QString::fromLatin1(fileName), QString::fromLatin1(symbol));
    return found;
}

} // namespace host_module
