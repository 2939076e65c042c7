#pragma once

// Our one way into and out of ZIP archives, all in memory. Entries are regular files named
// with "/" separated paths; folders exist only as name prefixes.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zip_archive {

struct Entry {
    QString name{};
    QByteArray bytes{};
};

// Bounds on what an archive from outside may make us hold in memory.
struct ReadLimits {
    qsizetype maxEntries = 2000;
    qint64 maxEntryBytes = 32LL * 1024 * 1024;
    qint64 maxTotalBytes = 64LL * 1024 * 1024;
};

struct Contents {
    // In archive order. Names are taken as they stand (they may hold ".." or begin with "/"):
    // nothing here writes them to disk.
    QList<Entry> entries{};
    // Entries that could not be read (encrypted, damaged data, unknown compression).
    QStringList unreadable{};

    const Entry *find(const QString &name) const;
};

// Packs the entries, in order, each compressed with Deflate and named in UTF-8. A name that
// repeats an earlier one replaces it at its place. Raises AppError when libzip refuses.
QByteArray write(const QList<Entry> &entries);

// Unpacks an archive. Raises AppError for bytes that are no ZIP archive and when the archive
// passes one of the limits.
Contents read(const QByteArray &archive, const ReadLimits &limits = ReadLimits());

// The name itself when it is not taken yet, else the first free "<stem>_2<ext>", "<stem>_3<ext>"...
// (ext being the part from the last "." of the last path part). Records the name it gives.
QString uniqueName(const QString &name, QSet<QString> &taken);

} // namespace zip_archive
