/*
 * Asks the user for one file and reads it whole into memory. A cancelled or failed dialog gives an
 * empty Pick, while a chosen file that cannot be used sets unreadable, so the caller can stay
 * silent in the first case and report the second.
 */
#include "Publishing/picked_file.h"

#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace picked_file {

namespace {

constexpr qint64 kMaxPickedBytes = 512LL * 1024 * 1024;

std::optional<QByteArray> readPicked(const QString &path)
{
    QFile file(path);
    // The size is checked before reading, so an oversized file never fills memory. Exactly 512 MiB
    // still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPickedBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() also returns an empty array on a read error, so both cases are refused here.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

QCoro::Task<Pick> choose(QString title, QString kind, QStringList extensions)
{
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{engine::FileFilter{kind, extensions}};
        path = co_await engine::facility<engine::FileSelector>().openFile(title, filters);
    } catch (const std::exception &) {
        co_return Pick();
    }
    if (!path || path->isEmpty())
        co_return Pick();
    auto bytes = readPicked(*path);
    if (!bytes) {
        Pick refused;
        refused.unreadable = true;
        co_return refused;
    }
    Pick picked;
    picked.file = File{QFileInfo(*path).fileName(), std::move(*bytes)};
    co_return picked;
}

} // namespace picked_file
