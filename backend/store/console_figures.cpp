/*
 * Computes the operators' console figures and account list directly from the tables, across all
 * workspaces and without keeping anything between calls. stats runs one count after another, so
 * its numbers are not a single snapshot unless the caller provides one. users picks one of two
 * queries, depending on whether there is a search text, and maps both through the same columns.
 */
#include "store/console_figures.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend::console_figures {

namespace {

qint64 countOf(Database &database, const QString &sql, const QVariantList &values = {})
{
    return database.scalar(sql, values).toLongLong();
}

// Finished jobs that succeeded, as a percentage text; none before any job has finished.
QJsonValue jobSuccessRate(Database &database)
{
    // Jobs in other states are left out of both counts, so waiting work does not lower the rate.
    // Two completed and one failed give "66.7%". The early return also prevents a division by
    // zero.
    const auto finished = countOf(database, u"SELECT COUNT(*) FROM jobs WHERE status IN ('completed', 'failed')"_s);
    if (finished == 0)
        return QJsonValue::Null;
    const auto completed = countOf(database, u"SELECT COUNT(*) FROM jobs WHERE status = 'completed'"_s);
    return u"%1%"_s.arg(100.0 * double(completed) / double(finished), 0, 'f', 1);
}

// LIKE with the user's text as a literal.
QString likePattern(const QString &text)
{
    QString escaped = text;
    // The backslash must be doubled first; done last, it would also double the ones added before %
    // and _. The text 5%_a becomes %5\%\_a%, where only the outer signs are wildcards.
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

// Account times are numbers of milliseconds, and both NULL and 0 mean "not set", so the console
// gets null instead of a date in 1970.
QJsonValue msText(const QVariant &ms)
{
    return ms.isNull() || ms.toLongLong() == 0
               ? QJsonValue(QJsonValue::Null)
               : QJsonValue(stored::isoText(QDateTime::fromMSecsSinceEpoch(ms.toLongLong(), Qt::UTC)));
}

} // namespace

QJsonObject stats(Database &database, qint64 activeSinceMs)
{
    // Accounts with a NULL last_login_at fail the comparison and are not active. The length of the
    // window is up to the caller, despite the 30d in the key.
    return QJsonObject{
        {u"total_users"_s, countOf(database, u"SELECT COUNT(*) FROM users"_s)},
        {u"active_users_30d"_s, countOf(database, u"SELECT COUNT(*) FROM users WHERE last_login_at >= ?"_s, {activeSinceMs})},
        {u"total_generations"_s, countOf(database, u"SELECT COUNT(*) FROM generations"_s)
                                     + countOf(database, u"SELECT COUNT(*) FROM jobs"_s)},
        {u"job_success_rate"_s, jobSuccessRate(database)},
        {u"open_flags"_s, countOf(database, u"SELECT COUNT(*) FROM content_flags WHERE status = 'open'"_s)},
    };
}

QJsonArray users(Database &database, const QString &text, int limit)
{
    // Both queries must select the same columns in the same order, because the loop below reads
    // them by position. ESCAPE names the backslash that likePattern inserts; without it the
    // escaped signs would not be taken literally.
    auto query = text.isEmpty()
                     ? database.exec(u"SELECT uid, email, display_name, email_verified, disabled, created_at, last_login_at "
                                     u"FROM users ORDER BY created_at DESC LIMIT ?"_s,
                                     {limit})
                     : database.exec(u"SELECT uid, email, display_name, email_verified, disabled, created_at, last_login_at "
                                     u"FROM users WHERE email LIKE ? ESCAPE '\\' OR display_name LIKE ? ESCAPE '\\' "
                                     u"ORDER BY created_at DESC LIMIT ?"_s,
                                     {likePattern(text), likePattern(text), limit});
    QJsonArray users;
    while (query.next()) {
        // disabled and is_banned are two names for the same column, so they cannot differ.
        users.append(QJsonObject{
            {u"uid"_s, query.value(0).toString()},
            {u"email"_s, query.value(1).toString()},
            {u"display_name"_s, query.value(2).toString()},
            {u"email_verified"_s, query.value(3).toInt() != 0},
            {u"disabled"_s, query.value(4).toInt() != 0},
            {u"is_banned"_s, query.value(4).toInt() != 0},
            {u"created_at"_s, msText(query.value(5))},
            {u"last_login_at"_s, msText(query.value(6))},
        });
    }
    return users;
}

} // namespace backend::console_figures
