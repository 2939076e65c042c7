/*
 * Lets the user pick a content format, describe the idea and add a workspace, files and skills,
 * then turns all of it into one description for the next step. The constructor builds the widgets,
 * starts the loads and calls refresh, which chooses between the error, loading and form views.
 * User actions change members first; the rebuild methods then recreate chips or the attachments
 * section, and refresh updates visibility and messages. _continue may run a connector, appends the
 * extra text and opens the long-form wizard or the questions page. Coroutines test a QPointer
 * after waiting, because the page can close meanwhile.
 */
#include "LongForm/format_picker_page.h"

#include "Components/long_form_common.h"
#include "Components/project_attachments_section.h"
#include "LongForm/long_form_wizard_page.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/rag_service.h"
#include "Services/State/connector_permission_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "Widgets/platform_style.h"
#include "animations.h"

#include "UI/icon_view.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

// The page width from which the two halves stand side by side: 900 gives a row, 899 a column.
constexpr int kSideBySideFrom = 900;
// A format with this content type goes to the long-form wizard; the others fetch questions from
// the backend first.
const QString kFormatPickerLongFormType = u"faceless_video_long"_s;

// One connector with the words that suggest it and the request shown to the user. The char
// pointers refer to string literals, which live as long as the program, so rows can be kept
// without owning their text.
struct ConnectorRow {
    const char *id;
    const char *name;
    // Must be written in lower case, because the description is lowered before it is compared.
    QList<const char *> keywords;
    const char *action;
    const char *permission;
    QVariantMap parameters;
};

// The order of the rows is a priority, as the search stops at the first match. A description
// naming both Notion and Slack asks for Notion if both are switched on, and for Slack if Notion is
// off.
const QList<ConnectorRow> &connectorRows()
{
    static const QList<ConnectorRow> rows = {
        {"notion", "Notion", {"notion", "brief", "wiki", "notion page"}, "Fetch Workspace Briefs & Knowledge Base",
         "Permission requested to read pages, content briefs, and databases from your Notion workspace for this project.",
         {{u"query"_s, u"workspace briefs"_s}, {u"filter"_s, u"active_databases"_s}}},
        {"google_drive", "Google Drive", {"google drive", "gdrive", "drive folder", "raw footage", "drive files"},
         "Access Cloud Storage & Brand Media",
         "Permission requested to browse your Google Drive directory and reference media assets.",
         {{u"folder"_s, u"brand_assets"_s}, {u"mode"_s, u"read"_s}}},
        {"google_sheets", "Google Sheets", {"google sheets", "gsheets", "spreadsheet", "sheets table", "export to sheets"},
         "Read & Append Content Planning Rows",
         "Permission requested to read and append rows in your Google Sheets content schedule.",
         {{u"spreadsheet"_s, u"content_calendar"_s}, {u"mode"_s, u"read_write"_s}}},
        {"google_calendar", "Google Calendar", {"google calendar", "gcalendar", "calendar schedule", "publishing schedule"},
         "Query Publishing Calendar & Timings",
         "Permission requested to inspect your Google Calendar to recommend optimum posting slots.",
         {{u"timeRange"_s, u"next_7_days"_s}, {u"calendarId"_s, u"primary"_s}}},
        {"calendly", "Calendly", {"calendly", "booking link", "schedule call"}, "Fetch Booking Availability Slots",
         "Permission requested to query meeting slots from Calendly.", {{u"event_type"_s, u"discovery_call"_s}}},
        {"slack", "Slack", {"slack", "notify team", "slack channel"}, "Send Workspace Updates & Alerts",
         "Permission requested to deliver updates and drafts to your connected Slack channel.",
         {{u"channel"_s, u"#content-approvals"_s}}},
        {"zapier", "Zapier", {"zapier", "zap", "webhook"}, "Trigger Automation Workflow",
         "Permission requested to trigger your Zapier webhook pipeline.", {{u"trigger"_s, u"content_pipeline"_s}}},
        {"canva", "Canva", {"canva", "canva design", "canva template"}, "Import Brand Visual Templates",
         "Permission requested to inspect graphics templates from your Canva account.", {{u"type"_s, u"social_graphic"_s}}},
        {"figma", "Figma", {"figma", "figma design", "figma component"}, "Inspect Vector Frames & Components",
         "Permission requested to inspect component frames from your Figma team file.",
         {{u"file_type"_s, u"design_assets"_s}}},
    };
    return rows;
}

// Kinds other than "carousel" and "video", unknown ones included, get the edit icon.
AppIcon iconForKind(const QString &kind)
{
    if (kind == u"carousel"_s)
        return AppIcon::image;
    if (kind == u"video"_s)
        return AppIcon::video;
    return AppIcon::edit;
}

QWidget *heading(const QString &text, QWidget *parent)
{
    return label(text, u"title-sm"_s, parent);
}

} // namespace

namespace format_picker {

// Looks for a connector that the description mentions and the workspace has switched on, and
// returns a new pending request for it. The result is null when nothing matches. At most one
// connector is proposed, even if several are named.
std::shared_ptr<ConnectorApprovalRequest> detectRelevantConnector(const QString &description,
                                                                  const std::optional<QString> &workspaceId)
{
    // The switches are looked up by workspace, so without one there is nothing to check.
    if (!workspaceId)
        return nullptr;
    const auto text = description.toLower();
    auto &permissions = ConnectorPermissionService::instance();
    for (const auto &row : connectorRows()) {
        const auto id = QString::fromLatin1(row.id);
        // Skipped before its keywords are read, so a connector that is switched off does not hide
        // a later row that also matches.
        if (!permissions.isToggledOn(*workspaceId, id))
            continue;
        for (const char *keyword : row.keywords) {
            // A plain substring test, not a word test: "brief" is also found in "briefing".
            if (text.contains(QString::fromUtf8(keyword))) {
                auto request = std::make_shared<ConnectorApprovalRequest>();
                request->connectorId = id;
                request->connectorName = QString::fromUtf8(row.name);
                request->action = QString::fromUtf8(row.action);
                request->description = QString::fromUtf8(row.permission);
                // The row's fixed parameters; nothing is taken from the user's text.
                request->parameters = row.parameters;
                request->status = u"pending"_s;
                return request;
            }
        }
    }
    return nullptr;
}

QString withAttachments(const QString &description, const QList<ProjectAttachment> &attachments)
{
    if (attachments.isEmpty())
        return description;
    QString text = description + u"\n\n--- Attached Reference Materials ---\n"_s;
    for (const auto &attachment : attachments) {
        text += u"\n[File: "_s + attachment.name() + u" ("_s + attachment.extension().toUpper() + u")]\n"_s;
        // A file without readable text keeps its heading, so the description still says that it
        // was attached.
        if (attachment.text() && !attachment.text()->isEmpty())
            text += u"Content:\n"_s + *attachment.text() + u"\n"_s;
    }
    return text;
}

// Adds the skills' names and instructions after the text, framed as rules to follow. With no
// skills the text comes back unchanged, without the heading. _continue calls it after
// withAttachments, so the rules come after the reference material.
QString withSkills(const QString &description, const QList<WorkspaceSkill> &skills)
{
    if (skills.isEmpty())
        return description;
    QString text = description + u"\n\n\n---\n# Active Skills & Authoritative Instructions\n"_s
                   + u"Treat each of the following attached skills as strict constraints and rules:\n"_s;
    for (const auto &skill : skills)
        text += u"\n## Skill: "_s + skill.name + u"\n"_s + skill.instructions + u"\n"_s;
    text += u"\n- Adhere to all rules defined in the attached skills above.\n"_s;
    return text;
}

} // namespace format_picker

// `_selectedWorkspace` starts as a copy of the member `_workspace`, not of the parameter, which
// has been moved from by then. This needs `_workspace` to be declared first in the class, since
// members are initialised in declaration order.
FormatPickerPage::FormatPickerPage(ContentPlatform platform, std::optional<Workspace> workspace,
                                   std::optional<QString> initialPrompt, QWidget *parent)
    : QWidget(parent)
    , _platform(std::move(platform))
    , _workspace(std::move(workspace))
    , _selectedWorkspace(_workspace)
{
    // Comes first, because the loads below run at once up to their first wait and already touch
    // the widgets through refresh.
    build();
    if (initialPrompt)
        _descriptionCtrl->setPlainText(*initialPrompt);
    detached_task::runDetached(_loadFormats(), u"FormatPicker.formats"_s);
    // With a workspace given there is no choice to offer, so the list is not fetched.
    if (!_workspace)
        detached_task::runDetached(_loadWorkspaces(), u"FormatPicker.workspaces"_s);
    refresh();
}

// Creates the whole widget tree once. Later changes go through refresh and relayout, and through
// the rebuild methods for the chips and the attachments section.
void FormatPickerPage::build()
{
    auto *frame = new PageFrame(this, u"FormatPickerPage"_s, {.title = _platform.displayName, .body = PageFrame::Body::fixed});
    QVBoxLayout *layout = frame->body();
    // The platform's icon, in its colour, before its name.
    auto *title = frame->titleBar()->findChild<QLabel *>(u"appBarTitle"_s);
    // If the title label or its vertical layout is not found, the plain heading stays and just the
    // icon is left out.
    if (auto *headingColumn = title ? qobject_cast<QVBoxLayout *>(title->parentWidget()->layout()) : nullptr) {
        auto *centre = new QWidget(title->parentWidget());
        auto *row = new QHBoxLayout(centre);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // This stretch and the one after the title keep icon and name together in the middle.
        row->addStretch(1);
        auto *icon = new IconView(Widgets::platformIcon(_platform.id), ColorRole::textPrimary, 22, centre);
        icon->setFixedColor(Widgets::platformColor(_platform.id));
        row->addWidget(icon);
        // The label leaves its old layout before it moves into the new row, and the row then takes
        // its place at the top.
        headingColumn->removeWidget(title);
        title->setParent(centre);
        title->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        title->setWordWrap(false);
        row->addWidget(title);
        row->addStretch(1);
        headingColumn->insertWidget(0, centre);
    }

    // The order in which views are added is what refresh relies on: 0 is the load error, 1 the
    // spinner, 2 the form.
    _views = new QStackedWidget(this);
    auto *failure = new QWidget;
    auto *failureLayout = new QVBoxLayout(failure);
    _loadErrorLabel = label({}, u"body-md text-error"_s, failure);
    _loadErrorLabel->setObjectName(u"loadError"_s);
    _loadErrorLabel->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(_loadErrorLabel, 0, Qt::AlignCenter);
    _views->addWidget(failure);
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(36, 3, ColorRole::primary, loading), 0, Qt::AlignCenter);
    _views->addWidget(loading);

    _page = new QWidget;
    _first = new QWidget(_page);
    auto *first = new QVBoxLayout(_first);
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(12);
    first->addWidget(heading(u"Choose a format"_s, _first));
    _formatChips = new QWidget(_first);
    _formatChips->setObjectName(u"formatChips"_s);
    new FlowLayout(_formatChips, 8, 8);
    first->addWidget(_formatChips);
    first->addSpacing(10);
    first->addWidget(heading(u"What's it about?"_s, _first));
    _descriptionField = new VField(VFieldOptions{}
                                       .withLabel(u"e.g. \"Announcing our new pricing tiers, focused on the free-plan upgrade\""_s)
                                       .withMinLines(3)
                                       .withMaxLines(5)
                                       .withEnableDictation(true),
                                   _first);
    _descriptionField->setObjectName(u"descriptionField"_s);
    // The editor inside the field; the page reads and replaces the description through this
    // pointer.
    _descriptionCtrl = _descriptionField->textEdit();
    first->addWidget(_descriptionField);
    auto *polishRow = new QHBoxLayout;
    polishRow->addStretch(1);
    _polishButton = new QPushButton(u"✦ Polish"_s, _first);
    _polishButton->setObjectName(u"polishButton"_s);
    style::addClass(_polishButton, u"text"_s);
    connect(_polishButton, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_polishDescription(), u"FormatPicker.polish"_s);
    });
    polishRow->addWidget(_polishButton);
    // Shares the row with the Polish button; refresh shows one of the two, depending on
    // _polishing.
    _polishBusy = new QWidget(_first);
    auto *busyRow = new QHBoxLayout(_polishBusy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->addWidget(new ProgressSpinner(14, 2, ColorRole::primary, _polishBusy));
    busyRow->addWidget(label(u"Polishing..."_s, u"body-sm text-secondary"_s, _polishBusy));
    polishRow->addWidget(_polishBusy);
    first->addLayout(polishRow);
    // The locked branch reads _workspace directly, so it must be taken only when a workspace is
    // set. It creates neither the spinner nor the chips, which is why refresh and
    // rebuildWorkspaces test those pointers for null.
    if (_isWorkspaceLocked()) {
        first->addWidget(heading(u"Workspace"_s, _first));
        auto *box = new QFrame(_first);
        box->setObjectName(u"lockedWorkspace"_s);
        style::addClass(box, u"surface radius-sm"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(14, 10, 14, 10);
        row->addWidget(new IconView(AppIcon::business, ColorRole::textSecondary, 18, box));
        row->addWidget(label(_workspace->name, u"body-md-medium"_s, box), 1);
        first->addWidget(box);
    } else {
        first->addWidget(heading(u"Attach to a workspace? (optional)"_s, _first));
        _workspaceSpinner = new ProgressSpinner(18, 2, ColorRole::primary, _first);
        first->addWidget(_workspaceSpinner);
        _workspaceChips = new QWidget(_first);
        _workspaceChips->setObjectName(u"workspaceChips"_s);
        new FlowLayout(_workspaceChips, 8, 8);
        first->addWidget(_workspaceChips);
    }

    _second = new QWidget(_page);
    auto *second = new QVBoxLayout(_second);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(14);
    // A layout of its own, so a rebuilt attachments section lands in the same place above the
    // error line and the button.
    _attachmentsHost = new QVBoxLayout;
    second->addLayout(_attachmentsHost);
    _errorLabel = long_form_ui::errorLine(_second);
    second->addWidget(_errorLabel);
    _continueButton = new GradientButton(u"Continue"_s, [this] {
        if (!_continuing)
            detached_task::runDetached(_continue(), u"FormatPicker.continue"_s);
    }, _second);
    _continueButton->setObjectName(u"continueButton"_s);
    second->addWidget(_continueButton);
    second->addStretch(1);
    // Needs _second and _attachmentsHost, so it cannot move further up.
    rebuildAttachments();

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(new ResponsiveBody(_page, 1600, true, QMargins(0, 0, 0, 0)));
    _views->addWidget(scroll);
    layout->addWidget(_views, 1);
    // The page has no layout yet, so this call creates the first one.
    relayout();
}

// Arranges the two halves for the current width. The halves themselves are kept, so typed text and
// selections survive a change of arrangement.
void FormatPickerPage::relayout()
{
    const bool wide = width() >= kSideBySideFrom;
    // Returns early while the arrangement still fits, which keeps the call cheap during a resize.
    // The test for a layout lets the first call through whatever _wide holds.
    if (_page->layout() && wide == _wide)
        return;
    _wide = wide;
    // A widget can have one layout at a time, so the old one must go before the next is created.
    // Deleting a layout does not delete the widgets in it.
    delete _page->layout();
    if (wide) {
        auto *row = new QHBoxLayout(_page);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(32);
        // The halves share the width 3 to 2: of 920 free pixels the form gets 552 and the
        // attachments 368, as far as their minimum widths allow.
        row->addWidget(_first, 3, Qt::AlignTop);
        row->addWidget(_second, 2, Qt::AlignTop);
    } else {
        auto *column = new QVBoxLayout(_page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(24);
        column->addWidget(_first);
        column->addWidget(_second);
    }
}

void FormatPickerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The final width is not known during construction, so the arrangement is checked again on
    // each resize.
    relayout();
}

// Brings the widgets in line with the members without changing any state, so it can be called
// after any change. It does not touch the chips or the attachments section; those have their own
// rebuild methods.
void FormatPickerPage::refresh()
{
    // The load error is tested first, as _formats is also empty after a failed load and the
    // spinner would otherwise turn for ever.
    if (_loadError) {
        _loadErrorLabel->setText(*_loadError);
        _views->setCurrentIndex(0);
    } else if (!_formats) {
        _views->setCurrentIndex(1);
    } else {
        _views->setCurrentIndex(2);
    }
    _polishButton->setVisible(!_polishing);
    _polishBusy->setVisible(_polishing);
    // Null when the workspace is locked; the spinner and the chips are created together, so one
    // test covers both.
    if (_workspaceSpinner) {
        _workspaceSpinner->setVisible(_loadingWorkspaces);
        _workspaceChips->setVisible(!_loadingWorkspaces);
    }
    long_form_ui::setError(_errorLabel, _error.value_or(QString()));
    _continueButton->setLoading(_continuing, u"Setting things up..."_s);
}

// Stores the message, or clears it with none, and redraws everything. Callers use that second
// effect to show a flag they have just set.
void FormatPickerPage::setError(std::optional<QString> error)
{
    _error = std::move(error);
    refresh();
}

// Recreates the format chips from _formats and _selectedFormat. It runs after loading and after
// each tap, so the checked state always comes from the members and not from the chips.
void FormatPickerPage::rebuildFormats()
{
    auto *flow = _formatChips->layout();
    while (auto *item = flow->takeAt(0)) {
        // Later: the chip whose tap rebuilt the row is still inside its own signal.
        if (QWidget *chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    // Before the formats are loaded this loops over an empty list and leaves the row empty.
    for (const auto &format : _formats.value_or(QList<ContentFormat>())) {
        auto *chip = long_form_ui::chip(format.label, _formatChips);
        chip->setIcon(icons::icon(iconForKind(format.kind), AppThemeContext::colors(this).textSecondary, 18));
        // Compares content types, since the selection is a copy and not a pointer into the list.
        chip->setChecked(_selectedFormat && _selectedFormat->contentType == format.contentType);
        if (chip->isChecked())
            chip->setIcon(icons::icon(iconForKind(format.kind), AppThemeContext::colors(this).accent, 18));
        // Captures the format by value, because the loop variable is gone by the time the chip is
        // tapped.
        connect(chip, &QToolButton::clicked, this, [this, format] {
            _selectedFormat = format;
            // A message such as "Pick a format first." no longer applies once a format is chosen.
            _error.reset();
            rebuildFormats();
            refresh();
        });
        flow->addWidget(chip);
    }
}

// Recreates the workspace chips, with "None" in front. It does nothing when the workspace is
// locked, as there is no row to fill.
void FormatPickerPage::rebuildWorkspaces()
{
    if (!_workspaceChips)
        return;
    auto *flow = _workspaceChips->layout();
    while (auto *item = flow->takeAt(0)) {
        // Later: the chip whose tap rebuilt the row is still inside its own signal.
        if (QWidget *chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    auto *none = long_form_ui::chip(u"None"_s, _workspaceChips);
    // "None" is checked exactly when no workspace is selected, so one choice is visible even with
    // an empty list.
    none->setChecked(!_selectedWorkspace);
    connect(none, &QToolButton::clicked, this, [this] {
        _selectedWorkspace.reset();
        rebuildWorkspaces();
        // The attachments section was created with the old workspace id, so a changed selection
        // needs a new section.
        rebuildAttachments();
    });
    flow->addWidget(none);
    for (const auto &workspace : std::as_const(_workspaces)) {
        auto *chip = long_form_ui::chip(workspace.name, _workspaceChips);
        chip->setChecked(_selectedWorkspace && _selectedWorkspace->id == workspace.id);
        connect(chip, &QToolButton::clicked, this, [this, workspace] {
            _selectedWorkspace = workspace;
            rebuildWorkspaces();
            rebuildAttachments();
        });
        flow->addWidget(chip);
    }
}

// Replaces the attachments section with a new one built from the current files, skills and
// workspace. The page owns these lists; the section reports changes through the callbacks, which
// store them and come back here.
void FormatPickerPage::rebuildAttachments()
{
    // Deleted later, not at once, because this method can be running inside one of the section's
    // own callbacks.
    if (_attachmentsSection)
        _attachmentsSection->deleteLater();
    ProjectAttachmentsSection::Params params;
    params.attachments = _attachments;
    params.skills = _skills;
    params.workspaceId = effectiveWorkspaceId();
    // The callbacks hold a guarded pointer, so one that fires after the page is gone does nothing.
    QPointer self = this;
    params.onPick = [self] {
        if (self)
            detached_task::runDetached(self->_pickAttachments(), u"FormatPicker.pick"_s);
    };
    params.onRemove = [self](int index) {
        // The index comes from the section, so it is checked against the current list before
        // anything is removed.
        if (self && index >= 0 && index < self->_attachments.size()) {
            self->_attachments.removeAt(index);
            self->rebuildAttachments();
        }
    };
    params.onAttachmentsChanged = [self](QList<ProjectAttachment> list) {
        if (self)
            self->setAttachments(std::move(list));
    };
    params.onSkillsChanged = [self](QList<WorkspaceSkill> skills) {
        if (self)
            self->setSkills(std::move(skills));
    };
    _attachmentsSection = new ProjectAttachmentsSection(params, _second);
    _attachmentsHost->addWidget(_attachmentsSection);
}

void FormatPickerPage::setAttachments(QList<ProjectAttachment> attachments)
{
    _attachments = std::move(attachments);
    rebuildAttachments();
}

void FormatPickerPage::setSkills(QList<WorkspaceSkill> skills)
{
    _skills = std::move(skills);
    rebuildAttachments();
}

// The selected workspace wins, then the one the page was opened with. There is no id when neither
// is set, as after tapping "None" on a page opened without a workspace.
std::optional<QString> FormatPickerPage::effectiveWorkspaceId() const
{
    if (_selectedWorkspace)
        return _selectedWorkspace->id;
    if (_workspace)
        return _workspace->id;
    return std::nullopt;
}

// Fills _formats, or _loadError on failure. The form appears only after success, even if the
// format list is empty.
QCoro::Task<> FormatPickerPage::_loadFormats()
{
    QPointer self = this;
    const QString platformId = _platform.id;
    try {
        const QList<ContentFormat> formats = co_await ZodezerOvudService::getFormatsForPlatform(platformId);
        if (!self)
            co_return;
        _formats = formats;
        // A single format is selected right away, so the user need not tap the only choice.
        if (formats.size() == 1)
            _selectedFormat = formats.first();
        rebuildFormats();
    } catch (...) {
        if (!self)
            co_return;
        _loadError = u"Couldn't load formats — please try again."_s;
    }
    refresh();
}

// Loads the workspaces for the chips, with a spinner in their place meanwhile.
QCoro::Task<> FormatPickerPage::_loadWorkspaces()
{
    QPointer self = this;
    // Set before the first wait, so the refresh that follows can already show the spinner.
    _loadingWorkspaces = true;
    refresh();
    try {
        const QList<QJsonObject> list = co_await ApiService::getWorkspaces();
        if (!self)
            co_return;
        _workspaces.clear();
        for (const auto &json : list)
            _workspaces.append(Workspace::fromJson(json));
    } catch (...) {
        if (!self)
            co_return;
    }
    // Also reached after a failed read. Attaching a workspace is optional, so no message is shown
    // and the row offers just "None".
    _loadingWorkspaces = false;
    rebuildWorkspaces();
    refresh();
}

QCoro::Task<> FormatPickerPage::_pickAttachments()
{
    QPointer self = this;
    const QStringList paths =
        co_await engine::facility<engine::FileSelector>().openFiles(u"Attach files"_s, QList<engine::FileFilter>());
    if (!self)
        co_return;
    // An empty selection needs no test here, as attachFiles returns at once without paths.
    co_await attachFiles(paths);
}

// Reads the files and hands them to the attachments section. The paths are taken by value, so the
// coroutine keeps its own copy across its wait.
QCoro::Task<> FormatPickerPage::attachFiles(QStringList paths)
{
    if (paths.isEmpty() || !_attachmentsSection)
        co_return;
    QList<PlatformFile> files;
    for (const auto &path : paths) {
        QFile file(path);
        PlatformFile picked{QFileInfo(path).fileName(), QFileInfo(path).size(), std::nullopt};
        // A file above the limit is not loaded into memory; one of exactly the limit still is. A
        // file that is too large or cannot be opened is passed on with its name and size but
        // without bytes.
        if (picked.size <= ProjectAttachment::kMaxFileBytes && file.open(QIODevice::ReadOnly))
            picked.bytes = file.readAll();
        files.append(picked);
    }
    co_await _attachmentsSection->addPickedFiles(files);
}

// Sends the trimmed description to the backend and puts the polished text in its place. If that
// fails, the user's text stays untouched and a message is shown.
QCoro::Task<> FormatPickerPage::_polishDescription()
{
    QPointer self = this;
    const QString text = _descriptionCtrl->toPlainText().trimmed();
    if (text.isEmpty()) {
        setError(u"Write something first so we can polish it."_s);
        co_return;
    }
    _polishing = true;
    // Clears an old message and, through its refresh, swaps the button for the busy row.
    setError(std::nullopt);
    // The format is optional here: a description can be polished before one is picked.
    const std::optional<QString> contentType =
        _selectedFormat ? std::optional<QString>(_selectedFormat->contentType) : std::nullopt;
    const auto workspaceId = effectiveWorkspaceId();
    try {
        const QString polished = co_await ZodezerOvudService::polishPrompt(contentType, text, workspaceId);
        if (!self)
            co_return;
        _descriptionCtrl->setPlainText(polished);
        // setPlainText puts the cursor at the start, so it is moved to where the user would go on
        // writing.
        _descriptionCtrl->moveCursor(QTextCursor::End);
    } catch (...) {
        if (!self)
            co_return;
        // Written to the member directly, as the refresh below draws the message and the end of
        // the busy state together.
        _error = u"Couldn't polish this one — please try again."_s;
    }
    _polishing = false;
    refresh();
}

// Shows the permission sheet and returns the decision as text, or none when the sheet closes
// without an answer. The arguments are taken by value, so they stay alive in the coroutine while
// the user decides.
QCoro::Task<std::optional<QString>> FormatPickerPage::askPermission(std::shared_ptr<ConnectorApprovalRequest> request,
                                                                     QString workspaceId)
{
    auto *content = new QWidget;
    content->setObjectName(u"connectorPermissionSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    auto *top = new QHBoxLayout;
    top->addWidget(label(u"Connector Permission Required"_s, u"title-md"_s, content), 1);
    auto *close = new QToolButton(content);
    close->setObjectName(u"closePermission"_s);
    close->setAccessibleName(u"Close"_s);
    close->setAutoRaise(true);
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary, 20));
    // Closing with the button is an answer of its own, "deny", and not the same as a sheet that
    // gives none; _continue runs the connector for neither.
    connect(close, &QToolButton::clicked, content, [content] { VSheet::close(content, QVariant(u"deny"_s)); });
    top->addWidget(close);
    column->addLayout(top);
    // The card's callback can come after the sheet and its content are gone, so it tests this
    // pointer before closing.
    QPointer<QWidget> contentPtr = content;
    column->addWidget(new ConnectorApprovalCard(workspaceId, request, [contentPtr](QString decision) -> QCoro::Task<> {
        if (contentPtr)
            VSheet::close(contentPtr, QVariant(decision));
        co_return;
    }, content));
    const VSheet::Options options{.label = u"Connector Permission Required"_s};
    const std::optional<QVariant> answer = co_await VSheet::open(this, content, options);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

// Checks the input, optionally asks a connector for material, then opens the next page. A failing
// or refused connector does not stop the flow; a failing question request does, with a message.
QCoro::Task<> FormatPickerPage::_continue()
{
    if (_continuing)
        co_return;
    QPointer self = this;
    if (!_selectedFormat) {
        setError(u"Pick a format first."_s);
        co_return;
    }
    // A local copy: the additions below do not reach the text field, so a second press starts
    // again from what the user typed.
    QString description = _descriptionCtrl->toPlainText().trimmed();
    if (description.isEmpty()) {
        setError(u"Describe what you want to create first."_s);
        co_return;
    }
    const auto workspaceId = effectiveWorkspaceId();
    // Busy from here: the connector step may wait on the user and on the tool.
    _continuing = true;
    // Clears the last message and, through its refresh, shows the button as loading.
    setError(std::nullopt);
    const auto request = format_picker::detectRelevantConnector(description, workspaceId);
    // A request exists only with a workspace; the second test guards the dereferences of the id
    // below.
    if (request && workspaceId) {
        // Permission already given skips the sheet and runs the connector straight away.
        bool run = ConnectorPermissionService::instance().isAllowed(*workspaceId, request->connectorId);
        if (!run) {
            const std::optional<QString> answer = co_await askPermission(request, *workspaceId);
            if (!self)
                co_return;
            // "deny", a sheet closed without an answer and any other text all leave the connector
            // out.
            run = answer && (*answer == u"allow"_s || *answer == u"always_allow"_s);
        }
        if (run) {
            try {
                const QJsonObject params = QJsonObject::fromVariantMap(request->parameters);
                const QJsonObject answer = co_await RagService::executeConnector(*workspaceId, request->action,
                                                                                request->connectorId, params);
                if (!self)
                    co_return;
                const auto summary = answer.value(u"summary"_s);
                // A missing or null summary adds nothing. Text is added as it is, and other JSON
                // values as far as QVariant can turn them into text.
                if (!summary.isUndefined() && !summary.isNull())
                    description += u"\n\n[Connected Tool: "_s + request->connectorName + u"]\n"_s
                                   + (summary.isString() ? summary.toString() : summary.toVariant().toString());
            } catch (...) {
                // The description goes on without the tool's summary.
            }
        }
    }
    // Needed again here, since a connector call that throws after the page has closed arrives
    // through the catch without having been checked.
    if (!self)
        co_return;
    // Read after the waits, so files or skills changed while the permission sheet was open are
    // included.
    description = format_picker::withAttachments(description, _attachments);
    description = format_picker::withSkills(description, _skills);
    const ContentFormat format = *_selectedFormat;
    if (format.contentType == kFormatPickerLongFormType) {
        // Cleared before navigating, so the button works when the user comes back. Nothing uses
        // the page after the wait for the same reason as elsewhere: it may be gone.
        _continuing = false;
        refresh();
        auto *wizard = new LongFormWizardPage(_selectedWorkspace, description);
        co_await animations::navigateTo(this, wizard);
        co_return;
    }
    const std::optional<QString> chosenId =
        _selectedWorkspace ? std::optional<QString>(_selectedWorkspace->id) : std::nullopt;
    try {
        const ZodezerOvudQuestions questions =
            co_await ZodezerOvudService::getQuestionsById(format.contentType, description, chosenId);
        if (!self)
            co_return;
        // The questions are in, so the busy state ends before the next page opens. If that page is
        // not registered or cannot be created, the user stays here with a working button.
        _continuing = false;
        refresh();
        if (pages::has(u"ZodezerOvudQuestionsPage"_s)) {
            pages::PageArgs args;
            args.workspaceId = chosenId.value_or(QString());
            args.extra.insert(u"description"_s, description);
            args.extra.insert(u"contentType"_s, QVariant::fromValue(ZodezerOvudType::fromFormat(format, _platform.id)));
            if (_selectedWorkspace)
                args.extra.insert(u"workspace"_s, QVariant::fromValue(*_selectedWorkspace));
            args.extra.insert(u"fixedQuestions"_s, QVariant::fromValue(questions.fixedQuestions));
            args.extra.insert(u"aiQuestions"_s, questions.aiQuestions);
            if (QWidget *page = pages::create(u"ZodezerOvudQuestionsPage"_s, args))
                co_await animations::navigateTo(this, page);
        }
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        // The two lines after the catch end the busy state and draw this message, so the user can
        // press Continue again.
        _error = u"Couldn't plan that out — please try again."_s;
    }
    _continuing = false;
    refresh();
}
