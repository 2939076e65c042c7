/*
 * Fetches one workspace's brand-deal figures as a JSON object and turns them into stat cards, an
 * earnings card, a donut chart and short deal lists. The constructor builds the page frame, the
 * body layout and the floating button, then starts _load, which stores the outcome in _answer and
 * _error and lets showState rebuild the body from them. Loads can overlap, so _run numbers them
 * and an overtaken one drops its outcome. Clicks start detached coroutines that open the list or
 * detail page, and some of these load again once the user is back.
 */
#include "Growth/BrandDeals/brand_deals_dashboard_page.h"

#include "Components/clickable_card.h"
#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Growth/BrandDeals/brand_deal_detail_page.h"
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Growth/BrandDeals/brand_deal_request.h"
#include "Growth/BrandDeals/brand_deal_widgets.h"
#include "Growth/BrandDeals/brand_deals_list_page.h"
#include "Services/Api/brand_deals_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Widgets/pull_to_refresh.h"
#include "animations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace fmt = brand_deal_format;

namespace {

// Caps each of the two short lists. The stat cards show the backend's own counts, so a figure can
// be higher than the number of rows below it.
constexpr int kShownRows = 5;
constexpr int kFabHeight = 52;

// A missing group, or a count that is not a whole number, comes out as 0, because the QJsonValue
// conversions fall back to empty values instead of failing.
int countOf(const QJsonObject &answer, const QString &group)
{
    return answer.value(group).toObject().value(u"count"_s).toInt();
}

// A missing group or list gives an empty array, which _buildDashboard takes as the sign to leave
// that section out.
QJsonArray dealsOf(const QJsonObject &answer, const QString &group)
{
    return answer.value(group).toObject().value(u"deals"_s).toArray();
}

// The four figures: one row from 900 logical pixels, else two rows of two.
class StatCards final : public QWidget {
public:
    // Starts in the two-row form, as width 0 is below the limit, and leaves it to the first wide
    // enough resize to switch. Adding the cards to the grid makes them children of this widget,
    // which then owns them.
    explicit StatCards(QList<QWidget *> cards) : _cards(std::move(cards))
    {
        setObjectName(u"statCards"_s);
        _grid = new QGridLayout(this);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setSpacing(12);
        arrange(0);
    }
    bool isOneRow() const { return _oneRow; }

protected:
    // Rebuilds the grid only when the width crosses the limit. With a limit of 900, going from 850
    // to 950 rearranges the cards, while going from 950 to 1000 just lets the layout stretch them.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if ((event->size().width() >= SplitColumns::kTwoColumnsFrom) != _oneRow)
            arrange(event->size().width());
    }

private:
    // Places card i by its position in the list. In two rows, card 2 lands at row 2 / 2 = 1,
    // column 2 % 2 = 0; in one row it lands at row 0, column 2.
    void arrange(int width)
    {
        _oneRow = width >= SplitColumns::kTwoColumnsFrom;
        // removeWidget takes a card out of the grid but leaves it alive as a child of this widget,
        // so the same cards can be placed again.
        for (QWidget *card : std::as_const(_cards))
            _grid->removeWidget(card);
        for (int i = 0; i < _cards.size(); ++i)
            _grid->addWidget(_cards.at(i), _oneRow ? 0 : i / 2, _oneRow ? i : i % 2);
        // Columns 2 and 3 go back to stretch 0 in the two-row form. If they kept the 1 from the
        // one-row form, they would claim width although they are empty.
        for (int c = 0; c < 4; ++c)
            _grid->setColumnStretch(c, _oneRow || c < 2 ? 1 : 0);
    }
    QList<QWidget *> _cards;
    QGridLayout *_grid = nullptr;
    // The form last set by arrange. resizeEvent compares the new width against it, so it must
    // change only together with the grid.
    bool _oneRow = false;
};

// A card on the theme's brand gradient.
class GradientCard final : public QFrame {
public:
    GradientCard() { setObjectName(u"earningsCard"_s); }

protected:
    // Paints the whole background itself and does not call QFrame's version, so no frame is drawn.
    // The gradient is built from the current rect and so stretches with the card.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(path, AppThemeContext::colors(this).brandGradient(QRectF(rect())));
    }
};

// Plain text format keeps characters such as < in the text from being read as markup. Wrapping is
// on by default here; _earningsCard turns it off for amounts.
QLabel *whiteLabel(const QString &text, int pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    style::addClass(label, u"on-gradient"_s);
    // The two arg calls fill %1 and then %2: size 14 without bold gives "font-size: 14px;
    // font-weight: 400;".
    label->setStyleSheet(u"QLabel { font-size: %1px; font-weight: %2; }"_s.arg(pixelSize).arg(bold ? 700 : 400));
    return label;
}

} // namespace

// The order matters: _load uses _frame at once and _bodyLayout through showState, so both must
// exist before it is started at the end.
BrandDealsDashboardPage::BrandDealsDashboardPage(QString workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    _frame = new PageFrame(this, u"BrandDealsDashboardPage"_s,
                           {.title = u"Brand Deals"_s, .maxWidth = brand_deal_ui::kPageWidth});
    PageFrame *frame = _frame;
    connect(frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_load(), u"BrandDealsDashboardPage.load"_s); });
    auto *all = frame->addIconAction(AppIcon::list, u"All deals"_s, u"allDeals"_s);
    connect(all, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_openAll(), u"BrandDealsDashboardPage.all"_s); });
    _bodyLayout = new QVBoxLayout;
    // The bottom margin is 52 + 32 = 84 pixels. The floating button covers 52 + 24 = 76 pixels
    // from the bottom edge, so the last card can be scrolled clear of it.
    _bodyLayout->setContentsMargins(0, 16, 0, kFabHeight + 32);
    _bodyLayout->setSpacing(16);
    frame->body()->addLayout(_bodyLayout);
    // Hands the task back to the pull gesture instead of detaching it, unlike the retry button.
    PullToRefresh::attach(frame->findChild<QScrollArea *>(u"pageScroll"_s), [this] { return _load(); });

    _fab = new QToolButton(this);
    _fab->setObjectName(u"newDealButton"_s);
    _fab->setText(u"New Deal"_s);
    _fab->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _fab->setIcon(icons::icon(AppIcon::plus, Qt::white, 20));
    _fab->setCursor(Qt::PointingHandCursor);
    _fab->setFixedHeight(kFabHeight);
    style::addClass(_fab, u"deal-fab"_s);
    connect(_fab, &QToolButton::clicked, this, [this] { detached_task::runDetached(_newDeal(), u"BrandDealsDashboardPage.new"_s); });
    frame->addFloatingAction(_fab);

    detached_task::runDetached(_load(), u"BrandDealsDashboardPage.load"_s);
}

// Keeps the button 24 pixels from the right and bottom edges. On a page of 1000 by 800, a button
// 140 wide goes to x = 1000 - 140 - 24 = 836 and y = 800 - 52 - 24 = 724. adjustSize comes first
// because the position depends on the button's final width, and raise keeps it above its sibling
// widgets.
void BrandDealsDashboardPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fab->adjustSize();
    _fab->move(width() - _fab->width() - 24, height() - _fab->height() - 24);
    _fab->raise();
}

// Safe to call again while an earlier load is waiting: the newest call wins. The previous _answer
// stays readable through answer() until the new outcome replaces it.
QCoro::Task<> BrandDealsDashboardPage::_load()
{
    QPointer self = this;
    const int run = ++_run;
    _error.reset();
    _frame->showLoading();
    auto request = BrandDealsService::dashboard(_workspaceId);
    const auto outcome = co_await brand_deal_request::outcomeOf(std::move(request));
    // The page may have been destroyed during the wait, so self is tested before the member _run
    // is read. If a second load raised _run from 1 to 2, the first one still holds 1 and leaves
    // here without touching the state.
    if (!self || run != _run)
        co_return;
    _answer = outcome.answer;
    _error = outcome.failure;
    showState();
}

// Asks the frame rather than keeping a flag, so it turns false as soon as showState shows content
// or an error.
bool BrandDealsDashboardPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// Clears the body first, so that repeated loads do not stack dashboards on top of each other. An
// error takes precedence over an answer and leaves the body empty.
void BrandDealsDashboardPage::showState()
{
    studio_ui::clearLayout(_bodyLayout);
    if (_error) {
        QPushButton *retry = _frame->showError(*_error);
        retry->setObjectName(u"retry"_s);
        retry->parentWidget()->setObjectName(u"errorState"_s);
        return;
    }
    if (_answer)
        _bodyLayout->addWidget(_buildDashboard(*_answer));
    _bodyLayout->addStretch(1);
    _frame->showContent();
}

// The returned widget has no parent yet; showState passes it on by adding it to _bodyLayout. It
// reads only the answer it is given, so a new load means building the whole tree again.
QWidget *BrandDealsDashboardPage::_buildDashboard(const QJsonObject &answer)
{
    const AppColors colors = AppThemeContext::colors();
    const int active = countOf(answer, u"active_deals"_s);
    const int upcoming = countOf(answer, u"upcoming_campaigns"_s);
    const int pending = countOf(answer, u"pending_payments"_s);
    const int completed = countOf(answer, u"completed_deals"_s);

    auto *content = new QWidget;
    content->setObjectName(u"dashboard"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The order of this list fixes the positions in StatCards: in the two-row form the first two
    // cards are on top and the last two below.
    column->addWidget(new StatCards({
        _statCard(u"Active Deals"_s, active, colors.primary, AppIcon::briefcase, u"stat_active"_s,
                  [this] { detached_task::runDetached(_openFiltered(std::nullopt, true), u"dashboard.active"_s); }),
        _statCard(u"Upcoming"_s, upcoming, colors.primaryDark, AppIcon::calendar, u"stat_upcoming"_s,
                  [this] { detached_task::runDetached(_openFiltered(std::nullopt), u"dashboard.upcoming"_s); }),
        _statCard(u"Pending Payments"_s, pending, fmt::amber, AppIcon::history, u"stat_pending"_s, [this] {
            detached_task::runDetached(_openFiltered(std::nullopt, false, u"unpaid"_s), u"dashboard.pending"_s);
        }),
        _statCard(u"Completed"_s, completed, fmt::green, AppIcon::checkCircle, u"stat_completed"_s,
                  [this] { detached_task::runDetached(_openFiltered(u"completed"_s), u"dashboard.completed"_s); }),
    }));

    auto *left = new QWidget;
    auto *l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    l->addWidget(_earningsCard(answer));
    // With four zeros the donut would have no segment to draw, so the card is left out.
    if (active + upcoming + pending + completed > 0)
        l->addWidget(_dealStatusCard(active, upcoming, pending, completed));

    auto *right = new QWidget;
    auto *r = new QVBoxLayout(right);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(10);
    const QJsonArray due = dealsOf(answer, u"pending_payments"_s);
    if (!due.isEmpty()) {
        auto *heading = studio_ui::heading(u"Outstanding payments"_s);
        heading->setObjectName(u"outstandingHeading"_s);
        r->addWidget(heading);
        // Shows at most kShownRows entries in the order the backend sent them: of 8 due deals the
        // first 5 appear.
        for (qsizetype i = 0; i < due.size() && i < kShownRows; ++i) {
            const QJsonObject summary = due.at(i).toObject();
            r->addWidget(_dealRow(summary,
                                  fmt::money(summary.value(u"currency"_s).toString(), summary.value(u"outstanding"_s).toDouble())
                                      + u" due"_s,
                                  u"text-warning"_s));
        }
        r->addSpacing(8);
    }
    const QJsonArray soon = dealsOf(answer, u"upcoming_campaigns"_s);
    if (!soon.isEmpty()) {
        auto *heading = studio_ui::heading(u"Upcoming campaigns"_s);
        heading->setObjectName(u"upcomingHeading"_s);
        r->addWidget(heading);
        for (qsizetype i = 0; i < soon.size() && i < kShownRows; ++i) {
            const QJsonObject summary = soon.at(i).toObject();
            r->addWidget(_dealRow(summary, summary.value(u"start_date"_s).toString(), u"text-secondary"_s));
        }
    }
    column->addWidget(new SplitColumns(left, right, 5, 6, 16));
    return content;
}

// The object name differs per card, while the figure inside is called statCount in each, so a
// count is found by way of its card.
QWidget *BrandDealsDashboardPage::_statCard(const QString &label, int count, const QColor &color, AppIcon icon,
                                            const QString &name, std::function<void()> open)
{
    auto *card = new ClickableCard;
    style::setClass(card, u"card"_s);
    card->setObjectName(name);
    card->setAccessibleName(label);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *mark = new QLabel(card);
    mark->setPixmap(icons::pixmap(icon, color, 22));
    column->addWidget(mark);
    auto *figure = long_form_ui::label(QString::number(count), u"heading-md"_s, card);
    figure->setObjectName(u"statCount"_s);
    column->addWidget(figure);
    column->addWidget(long_form_ui::label(label, u"body-sm text-secondary"_s, card));
    // The callback is moved into the connection and lives as long as the card. It is called
    // without a test for empty, so callers must pass a real function.
    connect(card, &ClickableCard::clicked, this, [open = std::move(open)] { open(); });
    return card;
}

// Amounts in different currencies are listed side by side and not added up. An empty or missing
// list shows the "No paid deals yet" text instead.
QWidget *BrandDealsDashboardPage::_earningsCard(const QJsonObject &answer)
{
    auto *card = new GradientCard;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    column->addWidget(whiteLabel(u"Total Earnings"_s, 14, false, card));
    const QJsonArray totals = answer.value(u"total_earnings"_s).toObject().value(u"by_currency"_s).toArray();
    if (totals.isEmpty()) {
        auto *none = whiteLabel(u"No paid deals yet"_s, 20, true, card);
        none->setObjectName(u"noEarnings"_s);
        column->addWidget(none);
    } else {
        auto *amounts = new QWidget(card);
        auto *flow = new FlowLayout(amounts, 20, 6);
        for (const QJsonValue &value : totals) {
            const QJsonObject entry = value.toObject();
            auto *amount = whiteLabel(fmt::money(entry.value(u"currency"_s).toString(), entry.value(u"total"_s).toDouble()),
                                      22, true, amounts);
            amount->setObjectName(u"earningsAmount"_s);
            // Without this an amount could break between its currency and its number; now the flow
            // layout moves it as one piece.
            amount->setWordWrap(false);
            flow->addWidget(amount);
        }
        column->addWidget(amounts);
        // The note makes sense only with two or more currencies; a single amount is the total
        // already.
        if (totals.size() >= 2) {
            auto *note = whiteLabel(u"Shown per currency — not converted to a single total."_s, 12, false, card);
            note->setObjectName(u"currencyNote"_s);
            column->addWidget(note);
        }
    }
    return card;
}

// The number in the middle is the sum of the four counts: 3, 1, 2 and 4 give "10" with "deals",
// while a sum of 1 gives "deal".
QWidget *BrandDealsDashboardPage::_dealStatusCard(int active, int upcoming, int pending, int completed)
{
    const AppColors colors = AppThemeContext::colors();
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"dealStatusCard"_s, 12);
    column->addWidget(studio_ui::heading(u"Deal status"_s));
    const int total = active + upcoming + pending + completed;
    const QList<std::pair<QString, std::pair<int, QColor>>> segments{
        {u"Active"_s, {active, colors.primary}},
        {u"Upcoming"_s, {upcoming, colors.primaryDark}},
        {u"Pending"_s, {pending, colors.warning}},
        {u"Completed"_s, {completed, colors.success}},
    };
    QList<DonutSegment> donut;
    QList<ChartLegendItem> legend;
    // One loop fills both lists, so that a legend entry and its donut segment share the same
    // colour and order.
    for (const auto &[label, entry] : segments) {
        donut.append({double(entry.first), entry.second});
        legend.append({entry.second, label, QString::number(entry.first)});
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    auto *chart = new MiniDonutChart(donut, QString::number(total), total == 1 ? u"deal"_s : u"deals"_s, 14);
    chart->setObjectName(u"statusDonut"_s);
    chart->setChartSize(96);
    row->addWidget(chart);
    auto *key = new ChartLegend(legend);
    key->setObjectName(u"statusLegend"_s);
    row->addWidget(key, 1);
    column->addLayout(row);
    return card;
}

// Serves both short lists; the caller decides what stands on the right and which style class
// colours it, such as the amount due or the start date.
QWidget *BrandDealsDashboardPage::_dealRow(const QJsonObject &summary, const QString &rightText, const QString &colorClass)
{
    auto *card = new ClickableCard;
    style::setClass(card, u"card"_s);
    card->setObjectName(u"dealRow"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(long_form_ui::label(summary.value(u"brand_name"_s).toString(), u"title-sm"_s, card));
    texts->addWidget(long_form_ui::label(summary.value(u"campaign_name"_s).toString(), u"body-sm text-secondary"_s, card));
    row->addLayout(texts, 1);
    auto *right = new QLabel(rightText, card);
    right->setObjectName(u"rowRight"_s);
    style::addClass(right, colorClass);
    right->setStyleSheet(u"QLabel { font-weight: 600; }"_s);
    row->addWidget(right);
    // The lambda holds its own copy of the id, since summary is only a reference to the caller's
    // loop variable and is gone by the time of a click.
    const QString id = summary.value(u"id"_s).toString();
    connect(card, &ClickableCard::clicked, this,
            [this, id] { detached_task::runDetached(_openDeal(id), u"BrandDealsDashboardPage.open"_s); });
    return card;
}

// The list opens with these as filters the user could have set; coming back does not reload.
QCoro::Task<> BrandDealsDashboardPage::_openFiltered(std::optional<QString> status, bool activeOnly,
                                                     std::optional<QString> paymentStatus)
{
    // An empty status or payment status leaves that filter unset. The page itself is not used
    // after the wait, so no QPointer is needed here.
    BrandDealsListPage::Opening opening;
    opening.status = status;
    opening.paymentStatus = paymentStatus;
    opening.activeOnly = activeOnly;
    const QString workspace = _workspaceId;
    co_await animations::navigateTo<BrandDealsListPage>(this, workspace, opening);
}

// Opens the list with default settings and loads again afterwards, because deals may have been
// changed there. The QPointer guards against this page being destroyed in the meantime.
QCoro::Task<> BrandDealsDashboardPage::_openAll()
{
    QPointer self = this;
    const QString workspace = _workspaceId;
    const BrandDealsListPage::Opening opening;
    co_await animations::navigateTo<BrandDealsListPage>(this, workspace, opening);
    if (self)
        co_await _load();
}

// Takes the id by value so that the coroutine keeps its own copy: a load can clear the row that
// was clicked while this is still waiting.
QCoro::Task<> BrandDealsDashboardPage::_openDeal(QString id)
{
    QPointer self = this;
    const QString workspace = _workspaceId;
    co_await animations::navigateTo<BrandDealDetailPage>(this, workspace, std::optional<QString>(id));
    if (self)
        co_await _load();
}

// Passes an empty deal id, unlike _openDeal, and reads a bool back from the detail page.
QCoro::Task<> BrandDealsDashboardPage::_newDeal()
{
    QPointer self = this;
    const QString workspace = _workspaceId;
    const auto result = co_await animations::resultAs<bool>(
        animations::navigateTo<BrandDealDetailPage>(this, workspace, std::optional<QString>()));
    // Leaving without a result counts as false, so the figures are loaded again only after an
    // explicit true.
    if (self && result.value_or(false))
        co_await _load();
}
