#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QRadioButton;

// The inline brand-context chooser: "Standalone (no workspace influence)" or one of the user's
// workspaces. It loads the workspaces itself and calls back only on a user's change, with the
// chosen workspace's id or with none for standalone.
class WorkspaceContextPicker final : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<QString>)>;
    explicit WorkspaceContextPicker(OnChanged onChanged, QWidget *parent = nullptr);

    QRadioButton *standaloneOption() const { return _standalone; }
    QRadioButton *workspaceOption() const { return _using; }
    QComboBox *workspaceChoice() const { return _choice; }
    bool isLoaded() const { return _loaded; }

private:
    QCoro::Task<> load();
    void report();

    OnChanged _onChanged;
    QRadioButton *_standalone = nullptr;
    QRadioButton *_using = nullptr;
    QComboBox *_choice = nullptr;
    bool _loaded = false;
};
