/*
 * Lets the user tie the work to a workspace or keep it standalone, and hands the outcome to one
 * callback as an id or none. The constructor builds the switch and a hidden dropdown, then starts
 * a detached load that fills the dropdown later. Both controls feed _chosenId and end in report(),
 * which asks selectedId() for the value that counts at that moment.
 */
#include "Media/media_workspace_picker.h"

#include "Common/app_error_boundary.h"
#include "Media/media_widgets.h"
#include "Models/workspace.h"
#include "Services/api_service.h"
#include "Theme/style.h"
#include "UI/Inputs/v_dropdown.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoroSignal>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

MediaWorkspacePicker::MediaWorkspacePicker(Changed onChanged, QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged))
{
    setObjectName(u"workspaceContextPicker"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _toggle = new QCheckBox(u"Standalone (no workspace influence)"_s, this);
    _toggle->setObjectName(u"brandContextToggle"_s);
    style::addClass(_toggle, u"switch"_s);
    column->addWidget(_toggle);
    _workspaces = new VDropdown(VDropdownOptions{}.withLabel(u"Choose a workspace"_s).withIcon(AppIcon::business).withOnChanged(
                                    [this](const QString &name) {
                                        for (const auto &[id, shown] : std::as_const(_list))
                                            if (shown == name)
                                                _chosenId = id;
                                        report();
                                    }),
                                this);
    _workspaces->hide();
    column->addWidget(_workspaces);
    // Switching on with nothing chosen yet takes the first workspace, so the callback gets an id
    // at once. Switching off leaves _chosenId alone, so switching on again brings the earlier
    // choice back.
    connect(_toggle, &QCheckBox::toggled, this, [this](bool on) {
        _toggle->setText(on ? u"Using workspace brand context"_s : u"Standalone (no workspace influence)"_s);
        if (on && _chosenId.isEmpty() && !_list.isEmpty()) {
            _chosenId = _list.first().first;
            _workspaces->setValue(_list.first().second);
        }
        _workspaces->setVisible(on && !_list.isEmpty());
        report();
    });
    app_error_boundary::runDetached(load(), u"MediaWorkspacePicker::load"_s);
}

QCoro::Task<> MediaWorkspacePicker::load()
{
    // The widget may be destroyed while the request is pending, so self is checked before members
    // are touched after the wait.
    QPointer self = this;
    QList<QJsonObject> workspaces;
    // A failed request leaves the list empty, which ends below as a disabled switch; loadFinished
    // still goes out, so waiters resume.
    try {
        workspaces = co_await ApiService::getWorkspaces();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    for (const auto &json : workspaces) {
        const auto workspace = Workspace::fromJson(json);
        const QString shown = workspace.brandName.value_or(QString()).isEmpty() ? workspace.name : *workspace.brandName;
        _list.append({workspace.id, shown});
    }
    QStringList names;
    for (const auto &entry : std::as_const(_list))
        names.append(entry.second);
    _workspaces->setItems(names);
    _toggle->setEnabled(!_list.isEmpty());
    _loaded = true;
    emit loadFinished();
}

QCoro::Task<> MediaWorkspacePicker::loaded()
{
    // loadFinished is emitted once, so waiting for it after the load would never end; _loaded
    // covers that case.
    if (!_loaded)
        co_await qCoro(this, &MediaWorkspacePicker::loadFinished);
}

std::optional<QString> MediaWorkspacePicker::selectedId() const
{
    if (!_toggle->isChecked() || _chosenId.isEmpty())
        return std::nullopt;
    return _chosenId;
}

void MediaWorkspacePicker::report()
{
    if (_onChanged)
        _onChanged(selectedId());
}
