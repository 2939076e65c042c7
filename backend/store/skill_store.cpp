/*
 * Stores a workspace's skills as one JSON text per row, with the ids and times in columns of their
 * own. Writes go through a fixed list of field names, so other keys never reach the JSON. Reads
 * merge the columns into the parsed object, and update strips them again before it saves. A
 * separate lookup fetches the records a skill may be learned from.
 */
#include "store/skill_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUuid>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Copies only the known fields. A field that is missing stays missing, and values are not checked
// for type.
QJsonObject kept(const QJsonObject &fields)
{
    QJsonObject data;
    for (const auto &key : SkillStore::fieldKeys()) {
        if (fields.contains(key))
            data.insert(key, fields.value(key));
    }
    return data;
}

// Columns are read by position, so this must change together with skillColumns. They are inserted
// after the JSON is parsed and win over keys of the same name in it.
QJsonObject skillFrom(QSqlQuery &query)
{
    auto skill = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object();
    skill.insert(u"id"_s, query.value(0).toString());
    skill.insert(u"workspace_id"_s, query.value(1).toString());
    skill.insert(u"created_at"_s, query.value(3).toString());
    skill.insert(u"updated_at"_s, query.value(4).toString());
    return skill;
}

const QString skillColumns = u"id, workspace_id, data, created_at, updated_at"_s;

} // namespace

const QStringList &SkillStore::fieldKeys()
{
    static const QStringList keys{u"name"_s, u"description"_s, u"instructions"_s, u"icon"_s, u"category"_s};
    return keys;
}

QJsonObject SkillStore::create(const QString &workspaceId, const QJsonObject &fields, const QString &now)
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _db.exec(u"INSERT INTO workspace_skills (id, workspace_id, data, created_at, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
             {id, workspaceId, stored::compact(kept(fields)), now, now});
    // Reading the row back gives the answer the same form as any other read; the dereference
    // relies on the insert having succeeded.
    return *skill(workspaceId, id);
}

std::optional<QJsonObject> SkillStore::skill(const QString &workspaceId, const QString &id)
{
    auto query = _db.exec(u"SELECT "_s + skillColumns + u" FROM workspace_skills WHERE id = ? AND workspace_id = ?"_s,
                          {id, workspaceId});
    if (!query.next())
        return std::nullopt;
    return skillFrom(query);
}

QList<QJsonObject> SkillStore::skills(const QString &workspaceId)
{
    auto query = _db.exec(u"SELECT "_s + skillColumns
                              + u" FROM workspace_skills WHERE workspace_id = ? ORDER BY created_at, rowid"_s,
                          {workspaceId});
    QList<QJsonObject> list;
    while (query.next())
        list.append(skillFrom(query));
    return list;
}

bool SkillStore::update(const QString &workspaceId, const QString &id, const QJsonObject &fields, const QString &now)
{
    auto current = skill(workspaceId, id);
    if (!current)
        return false;
    // Merges into the stored fields: with name "A" and icon "x" stored, sending name "B" and an id
    // gives name "B" and icon "x", and the id is dropped.
    QJsonObject data = kept(*current);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (fieldKeys().contains(it.key()))
            data.insert(it.key(), it.value());
    }
    _db.exec(u"UPDATE workspace_skills SET data = ?, updated_at = ? WHERE id = ? AND workspace_id = ?"_s,
             {stored::compact(data), now, id, workspaceId});
    return true;
}

bool SkillStore::remove(const QString &workspaceId, const QString &id)
{
    if (!skill(workspaceId, id))
        return false;
    _db.exec(u"DELETE FROM workspace_skills WHERE id = ? AND workspace_id = ?"_s, {id, workspaceId});
    return true;
}

// Searches by id alone, unlike the skill methods. It checks no access, so the caller must compare
// the workspace and owner it returns.
std::optional<SkillStore::SourceRecord> SkillStore::source(Source table, const QString &id)
{
    // The three queries keep the same column order; generations have no workspace, so NULL fills
    // its place and reads as empty.
    const auto sql = table == Source::Post      ? u"SELECT data, workspace_id, author_uid FROM social_posts WHERE id = ?"_s
                     : table == Source::Project ? u"SELECT data, workspace_id, owner_uid FROM projects WHERE id = ?"_s
                                                : u"SELECT data, NULL, uid FROM generations WHERE id = ?"_s;
    auto query = _db.exec(sql, {id});
    if (!query.next())
        return std::nullopt;
    return SourceRecord{stored::parsedObject(query.value(0).toString()), query.value(1).toString(), query.value(2).toString()};
}

} // namespace backend
