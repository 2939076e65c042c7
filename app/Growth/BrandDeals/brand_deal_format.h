#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QJsonValue;
struct AppColors;

// Texts, numbers and groups the brand-deal screens share; no widget in sight.
namespace brand_deal_format {

// "USD 1500.00": the code, a blank and two decimals in the user's locale, without grouping.
QString money(const QString &currency, double amount);
// The amount typed into the editor, read in the user's locale (then the C locale); none when
// it is no number of at least 0. Blank reads as 0.
std::optional<double> readAmount(const QString &text);
// A stored amount as the editor shows it: 1500, 1500.5.
QString amountText(double amount);

// A stored date or date-time ("2025-03-01", "2025-03-01T00:00:00Z"); invalid when unreadable.
QDate readDate(const QJsonValue &value);
// "2025-03-01", or "Not set".
QString dateText(const QDate &date);

// "Date added ↓", "Value ↑", ...
QString sortLabel(const QString &sortBy, const QString &sortDir);

QColor statusColor(const QString &status, const AppColors &colors);

inline const QStringList currencies{QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"),
                                    QStringLiteral("INR"), QStringLiteral("CAD"), QStringLiteral("AUD")};
inline const QStringList platformIds{QStringLiteral("instagram"), QStringLiteral("linkedin"), QStringLiteral("youtube"),
                                     QStringLiteral("tiktok"),    QStringLiteral("twitter"),  QStringLiteral("other")};
inline const QStringList deliverableStatuses{QStringLiteral("pending"), QStringLiteral("submitted"),
                                             QStringLiteral("approved"), QStringLiteral("live")};

// The statuses of a deal still being worked on: the deals "Active Deals" counts ("lead" is not one).
inline const QStringList activeStatuses{QStringLiteral("negotiating"), QStringLiteral("confirmed"),
                                        QStringLiteral("in_progress"), QStringLiteral("awaiting_approval")};

inline const QColor amber{0xE8, 0xA9, 0x3B};
inline const QColor green{0x4C, 0xAF, 0x7D};
inline const QColor redAccent{0xFF, 0x52, 0x52};
inline const QColor bookingBlue{0x00, 0x6B, 0xFF};

} // namespace brand_deal_format
