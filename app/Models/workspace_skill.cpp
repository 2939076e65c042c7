/*
 * Reads and writes a workspace's prompt skills, with a full JSON form and a smaller one for
 * export. Reading goes through three helpers built on one another: textFormOf separates absent
 * from present values, textOr adds a fallback and timeOf parses a date. Reading back an export
 * leaves the id and workspace id empty and the times unset.
 */
#include "Models/workspace_skill.h"

#include "Utils/iso_time.h"
#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> textFormOf(const QJsonObject &json, QLatin1StringView key)
{
    const QJsonValue value = json.value(key);
    if (json_read::isAbsent(value))
        return std::nullopt;
    return json_read::textForm(value);
}

// An empty text takes the fallback too, so a skill stored with icon "" gets the default icon. Name
// and description use value_or instead, which keeps an empty text.
QString textOr(const QJsonObject &json, QLatin1StringView key, const QString &fallback)
{
    const std::optional<QString> text = textFormOf(json, key);
    return text && !text->isEmpty() ? *text : fallback;
}

// Text that does not parse leaves the time unset, so the rest of the skill still loads.
std::optional<QDateTime> timeOf(const QJsonObject &json, QLatin1StringView key)
{
    const std::optional<QString> text = textFormOf(json, key);
    return text ? iso_time::parse(*text) : std::nullopt;
}

} // namespace

WorkspaceSkill WorkspaceSkill::fromJson(const QJsonObject &json)
{
    WorkspaceSkill s;
    s.id = textFormOf(json, "id"_L1).value_or(QString());
    s.workspaceId = textFormOf(json, "workspace_id"_L1).value_or(QString());
    s.name = textFormOf(json, "name"_L1).value_or(QString());
    s.description = textFormOf(json, "description"_L1).value_or(QString());
    s.instructions = textFormOf(json, "instructions"_L1).value_or(QString());
    // The fallback is the struct's own default, which the new object still holds at this point.
    s.icon = textOr(json, "icon"_L1, s.icon);
    s.category = textOr(json, "category"_L1, s.category);
    s.workspaceName = textFormOf(json, "workspace_name"_L1);
    s.createdAt = timeOf(json, "created_at"_L1);
    s.updatedAt = timeOf(json, "updated_at"_L1);
    return s;
}

QJsonObject WorkspaceSkill::toJson() const
{
    QJsonObject json{
        {u"id"_s, id},
        {u"workspace_id"_s, workspaceId},
        {u"name"_s, name},
        {u"description"_s, description},
        {u"instructions"_s, instructions},
        {u"icon"_s, icon},
        {u"category"_s, category},
    };
    // Optional entries are added only when they hold something; the seven above are written even
    // when empty.
    if (workspaceName)
        json.insert(u"workspace_name"_s, *workspaceName);
    if (createdAt && createdAt->isValid())
        json.insert(u"created_at"_s, iso_time::format(*createdAt));
    if (updatedAt && updatedAt->isValid())
        json.insert(u"updated_at"_s, iso_time::format(*updatedAt));
    return json;
}

QJsonObject WorkspaceSkill::toExportJson() const
{
    return QJsonObject{
        {u"name"_s, name},
        {u"description"_s, description},
        {u"instructions"_s, instructions},
        {u"icon"_s, icon},
        {u"category"_s, category},
    };
}
