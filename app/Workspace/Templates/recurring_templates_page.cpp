/*
 * Shows the recurring cadences of one workspace as cards, followed by ready-made recipes, and
 * carries out the actions on them. The page draws from _templates: render() throws the old body
 * away and builds a new one from that list, the column count and _runningId. Most actions are
 * coroutines that call the service and then reload the list, so the cards show what the server
 * returned; deletion instead edits the list through the optimistic coordinator. The page can be
 * destroyed while a coroutine waits, so its members are touched after a wait only once a QPointer
 * has been checked.
 */
#include "Workspace/Templates/recurring_templates_page.h"

#include "Components/optimistic_action_coordinator.h"
#include "Models/social_post.h"
#include "Routes/page_registry.h"
#include "Services/Api/recurring_template_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/brand_switch.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Templates/cadence_editor_sheet.h"
#include "Workspace/Templates/cadence_history_sheet.h"
#include "Workspace/Templates/cadence_logic.h"
#include "Workspace/Templates/cadence_ui.h"
#include "animations.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxBodyWidth = 1400;
constexpr int cardGap = 16;
constexpr int gridInset = 80;
const QColor amber(0xF5, 0x9E, 0x0B);
const QColor pinkAccent(0xFF, 0x40, 0x81);

// Month and day names stay English whatever the system language, to match the fixed English texts
// around them. "MMM d" gives "Mar 3". The time is formatted as it comes, with no time zone
// conversion here.
QString englishDate(const QDateTime &time, const QString &pattern)
{
    return QLocale(QLocale::English).toString(time, pattern);
}

// A cadence's card frame: amber while on vacation, the primary colour while switched on.
class CadenceCardFrame final : public QWidget {
public:
    CadenceCardFrame(bool vacation, bool active, QWidget *parent)
        : QWidget(parent), _vacation(vacation), _active(active)
    {
        setObjectName(u"cadenceCard"_s);
    }
    bool isVacation() const { return _vacation; }

protected:
    // The two flags act separately: vacation decides the colour first, while the width depends on
    // the active flag alone. A cadence that is switched on but on vacation therefore gets an amber
    // border 1.5 wide, and one that is neither gets the plain card border at 1.0. Colours are
    // looked up at every paint, so a repaint is enough to pick up another theme.
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QColor border = c.cardBorder;
        if (_vacation) {
            border = amber;
            border.setAlphaF(0.5);
        } else if (_active) {
            border = c.primary;
            border.setAlphaF(0.35);
        }
        const qreal width = _active ? 1.5 : 1.0;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(c.card);
        p.setPen(QPen(border, width));
        // A pen is drawn centred on its path, so the rectangle shrinks by half the width, 0.75 for
        // a 1.5 border. Without that the outer half of the stroke would be clipped at the widget's
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 16, 16);
    }

private:
    bool _vacation;
    bool _active;
};

// The date picker of a vacation: a calendar within the allowed days and a confirm button.
class VacationPicker final : public QWidget {
public:
    // The picker does not pause anything itself. It closes its sheet either with the chosen date
    // or with no value, and openVacationDialog() acts on the result. The first, last and initial
    // days come ready from the caller.
    VacationPicker(const cadence_logic::VacationPick &pick, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(u"vacationPicker"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(12);
        column->addWidget(cadence_ui::label(u"Select Vacation Return Date"_s, u"title-md"_s, this));
        _calendar = new VCalendar(this);
        _calendar->setObjectName(u"vacationCalendar"_s);
        _calendar->setDateRange(pick.first, pick.last);
        _calendar->setSelectedDate(pick.initial);
        _calendar->showDate(pick.initial);
        column->addWidget(_calendar, 0, Qt::AlignHCenter);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setObjectName(u"cancelVacation"_s);
        style::addClass(cancel, u"text"_s);
        connect(cancel, &QPushButton::clicked, this, [this] { VSheet::close(this); });
        row->addWidget(cancel);
        auto *confirm = new QPushButton(u"Pause Until Date"_s, this);
        confirm->setObjectName(u"confirmVacation"_s);
        style::addClass(confirm, u"primary small"_s);
        // The date is read at the moment of the click, so it is the one the user last selected and
        // not the initial day.
        connect(confirm, &QPushButton::clicked, this, [this] {
            VSheet::close(this, QVariant(_calendar->selectedDate()));
        });
        row->addWidget(confirm);
        column->addLayout(row);
        connect(_calendar, &VCalendar::cancelled, this, [this] { VSheet::close(this); });
    }

private:
    VCalendar *_calendar = nullptr;
};

// Leaves the click unconnected; the caller wires it up. The object name also gives style rules and
// lookups a handle on the button.
QPushButton *textButton(const QString &text, AppIcon icon, const QColor &color, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, color, 16));
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"text"_s);
    return button;
}

} // namespace

// The scroll area must exist before render(), which reads its viewport width and scroll bar. The
// first render() draws an empty list, so there is a body in place before loadTemplates() starts
// waiting for the service.
RecurringTemplatesPage::RecurringTemplatesPage(Workspace workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace))
{
    _frame = new PageFrame(this, u"RecurringTemplatesPage"_s,
                           {.title = u"Recurring Content Cadences"_s, .body = PageFrame::Body::fixed});
    PageFrame *frame = _frame;
    frame->titleBar()->setObjectName(u"cadencesTopBar"_s);
    auto *create = new QPushButton(u"New Cadence"_s);
    create->setObjectName(u"newCadence"_s);
    create->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors(this).textOnPrimary, 16));
    style::addClass(create, u"primary small"_s);
    // Neither a cadence nor a preset is passed, so the editor starts from nothing.
    connect(create, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(openEditDialog(std::nullopt, std::nullopt), u"RecurringTemplatesPage.new"_s);
    });
    frame->addTitleAction(create);
    QVBoxLayout *column = frame->body();
    _scroll = new QScrollArea(frame);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // A stop of its own would show nothing; the wheel still scrolls it, and Tab brings each card into view.
    _scroll->setFocusPolicy(Qt::NoFocus);
    // The columns follow the width the list really gets.
    _scroll->viewport()->installEventFilter(this);
    column->addWidget(_scroll, 1);
    render();
    detached_task::runDetached(loadTemplates(), u"RecurringTemplatesPage.load"_s);
}

// Replaces the whole list with the service's answer. It runs at start and again after most
// successful actions, so edits made on the server side, such as a new next run, reach the cards
// this way.
QCoro::Task<> RecurringTemplatesPage::loadTemplates()
{
    QPointer self = this;
    _frame->showLoading();
    const QString workspaceId = _workspace.id;
    const QList<RecurringTemplate> templates = co_await RecurringTemplateService::getTemplates(workspaceId);
    // The page may have been closed during the wait. The coroutine lives on without it, so self
    // has to be checked before any member is used.
    if (!self)
        co_return;
    _templates = templates;
    // The new body is built before the loading state ends, so the old cards do not flash up in
    // between.
    render();
    _frame->showContent();
}

bool RecurringTemplatesPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// The body is capped at maxBodyWidth, so a wider viewport gives the cards no more room: 1600
// counts as 1400, while 900 stays 900. The choice of columns has to use this same width.
int RecurringTemplatesPage::listWidth() const
{
    return std::min(_scroll->viewport()->width(), maxBodyWidth);
}

bool RecurringTemplatesPage::eventFilter(QObject *watched, QEvent *event)
{
    // A rebuild is costly, so a resize counts only when it crosses the limit between one and two
    // columns.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize
        && (listWidth() >= kTwoColumnsFrom) != _twoColumns) {
        // Not inside the resize itself: the new body is laid out at the new width.
        QMetaObject::invokeMethod(this, [this] {
            // Asked again because several resizes can queue several calls. The first render()
            // updates _twoColumns, and the later calls then find nothing to do. The width may also
            // have gone back in the meantime.
            if ((listWidth() >= kTwoColumnsFrom) != _twoColumns)
                render();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Rebuilds everything below the title bar. Pointers to cards, buttons or menus of the previous
// body are dead afterwards, so callers must not keep any across this call.
void RecurringTemplatesPage::render()
{
    // Read before the body is replaced, because the new one starts at the top and the position
    // would be lost on every reload.
    const int scrollTo = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    // Has to be settled before the cards are placed, since addGrid() reads it, and it is also what
    // eventFilter() compares later widths with.
    _twoColumns = listWidth() >= kTwoColumnsFrom;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 32);
    column->setSpacing(16);
    column->addWidget(buildInfoCard(content));
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(cadence_ui::label(u"Active Cadences"_s, u"title-md"_s, content));
    auto *count = cadence_ui::badge(QString::number(_templates.size()), ColorRole::primary, content);
    count->setObjectName(u"cadenceCount"_s);
    heading->addWidget(count);
    heading->addStretch(1);
    column->addLayout(heading);
    // The empty state also stands here before the first load has finished, as the list is empty
    // then too.
    if (_templates.isEmpty()) {
        column->addWidget(buildEmptyState(content));
    } else {
        QList<QWidget *> cards;
        for (const RecurringTemplate &cadence : std::as_const(_templates))
            cards.append(buildTemplateCard(cadence, content));
        addGrid(column, cards);
    }
    auto *recipes = new QHBoxLayout;
    recipes->setSpacing(8);
    auto *sparkle = new QLabel(content);
    sparkle->setPixmap(icons::pixmap(AppIcon::sparkles, amber, 18));
    recipes->addWidget(sparkle);
    recipes->addWidget(cadence_ui::label(u"Pre-Made Cadence Recipes"_s, u"title-md"_s, content), 1);
    column->addSpacing(8);
    column->addLayout(recipes);
    QList<QWidget *> presetCards;
    for (const RecurringPreset &preset : RecurringPreset::all())
        presetCards.append(buildPresetCard(preset, content));
    addGrid(column, presetCards);
    column->addStretch(1);
    _body = new ResponsiveBody(content, maxBodyWidth);
    // QScrollArea owns its widget and deletes the previous one when a new one is set, so the old
    // cards go away here with their connections.
    _scroll->setWidget(_body);
    // The scroll bar limits the value to its range. If the new body is shorter, for instance after
    // a deletion, the view ends up at its bottom.
    if (_scroll->verticalScrollBar())
        _scroll->verticalScrollBar()->setValue(scrollTo);
}

// Fills row by row. With two columns, the card at index 3 goes to row 1, column 1; with one column
// it goes to row 3, column 0.
void RecurringTemplatesPage::addGrid(QVBoxLayout *column, const QList<QWidget *> &cards)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(cardGap);
    grid->setVerticalSpacing(cardGap);
    const int columns = _twoColumns ? 2 : 1;
    for (int i = 0; i < cards.size(); ++i)
        grid->addWidget(cards.at(i), i / columns, i % columns, Qt::AlignTop);
    // Equal stretch shares the width evenly, so a single card in a two-column grid takes half the
    // row and not all of it.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}

// All of this is fixed text, the badge included: it reads the same whether the cadences are
// running, paused or absent.
QWidget *RecurringTemplatesPage::buildInfoCard(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"autopilotInfo"_s);
    style::addClass(frame, u"card"_s);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(cadence_ui::iconTile(AppIcon::refresh, ColorRole::primary, 44, frame), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(cadence_ui::label(u"24/7 Cloud Autopilot Engine"_s, u"title-sm"_s, frame));
    head->addWidget(cadence_ui::badge(u"ACTIVE CRON"_s, cadence_logic::kGreen, frame));
    head->addStretch(1);
    texts->addLayout(head);
    texts->addWidget(cadence_ui::label(
        u"Your cadences execute autonomously on the server even when your computer is off. Powered by 4 content "
        "sourcing modes with zero repetition, guardrails, and automated drafting."_s,
        u"body-sm"_s, frame));
    row->addLayout(texts, 1);
    return frame;
}

QWidget *RecurringTemplatesPage::buildEmptyState(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"cadencesEmpty"_s);
    style::addClass(frame, u"card"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(8);
    auto *glyph = new QLabel(frame);
    glyph->setPixmap(icons::pixmap(AppIcon::send, AppThemeContext::colors(this).textTertiary, 40));
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto *title = cadence_ui::label(u"No Recurring Cadences Yet"_s, u"title-md"_s, frame);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // The number of recipes is written into the sentence, while render() shows whatever
    // RecurringPreset::all() returns. Adding or removing a preset means changing this text too.
    auto *text = cadence_ui::label(
        u"Create a custom repeating cadence or tap one of the 3 pre-built recipes below."_s, u"body-sm"_s, frame);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    auto *create = new QPushButton(u"Create Custom Cadence"_s, frame);
    create->setObjectName(u"createCustomCadence"_s);
    create->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors(this).textPrimary, 16));
    style::addClass(create, u"small"_s);
    connect(create, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(openEditDialog(std::nullopt, std::nullopt), u"RecurringTemplatesPage.create"_s);
    });
    column->addWidget(create, 0, Qt::AlignHCenter);
    return frame;
}

// The card opens the editor with a preset and no cadence, so using a recipe does not itself create
// anything; the editor decides whether something is saved.
QWidget *RecurringTemplatesPage::buildPresetCard(const RecurringPreset &preset, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(u"preset_"_s + preset.id);
    style::addClass(frame, u"card"_s);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto *emoji = new QLabel(preset.emoji, frame);
    QFont big = emoji->font();
    big.setPixelSize(30);
    emoji->setFont(big);
    row->addWidget(emoji);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *glyph = new QLabel(frame);
    glyph->setPixmap(icons::pixmap(cadence_logic::platformIcon(preset.platform),
                                   cadence_logic::platformColor(preset.platform), 14));
    head->addWidget(glyph);
    head->addWidget(cadence_ui::label(preset.title, u"body-md-medium"_s, frame), 1);
    texts->addLayout(head);
    // The tagline is shortened to the space left, so a long one does not push the button out of
    // the card.
    auto *tagline = new ElidedLabel(preset.tagline, frame);
    tagline->setObjectName(u"recipeTagline"_s);
    style::addClass(tagline, u"body-sm"_s);
    texts->addWidget(tagline);
    row->addLayout(texts, 1);
    auto *use = new QPushButton(u"Use Recipe"_s, frame);
    use->setObjectName(u"useRecipe"_s);
    style::addClass(use, u"small"_s);
    // The preset is captured by copy, because the click comes long after the loop variable in
    // render() is gone.
    connect(use, &QPushButton::clicked, this, [this, preset] {
        detached_task::runDetached(openEditDialog(std::nullopt, preset), u"RecurringTemplatesPage.recipe"_s);
    });
    row->addWidget(use);
    return frame;
}

QWidget *RecurringTemplatesPage::buildAutomationBadge(const RecurringTemplate &cadence, QWidget *parent)
{
    const cadence_logic::Badge badge = cadence_logic::automationBadge(cadence);
    // An invalid colour from automationBadge() stands for the theme's primary colour. Passing the
    // role instead of a colour lets the badge look it up in the theme.
    QLabel *label = badge.color.isValid() ? cadence_ui::badge(badge.text, badge.color, parent)
                                          : cadence_ui::badge(badge.text, ColorRole::primary, parent);
    label->setObjectName(u"automationBadge"_s);
    return label;
}

// Each button and menu entry holds its own copy of the cadence, because a reload replaces
// _templates while a sheet or request is still open. An action therefore works with the values
// that were on the card when it was drawn.
QWidget *RecurringTemplatesPage::buildTemplateCard(const RecurringTemplate &cadence, QWidget *parent)
{
    const AppColors c = AppThemeContext::colors(this);
    // Asked once, so that frame, pill, run line and menu agree within one card. Where it is true,
    // pausedUntil is dereferenced below without a check, so isVacationPaused() must imply that the
    // date is set.
    const bool vacation = cadence.isVacationPaused();
    auto *frame = new CadenceCardFrame(vacation, cadence.isActive, parent);
    frame->setProperty("cadenceId", cadence.id);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    const QColor platform = cadence_logic::platformColor(cadence.platform);
    head->addWidget(cadence_ui::iconTile(cadence_logic::platformIcon(cadence.platform), platform, 40, frame), 0,
                    Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = cadence_ui::label(cadence.title, u"title-sm"_s, frame);
    title->setObjectName(u"cadenceTitle"_s);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(buildAutomationBadge(cadence, frame), 0, Qt::AlignTop);
    titles->addLayout(titleRow);
    auto *schedule = cadence_ui::label(cadence.cadenceDisplayLabel(), u"body-sm"_s, frame);
    schedule->setObjectName(u"scheduleLabel"_s);
    titles->addWidget(schedule);
    head->addLayout(titles, 1);
    // The kit's switch: the sheet's image switch shows no ring when Tab reaches it.
    auto *toggle = new BrandSwitch(QString(), QColor(), frame);
    toggle->setObjectName(u"activeSwitch"_s);
    toggle->setAccessibleName(u"Cadence switched on"_s);
    toggle->setChecked(cadence.isActive);
    // Connected after setChecked(). The other way round, drawing a card that is switched on would
    // emit toggled and send a request to the service on every render().
    connect(toggle, &QCheckBox::toggled, this, [this, cadence](bool on) {
        detached_task::runDetached(toggleActive(cadence, on), u"RecurringTemplatesPage.toggle"_s);
    });
    head->addWidget(toggle, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *pills = new QWidget(frame);
    pills->setObjectName(u"cadencePills"_s);
    auto *flow = new FlowLayout(pills, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(cadence_ui::pill(AppIcon::globe, cadence.timezone, ColorRole::textSecondary, pills));
    flow->addWidget(
        cadence_ui::pill(AppIcon::lightbulb, cadence.contentSource.displayLabel(), cadence_logic::kIndigo, pills));
    // Visual types without a pill text come back as no value and add nothing to the row.
    if (const auto visual = cadence_logic::visualPill(cadence.visualType))
        flow->addWidget(cadence_ui::pill(AppIcon::image, *visual, pinkAccent, pills));
    // A lead time of 0 shows no pill; 6 gives "6h lead buffer".
    if (cadence.leadTimeHours > 0)
        flow->addWidget(cadence_ui::pill(AppIcon::history, u"%1h lead buffer"_s.arg(cadence.leadTimeHours), amber, pills));
    if (cadence.useOptimalTiming)
        flow->addWidget(cadence_ui::pill(AppIcon::sparkles, u"Peak Timing"_s, cadence_logic::kIndigo, pills));
    if (vacation)
        flow->addWidget(cadence_ui::pill(AppIcon::calendar,
                                         u"Vacation until "_s + englishDate(*cadence.pausedUntil, u"MMM d"_s), amber,
                                         pills));
    column->addWidget(pills);

    auto *prompt = new ClampedLabel(cadence.topicPrompt.isEmpty()
                                        ? u"Autonomous generation grounded in workspace context."_s
                                        : cadence.topicPrompt,
                                    2, u"body-sm"_s, frame);
    prompt->setObjectName(u"topicPrompt"_s);
    column->addWidget(prompt);

    auto *divider = new QFrame(frame);
    style::addClass(divider, u"divider"_s);
    column->addWidget(divider);

    auto *foot = new QHBoxLayout;
    foot->setSpacing(4);
    auto *runLine = new QHBoxLayout;
    runLine->setSpacing(6);
    QLabel *runText = nullptr;
    // The order matters: a cadence on vacation can still be switched on and have a next run, and
    // must show the return date and not that run. A missing next run and a switched-off cadence
    // both read as paused. What remains shows a line like "Next: Mon, Mar 3 · 9:05 AM".
    if (vacation) {
        runText = cadence_ui::label(u"🏖️ Vacation: Resumes "_s + englishDate(*cadence.pausedUntil, u"MMM d"_s),
                                    u"body-sm-medium"_s, frame);
        style::addClass(runText, u"cadence-vacation"_s);
    } else if (!cadence.nextRunAt || !cadence.isActive) {
        runText = cadence_ui::label(u"Cadence paused"_s, u"body-sm"_s, frame);
    } else {
        auto *timer = new QLabel(frame);
        timer->setPixmap(icons::pixmap(AppIcon::history, c.textSecondary, 14));
        runLine->addWidget(timer);
        runText = cadence_ui::label(u"Next: "_s + englishDate(*cadence.nextRunAt, u"ddd, MMM d · h:mm AP"_s),
                                    u"body-sm"_s, frame);
    }
    runText->setObjectName(u"runLine"_s);
    // label() turns wrapping on, so it is switched off again here. With the Ignored policy the
    // text asks for no width of its own and takes what is left, so a long line is cut off before
    // it squeezes the buttons.
    runText->setWordWrap(false);
    runText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    runLine->addWidget(runText, 1);
    // The result of the last run appears beside a coming run and is left out for paused cadences.
    // Any status other than the two below, such as one for a cadence that has not run yet, adds no
    // badge.
    if (!vacation && cadence.nextRunAt && cadence.isActive) {
        if (cadence.lastRunStatus == u"success"_s)
            runLine->addWidget(cadence_ui::badge(u"Ran OK"_s, cadence_logic::kGreen, frame));
        else if (cadence.lastRunStatus == u"failed"_s)
            runLine->addWidget(cadence_ui::badge(u"Failed"_s, cadence_logic::kRedAccent, frame));
    }
    foot->addLayout(runLine, 1);

    auto *history = textButton(u"History"_s, AppIcon::history, c.primary, u"historyButton"_s, frame);
    connect(history, &QPushButton::clicked, this, [this, cadence] { openHistoryDrawer(cadence); });
    foot->addWidget(history);
    // The empty check matters because an empty _runningId means that nothing is running; without
    // it a cadence with an empty id would match.
    const bool running = !_runningId.isEmpty() && _runningId == cadence.id;
    if (running) {
        auto *spinner = new ProgressSpinner(14, 2, ColorRole::primary, frame);
        spinner->setObjectName(u"runSpinner"_s);
        foot->addWidget(spinner);
    }
    auto *run = textButton(u"Run Now"_s, AppIcon::send, c.primary, u"runNowButton"_s, frame);
    // The spinner stands in for the icon while the run lasts, and the disabled button keeps a
    // second click from starting the same cadence twice.
    if (running)
        run->setIcon(QIcon());
    run->setEnabled(!running);
    connect(run, &QPushButton::clicked, this, [this, cadence] {
        detached_task::runDetached(runNow(cadence), u"RecurringTemplatesPage.runNow"_s);
    });
    foot->addWidget(run);

    auto *more = new QToolButton(frame);
    more->setObjectName(u"cadenceMenu"_s);
    more->setAccessibleName(u"Cadence actions"_s);
    more->setIcon(icons::icon(AppIcon::moreHorizontal, c.textSecondary, 18));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    style::addClass(more, u"ghost"_s);
    // QToolButton does not take ownership of the menu set on it, so the menu is made a child of
    // the button and dies with the card.
    auto *menu = new QMenu(more);
    menu->setObjectName(u"cadenceMenuList"_s);
    // Each entry runs once the menu has closed: the card and its menu may be rebuilt by then.
    const auto entry = [this, menu](AppIcon icon, const QColor &color, const QString &text, auto run) {
        connect(menu->addAction(icons::icon(icon, color, 16), text), &QAction::triggered, this, std::move(run),
                Qt::QueuedConnection);
    };
    entry(AppIcon::edit, c.textPrimary, u"Edit Cadence"_s, [this, cadence] {
        detached_task::runDetached(openEditDialog(cadence, std::nullopt), u"RecurringTemplatesPage.edit"_s);
    });
    // A cadence on vacation is offered the end of it in place of a new date; to move the date, the
    // vacation is ended first and then set again.
    if (vacation) {
        entry(AppIcon::chevronRight, cadence_logic::kGreen, u"End Vacation"_s, [this, cadence] {
            detached_task::runDetached(clearVacationMode(cadence), u"RecurringTemplatesPage.resume"_s);
        });
    } else {
        entry(AppIcon::calendar, amber, u"Vacation / Pause Until..."_s, [this, cadence] {
            detached_task::runDetached(openVacationDialog(cadence), u"RecurringTemplatesPage.vacation"_s);
        });
    }
    entry(AppIcon::trash, c.error, u"Delete"_s, [this, cadence] { deleteTemplate(cadence); });
    more->setMenu(menu);
    foot->addWidget(more);
    column->addLayout(foot);
    return frame;
}

// The arguments choose the mode: neither for a blank cadence, a preset for a recipe, a cadence for
// editing it. The list is reloaded only when the sheet reports a save, so cancelling costs no
// request.
QCoro::Task<> RecurringTemplatesPage::openEditDialog(std::optional<RecurringTemplate> cadence,
                                                     std::optional<RecurringPreset> preset)
{
    QPointer self = this;
    // A copy in the coroutine's own frame, which stays valid if the page goes away while the sheet
    // is open.
    const Workspace workspace = _workspace;
    const bool saved = co_await RecurringTemplateEditSheet::open(this, workspace, std::move(cadence), std::move(preset));
    if (self && saved)
        co_await loadTemplates();
}

// The cadence comes by value for a reason: the first render() deletes the card, and with it the
// button whose handler held the copy passed in.
QCoro::Task<> RecurringTemplatesPage::runNow(RecurringTemplate cadence)
{
    QPointer self = this;
    _runningId = cadence.id;
    // Draws the spinner and disables the button before the request goes out.
    render();
    const Workspace workspace = _workspace;
    try {
        const SocialPost post = co_await RecurringTemplateService::executeTemplate(cadence, workspace);
        if (!self)
            co_return;
        SnackBarOptions options = SnackBarOptions{}.withIsSuccess(true).withDurationMs(8000);
        // "View" only for a post the backend named.
        if (cadence_logic::isRealPostId(post.id)) {
            // The snack bar stays for eight seconds and can outlast the page, so its action checks
            // the page again when it is clicked.
            options = options.withAction(SnackBarAction{u"View"_s, Qt::white, [self, post] {
                                                            if (self)
                                                                self->openPost(post);
                                                        }});
        }
        showVSnackBar(this, cadence_logic::runNowMessage(post.status), options);
        // There is one _runningId for the whole page. If another cadence was started meanwhile,
        // the id is now that one's, and clearing it would take away a spinner that is still
        // needed. It is cleared before the reload so that the new cards are drawn without the
        // spinner.
        if (_runningId == cadence.id)
            _runningId.clear();
        co_await loadTemplates();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showVSnackBar(this, u"Failed to run template: "_s + error_text::sentence(error),
                      SnackBarOptions{}.withIsError(true));
    }
    // A successful run has returned above, so this is the path after an error. The reload stands
    // outside the handler because C++ does not allow co_await inside a catch block.
    if (!self)
        co_return;
    if (_runningId == cadence.id)
        _runningId.clear();
    // A failed run may still have been recorded (an auto-publish without an account).
    co_await loadTemplates();
}

// The switch has already moved when this starts, but _templates still holds the old value. That is
// why a plain render() is enough to undo it after an error, without remembering the earlier state.
QCoro::Task<> RecurringTemplatesPage::toggleActive(RecurringTemplate cadence, bool on)
{
    QPointer self = this;
    const QString workspaceId = _workspace.id;
    const QString cadenceId = cadence.id;
    try {
        co_await RecurringTemplateService::toggleActive(workspaceId, cadenceId, on);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showVSnackBar(this,
                      (on ? u"Couldn't switch the cadence on: "_s : u"Couldn't switch the cadence off: "_s)
                          + error_text::sentence(error),
                      SnackBarOptions{}.withIsError(true));
        render();   // the switch goes back
        co_return;
    }
    if (self)
        co_await loadTemplates();
}

void RecurringTemplatesPage::deleteTemplate(RecurringTemplate cadence)
{
    // The card's copy knows its id but not its place, and the list may have changed since the card
    // was drawn. A cadence that is no longer listed ends the call without a request.
    qsizetype position = -1;
    for (qsizetype i = 0; i < _templates.size(); ++i) {
        if (_templates.at(i).id == cadence.id) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return;
    QPointer self = this;
    const QString workspaceId = _workspace.id;
    const QString id = cadence.id;
    // Three callbacks follow: the request to the server, the removal from the list and the way
    // back. The request captures just the two ids, so it does not need the page to be alive; the
    // other two change the page and check for it first.
    OptimisticActionCoordinator::instance().performOptimisticDelete(
        u"recurring_template_"_s + id, this, u"Cadence \""_s + cadence.title + u"\""_s,
        [workspaceId, id]() -> QCoro::Task<> { co_await RecurringTemplateService::deleteTemplate(workspaceId, id); },
        [self, position] {
            if (!self || position >= self->_templates.size())
                return;
            self->_templates.removeAt(position);
            self->render();
        },
        [self, position, cadence] {
            if (!self)
                return;
            // The list can have become shorter in the meantime. With position 4 and three cadences
            // left, the cadence goes to index 3, the end, instead of past it.
            self->_templates.insert(std::min<qsizetype>(position, self->_templates.size()), cadence);
            self->render();
        });
}

QCoro::Task<> RecurringTemplatesPage::openVacationDialog(RecurringTemplate cadence)
{
    QPointer self = this;
    const auto pick = cadence_logic::vacationPick(cadence, QDateTime::currentDateTime());
    auto *picker = new VacationPicker(pick);
    const VSheetOptions options{.label = u"Select Vacation Return Date"_s, .maxWidth = 420};
    const std::optional<QVariant> chosen = co_await VSheet::open(this, picker, options);
    // A closed page, a dismissed sheet and a result without a valid date all end here, and the
    // cadence stays as it is.
    if (!self || !chosen || !chosen->toDate().isValid())
        co_return;
    const QDate day = chosen->toDate();
    co_await pauseUntil(cadence, day);
}

// pauseEndOf() turns the day into the exact moment that is stored, and the message names that same
// moment, so both follow one rule.
QCoro::Task<> RecurringTemplatesPage::pauseUntil(RecurringTemplate cadence, QDate day)
{
    QPointer self = this;
    const QDateTime until = cadence_logic::pauseEndOf(day);
    const QString workspaceId = _workspace.id;
    const QString cadenceId = cadence.id;
    try {
        co_await RecurringTemplateService::pauseCadenceUntil(workspaceId, cadenceId, until);
    } catch (const std::exception &error) {
        // Nothing on the card changed before the request, so a failure needs a message but no
        // render(), unlike in toggleActive().
        if (self)
            showVSnackBar(this, u"Couldn't pause the cadence: "_s + error_text::sentence(error),
                          SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (!self)
        co_return;
    showVSnackBar(this, u"🏖️ Cadence \""_s + cadence.title + u"\" paused until "_s
                            + englishDate(until, u"MMM d, yyyy"_s));
    co_await loadTemplates();
}

QCoro::Task<> RecurringTemplatesPage::clearVacationMode(RecurringTemplate cadence)
{
    QPointer self = this;
    const QString workspaceId = _workspace.id;
    const QString cadenceId = cadence.id;
    try {
        // The same call that sets a vacation ends it: no date means no pause. The active flag is
        // not touched here.
        co_await RecurringTemplateService::pauseCadenceUntil(workspaceId, cadenceId, std::nullopt);
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(this, u"Couldn't end the vacation: "_s + error_text::sentence(error),
                          SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (!self)
        co_return;
    showVSnackBar(this, u"Vacation Mode disabled. Cadence resumed."_s, SnackBarOptions{}.withDurationMs(4000));
    co_await loadTemplates();
}

void RecurringTemplatesPage::openHistoryDrawer(const RecurringTemplate &cadence)
{
    QPointer self = this;
    // The sheet may report a chosen post after the page has gone, so the callback holds a guarded
    // pointer and not this.
    CadenceHistorySheet::open(this, _workspace, cadence, [self](const SocialPost &post) {
        if (self)
            self->openPost(post);
    });
}

void RecurringTemplatesPage::openPost(const SocialPost &post)
{
    const QString name = u"DraftEditorPage"_s;
    // Without a registered editor page the click does nothing, instead of navigating to a page
    // that cannot be built.
    if (!pages::has(name))
        return;
    pages::PageArgs args{.workspaceId = _workspace.id};
    args.extra.insert(u"workspace"_s, QVariant::fromValue(_workspace));
    args.extra.insert(u"post"_s, QVariant::fromValue(post));
    // The arguments are copied into the function, so the editor page can be created when the
    // navigation asks for it and not before.
    std::function<QWidget *()> build = [name, args] { return pages::create(name, args); };
    detached_task::runDetached(
        [](QPointer<RecurringTemplatesPage> self, std::function<QWidget *()> build) -> QCoro::Task<> {
            if (self)
                co_await animations::navigateTo(self, u"/DraftEditorPage"_s, std::move(build));
        }(this, std::move(build)),
        u"RecurringTemplatesPage.openPost"_s);
}
