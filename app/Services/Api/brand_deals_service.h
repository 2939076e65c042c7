#pragma once

// The client of the brand-deals pipeline: deals, their attachments and one contract per deal.

#include "Utils/app_error.h"

#include <QByteArray>
#include <QCoroTask>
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

// The list screen's filters and order; null filters are left out of the query.
struct BrandDealListFilter {
    std::optional<QString> status{};
    std::optional<QString> paymentStatus{};
    std::optional<QString> brandName{};
    QString sortBy = QStringLiteral("created_at");
    QString sortDir = QStringLiteral("desc");
};

class BrandDealsService {
public:
    BrandDealsService() = delete;

    static QCoro::Task<QJsonObject> listDeals(QString workspaceId, BrandDealListFilter filter = {});
    static QCoro::Task<QJsonObject> dashboard(QString workspaceId);
    static QCoro::Task<QJsonObject> getDeal(QString dealId, QString workspaceId);
    static QCoro::Task<QJsonObject> createDeal(QJsonObject fields, QString workspaceId);
    static QCoro::Task<QJsonObject> updateDeal(QString dealId, QJsonObject fields, QString workspaceId);
    static QCoro::Task<> deleteDeal(QString dealId, QString workspaceId);
    static QCoro::Task<QJsonObject> addAttachment(QByteArray fileBytes, QString dealId, QString fileName,
                                                  QString workspaceId);
    static QCoro::Task<> deleteAttachment(QString attachmentId, QString dealId, QString workspaceId);
    static QCoro::Task<QString> getAttachmentDownloadUrl(QString attachmentId, QString dealId, QString workspaceId);
    static QCoro::Task<QJsonObject> uploadContract(QByteArray fileBytes, QString dealId, QString fileName,
                                                   QString workspaceId);
    static QCoro::Task<> deleteContract(QString dealId, QString workspaceId);
    static QCoro::Task<QString> getContractDownloadUrl(QString dealId, QString workspaceId);
};
