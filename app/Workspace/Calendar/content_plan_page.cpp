/*
 * Draws the planner as a stack of pages and carries user input and the backend's answer into
 * PlannerState, which decides the step. The usual order is to change the state, rebuild the
 * affected column from it, then call showStep() to bring the matching page forward. The pick,
 * configure and results columns are emptied and refilled on such a rebuild, while the waiting and
 * no-workspace pages are built once. Requests and navigation are coroutines that may outlive the
 * page, so those that use it afterwards check a QPointer first.
 */
#include "Workspace/Calendar/content_plan_page.h"

#include "Components/clickable_card.h"
#include "Components/page_chrome.h"
#include "Publishing/Posts/platform_composer_router.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/content_plan_widgets.h"
#include "animations.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {



// Duration of the fade in milliseconds, the widest a waiting message may grow in pixels, and the
// number of text lines the goal field shows.
constexpr int kCrossFadeMs = 250;
constexpr int kWaitingWidth = 480;
constexpr int kGoalLines = 2;

const QStringList kTips = {
    u"Drag and drop any generated draft onto the calendar to schedule it."_s,
    u"You can specify 'Content pillars' in the setup step to ensure varied topics."_s,
    u"Review and edit these drafts before they go live in the Calendar view."_s,
};

// Plain text is set explicitly because Qt would otherwise detect markup by itself, and these
// labels also show text from the backend and error messages, where a "<" must appear as typed.
QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

// Fixed to the size of its icon so that the layout cannot stretch it. The theme colour is looked
// up through the parent, which therefore has to be given.
QLabel *platformGlyph(const QString &platform, int size, QWidget *parent)
{
    auto *glyph = new QLabel(parent);
    QColor colour = content_plan_page::_platformColor(platform);
    if (colour.alpha() < 255)   // the near-black brands follow the text colour
        colour = AppThemeContext::colors(parent).textPrimary;
    glyph->setPixmap(icons::pixmap(content_plan_page::_platformIcon(platform), colour, size));
    glyph->setFixedSize(size, size);
    return glyph;
}

// A scrolling step whose column spans the page body.
QScrollArea *scrollingStep(const QString &name, QVBoxLayout *&column)
{
    // Made without a parent; the constructor's addWidget() on the stack takes it over. The column
    // is handed back through the reference parameter so that the build methods can refill it while
    // the scroll area itself stays.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A stop of its own would show nothing; the wheel still scrolls it, and Tab brings each control into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *inner = new QWidget;
    column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(16);
    scroll->setWidget(new ResponsiveBody(inner, 1200, true));
    return scroll;
}

// A column centred on the page between stretches, as narrow as a waiting message.
QVBoxLayout *centredColumn(QWidget *page, int spacing)
{
    // The free height is split one part above to two below, so the message sits a little higher
    // than the middle: 300 spare pixels become 100 above and 200 below. Callers reach the inner
    // widget through the returned column's parentWidget().
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *inner = new QWidget(page);
    inner->setMaximumWidth(kWaitingWidth);
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(spacing);
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    return column;
}

QLabel *centredLabel(const QString &text, const QString &classes, QWidget *parent)
{
    QLabel *l = label(text, classes, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A rounded strip tinted in the error or the warning colour, with its icon and text.
QFrame *statusStrip(const QString &name, const QString &textName, const QString &text, AppIcon icon, ColorRole role,
                    const QString &textClass, QWidget *parent)
{
    // Any role other than error gets the warning style, while the icon takes the role as given.
    auto *strip = new QFrame(parent);
    strip->setObjectName(name);
    style::addClass(strip, role == ColorRole::error ? u"plan-strip error"_s : u"plan-strip warning"_s);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 10, 14, 10);
    row->addWidget(new IconView(icon, role, 18, strip), 0, Qt::AlignTop);
    QLabel *l = label(text, textClass, strip);
    l->setObjectName(textName);
    row->addWidget(l, 1);
    return strip;
}

QFrame *card(const QString &name, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    style::addClass(box, u"card radius-sm"_s);
    return box;
}

} // namespace

// Builds all five pages before _initWorkspace() runs, because that call fills the pick column and
// switches the stack. The pick page is added first and is therefore current from the start: with a
// workspace the planner opens on it without a fade.
ContentPlanPage::ContentPlanPage(std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent), _argument(std::move(workspace))
{
    auto *frame = new PageFrame(this, u"ContentPlanPage"_s, {.title = u"AI Content Planner"_s, .body = PageFrame::Body::fixed});
    frame->titleBar()->setObjectName(u"contentPlanTopBar"_s);
    // The arrow walks back through the steps before it closes the planner.
    frame->setBackHandler([this] { _back(); });

    _steps = new QStackedWidget(frame);
    frame->body()->addWidget(_steps, 1);
    _pickPage = scrollingStep(u"planPickStep"_s, _pickColumn);
    _configurePage = scrollingStep(u"planConfigureStep"_s, _configureColumn);
    _resultsPage = scrollingStep(u"planResultsStep"_s, _resultsColumn);

    // Nothing on this page depends on the plan, so it needs no rebuild when generation starts.
    _generatingPage = new QWidget;
    _generatingPage->setObjectName(u"planGeneratingStep"_s);
    {
        QVBoxLayout *texts = centredColumn(_generatingPage, 14);
        QWidget *inner = texts->parentWidget();
        texts->addWidget(new ProgressSpinner(36, 3, ColorRole::primary, inner), 0, Qt::AlignHCenter);
        texts->addWidget(centredLabel(u"Writing your drafts…"_s, u"heading-sm"_s, inner));
        texts->addWidget(centredLabel(u"This can take a moment for multiple platforms."_s, u"body-md text-secondary"_s,
                                      inner));
        texts->addWidget(new TipBanner(kTips, inner));
    }

    _noWorkspacePage = new QWidget;
    _noWorkspacePage->setObjectName(u"planNoWorkspace"_s);
    {
        QVBoxLayout *texts = centredColumn(_noWorkspacePage, 12);
        QWidget *inner = texts->parentWidget();
        texts->addWidget(new IconView(AppIcon::business, ColorRole::textTertiary, 56, inner), 0, Qt::AlignHCenter);
        texts->addWidget(centredLabel(u"Workspace Needed"_s, u"heading-sm"_s, inner));
        texts->addWidget(centredLabel(u"Create or select a brand workspace to generate a personalized content plan."_s,
                                      u"body-md text-secondary"_s, inner));
        auto *go = new QPushButton(u"Go to Workspaces"_s, inner);
        go->setObjectName(u"goToWorkspaces"_s);
        go->setCursor(Qt::PointingHandCursor);
        go->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors(this).textOnPrimary, 18));
        style::addClass(go, u"primary"_s);
        // The click starts a coroutine that nobody waits for; runDetached() receives it along with
        // a name for the task.
        connect(go, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_goToWorkspaces(), u"ContentPlanPage.workspaces"_s); });
        texts->addWidget(go, 0, Qt::AlignHCenter);
    }

    for (QWidget *page : {_pickPage, _configurePage, _generatingPage, _resultsPage, _noWorkspacePage})
        _steps->addWidget(page);

    _initWorkspace(false);
}

ContentPlanPage::~ContentPlanPage() = default;

// ---- workspace and steps

void ContentPlanPage::_initWorkspace(bool afterWorkspaceList)
{
    // A workspace passed to the constructor always wins. The active workspace is consulted just
    // after a visit to the workspace list, so a planner opened without one first asks the user to
    // choose. If none is active afterwards either, the no-workspace page stays.
    std::optional<Workspace> workspace = _argument;
    // Back from the workspace list, the workspace the user chose or made there is the one to plan for.
    if (!workspace && afterWorkspaceList)
        workspace = WorkspaceContextService::instance().activeWorkspace();
    _state.setWorkspace(workspace);
    // The column has to be filled before showStep(), which may bring it into view at once.
    buildPick();
    showStep();
}

// Derives the visible page from the state alone, so it can be called after any change. A missing
// workspace overrides the step. When the page is already in front nothing happens, which keeps a
// mere rebuild from fading again.
void ContentPlanPage::showStep()
{
    QWidget *page = nullptr;
    if (!_state.workspace()) {
        page = _noWorkspacePage;
    } else {
        switch (_state.step()) {
        case content_plan_page::WizardStep::pickPlatforms: page = _pickPage; break;
        case content_plan_page::WizardStep::configurePlatforms: page = _configurePage; break;
        case content_plan_page::WizardStep::generating: page = _generatingPage; break;
        case content_plan_page::WizardStep::results: page = _resultsPage; break;
        }
    }
    if (_steps->currentWidget() == page)
        return;
    _steps->setCurrentWidget(page);
    fadeIn(page);
}

// Runs after the page has become current and raises its opacity from 0 to 1; the previous page is
// hidden at once and does not fade out. With reduced motion the page simply appears.
void ContentPlanPage::fadeIn(QWidget *page)
{
    if (animations::reducedMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    // The page owns the effect and the effect owns the animation. Setting a new effect deletes the
    // old one along with its animation, so a page shown again during its fade starts afresh
    // instead of being driven by two animations.
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kCrossFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start();
}

// The keys back (Escape, Alt+Left) walk back through the steps as the arrow does.
void ContentPlanPage::keyPressEvent(QKeyEvent *event)
{
    if (PageNavigator::isBackKey(event)) {
        // Holding the key down sends repeats, which are swallowed: one press goes back one step
        // instead of running through the planner and closing it. The event is accepted either way
        // so that it does not travel on to a parent widget.
        if (!event->isAutoRepeat())
            _back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The state has already moved when it answers toPickPlatforms, so the page just redraws the tiles
// and shows them. Closing from the results hands true to whoever opened the planner; the other
// closings hand over no result here.
void ContentPlanPage::_back()
{
    switch (_state.back()) {
    case content_plan_page::BackAction::toPickPlatforms:
        buildPick();
        showStep();
        break;
    case content_plan_page::BackAction::closeWithTrue:
        animations::popWithResult(this, QVariant(true));
        break;
    case content_plan_page::BackAction::close:
        animations::safePop(this);
        break;
    }
}

QCoro::Task<> ContentPlanPage::_goToWorkspaces()
{
    // The page can be destroyed while the workspace list is open. The pointer then turns null and
    // the rest is skipped; no member may be touched after the wait without this check.
    QPointer self = this;
    std::function<QWidget *()> build = [] { return pages::create(u"WorkspaceListPage"_s); };
    const QString route = u"/WorkspaceListPage"_s;
    co_await animations::navigateTo(this, route, std::move(build));
    if (self)
        self->_initWorkspace(true);
}

// ---- pick platforms

void ContentPlanPage::buildPick()
{
    // Rebuilt from scratch, so the tile map has to be emptied along with the layout, or
    // _togglePlatform() would find tiles of an earlier build.
    layout_utils::clearLayout(_pickColumn);
    _tiles.clear();
    // Leaves the column empty, since the code below reads the workspace's name. showStep() shows
    // the no-workspace page in this case.
    if (!_state.workspace())
        return;
    QWidget *inner = _pickColumn->parentWidget();

    auto *target = card(u"planTargetWorkspace"_s, inner);
    auto *targetRow = new QHBoxLayout(target);
    targetRow->setContentsMargins(14, 10, 14, 10);
    targetRow->setSpacing(10);
    targetRow->addWidget(new IconView(AppIcon::business, ColorRole::primary, 18, target));
    targetRow->addWidget(label(u"Target Workspace"_s, u"label-sm"_s, target));
    auto *name = new ElidedLabel(_state.workspace()->name, target);
    name->setObjectName(u"planWorkspaceName"_s);
    style::addClass(name, u"title-sm"_s);
    targetRow->addWidget(name, 1);
    _pickColumn->addWidget(target);

    _pickColumn->addWidget(label(u"Which platforms?"_s, u"heading-sm"_s, inner));
    _pickColumn->addWidget(label(u"Pick one or more platforms for your AI content strategy. You'll set cadence and "
                                 "content goals for each on the next step."_s,
                                 u"body-md text-secondary"_s, inner));

    auto *tiles = new QWidget(inner);
    tiles->setObjectName(u"planPlatformTiles"_s);
    auto *flow = new FlowLayout(tiles, 12, 12);
    // Asked for once before the loop, because connectedPlatforms() builds a new set on every call.
    // The mark is passed to the tile for display; a platform that is not connected can still be
    // selected.
    const QSet<QString> connected = _state.connectedPlatforms();
    for (const QString &platform : content_plan_page::plannerPlatforms()) {
        auto *tile = new content_plan_page::PlatformTile(platform, connected.contains(platform),
                                                         _state.isSelected(platform), tiles);
        // The id is captured by value, since the handler runs long after the loop variable is
        // gone.
        connect(tile, &QAbstractButton::clicked, this, [this, platform] { _togglePlatform(platform); });
        flow->addWidget(tile);
        _tiles.insert(platform, tile);
    }
    _pickColumn->addWidget(tiles);

    // Starts without an action; refreshContinue() at the end gives it one if the state has a
    // selection.
    _continue = new GradientButton(u"Continue"_s, {}, inner);
    _continue->setObjectName(u"planContinue"_s);
    _pickColumn->addWidget(_continue);
    _pickColumn->addStretch(1);
    refreshContinue();
}

// Called after each change of the selection. With no platform picked the button gets an empty
// handler, so pressing it leads nowhere; the state checks the same condition again in
// goToConfigureStep().
void ContentPlanPage::refreshContinue()
{
    if (_state.canContinue())
        _continue->setOnPressed([this] { _goToConfigureStep(); });
    else
        _continue->setOnPressed({});
}

// The tile is set from the state after the toggle, not flipped by itself, so what it shows cannot
// drift from the selection.
void ContentPlanPage::_togglePlatform(const QString &platform)
{
    _state.togglePlatform(platform);
    if (content_plan_page::PlatformTile *tile = _tiles.value(platform))
        tile->setSelected(_state.isSelected(platform));
    refreshContinue();
}

void ContentPlanPage::_goToConfigureStep()
{
    // This comes first because it creates the settings that buildConfigure() looks up for each
    // card.
    if (!_state.goToConfigureStep())
        return;
    buildConfigure();
    showStep();
}

// ---- configure

void ContentPlanPage::buildConfigure()
{
    // The controls are made anew from the state, which is why their handlers store every change
    // there at once: cadence, goal, pillars, horizon and the image switch all survive a step back
    // or a failed request.
    layout_utils::clearLayout(_configureColumn);
    _pillarChips.clear();
    QWidget *inner = _configureColumn->parentWidget();
    _configureColumn->addWidget(label(u"Set the details"_s, u"heading-sm"_s, inner));
    _configureColumn->addWidget(label(u"Cadence and content goals can differ per platform — the AI writes each set "
                                      "to match."_s,
                                      u"body-md text-secondary"_s, inner));

    auto *horizon = card(u"planHorizon"_s, inner);
    auto *horizonRow = new QHBoxLayout(horizon);
    horizonRow->setContentsMargins(14, 10, 14, 10);
    horizonRow->setSpacing(10);
    horizonRow->addWidget(new IconView(AppIcon::calendar, ColorRole::primary, 20, horizon));
    horizonRow->addWidget(label(u"Plan across"_s, u"title-sm"_s, horizon), 1);
    QStringList horizons;
    for (int days : content_plan_page::kHorizonChoices)
        horizons.append(content_plan_page::horizonLabel(days));
    auto *days = new VDropdown(VDropdownOptions{}
                                   .withLabel(u"Plan across"_s)
                                   .withValue(content_plan_page::horizonLabel(_state.days()))
                                   .withItems(horizons)
                                   .withOnChanged([this](const QString &chosen) {
                                       // A label that is no horizon gives 0, which fails the test
                                       // and leaves the chosen number of days as it was.
                                       if (const int n = content_plan_page::horizonFromLabel(chosen))
                                           _state.setDays(n);
                                   }),
                               horizon);
    days->setObjectName(u"planHorizonDropdown"_s);
    days->setMinimumWidth(150);
    horizonRow->addWidget(days);
    _configureColumn->addWidget(horizon);

    auto *grid = new content_plan_page::ColumnGrid(content_plan_page::configColumns, inner);
    grid->setObjectName(u"planConfigCards"_s);
    // Cards follow the order in which platforms were selected, which can differ from the order of
    // the request, where settings stand as they were first configured.
    for (const QString &platform : _state.selectedPlatforms())
        grid->addCard(buildConfigCard(platform));
    _configureColumn->addWidget(grid);

    auto *images = new QCheckBox(u"Generate images for each draft"_s, inner);
    images->setObjectName(u"planGenerateImages"_s);
    style::addClass(images, u"switch"_s);
    images->setChecked(_state.generateImages());
    connect(images, &QCheckBox::toggled, this, [this](bool on) { _state.setGenerateImages(on); });
    _configureColumn->addWidget(images);

    // The message is read while building, so a new error needs another buildConfigure() to appear.
    // It stays in the state until the next generation begins or a new plan is started.
    if (_state.error()) {
        _configureColumn->addWidget(statusStrip(u"planErrorStrip"_s, u"planError"_s, *_state.error(),
                                                AppIcon::errorOutline, ColorRole::error, u"body-sm text-error"_s,
                                                inner));
    }

    auto *generate = new GradientButton(u"Generate Drafts"_s, [this] {
        detached_task::runDetached(_generate(), u"ContentPlanPage.generate"_s);
    }, inner);
    generate->setObjectName(u"planGenerate"_s);
    _configureColumn->addWidget(generate);
    _configureColumn->addStretch(1);
}

QWidget *ContentPlanPage::buildConfigCard(const QString &platform)
{
    // Used just to fill in the controls. The handlers below capture the platform's id and look the
    // settings up again, because this pointer can go stale when platforms are added or dropped.
    // Should there be no settings, no cadence is checked and the goal is empty.
    content_plan_page::PlatformDraftConfig *config = _state.config(platform);
    auto *box = card(u"planConfigCard_"_s + platform, nullptr);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(platformGlyph(platform, 20, box));
    header->addWidget(label(content_plan_page::_platformLabel(platform), u"title-md"_s, box), 1);
    column->addLayout(header);

    column->addWidget(label(u"Posts per week"_s, u"label-sm"_s, box));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The group belongs to the card and keeps one number checked at a time. Each chip's id is the
    // number itself, so the handler can store what it receives without a lookup.
    auto *group = new QButtonGroup(box);
    group->setExclusive(true);
    for (int n : content_plan_page::kPostsPerWeekChoices) {
        auto *chip = new QPushButton(QString::number(n), box);
        chip->setObjectName(u"postsPerWeek_%1"_s.arg(n));
        chip->setCheckable(true);
        chip->setChecked(config && config->postsPerWeek == n);
        chip->setCursor(Qt::PointingHandCursor);
        style::addClass(chip, u"chip"_s);
        group->addButton(chip, n);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    // idClicked answers to clicks and not to setChecked(), so preparing the chips above does not
    // write to the settings.
    connect(group, &QButtonGroup::idClicked, this, [this, platform](int n) {
        if (content_plan_page::PlatformDraftConfig *c = _state.config(platform))
            c->postsPerWeek = n;
    });
    column->addLayout(chips);

    column->addWidget(label(u"Content goal / focus (optional)"_s, u"label-sm"_s, box));
    auto *goal = new QPlainTextEdit(box);
    goal->setObjectName(u"planGoal"_s);
    goal->setPlaceholderText(u"e.g. \"Thought leadership on hiring + team culture\""_s);
    // Tab moves on to the next control instead of putting a tab character into the goal.
    goal->setTabChangesFocus(true);
    // Filled before textChanged is connected, so restoring the text does not count as an edit.
    goal->setPlainText(config ? config->goal : QString());
    // Room for the text lines plus 22 pixels for what surrounds them: at a line spacing of 17 the
    // field is 17 * 2 + 22 = 56 pixels high.
    goal->setFixedHeight(goal->fontMetrics().lineSpacing() * kGoalLines + 22);
    connect(goal, &QPlainTextEdit::textChanged, this, [this, platform, goal] {
        // Stored untrimmed on every keystroke; toJson() trims it when the request is made.
        if (content_plan_page::PlatformDraftConfig *c = _state.config(platform))
            c->goal = goal->toPlainText();
    });
    column->addWidget(goal);
    column->addWidget(buildPillarsInput(platform));
    return box;
}

// Returns a box without a parent, which the card's layout adopts when it is added. The text field
// and the button share one action, and the chips live in a container of their own so that they can
// be redrawn without disturbing the field and its focus.
QWidget *ContentPlanPage::buildPillarsInput(const QString &platform)
{
    auto *box = new QWidget;
    box->setObjectName(u"planPillars"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(label(u"Content pillars to rotate through (optional)"_s, u"label-sm"_s, box));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *field = new QLineEdit(box);
    field->setObjectName(u"planPillarField"_s);
    field->setPlaceholderText(u"e.g. \"Product tips\""_s);
    row->addWidget(field, 1);
    auto *add = page_chrome::ghostIconButton(AppIcon::plus, u"Add pillar"_s, u"planAddPillar"_s, box);
    row->addWidget(add);
    column->addLayout(row);
    auto *chips = new QWidget(box);
    chips->setObjectName(u"planPillarChips"_s);
    new FlowLayout(chips, 6, 6);
    column->addWidget(chips);
    // Registered before the refreshPillars() call below, which finds the container through this
    // map and would otherwise return without drawing the stored pillars.
    _pillarChips.insert(platform, chips);

    const auto addPillar = [this, platform, field] {
        content_plan_page::PlatformDraftConfig *c = _state.config(platform);
        // A blank entry is refused and the field keeps its content. After a successful one the
        // field is cleared, ready for the next pillar.
        if (!c || !c->addPillar(field->text()))
            return;
        field->clear();
        refreshPillars(platform);
    };
    connect(field, &QLineEdit::returnPressed, this, addPillar);
    connect(add, &QToolButton::clicked, this, addPillar);
    refreshPillars(platform);
    return box;
}

// Redraws the whole row from the settings after each addition or removal, so chips and stored list
// agree. Nothing happens for a platform that has no container or no settings.
void ContentPlanPage::refreshPillars(const QString &platform)
{
    QWidget *chips = _pillarChips.value(platform);
    const content_plan_page::PlatformDraftConfig *config = _state.config(platform);
    if (!chips || !config)
        return;
    layout_utils::clearLayout(chips->layout());
    for (const QString &pillar : config->contentPillars) {
        auto *chip = new QPushButton(content_plan_page::pillarChipText(pillar), chips);
        calendar_style::keepChipWhole(chip);
        chip->setObjectName(u"planPillarChip"_s);
        chip->setToolTip(u"Remove “%1”"_s.arg(pillar));
        // Drawn at the chip's own icon size, in the theme's colour at each paint.
        chip->setIcon(icons::icon(AppIcon::close, ColorRole::textSecondary));
        chip->setLayoutDirection(Qt::RightToLeft);   // the delete mark after the text
        chip->setCursor(Qt::PointingHandCursor);
        style::addClass(chip, u"chip"_s);
        // Captures the full pillar and not the shortened chip text, so of two long pillars that
        // begin with the same 40 characters the right one goes. Of repeated pillars one copy is
        // removed per click.
        connect(chip, &QPushButton::clicked, this, [this, platform, pillar] {
            content_plan_page::PlatformDraftConfig *c = _state.config(platform);
            if (c && c->removePillar(pillar))
                refreshPillars(platform);
        });
        chips->layout()->addWidget(chip);
    }
    // Hidden while there are no pillars, because the layout would otherwise keep its spacing for
    // an empty row.
    chips->setVisible(!config->contentPillars.isEmpty());
}

// ---- generation

QCoro::Task<> ContentPlanPage::_generate()
{
    if (!_state.beginGenerating())
        co_return;
    showStep();
    QPointer self = this;
    // Everything the request needs is copied out of the state before the wait. The workspace can
    // be dereferenced here because beginGenerating() has just refused to go on without one.
    const int days = _state.days();
    const bool images = _state.generateImages();
    const QList<QJsonObject> platforms = _state.requestPlatforms();
    const QString workspaceId = _state.workspace()->id;
    std::optional<QString> failure;
    try {
        const QJsonObject answer = co_await ApiService::generateContentPlanDrafts(days, images, platforms, workspaceId);
        // Back closes the planner during generation, so the page may be gone when the answer
        // arrives. The same check stands in the catch block, since a failed request can come back
        // just as late.
        if (!self)
            co_return;
        // Inside the try block on purpose: takeAnswer() throws for a malformed answer and changes
        // nothing when it does, so the handling below applies to it as well.
        _state.takeAnswer(answer);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        failure = error_text::sentence(error);
    }
    if (failure) {
        // Must come before buildConfigure(), which reads the message from the state to draw the
        // error strip. On success takeAnswer() has already moved the state to the results.
        _state.fail(*failure);
        buildConfigure();
    } else {
        buildResults();
    }
    showStep();
}

// ---- results

void ContentPlanPage::buildResults()
{
    layout_utils::clearLayout(_resultsColumn);
    QWidget *inner = _resultsColumn->parentWidget();
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = label(content_plan_page::resultsHeading(_state.drafts().size()), u"heading-sm"_s, inner);
    heading->setObjectName(u"planResultsHeading"_s);
    texts->addWidget(heading);
    texts->addWidget(label(u"Saved to your Drafts tab — tap any to review and edit."_s, u"body-sm text-secondary"_s,
                           inner));
    header->addLayout(texts, 1);
    auto *again = new QPushButton(u"New Plan"_s, inner);
    again->setObjectName(u"planNewPlan"_s);
    again->setCursor(Qt::PointingHandCursor);
    again->setIcon(icons::icon(AppIcon::refresh, AppThemeContext::colors(this).textPrimary, 16));
    style::addClass(again, u"ghost"_s);
    connect(again, &QPushButton::clicked, this, &ContentPlanPage::_startOver);
    header->addWidget(again, 0, Qt::AlignVCenter);
    _resultsColumn->addLayout(header);

    if (!_state.failedPlatforms().isEmpty()) {
        _resultsColumn->addWidget(statusStrip(u"planFailedNotice"_s, u"planFailedText"_s,
                                              content_plan_page::failedNotice(_state.failedPlatforms()),
                                              AppIcon::warning, ColorRole::warning, u"body-sm text-warning"_s, inner));
    }

    auto *grid = new content_plan_page::ColumnGrid(content_plan_page::resultColumns, inner);
    grid->setObjectName(u"planDraftCards"_s);
    // The index is passed along because the planned date is kept in a list beside the drafts and
    // not in the post.
    for (int i = 0; i < _state.drafts().size(); ++i)
        grid->addCard(buildDraftCard(_state.drafts().at(i), i));
    _resultsColumn->addWidget(grid);
    _resultsColumn->addStretch(1);
}

QWidget *ContentPlanPage::buildDraftCard(const SocialPost &draft, int index)
{
    // Created without a parent and handed to the grid by the caller. The card as a whole is the
    // control, so it gets an accessible name of its own made from the platform's label.
    auto *box = new ClickableCard;
    box->setObjectName(u"planDraftCard_%1"_s.arg(index));
    box->setAccessibleName(content_plan_page::_platformLabel(draft.platform) + u" draft"_s);
    style::addClass(box, u"card radius-sm"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(platformGlyph(draft.platform, 18, box));
    auto *platform = label(content_plan_page::_platformLabel(draft.platform), u"title-sm"_s, box);
    platform->setWordWrap(false);
    top->addWidget(platform);
    if (draft.contentPillar && !draft.contentPillar->isEmpty()) {
        auto *pillar = new TintBadge(content_plan_page::pillarChipText(*draft.contentPillar), ColorRole::accent, 10,
                                     TintBadge::Look::tinted, box);
        pillar->setObjectName(u"planDraftPillar"_s);
        pillar->setToolTip(*draft.contentPillar);
        top->addWidget(pillar, 0, Qt::AlignVCenter);
    }
    top->addStretch(1);
    // value() gives an empty string for an index outside the list, so a draft without a date just
    // leaves the label out.
    const QString date = _state.draftDates().value(index);
    if (!date.isEmpty()) {
        auto *when = label(date, u"label-sm"_s, box);
        when->setObjectName(u"planDraftDate"_s);
        when->setWordWrap(false);
        top->addWidget(when);
    }
    column->addLayout(top);

    auto *text = label(content_plan_page::draftExcerpt(draft.text), u"body-md"_s, box);
    text->setObjectName(u"planDraftText"_s);
    column->addWidget(text);
    column->addStretch(1);

    auto *hint = new QHBoxLayout;
    hint->addStretch(1);
    hint->addWidget(new IconView(AppIcon::edit, ColorRole::primary, 14, box));
    hint->addWidget(label(u"Review & edit"_s, u"label-sm text-accent"_s, box));
    column->addLayout(hint);
    // Lets clicks on the labels and icons fall through to the card, so that its whole surface
    // opens the draft. This has to follow the creation of all children, since those added later
    // would not be covered.
    for (QWidget *child : box->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The handler keeps its own copy of the draft, so it does not depend on the list in the state,
    // which a later answer or a new plan replaces.
    connect(box, &ClickableCard::clicked, this,
            [this, draft] { detached_task::runDetached(_openDraft(draft), u"ContentPlanPage.openDraft"_s); });
    return box;
}

// Takes the draft by value because a coroutine keeps its parameters for as long as it runs,
// whereas a reference could outlive what it points to.
QCoro::Task<> ContentPlanPage::_openDraft(SocialPost draft)
{
    if (!_state.workspace())
        co_return;
    // Copied for the same reason: the builder passed to navigateTo() holds its own workspace and
    // draft and does not reach back into this page.
    const Workspace workspace = *_state.workspace();
    const QString route = u"/"_s + platform_composer_router::composerPageFor(draft.platform);
    std::function<QWidget *()> build = [workspace, draft] {
        return platform_composer_router::editComposerForPost(workspace, draft);
    };
    // The drafts shown are the backend's answer; what the composer changes is not read back here.
    co_await animations::navigateTo(this, route, std::move(build));
}

// The state clears the selection, so the rebuilt tiles come up unselected and Continue has no
// action until one is picked. Settings of a platform chosen again are still there;
// goToConfigureStep() drops those of the others.
void ContentPlanPage::_startOver()
{
    _state.startOver();
    buildPick();
    showStep();
}
