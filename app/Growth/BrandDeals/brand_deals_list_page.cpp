/*
 * Shows a workspace's deals as a grid of cards that can be searched, filtered, sorted and extended
 * page by page. The filter members are the single source for both the chips and the request: a
 * change sets them, then refreshChips updates the bar and reload starts _load, which builds its
 * request through currentFilter. _load keeps the deals, page, total and error, and showList
 * redraws the list area from them before and after each request. As on the dashboard, _run makes
 * the newest load win, and detached coroutines run the pickers and page changes.
 */
#include "Growth/BrandDeals/brand_deals_list_page.h"

#include "Components/clickable_card.h"
#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Growth/BrandDeals/brand_deal_detail_page.h"
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Growth/BrandDeals/brand_deal_request.h"
#include "Growth/BrandDeals/brand_deal_widgets.h"
#include "Services/Api/brand_deals_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Widgets/pull_to_refresh.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace fmt = brand_deal_format;

namespace {

constexpr int kFabSize = 56;

// One entry of the sort picker: the text shown, and the field and direction that go into the
// request.
struct SortOrder {
    const char16_t *label;
    const char16_t *key;
    const char16_t *dir;
};
// _pickSort uses the picked index to look up this array, so its options must be built in the same
// order. Two entries can share a key and differ only in direction.
const SortOrder kSortOrders[] = {
    {u"Date added (newest)", u"created_at", u"desc"}, {u"Date added (oldest)", u"created_at", u"asc"},
    {u"Value (highest)", u"deal_value", u"desc"},     {u"Value (lowest)", u"deal_value", u"asc"},
    {u"Start date (soonest)", u"start_date", u"asc"}, {u"Brand name (A-Z)", u"brand_name", u"asc"},
};

// Qt toggles a checkable button on each click by itself, so handlers of such chips call
// refreshChips to bring the look back in line with the filter.
QPushButton *chipButton(const QString &name, QWidget *parent)
{
    auto *chip = new QPushButton(parent);
    chip->setObjectName(name);
    chip->setCursor(Qt::PointingHandCursor);
    style::setClass(chip, u"chip"_s);
    chip->setCheckable(true);   // checked is the highlighted look
    return chip;
}

// Option 0 has no value and stands for "no filter", so values are shifted by one: values[0]
// becomes option 1.
QList<brand_deal_ui::Option> optionsOf(const QString &allName, const QStringList &values, QString (*label)(const QString &))
{
    QList<brand_deal_ui::Option> options{{std::nullopt, allName}};
    for (const QString &value : values)
        options.append({value, label(value)});
    return options;
}

// An unset filter matches the "all" entry, as two empty optionals compare equal. A value that is
// not among the options gives -1, meaning no current choice.
int indexOf(const QList<brand_deal_ui::Option> &options, const std::optional<QString> &value)
{
    for (int i = 0; i < options.size(); ++i)
        if (options.at(i).value == value)
            return i;
    return -1;
}

} // namespace

// The filters are initialised from the member _opening, as the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so _opening must be declared
// ahead of them.
BrandDealsListPage::BrandDealsListPage(QString workspaceId, Opening opening, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _opening(std::move(opening)), _status(_opening.status),
      _payment(_opening.paymentStatus), _sortBy(_opening.sortBy), _sortDir(_opening.sortDir)
{
    auto *frame = new PageFrame(this, u"BrandDealsListPage"_s,
                                {.title = u"All Deals"_s, .maxWidth = brand_deal_ui::kPageWidth});
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // 56 + 24 = 80 pixels stay free below the list, exactly the height of the floating button plus
    // its distance from the edge.
    layout->setContentsMargins(0, 0, 0, kFabSize + 24);
    layout->setSpacing(14);
    layout->addWidget(_buildFilterBar());
    // The line exists only for a page opened with activeOnly; elsewhere _scopeLine has to be
    // tested before use.
    if (_opening.activeOnly) {
        _scopeLine = long_form_ui::label(u"Showing: Active Deals"_s, u"body-sm text-secondary"_s, column);
        _scopeLine->setObjectName(u"scopeLine"_s);
        layout->addWidget(_scopeLine);
    }
    auto *area = new QWidget(column);
    _listArea = new QVBoxLayout(area);
    _listArea->setContentsMargins(0, 0, 0, 0);
    _listArea->setSpacing(12);
    layout->addWidget(area);
    layout->addStretch(1);
    frame->body()->addWidget(column);
    PullToRefresh::attach(frame->findChild<QScrollArea *>(u"pageScroll"_s), [this] { return _load(false); });

    _fab = new QToolButton(this);
    _fab->setObjectName(u"newDealButton"_s);
    _fab->setAccessibleName(u"New deal"_s);
    _fab->setToolTip(u"New deal"_s);
    _fab->setCursor(Qt::PointingHandCursor);
    _fab->setFixedSize(kFabSize, kFabSize);
    _fab->setIcon(icons::icon(AppIcon::plus, Qt::white, 24));
    _fab->setIconSize(QSize(24, 24));
    style::addClass(_fab, u"deal-fab"_s);
    connect(_fab, &QToolButton::clicked, this, [this] { detached_task::runDetached(_newDeal(), u"BrandDealsListPage.new"_s); });

    // Needs the chips from _buildFilterBar and the scope line, so it comes after both; reload then
    // starts the first request with the opening filters.
    refreshChips();
    reload();
}

// Builds the request from the present state of the page. A picked status replaces the active-only
// scope: with activeOnly set, picking "completed" sends just that one, and clearing it brings back
// the active statuses.
BrandDealListFilter BrandDealsListPage::currentFilter() const
{
    BrandDealListFilter filter;
    // Active-only goes to the backend, so that paging and the total see the same deals.
    if (_status)
        filter.statuses = {*_status};
    else if (_opening.activeOnly)
        filter.statuses = fmt::activeStatuses;
    if (_payment)
        filter.paymentStatuses = {*_payment};
    // The search text counts without surrounding blanks, and a text of blanks only sets no brand
    // filter.
    const QString search = _search ? _search->text().trimmed() : QString();
    if (!search.isEmpty())
        filter.brandName = search;
    filter.sortBy = _sortBy;
    filter.sortDir = _sortDir;
    // Page 1 is the default for a reload; _load overwrites it when it fetches more.
    filter.page = 1;
    return filter;
}

// Creates the widgets that refreshChips and currentFilter read later. The chips get their texts
// from refreshChips, not here.
QWidget *BrandDealsListPage::_buildFilterBar()
{
    auto *bar = new QWidget;
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(10);
    _search = new QLineEdit(bar);
    _search->setObjectName(u"dealSearch"_s);
    _search->setPlaceholderText(u"Search brand name…"_s);
    _search->addAction(icons::icon(AppIcon::search, AppThemeContext::colors().textTertiary, 18), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    // Typing alone sends nothing; the search starts when Enter is pressed.
    connect(_search, &QLineEdit::returnPressed, this, &BrandDealsListPage::reload);
    column->addWidget(_search);

    auto *chips = new QWidget(bar);
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _statusChip = chipButton(u"statusChip"_s, chips);
    connect(_statusChip, &QPushButton::clicked, this, [this] {
        // Undoes the toggle that the click has just made. With no status set, the click would
        // leave the chip highlighted while the picker is open, although no filter applies.
        refreshChips();
        detached_task::runDetached(_pickStatus(), u"BrandDealsListPage.status"_s);
    });
    _paymentChip = chipButton(u"paymentChip"_s, chips);
    connect(_paymentChip, &QPushButton::clicked, this, [this] {
        refreshChips();
        detached_task::runDetached(_pickPaymentStatus(), u"BrandDealsListPage.payment"_s);
    });
    _sortChip = chipButton(u"sortChip"_s, chips);
    // Some sort order is always in force, so this chip has no on and off state and its handler has
    // no toggle to undo.
    _sortChip->setCheckable(false);
    _sortChip->setIcon(icons::icon(AppIcon::swapVertical, ColorRole::textSecondary));
    connect(_sortChip, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_pickSort(), u"BrandDealsListPage.sort"_s);
    });
    _clear = new QPushButton(u"Clear"_s, chips);
    _clear->setObjectName(u"clearFilters"_s);
    _clear->setCursor(Qt::PointingHandCursor);
    style::setClass(_clear, u"text small"_s);
    connect(_clear, &QPushButton::clicked, this, &BrandDealsListPage::clearFilters);
    row->addWidget(_statusChip);
    row->addWidget(_paymentChip);
    row->addWidget(_sortChip);
    row->addWidget(_clear);
    row->addStretch(1);
    // On a narrow page the chips scroll sideways instead of forcing the page wider. The height is
    // fixed from the row's size hint, because a scroll area would otherwise not keep to the height
    // of its content.
    auto *chipScroll = new QScrollArea(bar);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFocusPolicy(Qt::NoFocus);   // Tab goes along the chips, not to the strip holding them
    chipScroll->setWidget(chips);
    chipScroll->setFixedHeight(chips->sizeHint().height() + 4);
    style::setClass(chipScroll, u"transparent"_s);
    column->addWidget(chipScroll);
    return bar;
}

// Derives the texts, highlights and visibility from the filter members and starts no request, so
// it can be called at any time once the bar exists.
void BrandDealsListPage::refreshChips()
{
    _statusChip->setText(_status ? DealStatus::label(*_status) : u"Status"_s);
    _statusChip->setChecked(_status.has_value());
    _paymentChip->setText(_payment ? PaymentStatus::label(*_payment) : u"Payment"_s);
    _paymentChip->setChecked(_payment.has_value());
    _sortChip->setText(u"Sort: "_s + fmt::sortLabel(_sortBy, _sortDir));
    // Looks at the status and payment filters only; search text, sorting and the active-only scope
    // do not bring the button up.
    _clear->setVisible(_status || _payment);
    // A picked status replaces the active-only scope in currentFilter, so the line would be untrue
    // while one is set.
    if (_scopeLine)
        _scopeLine->setVisible(!_status);
}

// Stores the filter before the other two calls, since both read it. An empty value removes the
// filter.
void BrandDealsListPage::chooseStatus(std::optional<QString> status)
{
    _status = std::move(status);
    refreshChips();
    reload();
}

void BrandDealsListPage::choosePayment(std::optional<QString> payment)
{
    _payment = std::move(payment);
    refreshChips();
    reload();
}

void BrandDealsListPage::chooseSort(const QString &sortBy, const QString &sortDir)
{
    _sortBy = sortBy;
    _sortDir = sortDir;
    refreshChips();
    reload();
}

// Drops the two chip filters in one go, so that only one request follows. The search text, sort
// order and active-only scope stay as they are.
void BrandDealsListPage::clearFilters()
{
    _status.reset();
    _payment.reset();
    refreshChips();
    reload();
}

void BrandDealsListPage::reload()
{
    detached_task::runDetached(_load(false), u"BrandDealsListPage.load"_s);
}

// With more false it starts over at page 1 behind a spinner; with more true it appends the next
// page while the present cards stay visible.
QCoro::Task<> BrandDealsListPage::_load(bool more)
{
    QPointer self = this;
    const int run = ++_run;
    BrandDealListFilter filter = currentFilter();
    if (more) {
        // Only the request gets the new page number; _page moves on after success. If page 3
        // fails, _page is still 2 and the next try asks for page 3 again.
        filter.page = _page + 1;
        _loadingMore = true;
    } else {
        _loading = true;
        _error.reset();
    }
    // Draws the waiting state before the request: the spinner for a reload, or the disabled
    // "Loading…" button for more.
    showList();
    auto request = BrandDealsService::listDeals(_workspaceId, filter);
    const auto outcome = co_await brand_deal_request::outcomeOf(std::move(request));
    // Tests self before _run, as the page may be gone. A reload during "Load more" makes the older
    // run stop here, so its page is not appended to the new list.
    if (!self || run != _run)
        co_return;
    const std::optional<QString> &failure = outcome.failure;
    const std::optional<QJsonObject> &answer = outcome.answer;
    // Both flags are cleared whatever kind of load this was, because an overtaken run has left
    // without clearing its own.
    _loading = false;
    _loadingMore = false;
    _error = failure;
    if (failure) {
        if (!more)
            _deals.clear();   // a failed "Load more" keeps what is shown and says why under it
    } else {
        // Reading the answer here relies on outcomeOf filling it whenever there is no failure.
        QList<QJsonObject> page;
        for (const QJsonValue &deal : answer->value(u"deals"_s).toArray())
            page << deal.toObject();
        if (more) {
            _deals += page;
            _page = filter.page;
        } else {
            _deals = page;
            _page = 1;
        }
        // Without a usable total the number of loaded deals takes its place, which makes the list
        // look complete and hides "Load more".
        _total = answer->value(u"total"_s).toInt(int(_deals.size()));
    }
    showList();
}

// Rebuilds the list area from the stored state. The checks run in order: loading hides everything
// else, then come an error with nothing to show and an empty result, and only then the grid.
void BrandDealsListPage::showList()
{
    studio_ui::clearLayout(_listArea);
    // Both pointed to widgets in the layout that was just cleared, and the early returns below do
    // not set them again.
    _grid = nullptr;
    _more = nullptr;
    if (_loading) {
        _listArea->addWidget(brand_deal_ui::centredSpinner());
        return;
    }
    if (_error && _deals.isEmpty()) {
        _listArea->addWidget(brand_deal_ui::centredNote(*_error));
        return;
    }
    if (_deals.isEmpty()) {
        _listArea->addWidget(brand_deal_ui::centredNote(u"No deals match these filters."_s));
        return;
    }
    _grid = new DealGrid;
    QList<QWidget *> cards;
    for (const QJsonObject &deal : std::as_const(_deals))
        cards << _dealCard(deal);
    _grid->setCards(cards);
    _listArea->addWidget(_grid);
    // Reached with cards on screen, so the error stems from a failed "Load more": a failed reload
    // empties _deals and ends in the centred note above.
    if (_error) {
        auto *line = long_form_ui::label(*_error, u"body-sm text-error"_s);
        line->setObjectName(u"moreError"_s);
        line->setAlignment(Qt::AlignCenter);
        _listArea->addWidget(line);
    }
    // Having 20 of 45 deals shows "20 of 45" and the button; at 45 of 45 the whole row disappears.
    if (_deals.size() < _total) {
        auto *row = new QHBoxLayout;
        _more = new QPushButton(_loadingMore ? u"Loading…"_s : u"Load more"_s);
        _more->setObjectName(u"loadMore"_s);
        // Disabled while a page is on its way, so that a second click cannot ask for it again.
        _more->setEnabled(!_loadingMore);
        _more->setCursor(Qt::PointingHandCursor);
        style::setClass(_more, u"small"_s);
        connect(_more, &QPushButton::clicked, this, [this] { detached_task::runDetached(_load(true), u"BrandDealsListPage.more"_s); });
        auto *count = long_form_ui::label(u"%1 of %2"_s.arg(_deals.size()).arg(_total), u"body-sm text-secondary"_s);
        count->setObjectName(u"shownCount"_s);
        row->addStretch();
        row->addWidget(count);
        row->addSpacing(12);
        row->addWidget(_more);
        row->addStretch();
        _listArea->addLayout(row);
    }
}

// Builds a card from one deal object; missing fields become empty texts or 0 through the JSON
// conversions.
QWidget *BrandDealsListPage::_dealCard(const QJsonObject &deal)
{
    auto *card = new ClickableCard;
    style::setClass(card, u"card"_s);
    card->setObjectName(u"dealCard"_s);
    card->setProperty("dealId", deal.value(u"id"_s).toString());
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *brand = long_form_ui::label(deal.value(u"brand_name"_s).toString(), u"title-sm"_s, card);
    brand->setObjectName(u"dealBrand"_s);
    top->addWidget(brand, 1);
    const QString status = deal.value(u"status"_s).toString();
    auto *pill = brand_deal_ui::statusPill(status, DealStatus::label(status), card);
    pill->setObjectName(u"statusPill"_s);
    top->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *campaign = long_form_ui::label(deal.value(u"campaign_name"_s).toString(), u"body-sm text-secondary"_s, card);
    campaign->setObjectName(u"dealCampaign"_s);
    column->addWidget(campaign);
    // Takes up spare height, so the value and payment line stays at the bottom when the card is
    // taller than its content.
    column->addStretch(1);
    auto *bottom = new QHBoxLayout;
    auto *value = long_form_ui::label(
        fmt::money(deal.value(u"currency"_s).toString(), deal.value(u"deal_value"_s).toDouble()), u"body-md-medium"_s, card);
    value->setObjectName(u"dealValue"_s);
    bottom->addWidget(value, 1);
    const QString payment = deal.value(u"payment_status"_s).toString();
    // Only "paid" is green; any other payment status, even an empty one, gets amber.
    bottom->addWidget(brand_deal_ui::dotLabel(payment == u"paid"_s ? fmt::green : fmt::amber,
                                              PaymentStatus::label(payment), card));
    column->addLayout(bottom);
    const QString id = deal.value(u"id"_s).toString();
    connect(card, &ClickableCard::clicked, this, [this, id] {
        detached_task::runDetached(_openDeal(id), u"BrandDealsListPage.open"_s);
    });
    return card;
}

// The options live in the coroutine while the picker is open, so the index that comes back still
// refers to the same list.
QCoro::Task<> BrandDealsListPage::_pickStatus()
{
    QPointer self = this;
    const auto options = optionsOf(u"All statuses"_s, DealStatus::values(), &DealStatus::label);
    const auto chosen = co_await brand_deal_ui::pickOption(this, u"Filter by status"_s, options, indexOf(options, _status));
    if (!self)
        co_return;
    // Runs before the choice is looked at, so the chip matches the filter even if the picker was
    // closed without one.
    refreshChips();
    // Tests whether something was picked, not its value: "All statuses" is index 0, and its empty
    // value is what removes the filter.
    if (chosen)
        chooseStatus(options.at(*chosen).value);
}

// Works like _pickStatus, with the payment values and the other chip.
QCoro::Task<> BrandDealsListPage::_pickPaymentStatus()
{
    QPointer self = this;
    const auto options = optionsOf(u"All payment statuses"_s, PaymentStatus::values(), &PaymentStatus::label);
    const auto chosen =
        co_await brand_deal_ui::pickOption(this, u"Filter by payment status"_s, options, indexOf(options, _payment));
    if (!self)
        co_return;
    refreshChips();
    if (chosen)
        choosePayment(options.at(*chosen).value);
}

// Marks the order in force by comparing both key and direction. For "start_date" with "asc" four
// options are already in the list, so current becomes 4; without a match it stays -1.
QCoro::Task<> BrandDealsListPage::_pickSort()
{
    QPointer self = this;
    QList<brand_deal_ui::Option> options;
    int current = -1;
    for (const SortOrder &order : kSortOrders) {
        if (_sortBy == QStringView(order.key) && _sortDir == QStringView(order.dir))
            current = int(options.size());
        options.append({QString::fromUtf16(order.key), QString::fromUtf16(order.label)});
    }
    const auto chosen = co_await brand_deal_ui::pickOption(this, u"Sort by"_s, options, current);
    if (!self || !chosen)
        co_return;
    // Goes by the index because the option's value holds only the key. Index 3 gives "deal_value"
    // with "asc", while the key alone would fit index 2 as well.
    const SortOrder &order = kSortOrders[*chosen];
    chooseSort(QString::fromUtf16(order.key), QString::fromUtf16(order.dir));
}

// Reloads on every return, whether or not the deal was changed. That starts at page 1 again, so
// further pages loaded before are dropped.
QCoro::Task<> BrandDealsListPage::_openDeal(QString id)
{
    QPointer self = this;
    const QString workspace = _workspaceId;
    co_await animations::navigateTo<BrandDealDetailPage>(this, workspace, std::optional<QString>(id));
    if (self)
        reload();
}

// Reloads only if the detail page answered true; closing it without a result leaves the list and
// its loaded pages alone.
QCoro::Task<> BrandDealsListPage::_newDeal()
{
    QPointer self = this;
    const QString workspace = _workspaceId;
    const auto result = co_await animations::resultAs<bool>(
        animations::navigateTo<BrandDealDetailPage>(this, workspace, std::optional<QString>()));
    if (self && result.value_or(false))
        reload();
}

// Pins the button 24 pixels from the right and bottom edges: at 1000 by 800 it sits at x = 1000 -
// 56 - 24 = 920 and y = 720. raise keeps it above its sibling widgets.
void BrandDealsListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_fab)
        _fab->move(width() - kFabSize - 24, height() - kFabSize - 24);
    if (_fab)
        _fab->raise();
}
