/*
 * Serves the brand deal routes of a workspace: listing, dashboard, create, edit, delete, file
 * attachments, one contract per deal, and downloads. Every handler except the token download is
 * wrapped in withWorkspaceRight, then reads or writes through BrandDealStore and answers with
 * JSON. File bytes live on disk under generated names while their details are rows in the store,
 * so adding or removing a file touches both. A download takes two steps: a route with a workspace
 * check creates a short-lived token, and the public route trades that token for the bytes. The
 * list and the dashboard load all of a workspace's deals and filter, sort and sum them in memory,
 * sharing the same defaults for an unset status.
 */
#include "routes/connector_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/multipart_form.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/brand_deal_store.h"
#include "store/stored_values.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// 20,971,520 bytes. A file of exactly this size is still accepted, since storeDealFile compares
// with greater-than.
constexpr qint64 maxDealFileBytes = 20 * 1024 * 1024;
// 600,000 ms. downloadLink adds it to the clock's milliseconds and reports it to the client as 600
// seconds.
constexpr qint64 downloadLinkLifetimeMs = 10 * 60 * 1000;
constexpr int defaultPageSize = 50;
constexpr int maxPageSize = 100;
// Caps only the deal lists on the dashboard; the counts and sums beside them cover every matching
// deal.
constexpr int dashboardListSize = 5;

// The accepted values for both saving a deal and filtering the list. The status groups further
// down are subsets of these, so a new status has to be placed in the right groups too or the
// dashboard cards leave it out.
const QStringList dealStatuses{u"lead"_s,      u"negotiating"_s, u"confirmed"_s, u"in_progress"_s,
                               u"awaiting_approval"_s, u"completed"_s, u"paid"_s, u"cancelled"_s};
const QStringList paymentStatuses{u"unpaid"_s, u"invoiced"_s, u"partially_paid"_s, u"paid"_s, u"overdue"_s};
// Each entry is used directly as the JSON key to sort by, so it must match a key of the stored
// deal.
const QStringList sortKeys{u"created_at"_s, u"updated_at"_s, u"deal_value"_s, u"brand_name"_s,
                           u"campaign_name"_s, u"start_date"_s, u"end_date"_s};

// A deal with a missing, null or empty status counts as a lead. Filters and dashboard groups go
// through this function, so both treat such a deal the same way.
QString statusOf(const QJsonObject &deal)
{
    const auto status = deal.value(u"status"_s).toString();
    return status.isEmpty() ? u"lead"_s : status;
}

// Same idea as statusOf: a deal without a payment status is unpaid, so a completed deal that never
// had one set still shows up among the pending payments.
QString paymentOf(const QJsonObject &deal)
{
    const auto status = deal.value(u"payment_status"_s).toString();
    return status.isEmpty() ? u"unpaid"_s : status;
}

// Turns a missing deal into a 404 by throwing, so callers can use it purely as an existence check
// and ignore the result. The lookup takes the workspace id as well as the deal id.
QJsonObject requireDeal(ServerContext &context, const QString &workspaceId, const QString &dealId)
{
    const auto deal = BrandDealStore(context.database).deal(workspaceId, dealId);
    if (!deal)
        throw HttpError::notFound(u"Brand deal not found."_s);
    return *deal;
}

void checkDate(const QJsonObject &fields, const QString &key)
{
    const auto value = fields.value(key);
    // An absent or null date passes. An empty string does not: it fails to parse and is refused
    // below, as is an impossible day such as 2025-02-30.
    if (value.isUndefined() || value.isNull())
        return;
    if (!value.isString() || !QDate::fromString(value.toString(), Qt::ISODate).isValid())
        throw HttpError::unprocessable(u"%1 must be a date (YYYY-MM-DD)."_s.arg(key));
}

// What a deal is saved from; attachments and the contract come through their own routes.
BodyFields dealFields()
{
    // The only field marked required, because create and edit share this list and both take the
    // workspace from the body. An edit may send just the fields it changes; checkFields demands
    // the brand and campaign on create.
    return {field::name(u"workspace_id"_s).required(),
            field::name(u"brand_name"_s),
            field::object(u"brand_contact"_s, 2000),
            field::name(u"campaign_name"_s),
            field::text(u"campaign_description"_s),
            field::number(u"deal_value"_s),
            field::name(u"currency"_s),
            field::name(u"start_date"_s),
            field::name(u"end_date"_s),
            field::list(u"platforms"_s, 4096),
            field::name(u"status"_s),
            field::name(u"payment_status"_s),
            field::text(u"notes"_s),
            field::list(u"deliverables"_s, 200'000)};
}

// Checks what a caller sends; on create the brand and campaign must be there.
void checkFields(const QJsonObject &fields, bool creating)
{
    for (const auto &key : {u"brand_name"_s, u"campaign_name"_s}) {
        const auto value = fields.value(key);
        // toString() gives an empty string for anything that is not text, so on create a missing,
        // null or numeric name all end here.
        if (creating && value.toString().trimmed().isEmpty())
            throw HttpError::unprocessable(u"%1 is required."_s.arg(key));
        // Reached with an undefined value only on an edit, where it means the field is left alone.
        // A null is refused, so an edit cannot blank out the brand or campaign name.
        if (!value.isUndefined() && (!value.isString() || value.toString().trimmed().isEmpty()))
            throw HttpError::unprocessable(u"%1 must be a non-empty text."_s.arg(key));
    }
    const auto status = fields.value(u"status"_s);
    // Null is let through and later read as the default by statusOf. A value that is not text
    // becomes an empty string, which is not in the list, and is refused.
    if (!status.isUndefined() && !status.isNull() && !dealStatuses.contains(status.toString()))
        throw HttpError::unprocessable(u"Unknown deal status."_s);
    const auto payment = fields.value(u"payment_status"_s);
    if (!payment.isUndefined() && !payment.isNull() && !paymentStatuses.contains(payment.toString()))
        throw HttpError::unprocessable(u"Unknown payment status."_s);
    const auto value = fields.value(u"deal_value"_s);
    // Zero is a valid value; a number sent as text, such as "500", is not.
    if (!value.isUndefined() && !value.isNull() && (!value.isDouble() || value.toDouble() < 0))
        throw HttpError::unprocessable(u"deal_value must be a number of at least 0."_s);
    checkDate(fields, u"start_date"_s);
    checkDate(fields, u"end_date"_s);
}

// Files a deal may carry, told by their first bytes (and, for office files, by their name).
QByteArray dealFileTypeOf(const QByteArray &data, const QString &fileName)
{
    // Lower-cased so that PLAN.DOCX and plan.docx are treated alike.
    const auto suffix = QFileInfo(fileName).suffix().toLower();
    if (data.startsWith("%PDF-"))
        return "application/pdf";
    if (const auto image = uploads::imageTypeOf(data); !image.isEmpty())
        return image;
    // Word and Excel files are zip archives and share these first bytes, so only the suffix tells
    // them apart. Any other zip returns empty here, and that includes one renamed to .txt, which
    // never gets to the text check below.
    if (data.startsWith("PK\x03\x04")) {
        if (suffix == u"docx"_s)
            return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        if (suffix == u"xlsx"_s)
            return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        return {};
    }
    // Plain text has no signature, so the suffix decides and a zero byte anywhere in the data
    // rules it out.
    if ((suffix == u"txt"_s || suffix == u"csv"_s) && !data.contains('\0'))
        return suffix == u"csv"_s ? "text/csv" : "text/plain";
    // An empty result means the type is not accepted; storeDealFile answers it with 415.
    return {};
}

// Creates the folder on demand, so the first upload on a new installation needs no setup. mkpath
// does nothing when the folder already exists.
QString folderOf(ServerContext &context)
{
    const QString folder = QDir(context.uploadsDir).filePath(u"brand-deal-files"_s);
    QDir().mkpath(folder);
    return folder;
}

// Validates the uploaded part, writes its bytes to disk and then adds the row, returning the
// record with its new id. It does not check that the deal exists, so callers run requireDeal
// first. Every refusal throws before anything is written.
BrandDealStore::File storeDealFile(ServerContext &context, RequestContext &request, const QString &workspaceId,
                                   const QString &dealId, const QString &kind)
{
    const auto part = filePart(request, u"file"_s);
    // Keeps only the last path component, so "docs/plan.pdf" becomes "plan.pdf". This name is used
    // for display and for finding the type, not for the path on disk.
    auto fileName = QFileInfo(part.fileName.value_or(QString())).fileName().trimmed();
    if (fileName.isEmpty())
        fileName = u"file"_s;
    if (part.data.isEmpty())
        throw HttpError::unprocessable(u"The file is empty."_s);
    if (part.data.size() > maxDealFileBytes)
        throw HttpError(413, u"The file is larger than 20 MB."_s);
    const auto type = dealFileTypeOf(part.data, fileName);
    if (type.isEmpty())
        throw HttpError(415, u"This file type is not accepted. Use PDF, Word, Excel, an image or plain text."_s);
    // A fresh UUID names the file on disk, so two uploads called contract.pdf do not overwrite
    // each other and the caller's name has no part in the path.
    const auto storedName = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(QDir(folderOf(context)).filePath(storedName));
    // A short write counts as a failure. Throwing here comes before addFile, so no row is added
    // for a file that could not be written.
    if (!file.open(QIODevice::WriteOnly) || file.write(part.data) != part.data.size())
        throw HttpError(500, u"Could not store the file."_s);
    BrandDealStore::File stored{.id = {}, .dealId = dealId, .workspaceId = workspaceId, .kind = kind,
                                .filename = fileName, .storedName = storedName,
                                .contentType = QString::fromLatin1(type), .size = part.data.size()};
    // The store hands out the id, which is why the record is built with an empty one and completed
    // here.
    stored.id = BrandDealStore(context.database).addFile(stored, stored::isoText(context.clock.now()));
    return stored;
}

// The result of the removal is ignored, so a file that is already gone from disk does not make the
// request fail.
void removeStoredFile(ServerContext &context, const QString &storedName)
{
    QFile::remove(QDir(folderOf(context)).filePath(storedName));
}

// Callers must already have checked the right to read the file, because the route that honours the
// token is public and asks for nothing else. The expiry is an absolute time from the same clock
// that route passes to fileOfLink.
QJsonObject downloadLink(ServerContext &context, const BrandDealStore::File &file)
{
    const auto token = BrandDealStore(context.database)
                           .createLink(file.id, file.workspaceId, context.clock.nowMs() + downloadLinkLifetimeMs);
    return QJsonObject{{u"url"_s, QString(context.baseUrl + u"/brand-deals/files/"_s + token)},
                       {u"filename"_s, file.filename},
                       {u"expires_in"_s, downloadLinkLifetimeMs / 1000}};
}

QJsonValue sortValue(const QJsonObject &deal, const QString &key)
{
    return deal.value(key);
}

// An empty string counts as missing, but a deal value of 0 does not and is sorted as a number.
bool isMissing(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty());
}

bool lessThan(const QJsonValue &a, const QJsonValue &b)
{
    // One number is enough to compare both sides as numbers. Dates take the text path below, which
    // is still chronological because ISO dates put the year first and pad with zeros: "2025-02-10"
    // comes before "2025-11-01".
    if (a.isDouble() || b.isDouble())
        return a.toDouble() < b.toDouble();
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
}

QJsonArray arrayOf(const QList<QJsonObject> &deals)
{
    QJsonArray array;
    for (const auto &deal : deals)
        array.append(deal);
    return array;
}

// The groups of the dashboard, also sent by the list screen so that a card's list holds exactly
// the deals the card counts.
const QStringList activeStatuses{u"negotiating"_s, u"confirmed"_s, u"in_progress"_s, u"awaiting_approval"_s};
// The active statuses plus lead, so a lead with a start date can already count as an upcoming
// campaign.
const QStringList openStatuses{u"lead"_s, u"negotiating"_s, u"confirmed"_s, u"in_progress"_s, u"awaiting_approval"_s};
// Leaves out lead and negotiating, where nothing is agreed, and paid, where nothing is due.
const QStringList billableStatuses{u"confirmed"_s, u"in_progress"_s, u"awaiting_approval"_s, u"completed"_s};
const QStringList doneStatuses{u"completed"_s, u"paid"_s};
// All payment statuses except paid, which keeps a pending deal from also being an earned one.
const QStringList unpaidStatuses{u"unpaid"_s, u"invoiced"_s, u"partially_paid"_s, u"overdue"_s};

// Deals without a currency are summed and shown as USD.
QString currencyOf(const QJsonObject &deal)
{
    const auto currency = deal.value(u"currency"_s).toString().trimmed();
    return currency.isEmpty() ? u"USD"_s : currency;
}

bool isUpcoming(const QJsonObject &deal, const QDate &today)
{
    // Only the first ten characters are parsed, so a stored "2025-03-01T09:00:00" is read as
    // 2025-03-01. A start date equal to today still counts as upcoming; a missing or unreadable
    // one does not.
    const auto start = QDate::fromString(deal.value(u"start_date"_s).toString().left(10), Qt::ISODate);
    return start.isValid() && start >= today && openStatuses.contains(statusOf(deal));
}

// Needs both a billable status and an open payment: a completed deal that is invoiced is pending,
// while a lead that is unpaid is not.
bool isPending(const QJsonObject &deal)
{
    return billableStatuses.contains(statusOf(deal)) && unpaidStatuses.contains(paymentOf(deal));
}

// Either field is enough, so a deal with status paid counts as earned even if its payment status
// was never changed, and a confirmed deal paid in advance counts as well.
bool isEarned(const QJsonObject &deal)
{
    return paymentOf(deal) == u"paid"_s || statusOf(deal) == u"paid"_s;
}

QJsonObject summaryOf(const QJsonObject &deal)
{
    return QJsonObject{{u"id"_s, deal.value(u"id"_s)},
                       {u"brand_name"_s, deal.value(u"brand_name"_s).toString()},
                       {u"campaign_name"_s, deal.value(u"campaign_name"_s).toString()},
                       {u"start_date"_s, deal.value(u"start_date"_s)},
                       {u"currency"_s, currencyOf(deal)},
                       {u"deal_value"_s, deal.value(u"deal_value"_s).toDouble()}};
}

// Sums per currency in the order each currency first appears; amounts are never mixed.
class CurrencyTotals {
public:
    void add(const QString &currency, double amount)
    {
        const auto index = _codes.indexOf(currency);
        // A currency seen for the first time is added to both lists. Adding 100 USD, 50 EUR and 25
        // USD gives USD 125 followed by EUR 50.
        if (index < 0) {
            _codes << currency;
            _totals << amount;
        } else {
            _totals[index] += amount;
        }
    }
    QJsonArray toJson() const
    {
        QJsonArray list;
        for (qsizetype i = 0; i < _codes.size(); ++i)
            list.append(QJsonObject{{u"currency"_s, _codes.at(i)}, {u"total"_s, _totals.at(i)}});
        return list;
    }

private:
    // Parallel lists: _totals at an index belongs to the code at the same index in _codes, so both
    // must always grow together.
    QStringList _codes;
    QList<double> _totals;
};

// Walks the deals once and may count one deal in several groups: a confirmed, unpaid deal starting
// next week is active, upcoming and pending. Today is passed in rather than read here, so the
// result depends only on the arguments.
QJsonObject dashboardOf(const QList<QJsonObject> &deals, const QDate &today)
{
    int activeCount = 0;
    int completedCount = 0;
    QList<QJsonObject> upcoming;
    QList<QJsonObject> pending;
    CurrencyTotals earnings;
    CurrencyTotals outstanding;
    for (const auto &deal : deals) {
        const auto status = statusOf(deal);
        const auto value = deal.value(u"deal_value"_s).toDouble();
        if (activeStatuses.contains(status))
            ++activeCount;
        if (doneStatuses.contains(status))
            ++completedCount;
        if (isUpcoming(deal, today))
            upcoming << deal;
        // Earned and pending exclude each other, so a deal's value goes into at most one of the
        // two sums. A lead or cancelled deal that is not paid goes into neither.
        if (isEarned(deal))
            earnings.add(currencyOf(deal), value);
        else if (isPending(deal)) {
            pending << deal;
            outstanding.add(currencyOf(deal), value);
        }
    }
    // Soonest first, so that the cut below keeps the nearest campaigns; deals starting on the same
    // day stay in the order the store gave them. The pending list is not sorted and keeps the
    // store's order throughout.
    std::stable_sort(upcoming.begin(), upcoming.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(u"start_date"_s).toString() < b.value(u"start_date"_s).toString();
    });
    QJsonArray upcomingList;
    // mid() copes with a shorter list. With seven upcoming deals the list holds five while the
    // count still says seven.
    for (const auto &deal : upcoming.mid(0, dashboardListSize))
        upcomingList.append(summaryOf(deal));
    QJsonArray pendingList;
    for (const auto &deal : pending.mid(0, dashboardListSize)) {
        auto summary = summaryOf(deal);
        // No part payments are recorded, so what is due is the whole value.
        summary.insert(u"outstanding"_s, deal.value(u"deal_value"_s).toDouble());
        pendingList.append(summary);
    }
    return QJsonObject{
        {u"active_deals"_s, QJsonObject{{u"count"_s, activeCount}}},
        {u"upcoming_campaigns"_s, QJsonObject{{u"count"_s, upcoming.size()}, {u"deals"_s, upcomingList}}},
        {u"pending_payments"_s, QJsonObject{{u"count"_s, pending.size()}, {u"deals"_s, pendingList},
                                            {u"by_currency"_s, outstanding.toJson()}}},
        {u"completed_deals"_s, QJsonObject{{u"count"_s, completedCount}}},
        {u"total_earnings"_s, QJsonObject{{u"by_currency"_s, earnings.toJson()}}},
        {u"total_deals"_s, deals.size()}};
}

// A comma-separated list of known values; empty when the key is absent.
QStringList valuesOf(RequestContext &request, const QString &key, const QStringList &known, const QString &error)
{
    QStringList values;
    // Empty parts are skipped and spaces trimmed, so "lead,, paid" gives lead and paid. One
    // unknown value refuses the whole request instead of being dropped, which would quietly change
    // the filter.
    for (const auto &part : request.queryValue(key).split(u',', Qt::SkipEmptyParts)) {
        const auto value = part.trimmed();
        if (!known.contains(value))
            throw HttpError::unprocessable(error);
        values << value;
    }
    return values;
}

int boundedNumber(const QString &text, int fallback, int low, int high)
{
    bool ok = false;
    const auto number = text.toInt(&ok);
    // Empty text is tested before ok because toInt reports failure for it too; it means the
    // parameter was not given. Numbers out of range are refused, not clamped.
    if (text.isEmpty())
        return fallback;
    if (!ok || number < low || number > high)
        throw HttpError::unprocessable(u"page and limit must be whole numbers in range."_s);
    return number;
}

} // namespace

// The handlers keep a reference to the context, so it must outlive the router. Each handler
// creates its own store object on the shared database.
void registerBrandDealRoutes(Router &router, ServerContext &context)
{
    router.get(u"/brand-deals"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto sortBy = request.hasQuery(u"sort_by"_s) ? request.queryValue(u"sort_by"_s) : u"created_at"_s;
        const auto sortDir = request.hasQuery(u"sort_dir"_s) ? request.queryValue(u"sort_dir"_s) : u"desc"_s;
        if (!sortKeys.contains(sortBy))
            throw HttpError::unprocessable(u"Unknown sort field."_s);
        if (sortDir != u"asc"_s && sortDir != u"desc"_s)
            throw HttpError::unprocessable(u"sort_dir must be asc or desc."_s);
        const auto page = boundedNumber(request.queryValue(u"page"_s), 1, 1, 1000000);
        const auto limit = boundedNumber(request.queryValue(u"limit"_s), defaultPageSize, 1, maxPageSize);
        // Several values of one filter are alternatives, while the different filters must all
        // hold: status=lead,confirmed with payment_status=unpaid finds unpaid deals that are in
        // either status.
        const auto statuses = valuesOf(request, u"status"_s, dealStatuses, u"Unknown deal status."_s);
        const auto payments = valuesOf(request, u"payment_status"_s, paymentStatuses, u"Unknown payment status."_s);
        const auto brand = request.queryValue(u"brand_name"_s).trimmed();
        const auto startText = request.queryValue(u"start_from"_s);
        const auto startFrom = QDate::fromString(startText, Qt::ISODate);
        // Without this check a mistyped date would be invalid and so be taken below as no filter
        // at all.
        if (!startText.isEmpty() && !startFrom.isValid())
            throw HttpError::unprocessable(u"start_from must be a date (YYYY-MM-DD)."_s);

        QList<QJsonObject> matching;
        for (const auto &deal : BrandDealStore(context.database).deals(workspaceId)) {
            if (!statuses.isEmpty() && !statuses.contains(statusOf(deal)))
                continue;
            if (!payments.isEmpty() && !payments.contains(paymentOf(deal)))
                continue;
            if (!brand.isEmpty() && !deal.value(u"brand_name"_s).toString().contains(brand, Qt::CaseInsensitive))
                continue;
            if (startFrom.isValid()) {
                const auto start = QDate::fromString(deal.value(u"start_date"_s).toString().left(10), Qt::ISODate);
                // Once start_from is given, deals without a readable start date are left out.
                if (!start.isValid() || start < startFrom)
                    continue;
            }
            matching << deal;
        }
        std::stable_sort(matching.begin(), matching.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            const auto va = sortValue(a, sortBy);
            const auto vb = sortValue(b, sortBy);
            // Deals without the value (no start date yet) come last in either direction.
            const bool aMissing = isMissing(va);
            const bool bMissing = isMissing(vb);
            // When only one side is missing, a goes first exactly when b is the missing one,
            // whatever the direction. Two missing values fall through, compare as equal and keep
            // their order.
            if (aMissing != bMissing)
                return bMissing;
            // Descending swaps the arguments instead of negating the result; a negated less-than
            // would be true for equal values, which std::stable_sort does not allow.
            return sortDir == u"asc"_s ? lessThan(va, vb) : lessThan(vb, va);
        });
        // Counted after filtering and before paging, so the client can work out the number of
        // pages.
        const auto total = matching.size();
        // Page 3 with a limit of 50 starts at index 100. A page past the end gives an empty list,
        // not an error.
        const auto pageDeals = matching.mid(qsizetype(page - 1) * limit, limit);
        return Response::json(QJsonObject{{u"deals"_s, arrayOf(pageDeals)}, {u"total"_s, total},
                                          {u"page"_s, page}, {u"limit"_s, limit}});
    }, WorkspaceIn::Query));

    router.get(u"/brand-deals/dashboard"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        return Response::json(dashboardOf(BrandDealStore(context.database).deals(workspaceId), context.clock.now().date()));
    }, WorkspaceIn::Query));

    router.post(u"/brand-deals"_s, dealFields(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto fields = request.jsonObject();
        const auto workspaceId = fields.value(u"workspace_id"_s).toString();
        checkFields(fields, true);
        return Response::json(BrandDealStore(context.database)
                                  .create(workspaceId, request.user().uid, fields, stored::isoText(context.clock.now())));
    }, WorkspaceIn::Body));

    // Public because the token itself stands for the right checked when the link was made, which
    // lets a browser open the address directly. An unknown and an expired token get the same
    // answer.
    router.get(u"/brand-deals/files/{token}"_s, [&context](RequestContext &request) {
        const auto file = BrandDealStore(context.database).fileOfLink(request.param(u"token"_s), context.clock.nowMs());
        if (!file)
            throw HttpError::notFound(u"This download link is not valid or has expired."_s);
        QFile stored(QDir(folderOf(context)).filePath(file->storedName));
        if (!stored.open(QIODevice::ReadOnly))
            throw HttpError::notFound(u"The file is no longer there."_s);
        // Percent-encoding keeps the header plain ASCII for names with spaces, quotes or accents:
        // "my plan.pdf" is sent as my%20plan.pdf, the form that filename*=UTF-8'' calls for.
        const auto encodedName = QUrl::toPercentEncoding(file->filename);
        return Response::bytes(stored.readAll(), file->contentType.toLatin1())
            .withHeader("Content-Disposition", "attachment; filename*=UTF-8''" + encodedName)
            .withHeader("X-Content-Type-Options", "nosniff");
    }, Router::Access::Public);

    router.get(u"/brand-deals/{deal}"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        return Response::json(requireDeal(context, workspaceId, request.param(u"deal"_s)));
    }, WorkspaceIn::Query));

    router.patch(u"/brand-deals/{deal}"_s, dealFields(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto fields = request.jsonObject();
        const auto workspaceId = fields.value(u"workspace_id"_s).toString();
        // The fields are checked before the deal is looked up, so bad input answers 422 even when
        // the deal does not exist.
        checkFields(fields, false);
        const auto dealId = request.param(u"deal"_s);
        if (!BrandDealStore(context.database).update(workspaceId, dealId, fields, stored::isoText(context.clock.now())))
            throw HttpError::notFound(u"Brand deal not found."_s);
        // Reads the deal again so that the answer shows what is stored, including the fields this
        // edit did not send.
        return Response::json(requireDeal(context, workspaceId, dealId));
    }, WorkspaceIn::Body));

    router.del(u"/brand-deals/{deal}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto dealId = request.param(u"deal"_s);
        requireDeal(context, workspaceId, dealId);
        // remove() returns the disk names of the deal's files. They have to come from that call,
        // because nothing else here knows them once the deal is gone.
        for (const auto &name : BrandDealStore(context.database).remove(workspaceId, dealId))
            removeStoredFile(context, name);
        return Response::json(QJsonObject{{u"success"_s, true}});
    }, WorkspaceIn::Query));

    router.post(u"/brand-deals/{deal}/attachments"_s, BodyFields::multipart(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto dealId = request.param(u"deal"_s);
        requireDeal(context, workspaceId, dealId);
        const auto file = storeDealFile(context, request, workspaceId, dealId, u"attachment"_s);
        return Response::json(QJsonObject{{u"id"_s, file.id}, {u"filename"_s, file.filename},
                                          {u"content_type"_s, file.contentType}, {u"size"_s, file.size}});
    }, WorkspaceIn::Query));

    router.del(u"/brand-deals/{deal}/attachments/{attachment}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        BrandDealStore store(context.database);
        const auto file = store.file(workspaceId, request.param(u"deal"_s), request.param(u"attachment"_s));
        // Contracts share the file table and have ids of their own, so the kind is checked to keep
        // a contract from being deleted through the attachment route.
        if (!file || file->kind != u"attachment"_s)
            throw HttpError::notFound(u"Attachment not found."_s);
        // The row goes before the bytes, so a failure in the store leaves the file on disk and
        // still usable.
        store.removeFile(file->id);
        removeStoredFile(context, file->storedName);
        return Response::json(QJsonObject{{u"success"_s, true}});
    }, WorkspaceIn::Query));

    router.get(u"/brand-deals/{deal}/attachments/{attachment}/download"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto file = BrandDealStore(context.database)
                              .file(workspaceId, request.param(u"deal"_s), request.param(u"attachment"_s));
        if (!file || file->kind != u"attachment"_s)
            throw HttpError::notFound(u"Attachment not found."_s);
        return Response::json(downloadLink(context, *file));
    }, WorkspaceIn::Query));

    router.post(u"/brand-deals/{deal}/contract"_s, BodyFields::multipart(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto dealId = request.param(u"deal"_s);
        requireDeal(context, workspaceId, dealId);
        BrandDealStore store(context.database);
        // Must be read before the new file is stored, since afterwards the deal briefly has two
        // contract rows and the lookup might return the new one.
        const auto previous = store.contract(workspaceId, dealId);
        // Throws if the upload is refused, which leaves the previous contract in place. The old
        // one is removed only once its replacement is stored.
        storeDealFile(context, request, workspaceId, dealId, u"contract"_s);
        // One contract per deal: the new file replaces the old one.
        if (previous) {
            store.removeFile(previous->id);
            removeStoredFile(context, previous->storedName);
        }
        return Response::json(requireDeal(context, workspaceId, dealId));
    }, WorkspaceIn::Query));

    router.del(u"/brand-deals/{deal}/contract"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto dealId = request.param(u"deal"_s);
        requireDeal(context, workspaceId, dealId);
        BrandDealStore store(context.database);
        const auto contract = store.contract(workspaceId, dealId);
        // An existing deal without a contract also answers 404, but with its own message, which is
        // why requireDeal runs first.
        if (!contract)
            throw HttpError::notFound(u"This deal has no contract."_s);
        store.removeFile(contract->id);
        removeStoredFile(context, contract->storedName);
        return Response::json(QJsonObject{{u"success"_s, true}});
    }, WorkspaceIn::Query));

    router.get(u"/brand-deals/{deal}/contract/download"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspaceId = request.queryValue(u"workspace_id"_s);
        const auto dealId = request.param(u"deal"_s);
        requireDeal(context, workspaceId, dealId);
        const auto contract = BrandDealStore(context.database).contract(workspaceId, dealId);
        if (!contract)
            throw HttpError::notFound(u"This deal has no contract."_s);
        return Response::json(downloadLink(context, *contract));
    }, WorkspaceIn::Query));
}

} // namespace backend
