#pragma once

#include "engine/facilities.h"

// Open, save and folder dialogs: Qt's own file dialog, modal over the active window.
class FileSelectorPlugin final : public engine::FileSelector {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "file_selector";

    using engine::FileSelector::FileSelector;
    QCoro::Task<std::optional<QString>> openFile(QString title, QList<engine::FileFilter> filters) override;
    QCoro::Task<QStringList> openFiles(QString title, QList<engine::FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                 QList<engine::FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> selectFolder(QString title) override;
};
