/*
 * Asks for a target path with the system save dialog, then writes the bytes to it. saveFileBytes
 * runs saveFileBytesTo and drops the path it answers.
 */
#include "Services/Storage/save_file_io.h"

#include "Utils/app_error.h"
#include "engine/facilities.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace save_file_io {

QCoro::Task<> saveFileBytes(QByteArray bytes, QString name)
{
    co_await saveFileBytesTo(std::move(bytes), std::move(name));
}

QCoro::Task<std::optional<QString>> saveFileBytesTo(QByteArray bytes, QString name)
{
    engine::FileSelector *selector = nullptr;
    try {
        selector = &engine::facility<engine::FileSelector>();
    } catch (const engine::FacilityUnavailable &) {
        throw AppError(u"Saving files is not available on this system."_s);
    }
    std::optional<QString> chosen;
    try {
        // The facility can also prove unavailable at this point, so both steps turn that exception
        // into the same AppError; other exceptions pass through.
        chosen = co_await selector->saveFile(dialogTitle, name, QList<engine::FileFilter>());
    } catch (const engine::FacilityUnavailable &) {
        throw AppError(u"Saving files is not available on this system."_s);
    }
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    QSaveFile file(*chosen);
    // The order matters: commit is reached only after a full write, and a short write counts as
    // failure. Without a commit, QSaveFile discards its temporary file and the old target stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(u"Could not save %1: %2"_s.arg(*chosen, file.errorString()));
    co_return chosen;
}

} // namespace save_file_io
