#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// What the profile optimizer reads from an audit and an option, and the texts it derives;
// nothing here touches a widget.
namespace profile_logic {

struct PlatformTab {
    QString id;      // sent to the backend
    QString label;   // named in every text of its panel
    AppIcon icon;
};
const QList<PlatformTab> &platformTabs();

// The backend's audit, read tolerantly.
struct Audit {
    int score = 0;
    bool connected = false;
    int charLimit = 200;
    QString bioLabel = QStringLiteral("Bio");
    bool canWriteBio = false;
    QList<QJsonObject> checks;
    QString bio;

    static Audit fromJson(const QJsonObject &audit);
};

QString verdictFor(int score);
ColorRole scoreRole(int score);
// The icon and colour of a check's status ("pass", "warn" or absent, anything else).
struct StatusLook {
    AppIcon icon;
    ColorRole role;
    bool showsFix;
};
StatusLook statusLook(const QJsonObject &check);

QString connectionLine(bool connected, const QString &platformLabel);
QString bioHint(bool connected, const QString &platformLabel);
QString suggestionsHeading(const QString &bioLabel);
// "Apply to <platform>" where the backend writes the field itself, else "Copy & apply".
QString applyLabel(const Audit &audit, const QString &platformLabel);
QString styleLabel(const QString &style);
// The option's length in UTF-16 units and whether it passes the limit.
bool exceedsLimit(const QString &text, int limit);
QString manualExplanation(const QString &message, const QString &platformLabel);

} // namespace profile_logic
