/*
 * Matches the files of the uploads folder against the texts of the database, holds the lock of a
 * data folder, and packs such a folder into one ZIP archive. The upload functions share one path:
 * list the files, gather their names and stems, scan the tables once for those words, then map the
 * hits back to paths. The backup first has SQLite write a copy of the database into a scratch
 * folder, then adds that copy and the other files to an archive there, and renames the archive
 * into place last. Failures in the lock and the backup come back as false with a text, while
 * database errors in the upload scan are thrown.
 */
#include "store/data_folder.h"

#include "log.h"
#include "store/database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// ---- orphan uploads -------------------------------------------------------------------------

bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
           || c == '_' || c == '-';
}

// Names the server gives its files: letters, digits, dots, dashes and underscores.
bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // toLatin1() gives one byte for each UTF-16 unit and puts '?' for what Latin-1 lacks;
    // isNameByte refuses that, and accented letters too.
    const auto bytes = name.toLatin1();
    return name.size() == bytes.size() && std::all_of(bytes.cbegin(), bytes.cend(), isNameByte);
}

QString quotedName(QString identifier)
{
    // A quote inside an SQL identifier is written twice: a"b becomes "a""b".
    return u'"' + identifier.replace(u'"', u"\"\""_s) + u'"';
}

// The words of the database's texts that are among `wanted`: every run of name characters in
// every value of every table.
QSet<QByteArray> namesInDatabase(Database &database, const QSet<QByteArray> &wanted)
{
    // The names are read to the end and the query closed before the tables themselves are queried.
    QStringList tables;
    {
        auto query = database.exec(
            u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
        while (query.next())
            tables.append(query.value(0).toString());
    }
    QSet<QByteArray> found;
    for (const auto &table : tables) {
        QStringList columns;
        {
            auto query = database.exec(u"PRAGMA table_info(%1)"_s.arg(quotedName(table)));
            // As a blob the value arrives as its stored bytes, so the byte scan below works on
            // numbers and text alike. Column 1 of table_info is the column's name.
            while (query.next())
                columns.append(u"CAST(%1 AS BLOB)"_s.arg(quotedName(query.value(1).toString())));
        }
        if (columns.isEmpty())
            continue;
        auto rows = database.exec(u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), quotedName(table)));
        while (rows.next()) {
            for (int c = 0; c < columns.size(); ++c) {
                const auto value = rows.value(c).toByteArray();
                qsizetype start = -1;
                // Runs one step past the last byte, so a word that ends with the value is closed
                // too. The value /files/ab1.png gives the words "files" and "ab1.png"; only whole
                // runs are compared, so xab1.png does not name ab1.png.
                for (qsizetype i = 0; i <= value.size(); ++i) {
                    const bool inName = i < value.size() && isNameByte(value[i]);
                    if (inName && start < 0) {
                        start = i;
                    } else if (!inName && start >= 0) {
                        const auto word = value.sliced(start, i - start);
                        // Keeping only wanted words bounds the set by the number of files, however
                        // large the database is.
                        if (wanted.contains(word))
                            found.insert(word);
                        start = -1;
                    }
                }
            }
        }
    }
    return found;
}

struct DataFolderUpload {
    QString path;
    QByteArray name;
    QByteArray stem;  // the name without its last suffix; empty when it has none
};

QList<DataFolderUpload> dataFolderUploads(const QString &uploadsDir)
{
    QList<DataFolderUpload> files;
    QDirIterator found(uploadsDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QFileInfo file(found.next());
        // A file skipped here is never in the list, so removeOrphanUploads cannot delete it.
        if (!isPlainName(file.fileName()))
            continue;
        DataFolderUpload upload{file.filePath(), file.fileName().toLatin1(), {}};
        const auto dot = upload.name.lastIndexOf('.');
        // ab1.png has the stem ab1 and a.tar.gz has a.tar. A dot at position 0, as in .hidden,
        // starts the name rather than a suffix and leaves the stem empty.
        if (dot > 0)
            upload.stem = upload.name.left(dot);
        files.append(upload);
    }
    return files;
}

// The paths of those files that the database names.
QSet<QString> uploadsNamedIn(Database &database, const QList<DataFolderUpload> &files)
{
    QSet<QByteArray> wanted;
    for (const auto &file : files) {
        wanted.insert(file.name);
        if (!file.stem.isEmpty())
            wanted.insert(file.stem);
    }
    // Without a name to look for, the scan of every table is spared.
    if (wanted.isEmpty())
        return {};
    const auto named = namesInDatabase(database, wanted);
    QSet<QString> paths;
    for (const auto &file : files) {
        // Matching goes by name, not by path: files of the same name in two subfolders are both
        // kept by one mention. A mention of ab1 keeps both ab1.png and ab1.jpg, while a mention of
        // ab1.png alone keeps only the first.
        if (named.contains(file.name) || (!file.stem.isEmpty() && named.contains(file.stem)))
            paths.insert(file.path);
    }
    return paths;
}

// ---- backup ---------------------------------------------------------------------------------

QAtomicInteger<quint64> backupConnections;

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A copy of the database as one transaction sees it, written by SQLite itself.
bool snapshotDatabase(const QString &source, const QString &target, QString *error)
{
    // Connection names are shared by the whole process, and adding one that exists would replace
    // it, so each call takes a new number.
    const QString name = u"vantrel_backup_"_s + QString::number(backupConnections.fetchAndAddRelaxed(1));
    bool done = false;
    {
        // The connection and its query must be gone before removeDatabase() below, hence the
        // block.
        auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(source);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"_s);
        if (!db.open()) {
            fail(error, u"cannot open the database: "_s + db.lastError().text());
        } else {
            QSqlQuery query(db);
            // The target must not hold a database yet. Commits still in the journal are part of
            // the copy, which is why the -wal file is not needed in the archive.
            query.prepare(u"VACUUM INTO ?"_s);
            query.addBindValue(target);
            done = query.exec();
            if (!done)
                fail(error, u"cannot copy the database: "_s + query.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

struct ArchiveDiscard {
    // Frees an archive without writing it, for the early returns of writeBackup.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};

// Only registers the file: libzip reads its content in zip_close(), so the path must stay in place
// until then.
bool addFile(zip_t *archive, const QString &path, const QString &entry, bool compress, QString *error)
{
    zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
    if (!source)
        return fail(error, u"cannot read "_s + path);
    // On success the archive owns the source; on failure it is still ours to free. An entry name
    // that is already in the archive is refused, since overwriting is not asked for.
    const auto index = zip_file_add(archive, entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(error, u"cannot add "_s + entry + u" to the backup: "_s + QString::fromUtf8(zip_strerror(archive)));
    }
    // Pictures and videos are compressed already.
    zip_set_file_compression(archive, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    return true;
}

} // namespace

// ---- lock -----------------------------------------------------------------------------------

DataFolderLock::DataFolderLock() = default;

// Defined here, where QLockFile is a complete type, as the unique_ptr needs; destroying the lock
// file object releases the lock.
DataFolderLock::~DataFolderLock() = default;

bool DataFolderLock::take(const QString &dataDir, QString *error)
{
    auto lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(QLatin1StringView(data_folder::lockFileName)));
    // Held for as long as the backend runs; only a holder that is gone frees it.
    lock->setStaleLockTime(0);
    // One try without waiting. Other errors, such as a folder that cannot be written, get the
    // general text below, as there is no holder to name.
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &application)) {
            return fail(error, u"the data folder %1 is in use by %2 (process %3 on %4); stop it first or "
                               "choose another folder with --data"_s
                                   .arg(dataDir, application.isEmpty() ? u"another backend"_s : application)
                                   .arg(pid)
                                   .arg(host));
        }
        return fail(error, u"cannot lock the data folder "_s + dataDir);
    }
    // Kept only once it is held, so a failed take() leaves the member as it was.
    _lock = std::move(lock);
    return true;
}

// ---- orphan uploads -------------------------------------------------------------------------

int removeOrphanUploads(Database &database, const QString &uploadsDir)
{
    // The files are listed before the database is read: an upload that arrives during the scan is
    // not in the list and stays.
    const auto files = dataFolderUploads(uploadsDir);
    const auto named = uploadsNamedIn(database, files);
    int removed = 0;
    for (const auto &file : files) {
        // A file that cannot be removed stays and is not counted.
        if (!named.contains(file.path) && QFile::remove(file.path))
            ++removed;
    }
    return removed;
}

QSet<QString> namedUploads(Database &database, const QString &uploadsDir)
{
    // Paths begin with uploadsDir as it was given, so two results can be compared only when both
    // calls spell it the same way.
    return uploadsNamedIn(database, dataFolderUploads(uploadsDir));
}

// ---- backup ---------------------------------------------------------------------------------

bool writeBackup(const QString &dataDir, const QString &archivePath, QString *error)
{
    // Made absolute so that the paths found below can be compared with the scratch folder's.
    const QDir data(QDir(dataDir).absolutePath());
    const auto databasePath = data.filePath(QLatin1StringView(data_folder::databaseFileName));
    if (!QFileInfo::exists(databasePath))
        return fail(error, u"there is no database in "_s + dataDir);
    const QFileInfo target(archivePath);
    if (target.exists())
        return fail(error, archivePath + u" exists already; name a new file"_s);
    // The copy and the archive in the making live beside the target, never half in its place.
    QTemporaryDir scratch(target.absoluteDir().filePath(u".vantrel_backup_XXXXXX"_s));
    // The folder deletes itself with its content on every return, and being beside the target lets
    // the final rename stay within one folder tree.
    if (!scratch.isValid())
        return fail(error, u"cannot write in "_s + target.absolutePath());
    const auto snapshot = scratch.filePath(QLatin1StringView(data_folder::databaseFileName));
    // Taken before the folder is walked, so a file saved in between is at most an extra one in the
    // archive.
    if (!snapshotDatabase(databasePath, snapshot, error))
        return false;

    const auto partial = scratch.filePath(u"backup.zip"_s);
    int code = 0;
    // Declared after scratch and so destroyed before it: an unfinished archive is discarded while
    // its folder still exists.
    std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open(QFile::encodeName(partial).constData(),
                                                            ZIP_CREATE | ZIP_EXCL, &code));
    if (!archive)
        return fail(error, u"cannot create "_s + archivePath);
    if (!addFile(archive.get(), snapshot, QLatin1StringView(data_folder::databaseFileName), true, error))
        return false;
    // Everything else goes as it is: the keys beside the database (without them the copy's
    // tokens, links and sealed values cannot be read) and the uploads.
    const QSet<QString> live = {QLatin1StringView(data_folder::databaseFileName),
                                QLatin1StringView(data_folder::databaseFileName) + u"-wal"_s,
                                QLatin1StringView(data_folder::databaseFileName) + u"-shm"_s,
                                QLatin1StringView(data_folder::lockFileName)};
    QDirIterator files(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        // The path within the data folder is the entry's name, so unzipping restores the layout.
        // The exclusions compare this whole path and so leave out only files at the top level.
        const auto entry = data.relativeFilePath(files.next());
        // A backup written into the data folder leaves out itself in the making.
        if (live.contains(entry) || files.filePath().startsWith(scratch.path() + u'/'))
            continue;
        // /data/uploads/ab1.png becomes uploads/ab1.png and is stored as it is; a file beside the
        // database is deflated.
        const bool upload = entry.startsWith(QLatin1StringView(data_folder::uploadsFolderName) + u'/');
        if (!addFile(archive.get(), files.filePath(), entry, !upload, error))
            return false;
    }
    // All content is read and written here, so a file that vanished since it was added makes the
    // whole backup fail. After a failure the archive is still open and is discarded on return.
    if (zip_close(archive.get()) < 0)
        return fail(error, u"cannot write "_s + archivePath + u": "_s + QString::fromUtf8(zip_strerror(archive.get())));
    // A successful close has freed the archive already; the deleter must not touch it again.
    archive.release();
    // The archive holds the keys of the data folder: it is its owner's alone.
    if (!QFile::setPermissions(partial, ownerOnly) || !QFile::rename(partial, archivePath))
        return fail(error, u"cannot write "_s + archivePath);
    return true;
}

} // namespace backend
