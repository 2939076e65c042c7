/*
 * Writes images and copies videos into the Pictures folder and returns the path used. Both methods
 * reduce the wanted name to its last part, add a missing extension where they can tell it, then
 * let freePath() pick a name not yet taken. Failures are thrown as std::runtime_error, which
 * reaches the caller through the awaited task.
 */
#include "gallery_saver_plugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>
#include <QStandardPaths>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QDir picturesFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (path.isEmpty() || !QDir().mkpath(path))
        throw std::runtime_error("There is no Pictures folder to save into.");
    return QDir(path);
}

// Only the last part of the name counts, so a name can never point outside the folder.
QString plainName(const QString &fileName, const QString &fallback)
{
    // Backslashes become slashes first, so that Windows-style paths are split too: "a\b\cat.png"
    // gives "cat.png". A name such as "a/" has an empty last part and takes the fallback.
    QString name = QFileInfo(QString(fileName).replace(u'\\', u'/')).fileName().trimmed();
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        name = fallback;
    return name;
}

// The name itself, else "name (2).ext", "name (3).ext" …
QString freePath(const QDir &folder, const QString &name)
{
    // Splits at the last dot: with "clip.tar.gz" taken, the next candidate is "clip.tar (2).gz".
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u"."_s + info.suffix();
    QString candidate = folder.filePath(name);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(u"%1 (%2)%3"_s.arg(base).arg(n).arg(suffix));
    return candidate;
}

} // namespace

QCoro::Task<QString> GallerySaverPlugin::saveImage(QByteArray bytes, QString fileName)
{
    if (bytes.isEmpty())
        throw std::runtime_error("There is no image to save.");
    QString name = plainName(fileName, u"image"_s);
    // The bytes are probed only when the name has no extension: JPEG data named "photo" becomes
    // "photo.jpg".
    if (QFileInfo(name).suffix().isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        if (format.isEmpty())
            throw std::runtime_error("The file is not an image this computer can read.");
        name += u"."_s + QString::fromLatin1(format == "jpeg" ? QByteArray("jpg") : format);
    }
    const QString target = freePath(picturesFolder(), name);
    QFile file(target);
    if (!file.open(QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.remove();
        throw std::runtime_error(reason.toStdString());
    }
    co_return target;
}

QCoro::Task<QString> GallerySaverPlugin::saveVideo(QString sourcePath, QString fileName)
{
    if (!QFileInfo(sourcePath).isFile())
        throw std::runtime_error("The video to save was not found.");
    QString name = plainName(fileName, QFileInfo(sourcePath).fileName());
    if (QFileInfo(name).suffix().isEmpty() && !QFileInfo(sourcePath).suffix().isEmpty())
        name += u"."_s + QFileInfo(sourcePath).suffix();
    const QString target = freePath(picturesFolder(), name);
    // QFile::copy refuses an existing target, so a file that appears after freePath() looked is
    // not overwritten.
    if (!QFile::copy(sourcePath, target))
        throw std::runtime_error("The video could not be copied into the Pictures folder.");
    co_return target;
}
