#pragma once

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class VDropdown;

// The brand-context chooser of the image tools: standalone (no workspace) or one of the user's
// workspaces. It loads the workspaces itself, starts standalone and reports only user changes,
// with the chosen workspace's id or none.
class MediaWorkspacePicker final : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(std::optional<QString>)>;
    explicit MediaWorkspacePicker(Changed onChanged, QWidget *parent = nullptr);

    // Finishes once the workspaces have loaded (tests wait for it).
    QCoro::Task<> loaded();
    QCheckBox *brandToggle() const { return _toggle; }
    VDropdown *workspaceDropdown() const { return _workspaces; }
    std::optional<QString> selectedId() const;

signals:
    void loadFinished();

private:
    QCoro::Task<> load();
    void report();

    Changed _onChanged;
    QList<QPair<QString, QString>> _list;   // id, shown name
    QString _chosenId;
    bool _loaded = false;
    QCheckBox *_toggle = nullptr;
    VDropdown *_workspaces = nullptr;
};
