/*
 * Lets the user choose between no workspace context and that of one workspace. The constructor
 * builds the controls and starts load, which fills the list later; clicks and list choices go
 * through report, which passes the callback a workspace id or nullopt.
 */
#include "Workspace/Brief/workspace_context_picker.h"

#include "Common/app_error_boundary.h"
#include "Models/workspace.h"
#include "Services/api_service.h"
#include "Theme/style.h"

#include <QComboBox>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

WorkspaceContextPicker::WorkspaceContextPicker(OnChanged onChanged, QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged))
{
    setObjectName(u"workspaceContextPicker"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _standalone = new QRadioButton(u"Standalone (no workspace influence)"_s, this);
    _standalone->setChecked(true);
    _using = new QRadioButton(u"Using workspace brand context"_s, this);
    _choice = new QComboBox(this);
    _choice->setObjectName(u"contextWorkspaceChoice"_s);
    _choice->setEnabled(false);
    column->addWidget(_standalone);
    column->addWidget(_using);
    column->addWidget(_choice);
    // Only a person's change is reported: the programmatic fill below stays silent.
    connect(_standalone, &QRadioButton::clicked, this, [this] { report(); });
    // Clicking this needs a workspace to report, so the first one is picked if the list has
    // entries but no current one.
    connect(_using, &QRadioButton::clicked, this, [this] {
        if (_choice->currentIndex() < 0 && _choice->count() > 0)
            _choice->setCurrentIndex(0);
        report();
    });
    connect(_choice, &QComboBox::activated, this, [this] { report(); });
    // Started last because load works on the controls created above.
    app_error_boundary::runDetached(load(), u"WorkspaceContextPicker.load"_s);
}

QCoro::Task<> WorkspaceContextPicker::load()
{
    QPointer self = this;
    QList<QJsonObject> list;
    try {
        list = co_await ApiService::getWorkspaces();
    } catch (const std::exception &) {
        // Without the list only standalone can be chosen.
    }
    // The widget may be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    for (const QJsonObject &json : std::as_const(list)) {
        const Workspace workspace = Workspace::fromJson(json);
        _choice->addItem(workspace.brandName.value_or(QString()).isEmpty() ? workspace.name : *workspace.brandName,
                         workspace.id);
    }
    _using->setEnabled(_choice->count() > 0);
    // Also set when the request failed; it means the attempt is over, not that workspaces exist.
    _loaded = true;
}

// With the workspace option checked but nothing selected, the callback gets nullopt, the same as
// standalone.
void WorkspaceContextPicker::report()
{
    const bool usingWorkspace = _using->isChecked() && _choice->currentIndex() >= 0;
    _choice->setEnabled(_using->isChecked());
    if (!_onChanged)
        return;
    if (usingWorkspace)
        _onChanged(_choice->currentData().toString());
    else
        _onChanged(std::nullopt);
}
