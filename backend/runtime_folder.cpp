/*
 * Creates or reuses a folder named after the user id and returns its path only once ownership and
 * permissions are settled.
 */
#include "runtime_folder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace backend {

QString privateRuntimeFolder(const QString &tempFolder)
{
    const QString folder = QDir(tempFolder).filePath(u"runtime-vantrel-backend-%1"_s.arg(::getuid()));
    if (!QDir().mkpath(folder))
        return {};
    struct stat made {};
    // lstat does not follow links, so a link to a directory fails S_ISDIR.
    if (::lstat(QFile::encodeName(folder).constData(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != ::getuid())
        return {};
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return folder;
}

} // namespace backend
