/*
 * Lets a form choose between no workspace and one of the loaded workspaces, and attach skills. The
 * fixed frame is built once in the constructor; the switch, skill bar and chips are thrown away
 * and made again by rebuild() from the members after each change of state. User actions therefore
 * set a member first, then rebuild, and for the switch and chips report the choice to the
 * callback. The list arrives from a detached load, until which a spinner stands in place of the
 * controls.
 */
#include "Components/workspace_context_picker.h"

#include "Components/ai_attachment_button.h"
#include "Services/Api/api_service.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using layout_utils::clearLayout;

namespace {

constexpr int kAttachButtonSize = 32;

const QString kUsingText = u"Using workspace brand context"_s;
const QString kStandaloneText = u"Standalone (no workspace influence)"_s;

// An id that is absent or not a string gives none, so such a workspace can still be listed but has
// nothing to be selected by.
std::optional<QString> idOf(const QJsonObject &workspace)
{
    const auto id = workspace.value(u"id"_s);
    return id.isString() ? std::optional<QString>(id.toString()) : std::nullopt;
}

QString nameOf(const QJsonObject &workspace)
{
    const auto name = workspace.value(u"name"_s);
    return name.isString() && !name.toString().isEmpty() ? name.toString() : u"Untitled"_s;
}

} // namespace

WorkspaceContextPicker::WorkspaceContextPicker(OnChanged onChanged, QWidget *parent)
    : QWidget(parent), _onChanged(std::move(onChanged))
{
    setObjectName(u"workspaceContextPicker"_s);
    auto *card = new QFrame(this);
    style::setClass(card, u"card"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(AppIcon::business, ColorRole::primary, 18, card));
    _label = new QLabel(kStandaloneText, card);
    _label->setObjectName(u"contextModeLabel"_s);
    _label->setWordWrap(true);
    style::setClass(_label, u"body-md-medium"_s);
    row->addWidget(_label, 1);
    _controls = new QHBoxLayout;
    _controls->setSpacing(8);
    row->addLayout(_controls);
    column->addLayout(row);

    _skillsArea = new QWidget(card);
    new QVBoxLayout(_skillsArea);
    _skillsArea->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_skillsArea);

    _chipArea = new QWidget(card);
    _chipArea->setObjectName(u"contextWorkspaceChips"_s);
    new FlowLayout(_chipArea, 8, 8);
    _chipArea->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_chipArea);

    _caption = new QLabel(u"No workspaces yet — this tool will run standalone."_s, card);
    _caption->setObjectName(u"contextNoWorkspaces"_s);
    _caption->setWordWrap(true);
    style::setClass(_caption, u"caption"_s);
    column->addWidget(_caption);

    // Comes after every area and label exists, since rebuild() touches them all. This first pass
    // runs with _isLoading still set and shows the spinner; the load ends with a second one.
    rebuild();
    detached_task::runDetached(_load(), u"WorkspaceContextPicker.load"_s);
}

QCoro::Task<> WorkspaceContextPicker::_load()
{
    QPointer self = this;
    QList<QJsonObject> list;
    try {
        list = co_await ApiService::getWorkspaces();
    } catch (const std::exception &) {
        // Without the list the tool runs standalone, as for a user without workspaces.
    }
    // The form may have been closed during the request; the members may be written only while the
    // picker lives.
    if (!self)
        co_return;
    _workspaces = list;
    _isLoading = false;
    rebuild();
}

// A linear search in list order, so the first match wins. A record without a string id compares
// unequal to any id and is passed over.
std::optional<QJsonObject> WorkspaceContextPicker::workspaceRecord(const QString &id) const
{
    for (const auto &workspace : _workspaces) {
        if (idOf(workspace) == id)
            return workspace;
    }
    return std::nullopt;
}

QList<QPushButton *> WorkspaceContextPicker::chips() const
{
    QList<QPushButton *> shown;
    for (auto *chip : _chipArea->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (!chip->isHidden())
            shown.append(chip);
    }
    return shown;
}

// Switching off forgets the chosen workspace, so switching on again starts from the first of the
// list and not from the earlier choice. With an empty list the mode changes but the selection
// stays none.
void WorkspaceContextPicker::_setUseWorkspace(bool value)
{
    _useWorkspace = value;
    if (!value)
        _selectedWorkspaceId.reset();
    else if (!_selectedWorkspaceId && !_workspaces.isEmpty())
        _selectedWorkspaceId = idOf(_workspaces.first());
    rebuild();
    report();
}

// Clicking the chip that is already chosen does not clear it: the same id is set again, the
// rebuild checks the chip once more and the callback runs again.
void WorkspaceContextPicker::_selectWorkspace(std::optional<QString> id)
{
    _selectedWorkspaceId = std::move(id);
    rebuild();
    report();
}

// Skills are not part of the callback, which carries only the workspace id; the form reads them
// through attachedSkills().
void WorkspaceContextPicker::_onSkillsUpdated(QList<WorkspaceSkill> skills)
{
    _attachedSkills = std::move(skills);
    rebuild();
}

// None has two sources: standalone mode, and workspace mode with no id selected. The callback
// cannot tell them apart, but useWorkspace() can.
void WorkspaceContextPicker::report()
{
    if (_onChanged)
        _onChanged(_useWorkspace ? _selectedWorkspaceId : std::nullopt);
}

void WorkspaceContextPicker::rebuild()
{
    _label->setText(_useWorkspace ? kUsingText : kStandaloneText);
    clearLayout(_controls);
    // Cleared with the controls, so that workspaceSwitch() gives null while loading and not a
    // pointer to the discarded switch.
    _switch = nullptr;
    // The handlers below are handed to other widgets, so they hold a guarded pointer and do
    // nothing once the picker is gone.
    QPointer self = this;
    if (_isLoading) {
        _controls->addWidget(new ProgressSpinner(16, 2, ColorRole::primary, this));
    } else {
        AIAttachmentHandlers handlers;
        handlers.onSkillsChanged = [self](QList<WorkspaceSkill> skills) {
            if (self)
                self->_onSkillsUpdated(std::move(skills));
        };
        auto *attach = new AIAttachmentButton(_selectedWorkspaceId, _attachedSkills, handlers, kAttachButtonSize, this);
        attach->setObjectName(u"contextAttachButton"_s);
        _controls->addWidget(attach);
        _switch = new QCheckBox(this);
        _switch->setObjectName(u"contextWorkspaceSwitch"_s);
        _switch->setAccessibleName(u"Use workspace brand context"_s);
        style::setClass(_switch, u"switch"_s);
        _switch->setChecked(_useWorkspace);
        _switch->setEnabled(!_workspaces.isEmpty());
        // Queued: the switch is rebuilt by the change it reports.
        connect(_switch, &QCheckBox::clicked, this,
                [this](bool on) { QMetaObject::invokeMethod(this, [this, on] { _setUseWorkspace(on); }, Qt::QueuedConnection); });
        _controls->addWidget(_switch);
    }

    clearLayout(_skillsArea->layout());
    _skillsArea->setVisible(!_attachedSkills.isEmpty());
    if (!_attachedSkills.isEmpty()) {
        _skillsArea->layout()->addWidget(new AIAttachedSkillsBar(
            _attachedSkills,
            [self](const WorkspaceSkill &removed) {
                if (!self)
                    return;
                // The shorter list is made now but applied by a queued call, because the rebuild
                // replaces the very bar whose callback is running. Every attached skill with the
                // removed id drops out.
                QList<WorkspaceSkill> rest;
                for (const auto &skill : self->_attachedSkills) {
                    if (skill.id != removed.id)
                        rest.append(skill);
                }
                QMetaObject::invokeMethod(self, [self, rest] { if (self) self->_onSkillsUpdated(rest); },
                                          Qt::QueuedConnection);
            },
            _skillsArea));
    }

    clearLayout(_chipArea->layout());
    const bool showChips = _useWorkspace && !_isLoading && !_workspaces.isEmpty();
    _chipArea->setVisible(showChips);
    if (showChips) {
        for (const auto &workspace : std::as_const(_workspaces)) {
            const auto id = idOf(workspace);
            auto *chip = new QPushButton(nameOf(workspace), _chipArea);
            chip->setObjectName(u"contextWorkspaceChip"_s);
            style::setClass(chip, u"chip"_s);
            chip->setCheckable(true);
            // The test for an id comes first because two empty optionals are equal: without it, a
            // workspace without an id would look chosen while nothing is selected.
            chip->setChecked(id && id == _selectedWorkspaceId);
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, id] {
                // Queued for the same reason as the switch: the rebuild discards the chip that is
                // still emitting its click.
                QMetaObject::invokeMethod(this, [this, id] { _selectWorkspace(id); }, Qt::QueuedConnection);
            });
            _chipArea->layout()->addWidget(chip);
        }
    }
    // A failed load ends with an empty list too, so it shows this same caption.
    _caption->setVisible(!_isLoading && _workspaces.isEmpty());
}
