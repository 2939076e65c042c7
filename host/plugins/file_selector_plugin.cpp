#include "file_selector_plugin.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void unavailable()
{
    throw engine::FacilityUnavailable(u"File selection"_s);
}

} // namespace

QCoro::Task<std::optional<QString>> FileSelectorPlugin::openFile(QString, QList<engine::FileFilter>)
{
    unavailable();
    co_return std::nullopt;
}

QCoro::Task<QStringList> FileSelectorPlugin::openFiles(QString, QList<engine::FileFilter>)
{
    unavailable();
    co_return {};
}

QCoro::Task<std::optional<QString>> FileSelectorPlugin::saveFile(QString, QString, QList<engine::FileFilter>)
{
    unavailable();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> FileSelectorPlugin::selectFolder(QString)
{
    unavailable();
    co_return std::nullopt;
}
