#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Texts and rules of the sharing screens, free of widgets so that tables can test them.
namespace sharing_text {

// An error's text with its first "Exception: " removed, trimmed.
QString cleanError(const QString &text);
// An error's text with every "Exception:" removed, trimmed.
QString cleanAllExceptions(const QString &text);

// "write" is "Can edit"; anything else (and nothing) is "View only".
QString permissionLabel(const QString &permission);
// A project role: "Owner", "Can edit", "Can view", else "No access".
QString projectRoleLabel(const QString &access);

// What an activity code says after the actor's name.
QString activityLabel(const QString &code);
// "just now", "5m ago", "2h ago", "3d ago"; empty when the time is missing or unreadable.
QString activityAgo(const QString &createdAt, const QDateTime &now = QDateTime::currentDateTime());

// "Never expires", "Expires Mar 5, 2027 at 09:05" (local time), or "Expires with link".
QString formatExpiryDate(const std::optional<QString> &expiresAt);
// "Not viewed yet", "Viewed 1 time", "Viewed 3 times".
QString viewsText(int views);

// At most maxGraphemes user-perceived characters, with "…" when cut; never splits a grapheme
// (an emoji with its modifiers, a letter with its combining marks).
QString excerpt(const QString &text, int maxGraphemes);

// One generated version of a public preview.
struct PreviewVersion {
    QString content;   // "script", else "result_text"
    QString caption;
    QString hook;
    QString hashtags;
    QString videoUrl;
    QString imageUrl;  // "image_url", else "thumbnail_url"
};

PreviewVersion versionFrom(const QJsonObject &object);
// The answer's "variants" when it is a non-empty list, else the answer itself as the only one.
QList<PreviewVersion> versionsOf(const QJsonObject &preview);
// The text "Copy all text" puts on the clipboard for the selected index (-1: every version).
QString copyAllText(const QString &projectName, const QList<PreviewVersion> &versions, int selected);
// The key's value in text form, trimmed; "" when absent or null.
QString textAt(const QJsonObject &object, const QString &key);

} // namespace sharing_text
