/*
 * Keeps the page's state in members and rebuilds the whole scrolled body from them in render(), so
 * no widget is updated in place. The constructor starts three independent loads; each reads its
 * answer completely, stores it in a member and renders. loadAnalytics() drives the frame's loading
 * and error states, while the other two loads render only when the frame is idle and otherwise
 * leave their values for the next render. Buttons and signals start coroutines through run().
 * Since the page can close during a request, the coroutines hold a QPointer to it and test it
 * after waiting, before they touch members.
 */
#include "Workspace/Analytics/analytics_page.h"

#include "Components/tint_panel.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/relative_time.h"
#include "Widgets/pull_to_refresh.h"

#include <QDateTime>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stands in when the workspace's brand colour can't be parsed.
const QColor kDefaultBrand(0x7C, 0x5C, 0xFC);
const QColor kSharesGreen(0x4A, 0xDE, 0x80);
constexpr int kDonutSize = 116;
constexpr int kDonutRing = 16;
constexpr int kBarArea = 84;
constexpr int kBarWidth = 28;
constexpr int kGridSpacing = 12;
// Width divided by height, so a stat cell 150 wide asks for a height of 100. The cap below takes
// over from a width of 156, where the ratio gives 104.
constexpr double kCellRatio = 1.5;
constexpr int kMaxCellHeight = 104;

// Makes a wrapping label that shows its text as it is. Post texts pass through here, and with the
// automatic format a post that contains tags would be rendered as rich text.
QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

// An 8-pixel bar in the brand gradient over a surface track.
class ImpressionsBar final : public QWidget {
public:
    ImpressionsBar(double fraction, QWidget *parent) : QWidget(parent), _fraction(fraction) { setFixedHeight(8); }
    double fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surface);
        p.drawRoundedRect(rect(), 4, 4);
        // The gradient runs over the filled part and not the whole track, so a short bar shows
        // both colours too. At a width of 400 and a fraction of 0.25 it covers the first 100
        // pixels.
        const QRectF bar(0, 0, width() * _fraction, height());
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, c.primary);
        gradient.setColorAt(1, c.accent);
        p.setBrush(gradient);
        p.drawRoundedRect(bar, 4, 4);
    }

private:
    double _fraction;
};

// A grid cell kept at the cell ratio: a grid gives its rows the height the cells ask for, so
// the cell asks for the height of the width it was given.
class RatioCell final : public QWidget {
public:
    using QWidget::QWidget;
    // The size asked for before the grid has given the cell a width; from then on the minimum
    // height set in resizeEvent() holds the ratio.
    QSize sizeHint() const override { return QSize(150, int(150 / kCellRatio)); }

protected:
    // Derives the height from the width alone: 120 wide gives 80, and 300 wide would give 200 but
    // is cut to 104.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Wide windows would make the cards taller than their two lines need.
        const int height = std::min(int(event->size().width() / kCellRatio), kMaxCellHeight);
        // Setting a minimum height makes the grid lay out again, which can resize this cell once
        // more. As the result depends on the width alone, the second pass finds the same height
        // and the cycle ends here.
        if (minimumHeight() != height)
            setMinimumHeight(height);
    }
};

} // namespace

// Builds the fixed shell, connects the signals and starts the loads; the content itself comes from
// render(). The brand colour is read from _workspace and not from the parameter, which has been
// moved from by then. This relies on _workspace being declared before _brand, because members are
// initialised in the order of their declaration.
AnalyticsPage::AnalyticsPage(Workspace workspace, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _brand(workspace_model::parseHexColor(_workspace.brandColor).value_or(kDefaultBrand))
{
    _frame = new PageFrame(this, u"AnalyticsPage"_s, {.title = u"Brand Analytics"_s, .body = PageFrame::Body::fixed});
    _scroll = new QScrollArea;
    _scroll->setObjectName(u"analyticsBody"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    style::addClass(_scroll, u"transparent"_s);
    // Hands over the refresh() task itself, so that the pull gesture has something to wait for;
    // the button below starts the same task detached.
    PullToRefresh::attach(_scroll, [this] { return refresh(); });
    _frame->body()->addWidget(_scroll, 1);
    connect(_frame, &PageFrame::retryRequested, this, [this] { run(refresh(), u"AnalyticsPage.retry"_s); });
    // The cards take their tints when built: a theme switch builds them again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        if (showsFigures())
            render();
    });

    // The order matters: a QCoro task runs at once up to its first wait, so loadAnalytics() has
    // put the frame in its loading state before the other two begin. If they finish first, they
    // find the frame not idle and just store their results.
    run(loadAnalytics(), u"AnalyticsPage.loadAnalytics"_s);
    run(loadVelocity(), u"AnalyticsPage.loadVelocity"_s);
    run(loadPostMortem(), u"AnalyticsPage.loadPostMortem"_s);
}

// Starts a coroutine from a place that can't wait for it, such as a signal handler. The task can
// be moved but not copied, so it is passed on with std::move; `where` names the place it was
// started from.
void AnalyticsPage::run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

bool AnalyticsPage::linkedInConnected() const
{
    return _workspace.connectedAccounts.value(u"linkedin"_s, false);
}

// The number of columns in the stat grids. render() stores the value it used, and resizeEvent()
// compares against that.
int AnalyticsPage::gridColumns() const
{
    switch (ResponsiveContext::of(this).bp()) {
    case Breakpoint::mobile:
    case Breakpoint::tablet:
        return 2;
    case Breakpoint::laptop:
        return 3;
    case Breakpoint::desktop:
        return 4;
    }
    return 2;
}

// Rebuilds the body when the width crosses into another column count. Other resizes are left to
// the layouts; rendering on each of them would recreate every widget over and over while the
// window is dragged.
void AnalyticsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (showsFigures() && gridColumns() != _renderedColumns)
        render();
}

bool AnalyticsPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// The condition for rendering from outside loadAnalytics(), in theme changes, resizes and the two
// smaller loads: render() brings the content forward, which would hide a spinner or an error still
// on display.
bool AnalyticsPage::showsFigures() const
{
    return _frame->loadState() == PageFrame::LoadState::idle;
}

// Loads the workspace's figures and decides what the frame shows afterwards. Success and failure
// meet behind the try block: the first failed load shows the error with its retry button, while a
// later failure renders the earlier figures again without a message.
QCoro::Task<> AnalyticsPage::loadAnalytics()
{
    _frame->showLoading();
    QPointer self = this;
    const QString workspaceId = _workspace.id;
    // Carries the error text out of the catch block, so that the test for the page's existence and
    // the choice of what to show are written once for both outcomes.
    std::optional<QString> failure;
    try {
        const QJsonObject answer = co_await ApiService::getPostAnalytics(workspaceId);
        // Read whole first: a malformed answer leaves every figure as it was.
        analytics_logic::WorkspaceFigures figures = analytics_logic::WorkspaceFigures::fromJson(answer);
        if (self) {
            _figures = std::move(figures);
            // Set together with the figures and not cleared here afterwards. It tells figures that
            // were really read from the zeros a new page starts with.
            _figuresRead = true;
        }
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!self)
        co_return;
    // Figures once read stay when a refresh fails; with none yet, zeros would say "No posts yet".
    if (failure && !_figuresRead) {
        _frame->showError(*failure);
        co_return;
    }
    // Also needed after a failed refresh: render() is what takes the frame out of the loading
    // state set at the top.
    render();
}

// Loads the activity counts. The request takes no workspace id, as these figures belong to the
// account. A failure is ignored and the cards keep their last values, or zeros on a new page.
QCoro::Task<> AnalyticsPage::loadVelocity()
{
    QPointer self = this;
    try {
        const QJsonObject answer = co_await ApiService::getContentVelocity();
        analytics_logic::Velocity velocity = analytics_logic::Velocity::fromJson(answer);
        if (!self)
            co_return;
        _velocity = std::move(velocity);
        if (showsFigures())
            render();
    } catch (const std::exception &) {
    }
}

// Runs when the user pulls down or presses retry. The two loads go one after the other, and the
// page is tested in between because it may have closed during the first. The post-mortem is not
// fetched again here.
QCoro::Task<> AnalyticsPage::refresh()
{
    QPointer self = this;
    co_await loadAnalytics();
    if (self)
        co_await loadVelocity();
}

// Asks the backend to sync, shows its answer and then reloads the figures. _isSyncing blocks a
// second call, and the first render turns the button into its disabled "Syncing…" form.
QCoro::Task<> AnalyticsPage::syncLinkedIn()
{
    if (_isSyncing)
        co_return;
    _isSyncing = true;
    render();
    QPointer self = this;
    try {
        const QString workspaceId = _workspace.id;
        const QJsonObject answer = co_await ApiService::syncLinkedInAnalytics(workspaceId);
        if (!self)
            co_return;
        showVSnackBar(this, analytics_logic::syncMessage(answer));
        // The flag is still set during this reload, so the render at its end shows the button as
        // busy; the last render of this function releases it. loadAnalytics() deals with a failed
        // request itself, so the handler below mainly serves the sync call.
        co_await loadAnalytics();
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(this, error_text::sentence(error), SnackBarOptions{}.withIsError(true));
    }
    // Tested again after the try block, because the page may have closed during the reload, which
    // has no check behind it.
    if (!self)
        co_return;
    _isSyncing = false;
    render();
}

// Builds a complete new body from the members and swaps it for the old one. Each caller has to
// store its new state first, as nothing is patched afterwards. The scroll position is read before
// the swap and restored after it, so a toggled rule doesn't throw the reader back to the top.
void AnalyticsPage::render()
{
    const int scrolled = _scroll->verticalScrollBar()->value();
    // Recorded for resizeEvent(), which renders again when the current column count differs from
    // this one.
    _renderedColumns = gridColumns();
    auto *content = new QWidget;
    content->setObjectName(u"analyticsContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);
    column->addWidget(buildOverviewHero());
    column->addWidget(sectionHeader(u"Post Status"_s, u"Where your content stands right now."_s));
    column->addWidget(buildStatusBreakdown());
    column->addWidget(sectionHeader(u"Content Velocity"_s,
                                    u"Your account-wide creation activity — always real, no LinkedIn needed."_s));
    column->addWidget(buildVelocityGrid());
    column->addWidget(sectionHeader(u"AI Insights"_s,
                                    u"Patterns from this workspace's own published posts — not generic advice."_s));
    column->addWidget(buildAiInsights());
    column->addWidget(sectionHeader(u"LinkedIn Performance"_s));
    column->addWidget(buildLinkedInSyncBanner());
    // Null here means that LinkedIn isn't connected; the banner above has already said so, and no
    // stats or empty card follow.
    if (QWidget *stats = buildStatsOrEmptyState())
        column->addWidget(stats);
    // The breakdown needs both a connection and a published post; without the latter the empty
    // card from buildStatsOrEmptyState() stands alone.
    if (linkedInConnected() && _figures.count(u"published"_s) > 0)
        column->addWidget(buildEngagementBreakdownChart());
    // With no recent posts the section is left out together with its header. The metrics list
    // further down keeps its header and shows an empty card instead.
    if (!_figures.recentPosts.isEmpty()) {
        column->addWidget(
            sectionHeader(u"Impressions by Post"_s, analytics_logic::recentPostsSubtitle(_figures.recentPosts.size())));
        column->addWidget(buildImpressionsChart());
    }
    column->addWidget(sectionHeader(u"Recent Post Metrics"_s));
    column->addWidget(buildPostPerformanceList());
    column->addStretch();
    // The old body goes once control returns to the loop: the press being handled may be one
    // of its buttons.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // setWidget() deletes a widget the scroll area still holds, immediately. That is why the old
    // body was taken out first and left to deleteLater().
    _scroll->setWidget(new ResponsiveBody(content, 1200, true));
    _frame->showContent();
    // The scroll bar limits the value to its range, so a new body shorter than the old one can't
    // be scrolled past its end.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

// Returned without a parent, like the other sections; the layout it is added to adopts it. An
// empty subtitle adds no label, so no blank line is left under the title.
QWidget *AnalyticsPage::sectionHeader(const QString &title, const QString &subtitle)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(2);
    column->addWidget(label(title, u"title-md"_s, box));
    if (!subtitle.isEmpty())
        column->addWidget(label(subtitle, u"body-sm"_s, box));
    return box;
}

// The shared card for a section that has nothing to show. The message label's object name is
// derived from the card's: "noPostsCard" gives "noPostsCardMessage".
QWidget *AnalyticsPage::emptyCard(const QString &title, const QString &message, const QString &name)
{
    const AppColors c = AppThemeContext::colors(this);
    auto *card = new TintPanel(std::nullopt, 0, 0, 16);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(8);
    auto *icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(AppIcon::diagnostics, c.textTertiary, 32));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *head = label(title, u"title-sm"_s, card);
    head->setAlignment(Qt::AlignHCenter);
    column->addWidget(head);
    auto *text = label(message, u"body-sm"_s, card);
    text->setObjectName(name + u"Message"_s);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return card;
}

// Returns the RatioCell and not the panel inside it, because the cell is what gives the grid its
// height. The given name goes to the panel, and the figure's label gets it with "Value" added, as
// in "statLikesValue".
QWidget *AnalyticsPage::statCard(const QString &labelText, const QString &value, const QString &name)
{
    auto *cell = new RatioCell;
    auto *cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new TintPanel(std::nullopt, 0, 0, 14, cell);
    card->setObjectName(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->addStretch();
    auto *caption = label(labelText, u"label-sm"_s, card);
    // Neither line wraps: the cell's height is capped for a caption and a figure of one line each.
    caption->setWordWrap(false);
    column->addWidget(caption);
    auto *figure = label(value, u"heading-md"_s, card);
    figure->setObjectName(name + u"Value"_s);
    figure->setWordWrap(false);
    column->addWidget(figure);
    column->addStretch();
    cellLayout->addWidget(card);
    return cell;
}

QWidget *AnalyticsPage::statGrid(const QList<QWidget *> &cards)
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kGridSpacing);
    const int columns = gridColumns();
    // Fills the grid row by row: with three columns, the card at index 3 goes to row 1, column 0.
    // gridColumns() gives at least 2, so the division is sound.
    for (int i = 0; i < cards.size(); ++i)
        layout->addWidget(cards[i], i / columns, i % columns);
    // Every column gets the same stretch, empty ones included. Three cards on a four-column grid
    // thus keep a quarter of the width each instead of spreading out.
    for (int c = 0; c < columns; ++c)
        layout->setColumnStretch(c, 1);
    return grid;
}

QWidget *AnalyticsPage::buildOverviewHero()
{
    auto *card = new TintPanel(_brand, 0.16, 0.35, 20);
    card->setObjectName(u"analyticsHero"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(AppIcon::diagnostics, _brand, 20));
    top->addWidget(icon);
    top->addWidget(label(u"Total Reach"_s, u"label-md text-secondary"_s, card), 1);
    column->addLayout(top);
    auto *reach = label(analytics_logic::formatCompact(_figures.totalImpressions), u"heading-xl"_s, card);
    reach->setObjectName(u"totalReach"_s);
    column->addWidget(reach);
    // For 12 published posts and a rate of 3.46 the line reads "12 published · 3.5% engagement".
    // The count goes in first and, being a number, can't bring in a placeholder that the second
    // arg() would take for its own.
    auto *line = label(u"%1 published · %2% engagement"_s.arg(_figures.count(u"published"_s))
                           .arg(QString::number(_figures.engagementRate, 'f', 1)),
                       u"body-md"_s, card);
    line->setObjectName(u"heroLine"_s);
    column->addWidget(line);
    return card;
}

// Shows how the posts divide among the four statuses, as a donut with a legend. When there are no
// posts it returns an empty card early, so the chart always has a total above zero unless the
// counts are negative.
QWidget *AnalyticsPage::buildStatusBreakdown()
{
    const qint64 total = _figures.totalPosts();
    if (total == 0)
        return emptyCard(u"No posts yet"_s,
                         u"Create your first post from the workspace calendar to start tracking status here."_s,
                         u"noPostsCard"_s);
    const AppColors c = AppThemeContext::colors(this);
    struct Part {
        QString key, label;
        QColor color;
    };
    const QList<Part> parts = {{u"published"_s, u"Published"_s, c.success},
                               {u"scheduled"_s, u"Scheduled"_s, c.info},
                               {u"draft"_s, u"Drafts"_s, c.warning},
                               {u"failed"_s, u"Failed"_s, c.error}};
    QList<DonutSegment> segments;
    QList<ChartLegendItem> legend;
    // Segments and legend are filled in the same pass, which keeps their order, colours and counts
    // in step. A status without posts still gets its legend entry, with "0".
    for (const Part &part : parts) {
        segments.append({double(_figures.count(part.key)), part.color});
        legend.append({part.color, part.label, QString::number(_figures.count(part.key))});
    }
    auto *card = new TintPanel(std::nullopt, 0, 0, 16);
    card->setObjectName(u"statusBreakdown"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *donut = new MiniDonutChart(segments, QString::number(total), total == 1 ? u"post"_s : u"posts"_s, kDonutRing,
                                     c.cardBorder, card);
    donut->setObjectName(u"statusDonut"_s);
    donut->setChartSize(kDonutSize);
    column->addWidget(donut, 0, Qt::AlignHCenter);
    auto *key = new ChartLegend(legend, card);
    key->setObjectName(u"statusLegend"_s);
    column->addWidget(key);
    return card;
}

QWidget *AnalyticsPage::buildVelocityGrid()
{
    return statGrid({statCard(u"Generations (30d)"_s, QString::number(_velocity.generationsThisMonth),
                              u"velocityMonth"_s),
                     statCard(u"Day Streak"_s, QString::number(_velocity.streakDays), u"velocityStreak"_s),
                     statCard(u"Top Tool"_s, _velocity.topToolText(), u"velocityTopTool"_s)});
}

// Tells whether LinkedIn is linked, with tint, icon and text chosen by that one test. The sync
// button exists just in the connected form; the other form points to the settings instead.
QWidget *AnalyticsPage::buildLinkedInSyncBanner()
{
    const AppColors c = AppThemeContext::colors(this);
    const bool connected = linkedInConnected();
    auto *card = new TintPanel(connected ? c.info : c.warning, 0.1, 0.3, 16);
    card->setObjectName(connected ? u"linkedInConnectedBanner"_s : u"linkedInMissingBanner"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(connected ? AppIcon::infoOutline : AppIcon::link, connected ? c.info : c.warning, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(connected ? u"Real LinkedIn data"_s : u"LinkedIn isn't connected"_s, u"title-sm"_s, card));
    texts->addWidget(label(
        connected ? u"Likes and comments sync from LinkedIn for posts published through this app. Impressions and "
                    "shares aren't shown — LinkedIn only exposes those to apps with Marketing Partner approval, "
                    "which isn't available on a self-serve API."_s
                  : u"Connect LinkedIn from Brand Settings → Connect Accounts to start seeing real performance data "
                    "here."_s,
        u"body-sm"_s, card));
    row->addLayout(texts, 1);
    if (connected) {
        auto *sync = new QPushButton(card);
        sync->setObjectName(u"syncLinkedIn"_s);
        sync->setCursor(Qt::PointingHandCursor);
        style::addClass(sync, u"ghost small"_s);
        // During a sync the button has no handler and a spinner stands before it. The last render
        // in syncLinkedIn() replaces both with a working button.
        if (_isSyncing) {
            sync->setText(u"Syncing…"_s);
            sync->setEnabled(false);
            auto *spinner = new ProgressSpinner(14, 2, ColorRole::primary, card);
            row->addWidget(spinner, 0, Qt::AlignVCenter);
        } else {
            sync->setText(u"Sync from LinkedIn"_s);
            sync->setIcon(icons::icon(AppIcon::refresh, c.primary, 16));
            connect(sync, &QPushButton::clicked, this, [this] { run(syncLinkedIn(), u"AnalyticsPage.sync"_s); });
        }
        row->addWidget(sync, 0, Qt::AlignVCenter);
    }
    return card;
}

// Has three outcomes: null without a LinkedIn connection, the stat cards once something is
// published, and otherwise an empty card that says how many posts are on their way.
QWidget *AnalyticsPage::buildStatsOrEmptyState()
{
    if (!linkedInConnected())
        return nullptr;
    if (_figures.count(u"published"_s) != 0) {
        return statGrid({statCard(u"Impressions"_s, QString::number(_figures.totalImpressions), u"statImpressions"_s),
                         statCard(u"Likes"_s, QString::number(_figures.totalLikes), u"statLikes"_s),
                         statCard(u"Comments"_s, QString::number(_figures.totalComments), u"statComments"_s),
                         statCard(u"Engagement"_s, QString::number(_figures.engagementRate, 'f', 1) + u'%',
                                  u"statEngagement"_s)});
    }
    // Failed posts are not counted as in progress. Two scheduled posts and one draft give "You
    // have 3 posts in progress", whatever the number of failed ones.
    const qint64 inProgress = _figures.count(u"scheduled"_s) + _figures.count(u"draft"_s);
    return emptyCard(u"No published posts yet"_s, analytics_logic::noPublishedMessage(inProgress),
                     u"noPublishedCard"_s);
}

QWidget *AnalyticsPage::buildEngagementBreakdownChart()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *card = new TintPanel(std::nullopt, 0, 0, 16);
    card->setObjectName(u"engagementBreakdown"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->addWidget(label(u"Engagement breakdown"_s, u"label-md"_s, card));
    // Each bar gets its exact value for the height and the compact text for its label, so 1,540
    // likes are drawn as 1540 and written "1.5K".
    const QList<ChartDatum> bars = {
        {u"Likes"_s, double(_figures.totalLikes), analytics_logic::formatCompact(_figures.totalLikes), c.primary},
        {u"Comments"_s, double(_figures.totalComments), analytics_logic::formatCompact(_figures.totalComments),
         c.accent},
        {u"Shares"_s, double(_figures.totalShares), analytics_logic::formatCompact(_figures.totalShares), kSharesGreen},
    };
    column->addWidget(new MiniBarChart(bars, kBarArea, kBarWidth, card));
    return card;
}

// Draws one row per recent post, with title, age, bar and count. Its caller leaves the chart out
// when there are no posts.
QWidget *AnalyticsPage::buildImpressionsChart()
{
    auto *card = new TintPanel(std::nullopt, 0, 0, 16);
    card->setObjectName(u"impressionsChart"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(14);
    // One scale for all rows makes the bars comparable: the post with the most impressions fills
    // its row, and with a maximum of 480 a post with 120 fills a quarter.
    const qint64 scale = analytics_logic::impressionsScale(_figures.recentPosts);
    // Taken once before the loop, so that all ages are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonObject &post : _figures.recentPosts) {
        auto *row = new QWidget(card);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto *head = new QHBoxLayout;
        const QString text = post.value(u"text"_s).toString();
        // simplified() turns line breaks and runs of spaces into single spaces, as the title has
        // one line to fit on.
        auto *title = label(text.isEmpty() ? u"Untitled post"_s : text.simplified(), u"body-sm-medium"_s, row);
        title->setWordWrap(false);
        title->setMinimumWidth(40);
        // An unwrapped label asks for the width of its whole text, so a long post would push the
        // row wider than the page. Ignoring that hint lets the title take the space that is left
        // and be cut off there.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        head->addWidget(title, 1);
        if (post.contains(u"published_at"_s)) {
            QDateTime at = QDateTime::fromString(post.value(u"published_at"_s).toString(), Qt::ISODateWithMs);
            // A date that can't be parsed, including a null one, is replaced by the current time,
            // so the post reads as just published. A post without the key gets no age label.
            head->addWidget(label(relative_time::shortAgo(at.isValid() ? at : now, now), u"label-sm"_s, row));
        }
        rowColumn->addLayout(head);
        const qint64 impressions = analytics_logic::countOf(post, u"impressions"_s);
        auto *bar = new ImpressionsBar(analytics_logic::impressionsFraction(impressions, scale), row);
        bar->setObjectName(u"impressionsBar"_s);
        rowColumn->addWidget(bar);
        rowColumn->addWidget(
            label(analytics_logic::formatCompact(impressions) + u" impressions"_s, u"label-sm"_s, row));
        column->addWidget(row);
    }
    return card;
}

// Shows a card per recent post with its platform, age, text and four counts. It doesn't depend on
// the LinkedIn connection, just on there being posts.
QWidget *AnalyticsPage::buildPostPerformanceList()
{
    if (_figures.recentPosts.isEmpty())
        return emptyCard(u"No published post analytics available yet"_s,
                         u"Once you publish posts from this workspace, their performance will show up here."_s,
                         u"noPostAnalyticsCard"_s);
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonObject &post : _figures.recentPosts) {
        auto *card = new TintPanel(std::nullopt, 0, 0, 14, box);
        card->setObjectName(u"postMetricsCard"_s);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(14, 12, 14, 12);
        cardColumn->setSpacing(6);
        auto *head = new QHBoxLayout;
        auto *chip =
            new QLabel(analytics_logic::platformLabel(post.value(u"platform"_s).toString(u"linkedin"_s)), card);
        style::addClass(chip, u"chip small"_s);
        head->addWidget(chip);
        if (post.contains(u"published_at"_s)) {
            QDateTime at = QDateTime::fromString(post.value(u"published_at"_s).toString(), Qt::ISODateWithMs);
            head->addWidget(label(relative_time::shortAgo(at.isValid() ? at : now, now), u"label-sm"_s, card));
        }
        head->addStretch();
        cardColumn->addLayout(head);
        auto *text = label(post.value(u"text"_s).toString(), u"body-sm text-primary"_s, card);
        // The text wraps, and this height lets two lines of it show: with a line spacing of 18 the
        // limit is 38 pixels. A longer post is cut off there, which keeps the cards of similar
        // height.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        cardColumn->addWidget(text);
        auto *figures = new QHBoxLayout;
        // Each pair holds the key in the post and the caption under the number. The cells share
        // the row equally, so the columns line up from card to card.
        for (const auto &[key, name] : {std::pair{u"impressions"_s, u"Impressions"_s}, std::pair{u"likes"_s, u"Likes"_s},
                                        std::pair{u"comments"_s, u"Comments"_s}, std::pair{u"shares"_s, u"Shares"_s}}) {
            auto *cell = new QVBoxLayout;
            cell->setSpacing(0);
            // Written in full here, while the impressions chart abbreviates the same count.
            // countOf() gives 0 for a value the post lacks, so all four cells are there in each
            // card.
            cell->addWidget(label(QString::number(analytics_logic::countOf(post, key)), u"title-sm"_s, card));
            cell->addWidget(label(name, u"label-sm"_s, card));
            figures->addLayout(cell, 1);
        }
        cardColumn->addLayout(figures);
        column->addWidget(card);
    }
    return box;
}
