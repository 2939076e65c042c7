/*
 * Checks how brand deals are turned into text, colours and columns, and that the dashboard's
 * figures agree with the list filters for the same deals. The format tests are tables of input and
 * expected result run through plain functions. Those that depend on the decimal mark set the
 * process-wide default locale and put it back at the end. The DealScopes tests create deals
 * through the service on a live test backend, then compare what the dashboard and the list calls
 * answer.
 */
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Growth/BrandDeals/brand_deal_widgets.h"
#include "Services/Api/brand_deals_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "app/api/api_fixtures.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace fmt = brand_deal_format;

namespace {

// The currency code comes first and the amount is rounded to two places: 1234567.891 becomes "EUR
// 1234567.89", with no separators between thousands. A zero keeps its decimals too, also for JPY.
TEST(BrandDealFormat, MoneyHasTwoDecimalsAndNoGrouping)
{
    struct Case { QString currency; double amount; QString text; };
    const Case cases[] = {
        {u"USD"_s, 1500, u"USD 1500.00"_s},
        {u"USD"_s, 250, u"USD 250.00"_s},
        {u"USD"_s, 0.5, u"USD 0.50"_s},
        {u"EUR"_s, 1234567.891, u"EUR 1234567.89"_s},
        {u"JPY"_s, 0, u"JPY 0.00"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmt::money(c.currency, c.amount), c.text) << c.text.toStdString();
}

TEST(BrandDealFormat, MoneyFollowsTheUsersDecimalMark)
{
    // A default QLocale copies the current default, so this remembers what to restore. The checks
    // are EXPECT, which carry on after a failure, so the restoring line is still reached.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(fmt::money(u"EUR"_s, 1234.5), u"EUR 1234,50"_s);
    // A comma is the German decimal mark, so "1500,5" gives 1500.5. In "1500.5" the dot is no
    // German decimal mark, and the value must not turn into 15005.
    EXPECT_EQ(fmt::readAmount(u"1500,5"_s), 1500.5);
    EXPECT_EQ(fmt::readAmount(u"1500.5"_s), 1500.5) << "the C form is read too";
    QLocale::setDefault(before);
}

// The optional keeps two answers apart: an empty or blank text is a real 0, while text that is no
// plain amount gives no value at all. Qt's own number parsing takes "1e9", "nan" and "inf", so
// passing a text to it is not enough to get these rows right.
TEST(BrandDealFormat, AmountsThatAreNoNumberAreRefusedNotZero)
{
    struct Case { const char *name; QString text; std::optional<double> amount; };
    const Case cases[] = {
        {"whole", u"1500"_s, 1500.0},
        {"decimal", u"1500.5"_s, 1500.5},
        {"blanks around", u"  99 "_s, 99.0},
        {"empty is nothing owed", u""_s, 0.0},
        {"blanks only", u"   "_s, 0.0},
        {"letters", u"1500 dollars"_s, std::nullopt},
        {"typo", u"1,500x"_s, std::nullopt},
        {"negative", u"-5"_s, std::nullopt},
        {"not a number", u"nan"_s, std::nullopt},
        {"infinite", u"inf"_s, std::nullopt},
        {"exponent", u"1e9"_s, std::nullopt},
        {"capital exponent", u"2E3"_s, std::nullopt},
        {"negative exponent", u"1500e-2"_s, std::nullopt},
    };
    const QLocale before;
    // Fixes the decimal mark as a dot, so the table gives the same result on any machine.
    QLocale::setDefault(QLocale::c());
    for (const auto &c : cases)
        EXPECT_EQ(fmt::readAmount(c.text), c.amount) << c.name;
    QLocale::setDefault(before);
}

// Unlike money, this text is for editing and adds nothing: 1500 stays "1500", not "1500.00". The
// seven-digit case guards against a short number format, which would round it or switch to an
// exponent.
TEST(BrandDealFormat, StoredAmountsShowAsReceived)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(fmt::amountText(1500), u"1500"_s);
    EXPECT_EQ(fmt::amountText(1500.5), u"1500.5"_s);
    EXPECT_EQ(fmt::amountText(1234567.25), u"1234567.25"_s);
    QLocale::setDefault(before);
}

// Takes the JSON value itself, because a stored date may be null or of another type; whatever is
// not a readable date string gives an invalid QDate. A date-time keeps the day as written:
// midnight UTC on 1 March stays 1 March, although it is still 28 February in zones west of UTC. A
// bad time spoils the whole value instead of being cut off.
TEST(BrandDealFormat, DatesAreReadAsCalendarDays)
{
    struct Case { const char *name; QJsonValue value; QDate date; };
    const Case cases[] = {
        {"date", u"2025-03-01"_s, QDate(2025, 3, 1)},
        {"date-time", u"2025-03-01T00:00:00Z"_s, QDate(2025, 3, 1)},
        {"with milliseconds", u"2025-03-01T10:30:00.000Z"_s, QDate(2025, 3, 1)},
        {"words", u"next week"_s, QDate()},
        {"bad time", u"2025-03-01Tnoon"_s, QDate()},
        {"empty", u""_s, QDate()},
        {"null", QJsonValue(QJsonValue::Null), QDate()},
        {"number", 20250301, QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmt::readDate(c.value), c.date) << c.name;
    EXPECT_EQ(fmt::dateText(QDate(2025, 3, 1)), u"2025-03-01"_s);
    EXPECT_EQ(fmt::dateText(QDate()), u"Not set"_s);
}

// The arrow follows the direction, down for desc and up for asc. A key without a label of its own,
// here updated_at, falls back to "Date added".
TEST(BrandDealFormat, SortLabelsNameKeyAndDirection)
{
    struct Case { QString key; QString dir; QString label; };
    const Case cases[] = {
        {u"created_at"_s, u"desc"_s, u"Date added ↓"_s}, {u"created_at"_s, u"asc"_s, u"Date added ↑"_s},
        {u"deal_value"_s, u"desc"_s, u"Value ↓"_s},      {u"start_date"_s, u"asc"_s, u"Start date ↑"_s},
        {u"brand_name"_s, u"asc"_s, u"Brand ↑"_s},       {u"updated_at"_s, u"desc"_s, u"Date added ↓"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmt::sortLabel(c.key, c.dir), c.label);
}

// Some statuses share a colour: amber for negotiating and awaiting approval, green for completed
// and paid. "won" is no known status and gets the same quiet colour as a lead.
TEST(BrandDealFormat, StatusColoursCarryThePipeline)
{
    const AppColors colors = AppThemeContext::colors();
    struct Case { QString status; QColor color; };
    const Case cases[] = {
        {u"lead"_s, colors.textTertiary},      {u"negotiating"_s, fmt::amber},  {u"confirmed"_s, colors.primaryDark},
        {u"in_progress"_s, colors.primary},    {u"awaiting_approval"_s, fmt::amber}, {u"completed"_s, fmt::green},
        {u"paid"_s, fmt::green},               {u"cancelled"_s, fmt::redAccent}, {u"won"_s, colors.textTertiary},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmt::statusColor(c.status, colors), c.color) << c.status.toStdString();
}

// The pairs sit on both sides of each limit: 699 gives one column and 700 two, 1099 two and 1100
// three.
TEST(BrandDealFormat, GridColumnsByWidth)
{
    const std::pair<int, int> cases[] = {{0, 1}, {699, 1}, {700, 2}, {1099, 2}, {1100, 3}, {2000, 3}};
    for (const auto &[width, columns] : cases)
        EXPECT_EQ(DealGrid::columnsFor(width), columns) << width;
}

// The dashboard's figures against the list filters that find the same deals, over deals of every kind.
class DealScopes : public api_tests::LiveBackend {};

// Builds one deal for each pair of status and payment status, so no figure can match its filter
// just because a combination was never tried.
TEST_F(DealScopes, EveryFigureCountsWhatItsFiltersList)
{
    const QString workspace = testing_support::runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"W"_s}}));
    const QDate today = QDate::currentDate();
    // Start dates rotate with made % 4: none, three days ago, today, in nine days. Deal 5, for
    // example, gets index 1 and started three days ago.
    const QStringList starts{QString(), today.addDays(-3).toString(Qt::ISODate), today.toString(Qt::ISODate),
                             today.addDays(9).toString(Qt::ISODate)};
    int made = 0;
    for (const QString &status : DealStatus::values()) {
        for (const QString &payment : PaymentStatus::values()) {
            QJsonObject fields{{u"brand_name"_s, u"B%1"_s.arg(made)}, {u"campaign_name"_s, u"C"_s},
                               {u"status"_s, status}, {u"payment_status"_s, payment},
                               {u"deal_value"_s, 10 + made}, {u"currency"_s, made % 2 ? u"EUR"_s : u"USD"_s}};
            const QString start = starts.at(made % starts.size());
            // A deal without a start leaves the field out rather than sending an empty text.
            if (!start.isEmpty())
                fields.insert(u"start_date"_s, start);
            testing_support::runTask(BrandDealsService::createDeal(fields, workspace));
            ++made;
        }
    }
    const QJsonObject board = testing_support::runTask(BrandDealsService::dashboard(workspace));
    // The deals each figure counts, as list filters.
    struct Figure {
        // An empty list or an unset date means that the filter does not narrow by that field.
        QString group;
        QStringList statuses;
        QStringList paymentStatuses{};
        std::optional<QDate> startFrom{};
    };
    // Written out by hand from the meaning of each figure, so a change to either the dashboard or
    // the list shows up as a difference. Upcoming adds leads to the active statuses and takes
    // starts from today on.
    const Figure figures[] = {
        {u"active_deals"_s, fmt::activeStatuses},
        {u"upcoming_campaigns"_s, QStringList{u"lead"_s} + fmt::activeStatuses, {}, today},
        {u"pending_payments"_s,
         {u"confirmed"_s, u"in_progress"_s, u"awaiting_approval"_s, u"completed"_s},
         {u"unpaid"_s, u"invoiced"_s, u"partially_paid"_s, u"overdue"_s}},
        {u"completed_deals"_s, {u"completed"_s, u"paid"_s}},
    };
    for (const Figure &figure : figures) {
        BrandDealListFilter filter;
        filter.statuses = figure.statuses;
        filter.paymentStatuses = figure.paymentStatuses;
        filter.startFrom = figure.startFrom;
        // Compares the total, not the number of deals returned, because one answer holds at most
        // one page.
        const int listed =
            testing_support::runTask(BrandDealsService::listDeals(workspace, filter)).value(u"total"_s).toInt();
        const int count = board.value(figure.group).toObject().value(u"count"_s).toInt();
        // Two zeros would also be equal, so each figure must have found something.
        EXPECT_GT(count, 0) << figure.group.toStdString();
        EXPECT_EQ(listed, count) << figure.group.toStdString();
    }
    // Each of the four active statuses was paired with all five payment statuses, which makes 20.
    EXPECT_EQ(board.value(u"active_deals"_s).toObject().value(u"count"_s).toInt(), 4 * 5) << "four active statuses";

    // Earnings per currency as a list, each pending summary with what is still owed.
    double earned = 0;
    // Adds up different currencies only to see that something was earned; the sum has no meaning
    // as money.
    for (const QJsonValue &entry : board.value(u"total_earnings"_s).toObject().value(u"by_currency"_s).toArray())
        earned += entry.toObject().value(u"total"_s).toDouble();
    EXPECT_GT(earned, 0);
    for (const QJsonValue &summary : board.value(u"pending_payments"_s).toObject().value(u"deals"_s).toArray()) {
        EXPECT_TRUE(summary.toObject().value(u"outstanding"_s).isDouble());
        EXPECT_FALSE(summary.toObject().value(u"currency"_s).toString().isEmpty());
    }
}

TEST_F(DealScopes, ListFiltersRefuseUnknownValuesAndPagePastTheFirstFifty)
{
    const QString workspace = testing_support::runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"W"_s}}));
    // The number is padded to two digits, so sorting by name gives the order of creation.
    // Unpadded, "Brand 10" would come before "Brand 2".
    for (int i = 0; i < 60; ++i)
        testing_support::runTask(BrandDealsService::createDeal(
            QJsonObject{{u"brand_name"_s, u"Brand %1"_s.arg(i, 2, 10, QChar(u'0'))}, {u"campaign_name"_s, u"C"_s}}, workspace));
    BrandDealListFilter filter;
    filter.sortBy = u"brand_name"_s;
    filter.sortDir = u"asc"_s;
    const QJsonObject first = testing_support::runTask(BrandDealsService::listDeals(workspace, filter));
    // Only the page changes, so both answers cut the same sorted list: 50 deals, then the
    // remaining 10, starting with "Brand 50".
    filter.page = 2;
    const QJsonObject second = testing_support::runTask(BrandDealsService::listDeals(workspace, filter));
    EXPECT_EQ(first.value(u"total"_s).toInt(), 60);
    ASSERT_EQ(first.value(u"deals"_s).toArray().size(), 50);
    ASSERT_EQ(second.value(u"deals"_s).toArray().size(), 10);
    EXPECT_EQ(second.value(u"deals"_s).toArray().first().toObject().value(u"brand_name"_s).toString(), u"Brand 50"_s);

    // Clears the sorting and the page as well. One unknown status refuses the whole call, even
    // next to a valid one.
    filter = {};
    filter.statuses = {u"lead"_s, u"won"_s};
    EXPECT_EQ(testing_support::errorOf(BrandDealsService::listDeals(workspace, filter)), "Unknown deal status.");
}

} // namespace
