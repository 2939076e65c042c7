/*
 * Lists one workspace's skills as searchable cards and carries out the actions on them. loadSkills
 * records its progress in _loading and _error, and rebuild turns these into one of three stacked
 * pages; the cards are made from _skills filtered by _query. Actions are coroutines started
 * through run, and those that change skills at the service load the list again instead of editing
 * _skills. The tab can be destroyed during a wait, so code that goes on using it checks a QPointer
 * first.
 */
#include "Workspace/Skills/skills_tab.h"

#include "Components/tint_panel.h"
#include "Services/Api/skill_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/save_file_io.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Widgets/pull_to_refresh.h"
#include "Workspace/Skills/skill_item_card.h"
#include "Workspace/Skills/skill_sheets.h"
#include "Workspace/Skills/skills_logic.h"
#include "Workspace/Skills/skills_ui.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPlaceholderCards = 3;
constexpr int kPlaceholderHeight = 120;
const QColor kSkillsTabAmber(0xF5, 0x9E, 0x0B);
const QColor kErrorRed(0xFF, 0x52, 0x52);

// The values are indexes into _stack, so the constructor has to add the loading, error and list
// views in this order.
enum Page { loadingPage, errorPage, listPage };

// The box has no parent here; adding it to the stack gives it one.
QWidget *placeholders()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    for (int i = 0; i < kPlaceholderCards; ++i)
        column->addWidget(new ShimmerBox(kPlaceholderHeight, 16));
    column->addStretch();
    return box;
}

} // namespace

// The parameter is moved from, so _accent reads the member _workspace instead. That works only
// while _workspace is declared before _accent, because members are initialised in the order of
// declaration.
SkillsTab::SkillsTab(Workspace workspace, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _accent(skills_logic::accentFor(_workspace.brandColor))
{
    setObjectName(u"SkillsTab"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    _loadingView = placeholders();
    _loadingView->setObjectName(u"skillsLoading"_s);
    _stack->addWidget(_loadingView);

    _errorView = new QWidget;
    _errorView->setObjectName(u"skillsError"_s);
    auto *errorColumn = new QVBoxLayout(_errorView);
    errorColumn->addStretch();
    auto *errorIcon = new QLabel(_errorView);
    errorIcon->setPixmap(icons::pixmap(AppIcon::errorOutline, kErrorRed, 40));
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    _errorLabel = skills_ui::label(QString(), u"body-md"_s, _errorView);
    _errorLabel->setObjectName(u"skillsErrorText"_s);
    _errorLabel->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(_errorLabel);
    auto *retry = skills_ui::filledButton(u"Try Again"_s, _accent, u"skillsRetry"_s, _errorView);
    retry->setIcon(icons::icon(AppIcon::refresh, Qt::white, 16));
    connect(retry, &QPushButton::clicked, this, [this] { run(loadSkills(), u"SkillsTab.retry"_s); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    _stack->addWidget(_errorView);

    _scroll = new QScrollArea;
    _scroll->setObjectName(u"skillsList"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: it shows no focus, and the keyboard reaches what it holds.
    _scroll->setFocusPolicy(Qt::NoFocus);
    style::addClass(_scroll, u"transparent"_s);
    _listHost = new QWidget;
    _listColumn = new QVBoxLayout(_listHost);
    _listColumn->setSpacing(0);
    _listColumn->addWidget(buildHeaderBanner());
    _listColumn->addSpacing(16);
    _listColumn->addWidget(buildSearchAndActionsBar());
    _listColumn->addSpacing(16);
    // Only this widget is refilled when the list changes. The banner and the search bar are built
    // once beside it, so the field keeps its text, caret and focus while each key press rebuilds
    // the cards.
    _cards = new QWidget(_listHost);
    _cards->setObjectName(u"skillCards"_s);
    _listColumn->addWidget(_cards);
    _listColumn->addStretch();
    _scroll->setWidget(new ResponsiveBody(_listHost, 1200, true, QMargins(0, 0, 0, 0)));
    PullToRefresh::attach(_scroll, [this] { return loadSkills(); });
    _stack->addWidget(_scroll);

    rebuild();
    // The task runs at once up to its first wait and switches the stack on the way, so it is
    // started after the views exist.
    run(loadSkills(), u"SkillsTab.load"_s);
}

SkillsTab *SkillsTab::forWorkspaceId(const QString &workspaceId, QWidget *parent)
{
    Workspace workspace;
    workspace.id = workspaceId;
    // An id that is not among the known workspaces still gives a working tab: skills are loaded by
    // id alone, and only the name and colour stay at their defaults.
    for (const Workspace &listed : WorkspaceContextService::instance().workspaces()) {
        if (listed.id == workspaceId)
            workspace = listed;
    }
    return new SkillsTab(workspace, parent);
}

// The task has already begun when it arrives here, and its caller does not wait for it.
void SkillsTab::run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

QList<WorkspaceSkill> SkillsTab::visibleSkills() const
{
    return skills_logic::visible(_skills, _query);
}

bool SkillsTab::isWide() const
{
    // The viewport is measured and not the tab, so a scroll bar that takes up room is already left
    // out. A width of 850 is wide, 849 is not.
    return _scroll->viewport()->width() >= skills_logic::kWideFrom;
}

void SkillsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilding on every resize step would recreate all the cards, so it happens only when the
    // limit is crossed: from 900 to 800 it does, from 900 to 1000 it does not. During loading or
    // an error nothing is needed, because rebuild makes the list anew when it returns to it.
    if (!_loading && !_error && isWide() != _builtWide)
        buildList();
}

// A failure ends in _error and is not thrown on, so a caller carries on as after a success. That
// is why an action can still report that it went through when only the reload behind it failed.
// The skills of the last good load stay in _skills meanwhile.
QCoro::Task<> SkillsTab::loadSkills()
{
    _loading = true;
    _error.reset();
    // The placeholders appear before the request is sent.
    rebuild();
    QPointer self = this;
    // This copy belongs to the coroutine, so the argument stays valid through the wait even if the
    // tab is destroyed.
    const QString workspaceId = _workspace.id;
    try {
        QList<WorkspaceSkill> skills = co_await SkillService::getSkills(workspaceId);
        if (!self)
            co_return;
        _skills = std::move(skills);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _error = error_text::sentence(error);
    }
    _loading = false;
    rebuild();
}

void SkillsTab::rebuild()
{
    // Loading is asked first, so the placeholders win whenever _loading is set. The list is built
    // only in the last case, when _skills is ready to be shown.
    if (_loading) {
        _stack->setCurrentIndex(loadingPage);
        return;
    }
    if (_error) {
        _errorLabel->setText(*_error);
        _stack->setCurrentIndex(errorPage);
        return;
    }
    _stack->setCurrentIndex(listPage);
    buildList();
}

QWidget *SkillsTab::buildHeaderBanner()
{
    auto *card = new TintPanel(std::nullopt, 0, 0, 16, _listHost);
    card->setObjectName(u"skillsHeaderBanner"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *tile = new TintPanel(_accent, 0.12, 0.0, 12, card);
    tile->setFixedSize(44, 44);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto *brain = new QLabel(tile);
    brain->setPixmap(icons::pixmap(AppIcon::lightbulb, _accent, 24));
    tileLayout->addWidget(brain, 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(skills_ui::label(u"Workspace Skill Guardrails"_s, u"title-md"_s, card));
    texts->addWidget(skills_ui::label(u"Skills are prompt rules and frameworks used everywhere AI generates content."_s,
                                      u"body-sm"_s, card));
    row->addLayout(texts, 1);
    return card;
}

QWidget *SkillsTab::buildSearchAndActionsBar()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *bar = new QWidget(_listHost);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _search = new QLineEdit(bar);
    _search->setObjectName(u"skillsSearch"_s);
    _search->setPlaceholderText(u"Search skills by name, tag, or rule..."_s);
    _search->addAction(icons::icon(AppIcon::search, ColorRole::textTertiary), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    // The search works on the skills already loaded and sends no request. The text is kept as
    // typed, because it also decides which empty state appears.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        buildList();
    });
    row->addWidget(_search, 1);

    _menuButton = new QToolButton(bar);
    _menuButton->setObjectName(u"skillsImportExport"_s);
    _menuButton->setToolTip(u"Import / Export"_s);
    _menuButton->setAccessibleName(u"Import / Export"_s);
    _menuButton->setIcon(icons::icon(AppIcon::upload, ColorRole::textPrimary));
    _menuButton->setIconSize(QSize(18, 18));
    _menuButton->setPopupMode(QToolButton::InstantPopup);
    _menuButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_menuButton, u"ghost"_s);
    auto *menu = new QMenu(_menuButton);
    menu->setObjectName(u"skillsImportExportMenu"_s);
    // Icons in the theme's text colour follow a theme switch; the presets' amber is the same in both.
    const auto entry = [this, menu](const QIcon &icon, const QString &text, const QString &value,
                                    std::function<QCoro::Task<>()> flow) {
        QAction *action = menu->addAction(icon, text);
        action->setData(value);
        // What is stored is a function that makes the task, not the task itself: calling it starts
        // the work, so that must wait for the click. The value doubles as the action's data and
        // the end of the task's label, such as "SkillsTab.import".
        connect(action, &QAction::triggered, this, [this, flow, value] { run(flow(), u"SkillsTab."_s + value); });
        return action;
    };
    entry(icons::icon(AppIcon::sparkles, kSkillsTabAmber, 16), u"Curated Presets"_s, u"presets"_s, [this] { return openPresetsLibrary(); });
    entry(icons::icon(AppIcon::upload, ColorRole::textPrimary), u"Import (JSON/ZIP)"_s, u"import"_s, [this] { return importSkills(); });
    menu->addSeparator();
    QAction *json = entry(icons::icon(AppIcon::download, ColorRole::textPrimary), u"Export JSON"_s, u"export_json"_s,
                          [this] { return exportSkillsJson(); });
    QAction *zip = entry(icons::icon(AppIcon::folder, ColorRole::textPrimary), u"Export ZIP (.md)"_s, u"export_zip"_s,
                         [this] { return exportSkillsZip(); });
    // The exports count the loaded skills, whatever the search shows.
    connect(menu, &QMenu::aboutToShow, this, [this, json, zip] {
        // This is set each time the menu opens, because _skills can change with each load.
        json->setEnabled(!_skills.isEmpty());
        zip->setEnabled(!_skills.isEmpty());
    });
    _menuButton->setMenu(menu);
    row->addWidget(_menuButton);

    auto *create = skills_ui::filledButton(u"New Skill"_s, _accent, u"newSkillButton"_s, bar);
    create->setIcon(icons::icon(AppIcon::plus, Qt::white, 16));
    connect(create, &QPushButton::clicked, this, [this] { run(openSkillEditor(), u"SkillsTab.create"_s); });
    row->addWidget(create);
    return bar;
}

// Tells a search without results from a workspace without skills. Only the second offers buttons
// to add some, since after a search the way on is another query.
QWidget *SkillsTab::buildEmptyState(bool searching)
{
    const AppColors c = AppThemeContext::colors(this);
    // No parent is given, as the grid in buildList puts the card under _cards.
    auto *card = new TintPanel(std::nullopt, 0, 0, 16);
    card->setObjectName(u"skillsEmptyState"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(10);
    auto *icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(searching ? AppIcon::search : AppIcon::lightbulb, c.textTertiary, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = skills_ui::label(searching ? u"No matching skills found"_s : u"No skills in this workspace yet"_s,
                                   u"title-md"_s, card);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *text = skills_ui::label(searching ? u"Try searching with another keyword or clear the search query."_s
                                            : u"Skills define custom formulas, hooks, or constraints that the AI uses "
                                              "to craft content."_s,
                                  u"body-sm"_s, card);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    if (!searching) {
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *create = skills_ui::filledButton(u"Create Skill"_s, _accent, u"emptyCreateSkill"_s, card);
        create->setIcon(icons::icon(AppIcon::plus, Qt::white, 16));
        connect(create, &QPushButton::clicked, this, [this] { run(openSkillEditor(), u"SkillsTab.create"_s); });
        buttons->addWidget(create);
        auto *presets = new QPushButton(icons::icon(AppIcon::sparkles, kSkillsTabAmber, 16), u"Add from Presets"_s, card);
        presets->setObjectName(u"emptyAddPresets"_s);
        presets->setCursor(Qt::PointingHandCursor);
        style::addClass(presets, u"ghost"_s);
        connect(presets, &QPushButton::clicked, this, [this] { run(openPresetsLibrary(), u"SkillsTab.presets"_s); });
        buttons->addWidget(presets);
        buttons->addStretch();
        column->addLayout(buttons);
    }
    return card;
}

void SkillsTab::buildList()
{
    // resizeEvent compares against this value, so it has to be stored whenever the list is built,
    // or a later resize would rebuild needlessly or not at all.
    _builtWide = isWide();
    const int side = _builtWide ? 32 : 20;
    _listColumn->setContentsMargins(side, 16, side, 32);
    // A widget holds one layout at a time, so the old grid has to go before a new one can be set.
    // Deleting a layout leaves its widgets alive, which is why the loop below removes them.
    delete _cards->layout();
    for (QWidget *child : _cards->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The old cards live on until the event loop deletes them, and without hiding they would
        // lie among the new ones. Only direct children are visited; whatever is inside a card goes
        // with it.
        child->hide();
        child->deleteLater();
    }
    auto *grid = new QGridLayout(_cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    const QList<WorkspaceSkill> shown = visibleSkills();
    if (shown.isEmpty()) {
        grid->addWidget(buildEmptyState(!_query.isEmpty()), 0, 0);
        // The column stretches below are not needed for a single cell.
        return;
    }
    const int columns = _builtWide ? 2 : 1;
    for (int i = 0; i < shown.size(); ++i) {
        const WorkspaceSkill skill = shown.at(i);
        // A card's actions may be called when the tab is already gone, so they hold a guarded
        // pointer and then do nothing.
        QPointer<SkillsTab> self = this;
        // Wraps a flow so that its coroutine is created only when the action is called. The skill
        // is captured by value in each flow, since shown ends with this method and _skills may be
        // replaced by a load before the click.
        const auto later = [self](std::function<QCoro::Task<>(SkillsTab *)> flow, QString where) {
            return [self, flow, where] {
                if (self)
                    self->run(flow(self), where);
            };
        };
        SkillItemCard::Actions actions{
            .edit = later([skill](SkillsTab *t) { return t->openSkillEditor(skill); }, u"SkillsTab.edit"_s),
            .remove = later([skill](SkillsTab *t) { return t->deleteSkill(skill); }, u"SkillsTab.delete"_s),
            .duplicate = later([skill](SkillsTab *t) { return t->duplicateSkill(skill); }, u"SkillsTab.duplicate"_s),
            .exportJson = later([skill](SkillsTab *t) { return t->exportSkill(skill); }, u"SkillsTab.exportOne"_s),
        };
        auto *card = new SkillItemCard(skill, _accent, actions, _cards);
        // With two columns, card 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1; with one column
        // each card has its own row. Aligning to the top keeps a short card from being stretched
        // to the height of its neighbour.
        grid->addWidget(card, i / columns, i % columns, Qt::AlignTop);
    }
    // Equal stretch shares the width evenly, where otherwise the contents would decide how wide
    // each column is.
    for (int column = 0; column < columns; ++column)
        grid->setColumnStretch(column, 1);
}

void SkillsTab::snack(const QString &message, bool isError)
{
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(isError));
}

// Without a skill the sheet creates one, with a skill it edits that one. A sheet left without
// saving ends here quietly, with neither a reload nor a message.
QCoro::Task<> SkillsTab::openSkillEditor(std::optional<WorkspaceSkill> skill)
{
    QPointer self = this;
    // Noted before the skill is moved away, because the message after the sheet closes depends on
    // it.
    const bool editing = skill.has_value();
    const QString workspaceId = _workspace.id;
    const std::optional<WorkspaceSkill> edited = std::move(skill);
    const bool saved = co_await SkillEditSheet::open(this, workspaceId, edited);
    if (!self || !saved)
        co_return;
    // The message waits for the reload, so it appears when the list has already been read again.
    co_await loadSkills();
    if (self)
        snack(editing ? u"Skill updated."_s : u"Skill created successfully."_s);
}

QCoro::Task<> SkillsTab::openPresetsLibrary()
{
    QPointer self = this;
    const QString workspaceId = _workspace.id;
    // The sheet gets a copy, because a load that finishes while it is open replaces _skills.
    const QList<WorkspaceSkill> skills = _skills;
    const bool closed = co_await SkillPresetsSheet::open(this, workspaceId, skills);
    // The answer tells how the sheet was closed, not whether anything was installed, so the list
    // is loaded again in either case.
    if (self && closed)
        co_await loadSkills();
}

// The skill is taken by value, so it outlives the card it came from, which the reload removes
// while the name is still needed for the message.
QCoro::Task<> SkillsTab::duplicateSkill(WorkspaceSkill skill)
{
    QPointer self = this;
    try {
        const QString workspaceId = _workspace.id;
        // "Hook" becomes "Hook (Copy)", and a duplicate of that becomes "Hook (Copy) (Copy)". No
        // number is added, so duplicating "Hook" twice asks for the same name twice.
        const QString name = skill.name + u" (Copy)"_s;
        const QString description = skill.description;
        const QString instructions = skill.instructions;
        const QString icon = skill.icon;
        const QString category = skill.category;
        co_await SkillService::createSkill(workspaceId, name, description, instructions, icon, category);
        if (!self)
            co_return;
        // loadSkills deals with its own failures, so the message "Failed to duplicate" below
        // stands for a failed creation and not for a failed reload.
        co_await loadSkills();
        if (self)
            snack(u"Duplicated \"%1\"."_s.arg(skill.name));
    } catch (const std::exception &error) {
        if (self)
            snack(u"Failed to duplicate: "_s + error_text::sentence(error), true);
    }
}

QCoro::Task<> SkillsTab::deleteSkill(WorkspaceSkill skill)
{
    QPointer self = this;
    const QString message = u"Are you sure you want to delete \"%1\"? This action cannot be undone."_s.arg(skill.name);
    const QString title = u"Delete Skill?"_s;
    const QString confirmLabel = u"Delete"_s;
    // Nothing is sent before the answer. Declining ends the flow without a message, as does a tab
    // that was closed while the question was open.
    const bool confirmed = co_await confirmDestructive(this, title, message, confirmLabel);
    if (!self || !confirmed)
        co_return;
    try {
        const QString workspaceId = _workspace.id;
        const QString id = skill.id;
        // Both arguments are strings and the skill's id comes first, while createSkill starts with
        // the workspace's. The compiler would not notice them swapped.
        co_await SkillService::deleteSkill(id, workspaceId);
        if (!self)
            co_return;
        co_await loadSkills();
        if (self)
            snack(u"Skill deleted."_s);
    } catch (const std::exception &error) {
        if (self)
            snack(u"Failed to delete skill: "_s + error_text::sentence(error), true);
    }
}

QCoro::Task<> SkillsTab::exportSkill(WorkspaceSkill skill)
{
    QPointer self = this;
    try {
        // A list of one goes through the same function as the full export, so both files have the
        // same layout and the same import reads them.
        const QByteArray bytes = SkillService::exportToJson({skill}).toUtf8();
        const QString name = skills_logic::oneSkillFileName(skill.name);
        const std::optional<QString> written = co_await save_file_io::saveFileBytesTo(bytes, name);
        // A cancelled dialog wrote nothing, so nothing is reported.
        if (self && written)
            snack(u"Exported \"%1\"."_s.arg(skill.name));
    } catch (const std::exception &error) {
        if (self)
            snack(u"Export failed: "_s + error_text::sentence(error), true);
    }
}

QCoro::Task<> SkillsTab::exportSkillsJson()
{
    // This is not a coroutine itself: it hands on the task that exportAll has already started, so
    // there is nothing here to keep alive during a wait.
    return exportAll(false);
}

QCoro::Task<> SkillsTab::exportSkillsZip()
{
    return exportAll(true);
}

QCoro::Task<> SkillsTab::exportAll(bool zip)
{
    // The menu greys out its entries for an empty list, but the method can also be called without
    // the menu, so it checks for itself.
    if (_skills.isEmpty()) {
        snack(u"No skills to export."_s);
        co_return;
    }
    QPointer self = this;
    // Taken before the dialog opens. A load that finishes meanwhile may change _skills, and the
    // message has to give the number that went into the file.
    const qsizetype count = _skills.size();
    const QString failed = zip ? u"ZIP export failed: "_s : u"Export failed: "_s;
    try {
        // The content is made complete before the first wait, so it matches the count above, and a
        // failure in making it is reported before a dialog ever opens.
        const QByteArray bytes = zip ? SkillService::exportToZip(_skills) : SkillService::exportToJson(_skills).toUtf8();
        const QString name = skills_logic::allSkillsFileName(_workspace.name, QDateTime::currentMSecsSinceEpoch(),
                                                             zip ? u"zip"_s : u"json"_s);
        const std::optional<QString> written = co_await save_file_io::saveFileBytesTo(bytes, name);
        if (self && written)
            snack((zip ? u"Exported %1 skills to ZIP archive."_s : u"Exported %1 skills to JSON."_s).arg(count));
    } catch (const std::exception &error) {
        if (self)
            snack(failed + error_text::sentence(error), true);
    }
}

// Runs in three stages: pick a file, send its content, then reload and report. A failure while
// picking ends the flow at once, since nothing can have been written by then.
QCoro::Task<> SkillsTab::importSkills()
{
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{{u"Skills export"_s, {u"json"_s, u"zip"_s}}};
        const QString title = u"Import skills"_s;
        path = co_await engine::facility<engine::FileSelector>().openFile(title, filters);
    } catch (const std::exception &error) {
        if (self)
            snack(u"Import failed: "_s + error_text::sentence(error), true);
        co_return;
    }
    // A cancelled dialog gives no path or an empty one and is no failure, so nothing is shown.
    if (!self || !path || path->isEmpty())
        co_return;
    // These outlive the try block because C++ allows no co_await inside a catch handler: the
    // failure is only noted there, and the reload comes after it. With wrote false and a failure,
    // as for a ".txt" file, nothing has been sent and the shown list stays as it is.
    bool wrote = false;
    std::optional<QString> failure;
    int count = 0;
    try {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(u"No file data read."_s);
        const QByteArray bytes = file.readAll();
        // The extension alone decides how the bytes are read. "Skills.ZIP" gives "zip", and other
        // endings are refused below even if the dialog let them through.
        const QString extension = skills_logic::importExtension(QFileInfo(*path).fileName());
        const QString workspaceId = _workspace.id;
        if (extension == u"json"_s) {
            const QString text = skills_logic::decodeImportText(bytes);
            // Set before the call, not after it: if the import throws halfway, a later line would
            // not run and the skills already written would not show up.
            wrote = true;
            count = co_await SkillService::importFromJson(text, workspaceId);
        } else if (extension == u"zip"_s) {
            wrote = true;
            // Here the workspace's id comes first, while the JSON import takes it last.
            count = co_await SkillService::importFromZip(workspaceId, bytes);
        } else {
            throw AppError(u"Unsupported file type. Please choose a .json or .zip export."_s);
        }
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!self)
        co_return;
    // Skills written before a refused one are in the workspace, so the list is read again
    // before the failure is reported.
    if (!failure || wrote)
        co_await loadSkills();
    // The reload was another wait, so the tab has to be checked a second time before a message is
    // shown on it.
    if (!self)
        co_return;
    if (failure)
        snack(u"Import failed: "_s + *failure, true);
    else
        snack(u"Successfully imported & upserted %1 skills!"_s.arg(count));
}

// ---- page

SkillsPage::SkillsPage(Workspace workspace, QWidget *parent)
    : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"SkillsPage"_s, {.title = u"Workspace Skills"_s, .body = PageFrame::Body::fixed});
    // The tab starts loading in its constructor and shows its own placeholders and errors, so the
    // page has no loading of its own to manage.
    _tab = new SkillsTab(std::move(workspace), this);
    frame->body()->addWidget(_tab, 1);
}
