#pragma once

#include <QSet>
#include <QString>

#include <memory>

class QLockFile;

namespace backend {

class Database;

// The file names of a data folder: its database and the lock of the backend that uses it.
namespace data_folder {
inline constexpr char databaseFileName[] = "vantrel_backend.sqlite";
inline constexpr char lockFileName[] = "vantrel_backend.lock";
inline constexpr char uploadsFolderName[] = "uploads";
}

// Holds a data folder for the backend that runs on it: a second backend started on the same
// folder would write the same database and uploads, so it refuses to start instead.
class DataFolderLock {
public:
    DataFolderLock();
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // False, with a text that names the process holding it, when another backend has it.
    bool take(const QString &dataDir, QString *error);

private:
    std::unique_ptr<QLockFile> _lock;
};

// Removes the files of the uploads folder that no stored record names, and gives how many. A
// file counts as named when its name, or its name without its last suffix, appears in any text
// of the database; names of other shapes are left alone.
int removeOrphanUploads(Database &database, const QString &uploadsDir);
// The paths of the uploads folder's files that stored records name, read as above. Taken
// before and after records are removed, it tells which files only those records named.
QSet<QString> namedUploads(Database &database, const QString &uploadsDir);

// Writes a consistent copy of a data folder into one ZIP archive, readable by its owner only:
// the database as it stood at one moment (VACUUM INTO, also while a backend runs on the
// folder), the keys beside it and the uploads. Unzipped into an empty folder, that folder is a
// data folder again.
bool writeBackup(const QString &dataDir, const QString &archivePath, QString *error);

} // namespace backend
