/*
 * Saves a generated text as a draft social post in a workspace the user picks. The button holds
 * the current result and opens a sheet with its own copy of it. The sheet loads the workspaces
 * through ApiService, shows them as chips and posts the result to the selected one. render
 * rebuilds the list area and the Save button from the flags, list and selection, so it has to
 * follow a change to them. The sheet can be deleted while a request is awaited, so its coroutines
 * check a QPointer before they touch members again.
 */
#include "Components/save_to_workspace_button.h"

#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSaveButtonHeight = 48;

const QStringList kKnownPlatforms = {u"youtube"_s,  u"instagram"_s, u"tiktok"_s,   u"linkedin"_s,
                                     u"twitter"_s,  u"facebook"_s,  u"snapchat"_s, u"threads"_s};

// A name that is missing, empty or not a string is shown as "Untitled".
QString nameOf(const QJsonObject &workspace)
{
    const auto name = workspace.value(u"name"_s);
    return name.isString() && !name.toString().isEmpty() ? name.toString() : u"Untitled"_s;
}

} // namespace

// Takes the part before the first slash, lowers its case and drops spaces, so "Twitter / X"
// becomes "twitter". A label that then matches no known id falls back to "linkedin", as a missing
// one does.
QString SavedResult::platformId(const std::optional<QString> &label)
{
    if (!label)
        return u"linkedin"_s;
    // "Twitter / X" and "TikTok / Reels" name their platform first.
    QString id = label->section(u'/', 0, 0).trimmed().toLower().remove(u' ');
    return kKnownPlatforms.contains(id) ? id : u"linkedin"_s;
}

QJsonObject SavedResult::postFor(const QString &workspaceId) const
{
    // A draft: the backend keeps posts as drafts, scheduled, published or failed, and a saved
    // result is one the user has yet to publish.
    return QJsonObject{{u"workspace_id"_s, workspaceId},
                       {u"platform"_s, platformId(platform)},
                       {u"title"_s, contentTitle},
                       {u"text"_s, contentText},
                       {u"status"_s, u"draft"_s},
                       {u"platform_data"_s, QJsonObject{{u"ai_variant"_s, variantStyle}}}};
}

SaveToWorkspaceButton::SaveToWorkspaceButton(SavedResult result, QWidget *parent)
    : QToolButton(parent), _result(std::move(result))
{
    setObjectName(u"saveToWorkspaceButton"_s);
    setToolTip(u"Save to workspace"_s);
    setAccessibleName(u"Save to workspace"_s);
    setIcon(icons::icon(AppIcon::folder, ColorRole::primary));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_open(), u"SaveToWorkspaceButton.open"_s); });
}

// Text of nothing but whitespace counts as blank. The sheet gets a copy, so a later setResult does
// not change a sheet that is already open.
QCoro::Task<> SaveToWorkspaceButton::_open()
{
    if (_result.contentText.trimmed().isEmpty())
        co_return;
    VSheetOptions options;
    options.label = u"Save to workspace"_s;
    options.maxWidth = 560;
    co_await VSheet::open(this, new _SaveToWorkspaceSheet(_result), options);
}

_SaveToWorkspaceSheet::_SaveToWorkspaceSheet(SavedResult result, QWidget *parent)
    : QWidget(parent), _result(std::move(result))
{
    setObjectName(u"saveToWorkspaceSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel(u"Save to workspace"_s, this);
    style::setClass(title, u"title-lg"_s);
    top->addWidget(title, 1);
    auto *create = new QPushButton(icons::icon(AppIcon::plus, ColorRole::primary), u"New"_s, this);
    create->setObjectName(u"newWorkspaceButton"_s);
    style::setClass(create, u"ghost"_s);
    connect(create, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_createWorkspace(), u"SaveToWorkspaceSheet.create"_s); });
    top->addWidget(create);
    column->addLayout(top);

    auto *note = new QLabel(
        u"Saves this result to the workspace's Drafts — edit and publish it from there when you're ready."_s, this);
    note->setWordWrap(true);
    style::setClass(note, u"body-md"_s);
    column->addWidget(note);

    _listArea = new QWidget(this);
    new QVBoxLayout(_listArea);
    _listArea->layout()->setContentsMargins(0, 4, 0, 4);
    column->addWidget(_listArea);

    _saveButton = new QPushButton(u"Save"_s, this);
    _saveButton->setObjectName(u"saveToWorkspaceSave"_s);
    _saveButton->setFixedHeight(kSaveButtonHeight);
    style::setClass(_saveButton, u"primary"_s);
    auto *saveLayout = new QHBoxLayout(_saveButton);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    _saveSpinner = new ProgressSpinner(18, 2, ColorRole::textOnPrimary, _saveButton);
    _saveSpinner->setFixedColor(Qt::white);
    saveLayout->addWidget(_saveSpinner, 0, Qt::AlignCenter);
    connect(_saveButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_save(), u"SaveToWorkspaceSheet.save"_s); });
    column->addWidget(_saveButton);

    // render uses the list area, button and spinner, so it can run only once they exist. _load
    // runs at once up to its first wait and calls render itself, so it comes last too.
    render();
    detached_task::runDetached(_load(), u"SaveToWorkspaceSheet.load"_s);
}

// Finds the chips by object name and leaves out those that are hidden or whose wrap is. isHidden
// is used rather than isVisible because the children of a sheet not yet shown are not visible,
// though nothing has hidden them.
QList<QPushButton *> _SaveToWorkspaceSheet::chips() const
{
    QList<QPushButton *> shown;
    for (auto *chip : _listArea->findChildren<QPushButton *>(u"saveWorkspaceChip"_s)) {
        if (!chip->isHidden() && !chip->parentWidget()->isHidden())
            shown.append(chip);
    }
    return shown;
}

void _SaveToWorkspaceSheet::select(const QString &id)
{
    _selectedWorkspaceId = id;
    render();
}

// Serves the first load, Retry and the reload after a workspace is created. A failed load leaves
// the earlier list in place, so chips already known stay on offer, and a reload does not touch the
// selection.
QCoro::Task<> _SaveToWorkspaceSheet::_load()
{
    QPointer self = this;
    _isLoading = true;
    _loadFailed = false;
    render();
    try {
        auto list = co_await ApiService::getWorkspaces();
        if (!self)
            co_return;
        _workspaces = std::move(list);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _loadFailed = true;
    }
    _isLoading = false;
    render();
}

QCoro::Task<> _SaveToWorkspaceSheet::_createWorkspace()
{
    QPointer self = this;
    if (!pages::has(u"CreateWorkspacePage"_s))
        co_return;
    const auto result = co_await animations::navigateTo(this, u"/CreateWorkspacePage"_s,
                                                        [] { return pages::create(u"CreateWorkspacePage"_s); });
    // Only a page that returns the bool true causes a reload; one closed without a result, or with
    // a result of another type, leaves the list as it was.
    if (!self || !result || result->typeId() != QMetaType::Bool || !result->toBool())
        co_return;
    co_await _load();
}

QCoro::Task<> _SaveToWorkspaceSheet::_save()
{
    // Without a selection there is nowhere to post, and a second call during a running save must
    // not create a duplicate.
    if (!_selectedWorkspaceId || _isSaving)
        co_return;
    QPointer self = this;
    _isSaving = true;
    render();
    bool saved = false;
    try {
        // The post is built before the wait, so picking another chip meanwhile does not change
        // where this one goes.
        co_await ApiService::createSocialPost(_result.postFor(*_selectedWorkspaceId));
        saved = true;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    if (saved) {
        // The snackbar belongs to the page under the sheet, which outlives it.
        QWidget *page = parentWidget();
        while (page && page->parentWidget())
            page = page->parentWidget();
        VSheet::close(this);
        showVSnackBar(page ? page : this, u"Saved to workspace."_s);
        co_return;
    }
    // After a failure the selection is kept and Save is enabled again, so one click retries.
    _isSaving = false;
    render();
    showVSnackBar(this, u"Could not save — try again."_s, SnackBarOptions{}.withIsError(true));
}

// The order of the branches matters: loading hides an earlier list, a failure shows only when
// there is no list to fall back on, and the text about having no workspace appears only after a
// load that succeeded.
void _SaveToWorkspaceSheet::render()
{
    auto *layout = _listArea->layout();
    layout_utils::clearLayout(layout);
    if (_isLoading) {
        layout->addWidget(new ProgressSpinner(24, 2.5, ColorRole::primary, _listArea));
    } else if (_workspaces.isEmpty() && _loadFailed) {
        auto *failed = new QWidget(_listArea);
        failed->setObjectName(u"saveWorkspacesFailed"_s);
        auto *row = new QHBoxLayout(failed);
        row->setContentsMargins(12, 0, 0, 0);
        auto *text = new QLabel(u"Couldn't load your workspaces."_s, failed);
        text->setWordWrap(true);
        style::setClass(text, u"body-md"_s);
        row->addWidget(text, 1);
        auto *retry = new QPushButton(u"Retry"_s, failed);
        retry->setObjectName(u"saveWorkspacesRetry"_s);
        style::setClass(retry, u"ghost"_s);
        connect(retry, &QPushButton::clicked, this, [this] {
            // The reload rebuilds the list area and removes this very button, so it is queued to
            // start after the click has been handled.
            QMetaObject::invokeMethod(
                this, [this] { detached_task::runDetached(_load(), u"SaveToWorkspaceSheet.load"_s); }, Qt::QueuedConnection);
        });
        row->addWidget(retry);
        layout->addWidget(failed);
    } else if (_workspaces.isEmpty()) {
        auto *empty = new QLabel(u"You don't have a workspace yet — create one to save results into it."_s, _listArea);
        empty->setObjectName(u"saveNoWorkspaces"_s);
        empty->setWordWrap(true);
        empty->setMargin(12);
        style::setClass(empty, u"body-md card"_s);
        layout->addWidget(empty);
    } else {
        auto *wrap = new QWidget(_listArea);
        auto *flow = new FlowLayout(wrap, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &workspace : std::as_const(_workspaces)) {
            const QString id = workspace.value(u"id"_s).toString();
            auto *chip = new QPushButton(nameOf(workspace), wrap);
            chip->setObjectName(u"saveWorkspaceChip"_s);
            style::setClass(chip, u"chip"_s);
            chip->setCheckable(true);
            // An empty optional equals no string, so without a selection no chip is checked.
            chip->setChecked(_selectedWorkspaceId == id);
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, id] {
                // Queued as for Retry: select rebuilds the chips, this one included, and it must
                // not go while its own clicked signal is still being handled.
                QMetaObject::invokeMethod(this, [this, id] { select(id); }, Qt::QueuedConnection);
            });
            flow->addWidget(chip);
        }
        layout->addWidget(wrap);
    }
    _saveButton->setEnabled(_selectedWorkspaceId.has_value() && !_isSaving);
    _saveButton->setText(_isSaving ? QString() : u"Save"_s);
    _saveSpinner->setVisible(_isSaving);
}
