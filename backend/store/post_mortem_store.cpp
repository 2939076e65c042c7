/*
 * Stores post-mortem reports and the rules learned from them as JSON text beside a few table
 * columns. On reading, the JSON is parsed and the column values are laid over it, so callers get
 * one flat object. Reports are only ever added, while a rule is unique per workspace and rule key
 * and is rewritten in place when it is learned again.
 */
#include "store/post_mortem_store.h"
#include "store/stored_values.h"

#include "analytics/post_figures.h"
#include "store/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::compact;
using stored::isoText;

using stored::newId;

// ruleForm() reads these by position, so the order here and its indices must change together.
constexpr auto ruleColumns = "id, workspace_id, post_mortem_id, data, is_active, created_at, updated_at";

QJsonObject ruleForm(const QSqlQuery &query)
{
    // The JSON goes in first, so the columns win over keys of the same name. Text that does not
    // parse gives an empty object, leaving the column values alone.
    auto rule = QJsonDocument::fromJson(query.value(3).toString().toUtf8()).object();
    rule.insert(u"id"_s, query.value(0).toString());
    rule.insert(u"workspace_id"_s, query.value(1).toString());
    rule.insert(u"post_mortem_id"_s, query.value(2).isNull() ? QJsonValue(QJsonValue::Null)
                                                              : QJsonValue(query.value(2).toString()));
    rule.insert(u"is_active"_s, query.value(4).toInt() != 0);
    rule.insert(u"created_at"_s, query.value(5).toString());
    rule.insert(u"updated_at"_s, query.value(6).toString());
    return rule;
}

} // namespace

QJsonObject PostMortemStore::save(const QString &workspaceId, const QJsonObject &report, const QDateTime &now)
{
    const auto id = newId();
    _db.exec(u"INSERT INTO post_mortems (id, workspace_id, data, created_at) VALUES (?, ?, ?, ?)"_s,
             {id, workspaceId, compact(report), isoText(now)});
    // The returned copy carries the same three extra keys that latest() adds, while the stored
    // JSON stays as it was passed in.
    auto saved = report;
    saved.insert(u"id"_s, id);
    saved.insert(u"workspace_id"_s, workspaceId);
    saved.insert(u"created_at"_s, isoText(now));
    return saved;
}

QJsonObject PostMortemStore::latest(const QString &workspaceId)
{
    // The rowid settles ties between reports whose created_at text is equal.
    auto query = _db.exec(u"SELECT id, data, created_at FROM post_mortems WHERE workspace_id = ? "
                          "ORDER BY created_at DESC, rowid DESC LIMIT 1"_s,
                          {workspaceId});
    if (!query.next())
        return {};
    auto report = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
    report.insert(u"id"_s, query.value(0).toString());
    report.insert(u"workspace_id"_s, workspaceId);
    report.insert(u"created_at"_s, query.value(2).toString());
    return report;
}

void PostMortemStore::learn(const QString &workspaceId, const QString &postMortemId,
                            const post_figures::RuleDraft &rule, const QDateTime &now)
{
    const QJsonObject data{{u"category"_s, rule.category},
                           {u"rule_text"_s, rule.ruleText},
                           {u"evidence"_s, rule.evidence},
                           {u"confidence_score"_s, rule.confidence}};
    // A repeated rule_key in the same workspace becomes an update. The id, created_at and
    // is_active are absent from the SET list and keep their old values, and the new id generated
    // for the insert goes unused.
    _db.exec(u"INSERT INTO learned_rules (id, workspace_id, post_mortem_id, rule_key, data, is_active, "
             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?) "
             "ON CONFLICT (workspace_id, rule_key) DO UPDATE SET post_mortem_id = excluded.post_mortem_id, "
             "data = excluded.data, updated_at = excluded.updated_at"_s,
             {newId(), workspaceId, postMortemId, rule.key, compact(data), isoText(now), isoText(now)});
}

QJsonArray PostMortemStore::rules(const QString &workspaceId)
{
    // Learning a rule again leaves created_at alone, so the rule keeps its place in this order.
    auto query = _db.exec(u"SELECT %1 FROM learned_rules WHERE workspace_id = ? "
                          "ORDER BY created_at DESC, rowid"_s.arg(QLatin1String(ruleColumns)),
                          {workspaceId});
    QJsonArray list;
    while (query.next())
        list.append(ruleForm(query));
    return list;
}

QJsonObject PostMortemStore::rule(const QString &workspaceId, const QString &ruleId)
{
    // A rule of another workspace gives the same empty object as an unknown id.
    auto query = _db.exec(u"SELECT %1 FROM learned_rules WHERE id = ? AND workspace_id = ?"_s
                              .arg(QLatin1String(ruleColumns)),
                          {ruleId, workspaceId});
    return query.next() ? ruleForm(query) : QJsonObject();
}

void PostMortemStore::setRuleActive(const QString &ruleId, bool active, const QDateTime &now)
{
    _db.exec(u"UPDATE learned_rules SET is_active = ?, updated_at = ? WHERE id = ?"_s,
             {active ? 1 : 0, isoText(now), ruleId});
}

void PostMortemStore::removeRule(const QString &ruleId)
{
    // The switched-off state goes with the row: learning the same key later inserts a new, active
    // rule under a new id.
    _db.exec(u"DELETE FROM learned_rules WHERE id = ?"_s, {ruleId});
}

} // namespace backend
