/*
 * Converts between stored or typed values and the texts and colours shown for a deal. Amounts are
 * written in the user's locale without grouping, and typed ones are read back with a fallback to
 * the C locale. Input that cannot be read comes back as an empty optional or an invalid date,
 * which callers must test. The functions keep no state.
 */
#include "Growth/BrandDeals/brand_deal_format.h"

#include "Theme/app_colors.h"

#include <QDateTime>
#include <QJsonValue>
#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace brand_deal_format {

QString money(const QString &currency, double amount)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return currency + u' ' + locale.toString(amount, 'f', 2);
}

std::optional<double> readAmount(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // An exponent ("1e9") is no way to write a fee, and one slipped key makes it a billion.
    if (trimmed.contains(u'e', Qt::CaseInsensitive))
        return std::nullopt;
    bool ok = false;
    // In a German locale "1500,5" is read at once; "1500.5" fails there, as its point is a
    // misplaced group separator, and the C locale then reads it as 1500.5.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // "inf" and "nan" can parse as doubles, hence the test for a finite value.
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

QString amountText(double amount)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    return locale.toString(amount, 'g', 15);
}

QDate readDate(const QJsonValue &value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // The day is taken as written, with no time zone shift: "2025-03-01T23:00:00Z" gives
    // 2025-03-01.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (text.size() <= 10)
        return date;
    // A full date-time is read as one, so that a bad time still counts as unreadable.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    return moment.isValid() ? date : QDate();
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : u"Not set"_s;
}

QString sortLabel(const QString &sortBy, const QString &sortDir)
{
    QString name = u"Date added"_s;
    if (sortBy == u"deal_value"_s)
        name = u"Value"_s;
    else if (sortBy == u"start_date"_s)
        name = u"Start date"_s;
    else if (sortBy == u"brand_name"_s)
        name = u"Brand"_s;
    return name + (sortDir == u"desc"_s ? u" ↓"_s : u" ↑"_s);
}

QColor statusColor(const QString &status, const AppColors &colors)
{
    if (status == u"negotiating"_s || status == u"awaiting_approval"_s)
        return amber;
    if (status == u"confirmed"_s)
        return colors.primaryDark;
    if (status == u"in_progress"_s)
        return colors.primary;
    if (status == u"completed"_s || status == u"paid"_s)
        return green;
    if (status == u"cancelled"_s)
        return redAccent;
    // A status without a branch above, such as "lead", gets this neutral colour.
    return colors.textTertiary;
}

} // namespace brand_deal_format
