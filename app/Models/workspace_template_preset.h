#pragma once

#include "Models/recurring_template.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

// One weekly cadence that a starter template adds to the workspace it creates.
struct RecurringTemplateBlueprint {
    QString title = {};
    QString platform = {};
    QString topicPrompt = {};
    QString contentType = {};
    CadenceType cadenceType = CadenceType::weekly;
    // 1 = Monday.
    QList<int> daysOfWeek = {};
    int hour = 0;
    int minute = 0;
    QString targetMode = QStringLiteral("auto_draft");
    bool wantsImage = false;

    // A new, not yet saved cadence of the workspace; its local id makes the first save create it.
    RecurringTemplate toRecurringTemplate(const QString &workspaceId) const;
    // The same with a given clock (milliseconds since the epoch and creation time).
    RecurringTemplate toRecurringTemplate(const QString &workspaceId, qint64 epochMs, const QDateTime &now) const;
};

// The symbol on a preset's card; the card draws the kit's icon of the same name.
enum class PresetIcon { sparkles, user, build, camera, briefcase, send };

// A ready-made workspace profile offered as a "Starter Template" card on workspace creation.
struct WorkspaceTemplatePreset {
    QString id = {};
    QString title = {};
    QString subtitle = {};
    PresetIcon icon = PresetIcon::sparkles;
    QColor accentColor = {};
    QString workspaceName = {};
    QString brandName = {};
    QString niche = {};
    QString tone = {};
    QString targetAudience = {};
    QString brandDescription = {};
    // Platform id to whether the new workspace starts connected to it.
    QMap<QString, bool> connectedAccounts = {};
    QList<RecurringTemplateBlueprint> cadences = {};
};

namespace workspace_template_presets {

// The five presets, in the order of their cards.
const QList<WorkspaceTemplatePreset> &all();
// The preset of that id, or nullptr.
const WorkspaceTemplatePreset *byId(const QString &id);
// The id part of a blueprint's local id: the title lower-cased, anything but a-z and 0-9 as "_".
QString idSlug(const QString &title);

} // namespace workspace_template_presets
