/*
 * Reads the results of completed jobs back from the jobs table as JSON objects, each lookup
 * passing its own query to one shared helper.
 */
#include "store/published_results.h"

#include "store/database.h"

#include <QJsonDocument>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend::published_results {

namespace {

// No row, a NULL result and text that isn't a JSON object all give nullopt, so a caller can't tell
// them apart.
std::optional<QJsonObject> savedResult(Database &database, const QString &sql, const QString &key)
{
    const QVariant stored = database.scalar(sql, {key});
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QJsonObject> trendReport(Database &database, const QString &jobId)
{
    return savedResult(database, u"SELECT result FROM jobs WHERE id = ? AND feature = 'trend_hacker' AND status = 'completed'"_s,
                       jobId);
}

std::optional<QJsonObject> pitchDeck(Database &database, const QString &slug)
{
    // Several decks may share a slug: of two finished at 100 and 200, the one finished at 200 is
    // given.
    return savedResult(database,
                       u"SELECT result FROM jobs WHERE feature = 'pitch_deck' AND status = 'completed' "
                       "AND json_extract(result, '$.slug') = ? ORDER BY finished_ms DESC LIMIT 1"_s,
                       slug);
}

} // namespace backend::published_results
