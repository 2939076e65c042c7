#pragma once

// The client of the brand-deals pipeline: deals, their attachments and one contract per deal.

#include "Utils/app_error.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend_request { struct Answer; }

// Every failing brand-deals operation raises this; detail() is the server's message, else the
// whole failure body.
class BrandDealsApiException : public AppError {
public:
    explicit BrandDealsApiException(const QString &detail) : AppError(detail) {}
    const QString &detail() const { return message(); }
};

namespace DealStatus {
const QStringList &values();
QString label(const QString &value);
} // namespace DealStatus

namespace PaymentStatus {
const QStringList &values();
QString label(const QString &value);
} // namespace PaymentStatus

namespace brand_deals_service {
[[noreturn]] void _throwFromResponse(const backend_request::Answer &answer);
} // namespace brand_deals_service

// The list screen's filters, order and page; empty filters are left out of the query. Several
// statuses (or payment statuses) match a deal that has any of them.
struct BrandDealListFilter {
    QStringList statuses{};
    QStringList paymentStatuses{};
    std::optional<QString> brandName{};
    // Only deals that start on this day or later.
    std::optional<QDate> startFrom{};
    QString sortBy = QStringLiteral("created_at");
    QString sortDir = QStringLiteral("desc");
    int page = 1;
};

class BrandDealsService {
public:
    BrandDealsService() = delete;

    static constexpr int pageSize = 50;
    // The largest contract or attachment the backend keeps; larger files are refused unread.
    static constexpr qint64 maxFileBytes = qint64(20) * 1024 * 1024;

    static QCoro::Task<QJsonObject> listDeals(QString workspaceId, BrandDealListFilter filter = BrandDealListFilter());
    static QCoro::Task<QJsonObject> dashboard(QString workspaceId);
    static QCoro::Task<QJsonObject> getDeal(QString dealId, QString workspaceId);
    static QCoro::Task<QJsonObject> createDeal(QJsonObject fields, QString workspaceId);
    static QCoro::Task<QJsonObject> updateDeal(QString dealId, QJsonObject fields, QString workspaceId);
    static QCoro::Task<> deleteDeal(QString dealId, QString workspaceId);
    // Uploads stream the file at the path from the disk.
    static QCoro::Task<QJsonObject> addAttachment(QString filePath, QString dealId, QString fileName,
                                                  QString workspaceId);
    static QCoro::Task<> deleteAttachment(QString attachmentId, QString dealId, QString workspaceId);
    static QCoro::Task<QString> getAttachmentDownloadUrl(QString attachmentId, QString dealId, QString workspaceId);
    static QCoro::Task<QJsonObject> uploadContract(QString filePath, QString dealId, QString fileName,
                                                   QString workspaceId);
    static QCoro::Task<> deleteContract(QString dealId, QString workspaceId);
    static QCoro::Task<QString> getContractDownloadUrl(QString dealId, QString workspaceId);
};
