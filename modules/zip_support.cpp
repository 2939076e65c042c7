// Everything that calls libzip, in a module of its own: the studio loads libzip (and the
// crypto library behind it) only when an archive is first written or read.
#include "Platform/zip_archive_module.h"
#include "Utils/app_error.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace zip_archive {

namespace {

// Writes and reads ZIP archives wholly in memory. Writing fills a libzip buffer source through an
// archive, closes the archive to produce the data, then reads the bytes back out; reading opens
// the given bytes in place and inflates entry by entry under the limits. Inside, failures are
// thrown, and the two exported functions turn an AppError or standard exception into false and a
// message. Much of the order here follows from who owns a libzip source at each moment.
struct ZipError {
    zip_error_t error;
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    QString text() { return QString::fromUtf8(zip_error_strerror(&error)); }
};

// Gives up one reference; the source itself goes when its last reference does.
struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// Drops the archive without writing anything, which suits reading and every failed write. After a
// successful zip_close the pointer must be released instead.
struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

[[noreturn]] void fail(const QString &what, const QString &why)
{
    throw AppError(why.isEmpty() ? what : QString(what + u": "_s + why));
}

// Reads from the start in 64 KB pieces until a read returns 0. When writing, it may run only after
// zip_close, which is what puts the archive into the source.
QByteArray bytesOf(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        fail(u"Could not write the ZIP archive"_s, QString::fromUtf8(zip_error_strerror(zip_source_error(source))));
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t count = zip_source_read(source, buffer, sizeof buffer);
        if (count < 0) {
            zip_source_close(source);
            fail(u"Could not write the ZIP archive"_s, QString::fromUtf8(zip_error_strerror(zip_source_error(source))));
        }
        if (count == 0)
            break;
        bytes.append(buffer, qsizetype(count));
    }
    zip_source_close(source);
    return bytes;
}

// Megabytes round down and kilobytes round up, with at least 1 KB: 0 bytes gives "1 KB", 1025
// bytes "2 KB", and two and a half megabytes "2 MB".
QString sizeText(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    if (bytes >= mb)
        return QString::number(bytes / mb) + u" MB"_s;
    return QString::number(std::max<qint64>(1, (bytes + 1023) / 1024)) + u" KB"_s;
}

// The names must differ from each other: zip_file_add is called without the overwrite flag, so a
// second entry of the same name fails and the whole write throws.
QByteArray writeUnique(const QList<Entry> &unique)
{
    ZipError error;
    SourcePtr target(zip_source_buffer_create(nullptr, 0, 0, &error.error));
    if (!target)
        fail(u"Could not write the ZIP archive"_s, error.text());
    zip_t *archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error.error);
    if (!archive)
        fail(u"Could not write the ZIP archive"_s, error.text());
    // The archive frees its source on close; we still need the bytes afterwards.
    zip_source_keep(target.get());
    // From here a throw discards the archive and with it the archive's reference to the source.
    // The reference kept above is the one target frees, after the guard, as it was declared
    // earlier.
    ArchivePtr guard(archive);

    // libzip reads the entry bytes only on close, so they must live until then.
    for (const auto &entry : unique) {
        // The last argument, 0, tells libzip not to free the bytes, which stay with the entry.
        zip_source_t *data = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        if (!data)
            fail(u"Could not write the ZIP archive"_s, QString::fromUtf8(zip_strerror(archive)));
        const QByteArray name = entry.name.toUtf8();
        const zip_int64_t index = zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the data source only when adding succeeds, so after a failure
            // it is still ours to free.
            zip_source_free(data);
            fail(u"Could not add \"%1\" to the ZIP archive"_s.arg(entry.name), QString::fromUtf8(zip_strerror(archive)));
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0)
            fail(u"Could not write the ZIP archive"_s, QString::fromUtf8(zip_strerror(archive)));
    }
    if (zip_close(archive) < 0)
        fail(u"Could not write the ZIP archive"_s, QString::fromUtf8(zip_strerror(archive)));
    // A successful close has already freed the archive, so the guard must not discard it again. A
    // failed close leaves it allocated, which is why the release comes after the check.
    guard.release();
    return bytesOf(target.get());
}

Contents readArchive(const QByteArray &bytes, const ReadLimits &limits)
{
    ZipError error;
    // The buffer source does not copy: bytes outlives the archive below.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error.error);
    if (!source)
        fail(u"Could not read the ZIP archive"_s, error.text());
    zip_t *opened = zip_open_from_source(source, ZIP_RDONLY, &error.error);
    if (!opened) {
        // Only a successful open hands the source to the archive; until then it has to be freed
        // here.
        zip_source_free(source);
        if (zip_error_code_zip(&error.error) == ZIP_ER_NOZIP)
            throw AppError(u"This file is not a ZIP archive."_s);
        fail(u"Could not read the ZIP archive"_s, error.text());
    }
    ArchivePtr archive(opened);

    const zip_int64_t count = zip_get_num_entries(opened, 0);
    // Checked before anything is inflated. An archive with exactly maxEntries entries is still
    // read.
    if (count < 0 || count > limits.maxEntries)
        throw AppError(u"This archive holds too many files (at most %1 are read)."_s.arg(limits.maxEntries));

    Contents contents;
    // Counts everything inflated, including the bytes of entries that later turn out broken and
    // are dropped.
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(opened, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // Without a name there is nothing to list under unreadable, so the entry is skipped
        // silently.
        if (!rawName)
            continue;
        const QString name = QString::fromUtf8(rawName);
        zip_file_t *file = zip_fopen_index(opened, zip_uint64_t(i), 0);
        if (!file) {
            // One entry that will not open does not stop the rest; the caller learns its name.
            // Exceeding a limit, in contrast, ends the whole read.
            contents.unreadable.append(name);
            continue;
        }
        // Sizes in the directory can lie, so the limits are checked on what is actually inflated.
        QByteArray data;
        char buffer[64 * 1024];
        bool broken = false;
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got < 0) {
                broken = true;
                break;
            }
            if (got == 0)
                break;
            total += got;
            // Tested before the append, so data never grows past the limit. With a limit of 100000
            // and 65536 bytes held, a piece of 34464 just fits and one of 34465 throws.
            if (data.size() + got > limits.maxEntryBytes) {
                zip_fclose(file);
                throw AppError(u"The file \"%1\" in this archive is too large (at most %2)."_s.arg(
                    name, sizeText(limits.maxEntryBytes)));
            }
            if (total > limits.maxTotalBytes) {
                zip_fclose(file);
                throw AppError(u"This archive is too large once unpacked (at most %1)."_s.arg(
                    sizeText(limits.maxTotalBytes)));
            }
            data.append(buffer, qsizetype(got));
        }
        // Closing can report an error too, and then the data is dropped even if every read
        // succeeded.
        if (zip_fclose(file) != 0)
            broken = true;
        if (broken) {
            contents.unreadable.append(name);
            continue;
        }
        contents.entries.append(Entry{.name = name, .bytes = data});
    }
    return contents;
}

} // namespace

} // namespace zip_archive

extern "C" Q_DECL_EXPORT bool vantrel_zip_write(const QList<zip_archive::Entry> &entries, QByteArray &archive, QString &error)
{
    try {
        // Assigned only when writeUnique returns, so after a failure archive keeps what it held
        // before.
        archive = zip_archive::writeUnique(entries);
        return true;
    } catch (const AppError &failure) {
        error = failure.message();
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    return false;
}

extern "C" Q_DECL_EXPORT bool vantrel_zip_read(const QByteArray &archive, const zip_archive::ReadLimits &limits,
                                              zip_archive::Contents &contents, QString &error)
{
    try {
        // Replaced as a whole on success; a read that throws halfway leaves the caller's contents
        // unchanged.
        contents = zip_archive::readArchive(archive, limits);
        return true;
    } catch (const AppError &failure) {
        error = failure.message();
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    }
    return false;
}

// Stops the build when an exported signature no longer matches the function type declared in the
// header.
static_assert(std::is_same_v<decltype(vantrel_zip_write), zip_archive::module::Write>);
static_assert(std::is_same_v<decltype(vantrel_zip_read), zip_archive::module::Read>);
