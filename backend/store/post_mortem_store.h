#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QDateTime;

namespace backend {

class Database;
namespace post_figures { struct RuleDraft; }

// Post-mortems of a workspace and the rules learned from them. Access is the routes' business.
class PostMortemStore {
public:
    explicit PostMortemStore(Database &database) : _db(database) {}

    // Keeps a report; gives it back with "id", "workspace_id" and "created_at".
    QJsonObject save(const QString &workspaceId, const QJsonObject &report, const QDateTime &now);
    // The newest report of the workspace, or an empty object.
    QJsonObject latest(const QString &workspaceId);

    // Adds a rule, or updates the rule on the same subject; a rule the user switched off stays
    // off.
    void learn(const QString &workspaceId, const QString &postMortemId, const post_figures::RuleDraft &rule,
               const QDateTime &now);
    // The workspace's rules, newest first.
    QJsonArray rules(const QString &workspaceId);
    // One rule of the workspace, or an empty object.
    QJsonObject rule(const QString &workspaceId, const QString &ruleId);
    void setRuleActive(const QString &ruleId, bool active, const QDateTime &now);
    void removeRule(const QString &ruleId);

private:
    Database &_db;
};

} // namespace backend
