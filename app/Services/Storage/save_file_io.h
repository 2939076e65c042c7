#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// The one way every export reaches a file: the system save dialog, then the write.
namespace save_file_io {

inline const QString dialogTitle = QStringLiteral("Save export file");

// Asks where to save under the suggested name and writes the bytes there, replacing an existing
// file. A cancelled dialog writes nothing. Raises AppError when no save dialog is available or
// the file cannot be written.
QCoro::Task<> saveFileBytes(QByteArray bytes, QString name);
// The same, answering the path written, or none when the dialog was cancelled.
QCoro::Task<std::optional<QString>> saveFileBytesTo(QByteArray bytes, QString name);

} // namespace save_file_io
