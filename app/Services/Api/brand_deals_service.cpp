/*
 * Runs the brand deal calls against the backend and holds the fixed values and labels of the deal
 * and payment states. JSON and query calls go through sendPlain, uploads through sendFile, which
 * checks the file first. The answer then passes requireOk, which raises BrandDealsApiException for
 * any status but 200 before the body is used. Creating and updating put the workspace id in the
 * JSON body; the other calls put it in the query.
 */
#include "Services/Api/brand_deals_service.h"

#include "Services/Backend/backend_request.h"

#include <QFileInfo>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::FilePart;
using backend_request::MultipartBody;
using backend_request::Query;
using backend_request::Request;

namespace {

// Pairs the two lists by position, so they must have the same length and order. "in_progress" is
// at index 3 and gives labels.at(3), "In Progress". A value not in the list is returned unchanged,
// so a state this program does not know still shows as text.
QString labelFrom(const QStringList &values, const QStringList &labels, const QString &value)
{
    const auto index = values.indexOf(value);
    return index < 0 ? value : labels.at(index);
}

Query inWorkspace(const QString &workspaceId)
{
    return Query{{u"workspace_id"_s, workspaceId}};
}

QCoro::Task<Answer> sendPlain(const QByteArray method, const QString path, const Query query,
                              std::optional<QJsonValue> body = {})
{
    const Request request{.method = method, .path = path, .query = query, .body = body,
                          .headers = backend_request::HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

// Refuses a file the backend would turn away before a byte of it is read.
void checkFile(const QString &filePath)
{
    // A folder or a missing path fails isFile. A file of exactly the maximum size passes, as only
    // a larger one is refused. The limit in the message comes from whole-number division, so
    // 10485760 bytes would read as 10 MB.
    const QFileInfo info(filePath);
    if (!info.isFile() || !info.isReadable())
        throw BrandDealsApiException(u"The file could not be read."_s);
    if (info.size() > BrandDealsService::maxFileBytes)
        throw BrandDealsApiException(u"The file is larger than %1 MB."_s.arg(BrandDealsService::maxFileBytes / (1024 * 1024)));
}

QCoro::Task<Answer> sendFile(const QString path, const Query query, const QString filePath, const QString fileName)
{
    // This must come before the request, since the part below carries only the path and no bytes.
    // The file has to stay in place until the send has read it. The name sent is the caller's and
    // may differ from the one on disk.
    checkFile(filePath);
    MultipartBody body;
    body.files << FilePart{.field = u"file"_s, .fileName = fileName, .filePath = filePath};
    const Request request{.method = "POST", .path = path, .query = query, .multipart = body,
                          .headers = backend_request::HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

// Gives back the same answer so that calls can be chained, as in requireOk(answer).object(). The
// result is a reference, so the answer must outlive its use.
const Answer &requireOk(const Answer &answer)
{
    if (answer.status != 200)
        brand_deals_service::_throwFromResponse(answer);
    return answer;
}

QString urlOf(const Answer &answer)
{
    // A url that is missing, null or not text raises AppError even though the status was 200. An
    // empty string passes, as only the type is checked.
    const auto url = answer.object().value(u"url"_s);
    if (!url.isString())
        throw AppError(u"Unexpected answer from the server: no download link."_s);
    return url.toString();
}

QString dealPath(const QString &pattern, const QString &dealId)
{
    return backend_request::path(pattern, dealId);
}

} // namespace

namespace DealStatus {

// The order matters: label() finds its text by the position of the value here. A new state needs
// its label at the same index in the list below. The static list is built on first use and lives
// until the program ends, so the returned reference stays valid.
const QStringList &values()
{
    static const QStringList list{u"lead"_s,        u"negotiating"_s,       u"confirmed"_s, u"in_progress"_s,
                                  u"awaiting_approval"_s, u"completed"_s, u"paid"_s,      u"cancelled"_s};
    return list;
}

QString label(const QString &value)
{
    static const QStringList labels{u"Lead"_s,      u"Negotiating"_s, u"Confirmed"_s, u"In Progress"_s,
                                    u"Awaiting Approval"_s, u"Completed"_s, u"Paid"_s, u"Cancelled"_s};
    return labelFrom(values(), labels, value);
}

} // namespace DealStatus

namespace PaymentStatus {

// Tied by position to the labels in this namespace, in the same way as the deal states:
// "partially_paid" and "Partially Paid" are both at index 2.
const QStringList &values()
{
    static const QStringList list{u"unpaid"_s, u"invoiced"_s, u"partially_paid"_s, u"paid"_s, u"overdue"_s};
    return list;
}

QString label(const QString &value)
{
    static const QStringList labels{u"Unpaid"_s, u"Invoiced"_s, u"Partially Paid"_s, u"Paid"_s, u"Overdue"_s};
    return labelFrom(values(), labels, value);
}

} // namespace PaymentStatus

namespace brand_deals_service {

// Does not return normally: each path ends in the throw, and requireOk relies on that to stop a
// refused answer.
void _throwFromResponse(const Answer &answer)
{
    // The raw body is the starting message and is replaced only when the body is a JSON object
    // with a detail that is not null. So {"error":"x"} is raised as that very text, and an empty
    // body gives an empty message.
    QString detail = QString::fromUtf8(answer.body);
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const auto value = document.object().value(u"detail"_s);
        if (!value.isUndefined() && !value.isNull())
            detail = backend_request::detailText(value);
    }
    throw BrandDealsApiException(detail);
}

} // namespace brand_deals_service

QCoro::Task<QJsonObject> BrandDealsService::listDeals(QString workspaceId, BrandDealListFilter filter)
{
    Query query{{u"workspace_id"_s, workspaceId},
                {u"sort_by"_s, filter.sortBy},
                {u"sort_dir"_s, filter.sortDir},
                {u"page"_s, QString::number(filter.page)},
                {u"limit"_s, QString::number(pageSize)}};
    // Several states go into one parameter joined by commas, such as "lead,paid". An empty
    // selection leaves the parameter out, so it adds no condition.
    if (!filter.statuses.isEmpty())
        query.append({u"status"_s, filter.statuses.join(u',')});
    if (!filter.paymentStatuses.isEmpty())
        query.append({u"payment_status"_s, filter.paymentStatuses.join(u',')});
    if (filter.brandName && !filter.brandName->isEmpty())
        query.append({u"brand_name"_s, *filter.brandName});
    // An invalid date would turn into empty text, so it is left out just like a missing one.
    if (filter.startFrom && filter.startFrom->isValid())
        query.append({u"start_from"_s, filter.startFrom->toString(Qt::ISODate)});
    const auto answer = co_await sendPlain("GET", u"/brand-deals"_s, query);
    co_return requireOk(answer).object();
}

QCoro::Task<QJsonObject> BrandDealsService::dashboard(QString workspaceId)
{
    const auto answer = co_await sendPlain("GET", u"/brand-deals/dashboard"_s, inWorkspace(workspaceId));
    co_return requireOk(answer).object();
}

QCoro::Task<QJsonObject> BrandDealsService::getDeal(QString dealId, QString workspaceId)
{
    const auto answer = co_await sendPlain("GET", dealPath(u"/brand-deals/%1"_s, dealId), inWorkspace(workspaceId));
    co_return requireOk(answer).object();
}

QCoro::Task<QJsonObject> BrandDealsService::createDeal(QJsonObject fields, QString workspaceId)
{
    QJsonObject body = fields;
    // insert replaces an existing key, so the workspace argument wins over any workspace_id
    // already in the fields. The same holds in updateDeal.
    body.insert(u"workspace_id"_s, workspaceId);
    const auto answer = co_await sendPlain("POST", u"/brand-deals"_s, Query(), body);
    co_return requireOk(answer).object();
}

QCoro::Task<QJsonObject> BrandDealsService::updateDeal(QString dealId, QJsonObject fields, QString workspaceId)
{
    QJsonObject body = fields;
    body.insert(u"workspace_id"_s, workspaceId);
    // Only the caller's fields and the workspace id are sent. Nothing is filled in for keys the
    // caller left out.
    const auto answer = co_await sendPlain("PATCH", dealPath(u"/brand-deals/%1"_s, dealId), Query(), body);
    co_return requireOk(answer).object();
}

QCoro::Task<> BrandDealsService::deleteDeal(QString dealId, QString workspaceId)
{
    const auto answer = co_await sendPlain("DELETE", dealPath(u"/brand-deals/%1"_s, dealId), inWorkspace(workspaceId));
    // The returned answer is not needed; the call is there to raise when the backend refuses the
    // deletion.
    requireOk(answer);
}

QCoro::Task<QJsonObject> BrandDealsService::addAttachment(QString filePath, QString dealId, QString fileName,
                                                          QString workspaceId)
{
    const auto answer = co_await sendFile(dealPath(u"/brand-deals/%1/attachments"_s, dealId), inWorkspace(workspaceId),
                                          filePath, fileName);
    co_return requireOk(answer).object();
}

QCoro::Task<> BrandDealsService::deleteAttachment(QString attachmentId, QString dealId, QString workspaceId)
{
    const auto answer =
        co_await sendPlain("DELETE", backend_request::path(u"/brand-deals/%1/attachments/%2"_s, dealId, attachmentId),
                           inWorkspace(workspaceId));
    requireOk(answer);
}

QCoro::Task<QString> BrandDealsService::getAttachmentDownloadUrl(QString attachmentId, QString dealId,
                                                                 QString workspaceId)
{
    const auto answer = co_await sendPlain(
        "GET", backend_request::path(u"/brand-deals/%1/attachments/%2/download"_s, dealId, attachmentId),
        inWorkspace(workspaceId));
    // Gives only the link; fetching the file is up to the caller. requireOk runs first, so a
    // refusal is reported with the server's text and not as a missing link.
    co_return urlOf(requireOk(answer));
}

QCoro::Task<QJsonObject> BrandDealsService::uploadContract(QString filePath, QString dealId, QString fileName,
                                                           QString workspaceId)
{
    // A contract is addressed by its deal alone and has no id of its own, unlike an attachment.
    // Deleting and downloading it therefore need just the deal and the workspace.
    const auto answer = co_await sendFile(dealPath(u"/brand-deals/%1/contract"_s, dealId), inWorkspace(workspaceId),
                                          filePath, fileName);
    co_return requireOk(answer).object();
}

QCoro::Task<> BrandDealsService::deleteContract(QString dealId, QString workspaceId)
{
    const auto answer =
        co_await sendPlain("DELETE", dealPath(u"/brand-deals/%1/contract"_s, dealId), inWorkspace(workspaceId));
    requireOk(answer);
}

QCoro::Task<QString> BrandDealsService::getContractDownloadUrl(QString dealId, QString workspaceId)
{
    const auto answer = co_await sendPlain("GET", dealPath(u"/brand-deals/%1/contract/download"_s, dealId),
                                           inWorkspace(workspaceId));
    co_return urlOf(requireOk(answer));
}
