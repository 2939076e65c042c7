/*
 * Moves lists of named entries into and out of ZIP bytes through two functions that app_module
 * looks up by module and symbol name. Those functions report failure by returning false with a
 * text, which becomes an AppError here.
 */
#include "Utils/zip_archive.h"

#include "Platform/app_module.h"
#include "Platform/zip_archive_module.h"
#include "Utils/app_error.h"

using namespace Qt::StringLiterals;

namespace zip_archive {

// The first match wins; the pointer goes into entries, so it holds only while that list lives
// unchanged.
const Entry *Contents::find(const QString &name) const
{
    for (const auto &entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QByteArray write(const QList<Entry> &entries)
{
    // Later entries of a repeated name replace earlier ones at the earlier place.
    QList<Entry> unique;
    for (const auto &entry : entries) {
        bool replaced = false;
        for (auto &kept : unique) {
            if (kept.name == entry.name) {
                // Only the bytes change: A, B, A gives A with the last bytes, then B.
                kept.bytes = entry.bytes;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            unique.append(entry);
    }
    auto *writeArchive = app_module::function<module::Write>(module::name, module::writeSymbol);
    QByteArray archive;
    QString error;
    if (!writeArchive(unique, archive, error))
        throw AppError(error);
    return archive;
}

Contents read(const QByteArray &bytes, const ReadLimits &limits)
{
    if (bytes.isEmpty())
        throw AppError(u"This file is not a ZIP archive."_s);
    auto *readArchive = app_module::function<module::Read>(module::name, module::readSymbol);
    Contents contents;
    QString error;
    if (!readArchive(bytes, limits, contents, error))
        throw AppError(error);
    return contents;
}

QString uniqueName(const QString &name, QSet<QString> &taken)
{
    if (!taken.contains(name)) {
        taken.insert(name);
        return name;
    }
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "a.b/c" becomes "a.b/c_2", while "a/c.txt"
    // becomes "a/c_2.txt".
    const qsizetype split = dot > slash ? dot : name.size();
    const QString stem = name.left(split);
    const QString ext = name.mid(split);
    for (int n = 2;; ++n) {
        const QString candidate = stem + u'_' + QString::number(n) + ext;
        // Generated names are recorded too, so a later entry really called "c_2.txt" has to move
        // on in turn.
        if (!taken.contains(candidate)) {
            taken.insert(candidate);
            return candidate;
        }
    }
}

} // namespace zip_archive
