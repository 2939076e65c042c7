#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The one file a publishing screen asks the user for. Picked media stay in memory, so a file
// larger than any request may carry is refused rather than read whole.
namespace picked_file {

struct File {
    QString name;  // the last part of its path
    QByteArray bytes;
};

struct Pick {
    std::optional<File> file;  // none: cancelled, or not readable
    bool unreadable = false;   // a file was chosen but could not be read (or was empty or too large)
};

QCoro::Task<Pick> choose(QString title, QString kind, QStringList extensions);

} // namespace picked_file
