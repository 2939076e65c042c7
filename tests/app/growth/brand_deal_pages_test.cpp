/*
 * Drives the brand deal dashboard, list and editor pages through their widgets and checks what the
 * user sees and what the backend then holds. Tests on LiveDeals store real deals and read them
 * back; those on ScriptedDeals put fixed answers on a server, which allows failures and odd data.
 * Pages load asynchronously, so a test shows a page, waits until isLoading is false, and only then
 * reads or clicks. The snackbar, the value a page closed with, the file selector and the URL
 * launcher are reached through the fixtures.
 */
#include "Components/clickable_card.h"
#include "Growth/BrandDeals/brand_deal_detail_page.h"
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Growth/BrandDeals/brand_deal_widgets.h"
#include "Growth/BrandDeals/brand_deals_dashboard_page.h"
#include "Growth/BrandDeals/brand_deals_list_page.h"
#include "Routes/page_registry.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Inputs/v_dropdown.h"
#include "app/workspace/brand_deals_fixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using brand_deal_tests::LiveDeals;
using brand_deal_tests::ScriptedDeals;

namespace {

// Collects every widget with this name, for rows and cards that repeat; findByObjectName gives
// just one.
template<typename T = QWidget>
QList<T *> named(QWidget *root, const QString &name)
{
    QList<T *> found;
    for (T *w : findAll<T>(root))
        if (w->objectName() == name)
            found << w;
    return found;
}

QStringList textsOf(const QList<QLabel *> &labels)
{
    QStringList texts;
    for (const QLabel *label : labels)
        texts << label->text();
    return texts;
}

// Downloads for real, to prove that an opened link leads to the right bytes. The body is read only
// after the reply has finished, as an earlier read could return part of it. The wait is checked
// with EXPECT because ASSERT cannot be used in a function that returns a value.
QByteArray fetch(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// ---- dashboard ---------------------------------------------------------------------------

class DashboardPage : public ScriptedDeals {
protected:
    // The answer is set before the page is built, since the page asks for it as soon as it loads.
    // A failing status also ends the loading, so this works for error pages too.
    BrandDealsDashboardPage *open(const QByteArray &answer, int status = 200)
    {
        server.answer("GET", u"/brand-deals/dashboard"_s, ScriptedAnswer::json(status, answer));
        auto *page = show(new BrandDealsDashboardPage(u"ws-1"_s));
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        pump();
        return page;
    }
    // Gives the figures in fixed order: active, upcoming, pending, completed. The number labels
    // share one name, so each is searched for inside its own card.
    static QStringList counts(QWidget *page)
    {
        QStringList out;
        for (const auto &name : {u"stat_active"_s, u"stat_upcoming"_s, u"stat_pending"_s, u"stat_completed"_s})
            out << findByObjectName<QLabel>(findByObjectName(page, name), u"statCount"_s)->text();
        return out;
    }
};

TEST_F(DashboardPage, MissingFiguresReadAsNothing)
{
    // An answer without any field must read as zeros. Sections with nothing to list are left out
    // completely, not shown as empty headings.
    auto *page = open("{}");
    EXPECT_EQ(counts(page), (QStringList{u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_EQ(findByObjectName(page, u"dealStatusCard"_s), nullptr) << "no status card without deals";
    ASSERT_NE(findByObjectName<QLabel>(page, u"noEarnings"_s), nullptr);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"noEarnings"_s)->text(), u"No paid deals yet"_s);
    EXPECT_EQ(findByObjectName(page, u"outstandingHeading"_s), nullptr);
    EXPECT_EQ(findByObjectName(page, u"upcomingHeading"_s), nullptr);
}

TEST_F(DashboardPage, ShowsEarningsPerCurrencyAndAtMostFiveRowsOfEachList)
{
    // Seven payments are sent so that a limit of five can be seen. The first owes 250 and the rest
    // 0.5, which tells the first row from the others.
    QJsonArray due;
    for (int i = 0; i < 7; ++i)
        due.append(QJsonObject{{u"id"_s, u"p%1"_s.arg(i)}, {u"brand_name"_s, u"Brand %1"_s.arg(i)},
                               {u"campaign_name"_s, u"C"_s}, {u"currency"_s, u"USD"_s},
                               {u"outstanding"_s, i == 0 ? 250.0 : 0.5}});
    const QJsonObject answer{
        {u"active_deals"_s, QJsonObject{{u"count"_s, 1}}},
        {u"upcoming_campaigns"_s, QJsonObject{{u"count"_s, 0},
                                              {u"deals"_s, QJsonArray{QJsonObject{{u"id"_s, u"u1"_s},
                                                                                 {u"brand_name"_s, u"Soon"_s},
                                                                                 {u"start_date"_s, u"2031-05-01"_s}}}}}},
        {u"pending_payments"_s, QJsonObject{{u"count"_s, 0}, {u"deals"_s, due}}},
        {u"completed_deals"_s, QJsonObject{{u"count"_s, 0}}},
        {u"total_earnings"_s, QJsonObject{{u"by_currency"_s, QJsonArray{
                                              QJsonObject{{u"currency"_s, u"EUR"_s}, {u"total"_s, 1200}},
                                              QJsonObject{{u"currency"_s, u"JPY"_s}, {u"total"_s, 90000.5}}}}}},
    };
    auto *page = open(QJsonDocument(answer).toJson());
    // Each currency keeps its own line, in the order received, and is never added to another. With
    // two of them the page also shows the note about currencies.
    EXPECT_EQ(textsOf(named<QLabel>(page, u"earningsAmount"_s)), (QStringList{u"EUR 1200.00"_s, u"JPY 90000.50"_s}));
    EXPECT_NE(findByObjectName(page, u"currencyNote"_s), nullptr);
    auto *donut = findByObjectName<MiniDonutChart>(page, u"statusDonut"_s);
    ASSERT_NE(donut, nullptr);
    // The only count that is not zero is one active deal, so the middle of the chart reads 1 with
    // the singular "deal".
    EXPECT_EQ(donut->centerValue(), u"1"_s);
    EXPECT_EQ(donut->centerLabel(), u"deal"_s);

    // Both lists use the same name for the right-hand text. Payments come first on the page, so
    // the last entry is the campaign's start date.
    QStringList rights = textsOf(named<QLabel>(page, u"rowRight"_s));
    ASSERT_EQ(rights.size(), 6) << "five payments and one campaign";
    EXPECT_EQ(rights.first(), u"USD 250.00 due"_s);
    EXPECT_EQ(rights.at(1), u"USD 0.50 due"_s);
    EXPECT_EQ(rights.last(), u"2031-05-01"_s);
}

TEST_F(DashboardPage, OneCurrencyHasNoNote)
{
    // The note is tied to having several currencies, not to having earnings.
    auto *page = open(R"({"total_earnings":{"by_currency":[{"currency":"USD","total":5}]}})");
    EXPECT_EQ(textsOf(named<QLabel>(page, u"earningsAmount"_s)), QStringList{u"USD 5.00"_s});
    EXPECT_EQ(findByObjectName(page, u"currencyNote"_s), nullptr);
}

TEST_F(DashboardPage, AFailureOffersRetry)
{
    // The detail text of the failed answer has to reach the user, next to a button for trying
    // again.
    auto *page = open(R"({"detail":"The deals are resting"})", 503);
    ASSERT_NE(findByObjectName(page, u"errorState"_s), nullptr);
    EXPECT_TRUE(findByTextContaining(page, u"The deals are resting"_s));
    // The good answer must be in place before the click, because the click starts the new request.
    server.answer("GET", u"/brand-deals/dashboard"_s, ScriptedAnswer::json(200, R"({"active_deals":{"count":3}})"));
    click(findByObjectName<QPushButton>(page, u"retry"_s));
    // Before the reload begins the page is also not loading, but it still has its error. Asking
    // for both conditions keeps the wait from ending on the old state.
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading() && !page->error(); }));
    pump();
    EXPECT_EQ(counts(page).first(), u"3"_s);
}

// ---- the list and the dashboard's cards ----------------------------------------------------

TEST_F(LiveDeals, StatCardsOpenTheListWithFiltersTheUserCanClear)
{
    // The five deals are chosen so that each card's list differs from its neighbours. The first
    // two give no payment status and are stored as unpaid.
    deal({{u"brand_name"_s, u"Lead soon"_s}, {u"status"_s, u"lead"_s}});
    deal({{u"brand_name"_s, u"Talking"_s}, {u"status"_s, u"negotiating"_s}});
    deal({{u"brand_name"_s, u"Working"_s}, {u"status"_s, u"in_progress"_s}, {u"payment_status"_s, u"invoiced"_s}});
    deal({{u"brand_name"_s, u"Done"_s}, {u"status"_s, u"completed"_s}, {u"payment_status"_s, u"overdue"_s}});
    deal({{u"brand_name"_s, u"Paid up"_s}, {u"status"_s, u"paid"_s}, {u"payment_status"_s, u"paid"_s}});
    auto *dashboard = show(new BrandDealsDashboardPage(workspace));
    ASSERT_TRUE(waitUntil([dashboard] { return !dashboard->isLoading(); }));
    pump();
    // In alphabetical order, because brandsOf sorts before comparing.
    const QStringList everyone{u"Done"_s, u"Lead soon"_s, u"Paid up"_s, u"Talking"_s, u"Working"_s};
    const QStringList activeOnes{u"Talking"_s, u"Working"_s};
    struct Case {
        QString card;
        QString statusChip, paymentChip;   // a highlighted chip names its filter
        bool scopeLine;
        QStringList brands, afterClear;    // afterClear empty: no "Clear" to press
    };
    // The active card limits the list by a scope line rather than a chip, so there is nothing to
    // clear. The upcoming card opens with no filter and shows all five. The pending card filters
    // by unpaid, which leaves out the invoiced and overdue deals, and the completed card leaves
    // out the deal that is already paid.
    const Case cases[] = {
        {u"stat_active"_s, u"Status"_s, u"Payment"_s, true, activeOnes, {}},
        {u"stat_upcoming"_s, u"Status"_s, u"Payment"_s, false, everyone, {}},
        {u"stat_pending"_s, u"Status"_s, u"Unpaid"_s, false, {u"Lead soon"_s, u"Talking"_s}, everyone},
        {u"stat_completed"_s, u"Completed"_s, u"Payment"_s, false, {u"Done"_s}, everyone},
    };
    const auto brandsOf = [](BrandDealsListPage *list) {
        QStringList brands;
        for (const QJsonObject &d : list->deals())
            brands << d.value(u"brand_name"_s).toString();
        brands.sort();
        return brands;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.card.toStdString());
        auto *card = findByObjectName<ClickableCard>(dashboard, c.card);
        ASSERT_NE(card, nullptr);
        card->click();
        // The list page is pushed some time after the click. Until then the top page is the
        // dashboard, which holds no list page, so this gives null and the wait goes on.
        const auto top = [this] { return findWidget<BrandDealsListPage>(window->topPage()); };
        ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
        auto *list = top();
        ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
        // These pointers are read again after "Clear", so the test counts on the list keeping its
        // chips while it reloads the deals.
        auto *status = findByObjectName<QPushButton>(list, u"statusChip"_s);
        auto *payment = findByObjectName<QPushButton>(list, u"paymentChip"_s);
        EXPECT_EQ(status->text(), c.statusChip);
        // A chip is highlighted exactly when its text is no longer the plain name of the field.
        EXPECT_EQ(status->isChecked(), c.statusChip != u"Status"_s);
        EXPECT_EQ(payment->text(), c.paymentChip);
        EXPECT_EQ(payment->isChecked(), c.paymentChip != u"Payment"_s);
        EXPECT_EQ(isShown(findByObjectName(list, u"scopeLine"_s)), c.scopeLine);
        EXPECT_EQ(brandsOf(list), c.brands);
        auto *clear = findByObjectName<QPushButton>(list, u"clearFilters"_s);
        EXPECT_EQ(isShown(clear), !c.afterClear.isEmpty());
        // Pressing "Clear" must bring back all five deals, reset both chips and then hide the
        // button itself.
        if (!c.afterClear.isEmpty()) {
            click(clear);
            ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
            EXPECT_EQ(brandsOf(list), c.afterClear);
            EXPECT_EQ(status->text(), u"Status"_s);
            EXPECT_EQ(payment->text(), u"Payment"_s);
            EXPECT_FALSE(status->isChecked() || payment->isChecked());
            EXPECT_FALSE(isShown(clear));
        }
        // The next case clicks a card on this same dashboard, so the list has to be gone first.
        window->pop();
        ASSERT_TRUE(waitUntil([this, dashboard] { return window->topPage() == dashboard; }));
        EXPECT_FALSE(dashboard->isLoading()) << "coming back from a figure's list does not reload";
    }
}

TEST_F(LiveDeals, ListPagesPastFiftyAndKeepsWhatIsShown)
{
    // Value and padded name rise together, so sorting by value can be checked by name: index 50
    // must be "Brand 50".
    for (int i = 0; i < 60; ++i)
        deal({{u"brand_name"_s, u"Brand %1"_s.arg(i, 2, 10, QChar(u'0'))}, {u"deal_value"_s, i}});
    BrandDealsListPage::Opening opening;
    opening.sortBy = u"deal_value"_s;
    opening.sortDir = u"asc"_s;
    auto *list = show(new BrandDealsListPage(workspace, opening));
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
    // Only the first page is built as cards, although the count line already knows the total of
    // 60.
    EXPECT_EQ(named(list, u"dealCard"_s).size(), 50);
    auto *more = findByObjectName<QPushButton>(list, u"loadMore"_s);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(findByObjectName<QLabel>(list, u"shownCount"_s)->text(), u"50 of 60"_s);
    click(more);
    // Waits for the full number of deals, since the first 50 are there from the start and say
    // nothing about the second request.
    ASSERT_TRUE(waitUntil([list] { return list->deals().size() == 60; }));
    pump();
    EXPECT_EQ(named(list, u"dealCard"_s).size(), 60);
    EXPECT_EQ(list->deals().at(50).value(u"brand_name"_s).toString(), u"Brand 50"_s) << "the next fifty in order";
    // With all 60 shown there is nothing more to load, so the button is removed.
    EXPECT_EQ(findByObjectName(list, u"loadMore"_s), nullptr);
}

TEST_F(LiveDeals, ActiveOnlyListFiltersAtTheBackendAndComesBackAfterClear)
{
    // One deal per status, named after it, so the list shows directly which statuses got through.
    for (const QString &status : DealStatus::values())
        deal({{u"brand_name"_s, status}, {u"status"_s, status}});
    BrandDealsListPage::Opening opening;
    opening.activeOnly = true;
    auto *list = show(new BrandDealsListPage(workspace, opening));
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
    // Sorted, so the comparison does not depend on the order in which the list shows the deals.
    const auto statuses = [list] {
        QStringList out;
        for (const QJsonObject &d : list->deals())
            out << d.value(u"status"_s).toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(statuses(), (QStringList{u"awaiting_approval"_s, u"confirmed"_s, u"in_progress"_s, u"negotiating"_s}));
    EXPECT_EQ(list->total(), 4) << "counted by the backend, so paging sees the same deals";
    auto *chip = findByObjectName<QPushButton>(list, u"statusChip"_s);
    // The scope was set by whoever opened the page, not picked by the user. The chip therefore
    // stays plain and "Clear" stays hidden.
    EXPECT_EQ(chip->text(), u"Status"_s);
    EXPECT_FALSE(chip->isChecked());
    EXPECT_FALSE(isShown(findByObjectName(list, u"clearFilters"_s)));

    // Lead is not one of the active statuses. Getting the lead deal proves that a chosen status
    // replaces the scope; applying both would leave the list empty.
    list->chooseStatus(u"lead"_s);
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
    EXPECT_EQ(statuses(), QStringList{u"lead"_s});
    EXPECT_EQ(chip->text(), u"Lead"_s);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_FALSE(isShown(findByObjectName(list, u"scopeLine"_s)));
    // Clearing goes back to the scope the page was opened with: four deals again, not one for
    // every status.
    click(findByObjectName<QPushButton>(list, u"clearFilters"_s));
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
    EXPECT_EQ(statuses().size(), 4);
    EXPECT_TRUE(isShown(findByObjectName(list, u"scopeLine"_s)));
}

TEST_F(LiveDeals, SearchSendsTheTrimmedNameOnEnter)
{
    // Neither deal names a payment status, so both are unpaid and pass the filter the list opens
    // with. That filter is also what makes "Clear" visible, and so a stop for the Tab key below.
    deal({{u"brand_name"_s, u"Acme Audio"_s}});
    deal({{u"brand_name"_s, u"Bolt"_s}});
    BrandDealsListPage::Opening opening;
    opening.paymentStatus = u"unpaid"_s;
    auto *list = show(new BrandDealsListPage(workspace, opening));
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
    auto *payment = findByObjectName<QPushButton>(list, u"paymentChip"_s);
    EXPECT_EQ(payment->text(), u"Unpaid"_s);
    EXPECT_TRUE(payment->isChecked());
    EXPECT_TRUE(isShown(findByObjectName(list, u"clearFilters"_s)));
    // Tab runs from the search along the chips to "Clear" and on to the cards' button.
    auto *search = findByObjectName<QLineEdit>(list, u"dealSearch"_s);
    // Without an active window QApplication::focusWidget() is null, and there would be nothing to
    // send the Tab key to.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    search->setFocus(Qt::TabFocusReason);
    QStringList stops;
    // Five presses, each recorded after the focus has moved, give the order of stops without the
    // search field itself.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(stops, (QStringList{u"statusChip"_s, u"paymentChip"_s, u"sortChip"_s, u"clearFilters"_s, u"newDealButton"_s}));
    // sent is the name in the filter: "  acme  " is trimmed to "acme" and finds "Acme Audio"
    // whatever the case of the letters. Blanks alone remove the name filter, so both deals return.
    struct Case { QString typed; std::optional<QString> sent; int shown; };
    const Case cases[] = {{u"  acme  "_s, u"acme"_s, 1}, {u"   "_s, std::nullopt, 2}, {u"zzz"_s, u"zzz"_s, 0}};
    for (const auto &c : cases) {
        search->setText(c.typed);
        // The search runs on Return, so setting the text is not enough to send it.
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
        EXPECT_EQ(list->currentFilter().brandName, c.sent);
        EXPECT_EQ(list->deals().size(), c.shown) << c.typed.toStdString();
    }
    EXPECT_TRUE(findByTextContaining(list, u"No deals match these filters."_s));
}

TEST_F(LiveDeals, ThePageTableBuildsEachScreenForItsWorkspace)
{
    deal({{u"brand_name"_s, u"Acme"_s}, {u"status"_s, u"confirmed"_s}, {u"payment_status"_s, u"invoiced"_s}});
    deal({{u"brand_name"_s, u"Bolt"_s}, {u"status"_s, u"lead"_s}});
    // The page table builds pages from a name and a bag of arguments. Options of a single page,
    // such as its payment filter, travel in extra under a text key.
    pages::PageArgs args{.workspaceId = workspace};
    args.extra.insert(u"paymentStatus"_s, u"invoiced"_s);
    // The table returns a general page type; the cast gives null if the name led to another class.
    auto *list = show(qobject_cast<BrandDealsListPage *>(pages::create(u"BrandDealsListPage"_s, args)));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([list] { return !list->isLoading(); }));
    EXPECT_EQ(list->paymentFilter(), u"invoiced"_s);
    ASSERT_EQ(list->deals().size(), 1);
    EXPECT_EQ(list->deals().first().value(u"brand_name"_s).toString(), u"Acme"_s);

    // Replaces extra completely. Had the payment status stayed in, the second list would have been
    // filtered by both.
    args.extra = {{u"activeOnly"_s, true}};
    auto *active = show(qobject_cast<BrandDealsListPage *>(pages::create(u"BrandDealsListPage"_s, args)));
    ASSERT_TRUE(waitUntil([active] { return !active->isLoading(); }));
    // The flag reaches the backend as the list of active statuses, not as a field of its own.
    EXPECT_EQ(active->currentFilter().statuses, brand_deal_format::activeStatuses);

    // Reuses the same arguments, activeOnly included, and must still load without an error.
    auto *dashboard = show(qobject_cast<BrandDealsDashboardPage *>(pages::create(u"BrandDealsDashboardPage"_s, args)));
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(waitUntil([dashboard] { return !dashboard->isLoading(); }));
    EXPECT_FALSE(dashboard->error()) << dashboard->error().value_or(QString()).toStdString();
}

// ---- the editor ------------------------------------------------------------------------------

TEST_F(LiveDeals, ANewDealWithOnlyItsNamesWritesTheDefaults)
{
    // No id means a deal that is not stored yet, so the editor has nothing to load and can be
    // filled at once.
    auto *editor = show(new BrandDealDetailPage(workspace, std::nullopt));
    findByObjectName<QLineEdit>(editor, u"brandName"_s)->setText(u"  Acme  "_s);
    findByObjectName<QLineEdit>(editor, u"campaignName"_s)->setText(u"Spring"_s);
    // buildPayload gives no value when the input cannot be saved, so it is checked before it is
    // read.
    const auto payload = editor->buildPayload();
    ASSERT_TRUE(payload);
    // The whole object is compared, so a key too many fails as surely as one too few. The brand
    // name is trimmed, unset dates are sent as null, and empty texts and lists are sent rather
    // than left out.
    const QJsonObject expected{
        {u"brand_name"_s, u"Acme"_s},
        {u"brand_contact"_s, QJsonObject{{u"name"_s, u""_s}, {u"email"_s, u""_s}}},
        {u"campaign_name"_s, u"Spring"_s},
        {u"campaign_description"_s, u""_s},
        {u"deal_value"_s, 0.0},
        {u"currency"_s, u"USD"_s},
        {u"start_date"_s, QJsonValue::Null},
        {u"end_date"_s, QJsonValue::Null},
        {u"platforms"_s, QJsonArray{}},
        {u"status"_s, u"lead"_s},
        {u"payment_status"_s, u"unpaid"_s},
        {u"notes"_s, u""_s},
        {u"deliverables"_s, QJsonArray{}},
    };
    EXPECT_EQ(*payload, expected);
    EXPECT_EQ(findByObjectName(editor, u"calendlySection"_s), nullptr) << "no file sections before the deal exists";
}

TEST_F(LiveDeals, SavingChecksTheNamesAndTheAmountBeforeSending)
{
    // Goes through the checks one at a time. Each refused save leaves the page open, so the same
    // editor is corrected and saved again.
    auto *editor = show(new BrandDealDetailPage(workspace, std::nullopt));
    auto *brand = findByObjectName<QLineEdit>(editor, u"brandName"_s);
    auto *campaign = findByObjectName<QLineEdit>(editor, u"campaignName"_s);
    auto *amount = findByObjectName<QLineEdit>(editor, u"amount"_s);
    // Blanks count as no name, although the field is not empty.
    brand->setText(u"   "_s);
    campaign->setText(u"Spring"_s);
    runTask(editor->save());
    EXPECT_EQ(snack(), u"Brand name and campaign name are required."_s);

    brand->setText(u"Acme"_s);
    // All three are texts that readAmount refuses. The message stands at the field, and the names
    // are already valid, so the amount alone stops the save.
    for (const QString &bad : {u"1,500x"_s, u"lots"_s, u"1e9"_s}) {
        amount->setText(bad);
        runTask(editor->save());
        EXPECT_TRUE(isShown(findByObjectName(editor, u"amountError"_s))) << bad.toStdString();
    }
    EXPECT_EQ(runTask(BrandDealsService::listDeals(workspace)).value(u"total"_s).toInt(), 0) << "nothing was sent";

    amount->setText(u"1500"_s);
    // The first argument picks the date: true for the start, false for the end. A start on 28
    // December with an end on 1 December cannot be right.
    editor->setDate(true, QDate(2026, 12, 28));
    editor->setDate(false, QDate(2026, 12, 1));
    runTask(editor->save());
    EXPECT_EQ(snack(), u"The end date is before the start date."_s);
    EXPECT_EQ(runTask(BrandDealsService::listDeals(workspace)).value(u"total"_s).toInt(), 0) << "an impossible timeline is not sent";
    // An invalid QDate empties the end date. Left at 2026, it would lie before the new start in
    // 2031 and block the save again.
    editor->setDate(false, {});
    editor->setDate(true, QDate(2031, 3, 1));
    editor->togglePlatform(u"youtube"_s);
    runTask(editor->save());
    // Saving a new deal closes the page with true, while saving a stored one leaves it open, as
    // the test of a loaded deal checks.
    ASSERT_TRUE(waitUntil([this] { return closedWith().has_value(); }));
    EXPECT_EQ(closedWith()->toBool(), true);
    // Read back from the backend, to show that the number, date and platform were stored and not
    // only displayed.
    const QJsonArray stored = runTask(BrandDealsService::listDeals(workspace)).value(u"deals"_s).toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().toObject().value(u"deal_value"_s).toDouble(), 1500.0);
    EXPECT_EQ(stored.first().toObject().value(u"start_date"_s).toString(), u"2031-03-01"_s);
    EXPECT_EQ(stored.first().toObject().value(u"platforms"_s).toArray(), QJsonArray{u"youtube"_s});
}

TEST_F(LiveDeals, ALoadedDealKeepsWhatTheEditorDoesNotOffer)
{
    // The deal holds values chosen to be unusual for the editor: another currency, a further
    // platform, a deliverable status "live" and an additional key. Opening and saving must not
    // lose any of them.
    const QString id = deal({{u"brand_name"_s, u"Acme"_s},
                             {u"currency"_s, u"JPY"_s},
                             {u"deal_value"_s, 1500.5},
                             {u"start_date"_s, u"2025-03-01"_s},
                             {u"platforms"_s, QJsonArray{u"snapchat"_s, u"instagram"_s}},
                             {u"deliverables"_s, QJsonArray{
                                  QJsonObject{{u"description"_s, u"one"_s}, {u"status"_s, u"live"_s}, {u"extra"_s, 7}},
                                  QJsonObject{{u"description"_s, u"two"_s}},
                                  QJsonObject{{u"description"_s, u"three"_s}, {u"status"_s, u"approved"_s}}}}});
    auto *editor = show(new BrandDealDetailPage(workspace, id));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    EXPECT_EQ(findByObjectName<QLineEdit>(editor, u"amount"_s)->text(), u"1500.5"_s);
    EXPECT_EQ(findByObjectName<VDropdown>(editor, u"currencyPicker"_s)->displayText(), u"JPY"_s) << "shown as itself";
    EXPECT_EQ(findByObjectName<QPushButton>(editor, u"startDate"_s)->text(), u"2025-03-01"_s);
    EXPECT_NE(findByObjectName(editor, u"platform_snapchat"_s), nullptr);

    // The three rows are fetched once. After the middle one is removed the third is still used
    // through this list, so the editor has to keep the other row widgets rather than rebuild them.
    const auto rows = named(editor, u"deliverableRow"_s);
    ASSERT_EQ(rows.size(), 3);
    click(findByObjectName<QToolButton>(rows.at(1), u"removeDeliverable"_s));
    findByObjectName<QLineEdit>(rows.at(2), u"deliverableDescription"_s)->setText(u"three, edited"_s);
    const auto payload = editor->buildPayload();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->value(u"currency"_s).toString(), u"JPY"_s);
    EXPECT_EQ(payload->value(u"start_date"_s).toString(), u"2025-03-01"_s);
    // The stored order of platforms is kept as well.
    EXPECT_EQ(payload->value(u"platforms"_s).toArray(), (QJsonArray{u"snapchat"_s, u"instagram"_s}));
    const QJsonArray deliverables = payload->value(u"deliverables"_s).toArray();
    ASSERT_EQ(deliverables.size(), 2);
    // The first deliverable was not touched and must come back whole, with the key the editor
    // knows nothing about. The edited third row has moved up to index 1.
    EXPECT_EQ(deliverables.at(0).toObject(),
              (QJsonObject{{u"description"_s, u"one"_s}, {u"status"_s, u"live"_s}, {u"extra"_s, 7}}));
    EXPECT_EQ(deliverables.at(1).toObject().value(u"description"_s).toString(), u"three, edited"_s);

    runTask(editor->save());
    EXPECT_EQ(snack(), u"Saved."_s);
    EXPECT_FALSE(closedWith()) << "a change keeps the page open";
}

TEST_F(LiveDeals, DeletingAsksFirstAndClosesWithTrue)
{
    const QString id = deal({{u"brand_name"_s, u"Acme"_s}});
    auto *editor = show(new BrandDealDetailPage(workspace, id));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    // Cancel goes first, because the deal is still needed for the second round. The dialog is
    // opened anew for each answer.
    for (const QString &answer : {u"Cancel"_s, u"Delete"_s}) {
        click(findByObjectName<QToolButton>(editor, u"deleteDeal"_s));
        QWidget *dialog = nullptr;
        // The lambda also stores the dialog it finds, so the pointer is the one that met the
        // condition of being shown.
        ASSERT_TRUE(waitUntil([&] { return (dialog = findByObjectName(window.get(), u"confirmDialog"_s)) && isShown(dialog); }));
        EXPECT_TRUE(findByTextContaining(dialog, u"This also removes its attachments and contract."_s));
        click(findButton(dialog, answer));
        if (answer == u"Cancel"_s) {
            // Gives a wrong close or delete time to happen before the test says that nothing did.
            pump(50);
            EXPECT_FALSE(closedWith());
            EXPECT_EQ(runTask(BrandDealsService::getDeal(id, workspace)).value(u"id"_s).toString(), id);
        }
    }
    ASSERT_TRUE(waitUntil([this] { return closedWith().has_value(); }));
    EXPECT_TRUE(closedWith()->toBool());
    // Closing with true is only the page's word; asking the backend shows that the deal is really
    // gone.
    EXPECT_EQ(errorOf(BrandDealsService::getDeal(id, workspace)), "Brand deal not found.");
}

TEST_F(LiveDeals, ClosingTheCalendarKeepsTheDateAndClearEmptiesIt)
{
    const QString id = deal({{u"brand_name"_s, u"Acme"_s}, {u"start_date"_s, u"2031-03-01"_s}});
    auto *editor = show(new BrandDealDetailPage(workspace, id));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    auto *start = findByObjectName<QPushButton>(editor, u"startDate"_s);
    click(start);
    auto *popup = findWidget<VCalendarPopup>(window.get());
    // The calendar may open later than the click returns, so the search is repeated until it is
    // found.
    ASSERT_TRUE(waitUntil([&] { return (popup = findWidget<VCalendarPopup>(window.get())) != nullptr; }));
    // Dismissing is not choosing: the date from the stored deal has to survive it.
    popup->dismiss();
    pump();
    EXPECT_EQ(editor->startDate(), QDate(2031, 3, 1));
    click(findByObjectName<QPushButton>(editor, u"clearStartDate"_s));
    EXPECT_EQ(start->text(), u"Not set"_s);
    // An emptied date is sent as null, which tells the backend to clear the stored one.
    EXPECT_TRUE(editor->buildPayload()->value(u"start_date"_s).isNull());
}

TEST_F(LiveDeals, FilesStreamUpAndComeBackWhileUnsavedEditsStay)
{
    const QString id = deal({{u"brand_name"_s, u"Acme"_s}});
    auto *editor = show(new BrandDealDetailPage(workspace, id));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    // This unsaved text is the probe for the whole test. If a file action reloaded the full deal
    // into the form, the text would be lost.
    auto *contact = findByObjectName<QLineEdit>(editor, u"contactName"_s);
    contact->setText(u"Dana, not saved"_s);

    facilities.fileSelector->openAnswer = std::nullopt;   // cancelled: nothing happens
    runTask(editor->uploadContract());
    EXPECT_TRUE(snack().isEmpty());

    // The two contents differ, so a download that returned the wrong file would be noticed.
    const QByteArray contract = "%PDF-1.4\n% the signed contract\n";
    const QByteArray brief = "Two reels and a story.\n";
    facilities.fileSelector->openAnswer = writeFile(u"contract.pdf"_s, contract);
    runTask(editor->uploadContract());
    ASSERT_NE(findByObjectName(editor, u"contractRow"_s), nullptr) << snack().toStdString();
    EXPECT_TRUE(findByTextContaining(findByObjectName(editor, u"contractRow"_s), u"contract.pdf"_s));
    facilities.fileSelector->openAnswer = writeFile(u"brief.txt"_s, brief);
    runTask(editor->addAttachment());
    ASSERT_EQ(named(editor, u"attachmentRow"_s).size(), 1);
    EXPECT_EQ(contact->text(), u"Dana, not saved"_s) << "adding a file reads only the files again";

    // A download hands a link to the launcher, which records it; fetching that link must return
    // the uploaded bytes. The record grows with each download, so the second one makes it 2.
    runTask(editor->downloadContract());
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(fetch(facilities.urlLauncher->launched.last()), contract);
    // The id is given by the backend, so it is taken from the record the editor refreshed after
    // the upload.
    const QString attachmentId =
        editor->record()->value(u"attachments"_s).toArray().first().toObject().value(u"id"_s).toString();
    runTask(editor->downloadAttachment(attachmentId));
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 2);
    EXPECT_EQ(fetch(facilities.urlLauncher->launched.last()), brief);

    // Removing files must leave the unsaved contact alone too, just as adding them did.
    runTask(editor->deleteContract());
    EXPECT_NE(findByObjectName(editor, u"noContract"_s), nullptr);
    runTask(editor->deleteAttachment(attachmentId));
    EXPECT_TRUE(named(editor, u"attachmentRow"_s).isEmpty());
    EXPECT_EQ(contact->text(), u"Dana, not saved"_s);
}

TEST_F(LiveDeals, AFileOverTheLimitIsRefusedUnread)
{
    const QString id = deal({{u"brand_name"_s, u"Acme"_s}});
    auto *editor = show(new BrandDealDetailPage(workspace, id));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    const QString path = writeFile(u"huge.pdf"_s, "%PDF-1.4");
    QFile huge(path);
    // Resizing makes the file one byte too large, the smallest size to be refused, without writing
    // 20 MB of content.
    ASSERT_TRUE(huge.resize(BrandDealsService::maxFileBytes + 1));
    facilities.fileSelector->openAnswer = path;
    runTask(editor->addAttachment());
    EXPECT_EQ(snack(), u"The file is larger than 20 MB."_s);
    // The refusal must come before the upload, so the stored deal has no attachment.
    EXPECT_TRUE(runTask(BrandDealsService::getDeal(id, workspace)).value(u"attachments"_s).toArray().isEmpty());
}

TEST_F(LiveDeals, MarkCallBookedOnlyChangesTheChoice)
{
    const QString id = deal({{u"brand_name"_s, u"Acme"_s}, {u"status"_s, u"lead"_s}});
    auto *editor = show(new BrandDealDetailPage(workspace, id));
    ASSERT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
    auto *brand = findByObjectName<QLineEdit>(editor, u"brandName"_s);
    // The line under the booking heading follows the brand field while it is edited: with the
    // field empty it says "this deal", with a name it says the name.
    brand->clear();
    EXPECT_TRUE(findByObjectName<QLabel>(editor, u"calendlySubtitle"_s)->text().endsWith(u"for this deal"_s));
    brand->setText(u"Acme"_s);
    EXPECT_TRUE(findByObjectName<QLabel>(editor, u"calendlySubtitle"_s)->text().endsWith(u"for Acme"_s));
    // Changes the status in the form and says so, but the stored deal stays a lead until the user
    // saves.
    click(findByObjectName<QPushButton>(editor, u"markCallBooked"_s));
    EXPECT_EQ(editor->status(), u"negotiating"_s);
    EXPECT_TRUE(findByObjectName<QToolButton>(editor, u"status_negotiating"_s)->isChecked());
    EXPECT_EQ(snack(), u"Deal status updated to Negotiating (Call Scheduled)!"_s);
    EXPECT_EQ(runTask(BrandDealsService::getDeal(id, workspace)).value(u"status"_s).toString(), u"lead"_s);
}

// ---- links the editor opens -------------------------------------------------------------------

class EditorLinks : public ScriptedDeals {
protected:
    // Opens a scripted deal with one contract and one attachment, so that there is something to
    // download. The answer is set first, as the editor loads the deal when shown.
    BrandDealDetailPage *open()
    {
        server.answer("GET", u"/brand-deals/d-1"_s,
                      ScriptedAnswer::json(200, R"({"id":"d-1","brand_name":"Acme","campaign_name":"Spring",
                                                   "contract_filename":"c.pdf","attachments":[{"id":"a-1","filename":"x.txt"}]})"));
        auto *editor = show(new BrandDealDetailPage(u"ws-1"_s, u"d-1"_s));
        EXPECT_TRUE(waitUntil([editor] { return !editor->isLoading(); }));
        return editor;
    }
    // Counts the booking requests since the server started, so a caller has to compare the number
    // before and after a step.
    int bookings() const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.path == u"/calendly/book-call"_s;
        return count;
    }
};

TEST_F(EditorLinks, DownloadLinksOpenOnlyAsWebAddresses)
{
    auto *editor = open();
    // A local file, a script and a web address without a host are each refused: nothing is
    // launched and the user gets a message.
    for (const QByteArray &link : {QByteArray("file:///etc/passwd"), QByteArray("javascript:alert(1)"), QByteArray("https://")}) {
        server.answer("GET", u"/brand-deals/d-1/contract/download"_s, ScriptedAnswer::json(200, R"({"url":")" + link + R"("})"));
        runTask(editor->downloadContract());
        EXPECT_TRUE(facilities.urlLauncher->launched.isEmpty()) << link.toStdString();
        EXPECT_FALSE(snack().isEmpty()) << "says it could not open " << link.toStdString();
        // Hides the message so that the next link has to bring its own.
        hideVSnackBar(editor);
    }
    // Here the link itself cannot be fetched. The server's "Gone" is shown as a sentence, with a
    // full stop added.
    server.answer("GET", u"/brand-deals/d-1/attachments/a-1/download"_s, ScriptedAnswer::json(404, R"({"detail":"Gone"})"));
    runTask(editor->downloadAttachment(u"a-1"_s));
    EXPECT_EQ(snack(), u"Gone."_s);
    EXPECT_TRUE(facilities.urlLauncher->launched.isEmpty());
}

TEST_F(EditorLinks, ABookingIsRecordedWhenABookingPageOpened)
{
    // opened and recorded go together in each case: a booking is sent only if a page was really
    // opened. says can be true as well, when the page opened is not the one the workspace had set.
    struct Case {
        const char *name;
        ScriptedAnswer status;
        bool launcherOpens;
        QString opened;     // what was opened; empty: nothing
        bool recorded;
        bool says;          // a snackbar explains
    };
    // The page that is opened when the workspace has no usable link of its own.
    const QString home = QString::fromUtf16(BrandDealDetailPage::bookingHomePage);
    const Case cases[] = {
        {"own link", ScriptedAnswer::json(200, R"({"calendly_url":"https://calendly.com/acme/intro"})"), true,
         u"https://calendly.com/acme/intro"_s, true, false},
        {"no link", ScriptedAnswer::json(200, R"({"configured":false})"), true, home, true, false},
        {"empty link", ScriptedAnswer::json(200, R"({"calendly_url":""})"), true, home, true, false},
        // Whether the workspace has a link of its own is unknown: nothing opens, and the page says why.
        {"refused status", ScriptedAnswer::json(500, "{}"), true, QString(), false, true},
        {"not a web link", ScriptedAnswer::json(200, R"({"calendly_url":"file:///tmp/x"})"), true, home, true, true},
        {"no browser", ScriptedAnswer::json(200, R"({"calendly_url":"https://calendly.com/acme/intro"})"), false,
         QString(), false, true},
    };
    // One editor serves all cases. Booking requests are always accepted, so the cases differ only
    // in the status answer and the launcher.
    auto *editor = open();
    server.answer("POST", u"/calendly/book-call"_s, ScriptedAnswer::json(200, R"({"success":true})"));
    for (const auto &c : cases) {
        // What the previous case left is cleared: the opened links, the launcher's answer and the
        // message. The answer function refers to the current case, so it has to be set again for
        // each one.
        facilities.urlLauncher->launched.clear();
        facilities.urlLauncher->accepts = [&c](const QUrl &) { return c.launcherOpens; };
        hideVSnackBar(editor);
        // The server keeps all requests, so only the difference shows what this case has sent.
        const int before = bookings();
        server.answer("GET", u"/calendly/status"_s, c.status);
        runTask(editor->bookCall());
        const QList<QUrl> opened = c.opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(c.opened)};
        EXPECT_EQ(facilities.urlLauncher->launched, opened) << c.name;
        EXPECT_EQ(bookings() - before, c.recorded ? 1 : 0) << c.name;
        EXPECT_EQ(!snack().isEmpty(), c.says) << c.name << ": " << snack().toStdString();
    }
    // Four cases record a booking, in table order: own link, no link, empty link and the link that
    // is no web address. Index 1 is therefore the case without a link, booked with the home page.
    QList<QJsonObject> bookedWith;
    for (const auto &request : server.requests())
        if (request.path == u"/calendly/book-call"_s)
            bookedWith.append(QJsonDocument::fromJson(request.body).object());
    ASSERT_EQ(bookedWith.size(), 4);
    EXPECT_EQ(bookedWith.at(1).value(u"booking_url"_s).toString(), home) << "booked from the home page";
    // The first booking used the workspace's own link, and its request must also name the brand,
    // the deal and the workspace.
    const QJsonObject body = bookedWith.first();
    EXPECT_EQ(body.value(u"brand_name"_s).toString(), u"Acme"_s);
    EXPECT_EQ(body.value(u"deal_id"_s).toString(), u"d-1"_s);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_EQ(body.value(u"booking_url"_s).toString(), u"https://calendly.com/acme/intro"_s);
}

} // namespace
