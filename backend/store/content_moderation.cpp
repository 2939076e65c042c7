/*
 * Checks generations against a list of terms and keeps the resulting flags until someone resolves
 * them. flagIfMatched gathers the texts, compares them with terms() and stores at most one open
 * flag per call. openFlags lists what is waiting; flagData gives a flag's stored data, which the
 * caller hands to resolve together with the chosen action. The descriptive fields live in a JSON
 * column, while status and times have columns of their own.
 */
#include "store/content_moderation.h"

#include "store/database.h"
#include "store/stored_values.h"
#include "store/system_settings_store.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend::content_moderation {

namespace {

constexpr int kSnippetLength = 280;
const QString kDefaultTerms = u"scam,counterfeit,fake giveaway,hate speech,self-harm"_s;

// The texts of a generation, nested ones included, in their order.
void collectTexts(const QJsonValue &value, QStringList &texts)
{
    // Numbers, booleans and nulls match no branch and add nothing. Object keys are not collected
    // either, only their values.
    if (value.isString()) {
        texts.append(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectTexts(item, texts);
    } else if (value.isObject()) {
        for (const QJsonValue &item : value.toObject())
            collectTexts(item, texts);
    }
}

} // namespace

QStringList terms(Database &database)
{
    // The default applies only when the setting is absent. A setting that is stored but blank
    // gives no terms, and then nothing is flagged.
    const QString list = SystemSettingsStore(database).value(u"moderation_terms"_s).value_or(kDefaultTerms);
    QStringList found;
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        // Lower case is needed because the match runs against lowered text. Blank parts are
        // dropped after trimming, since an empty term would be found in every text: "Scam, ,Hate
        // Speech" gives "scam" and "hate speech".
        const QString term = part.trimmed().toLower();
        if (!term.isEmpty())
            found.append(term);
    }
    return found;
}

bool flagIfMatched(Database &database, const QString &uid, const QString &generationId, const QString &type,
                   const QJsonObject &fields, const QDateTime &now)
{
    QStringList texts;
    collectTexts(fields, texts);
    // The line break between texts keeps a term such as "hate speech" from matching across the end
    // of one field and the start of the next.
    const QString text = texts.join(u"\n"_s);
    const QString lowered = text.toLower();
    // The order of the term list decides, not the position in the text: the first term found names
    // the flag and ends the search.
    for (const QString &term : terms(database)) {
        const qsizetype at = lowered.indexOf(term);
        if (at < 0)
            continue;
        // The excerpt starts a little before the match so the reviewer sees it in context.
        const qsizetype from = std::max<qsizetype>(0, at - 60);
        // A match at 100 starts the excerpt at 40, one at 20 starts it at 0. simplified() runs
        // after the cut and folds line breaks and repeated spaces, so the snippet can be shorter
        // than kSnippetLength.
        const QJsonObject data{
            {u"reason"_s, u"Flagged Generation: \"%1\""_s.arg(term)},
            {u"content_snippet"_s, text.mid(from, kSnippetLength).simplified()},
            {u"generation_id"_s, generationId},
            {u"generation_type"_s, type},
            {u"uid"_s, uid},
        };
        database.exec(u"INSERT INTO content_flags (id, data, status, created_at) VALUES (?, ?, 'open', ?)"_s,
                      {QUuid::createUuid().toString(QUuid::WithoutBraces), stored::compact(data), stored::isoText(now)});
        return true;
    }
    return false;
}

QJsonArray openFlags(Database &database)
{
    auto query = database.exec(u"SELECT id, data, status, created_at, resolved_at FROM content_flags "
                               u"WHERE status = 'open' ORDER BY created_at DESC"_s);
    QJsonArray flags;
    while (query.next()) {
        // The columns are inserted after parsing so that they win over keys of the same name in
        // the stored data.
        auto flag = stored::parsedObject(query.value(1).toString());
        flag.insert(u"id"_s, query.value(0).toString());
        flag.insert(u"status"_s, query.value(2).toString());
        flag.insert(u"created_at"_s, query.value(3).toString());
        flag.insert(u"resolved_at"_s, query.value(4).isNull() ? QJsonValue::Null : QJsonValue(query.value(4).toString()));
        flags.append(flag);
    }
    return flags;
}

std::optional<QJsonObject> flagData(Database &database, const QString &flagId)
{
    auto query = database.exec(u"SELECT data FROM content_flags WHERE id = ?"_s, {flagId});
    if (!query.next())
        return std::nullopt;
    return stored::parsedObject(query.value(0).toString());
}

void resolve(Database &database, const QString &flagId, const QString &action, QJsonObject data, const QDateTime &now)
{
    // Only "remove" deletes the generation; any other action just closes the flag. If the
    // generation is already gone the delete matches nothing and the flag is still resolved.
    if (action == u"remove"_s && data.value(u"generation_id"_s).isString())
        database.exec(u"DELETE FROM generations WHERE id = ?"_s, {data.value(u"generation_id"_s).toString()});
    data.insert(u"resolution"_s, action);
    // Replaces the whole data column, so the caller must pass the complete object from flagData;
    // fields left out would be lost.
    database.exec(u"UPDATE content_flags SET status = 'resolved', data = ?, resolved_at = ? WHERE id = ?"_s,
                  {stored::compact(data), stored::isoText(now), flagId});
}

} // namespace backend::content_moderation
