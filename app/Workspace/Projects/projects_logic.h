#pragma once

#include "Services/Api/zodezer_ovud_service.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The rules of the Projects tab over project records (JSON maps as the backend lists them, plus
// the local key "_source"): labels, status, outputs, access, filters, sort and facets. No widget
// in sight, so each rule is tested by tables.
namespace projects {

inline constexpr int kWideFrom = 720;        // the Home and Projects tabs switch layouts here
inline constexpr auto kUserProjects = "user_projects";

// A value as text: a string as it is, a number or flag in its text form, anything else empty.
QString asText(const QJsonValue &value);

QString kContentTypeLabel(const QString &id);
QString kPlatformLabel(const QString &value);
// "Video", "Images", "Text", "Variants", in that order, as far as the record has them.
QStringList kProjectMedia(const QJsonObject &project);
// "Ready", "Generating", "Draft" or "Failed".
QString kProjectStatus(const QJsonObject &project);

bool isGenerated(const QJsonObject &project);
ZodezerOvudType contentTypeFromData(const QJsonObject &project);
// The result screen's records: the project's variants when it has a list of them, else the
// project itself.
QList<QJsonObject> resultRecords(const QJsonObject &project);
// "Today", "Yesterday", "3/7/2025" (local day) or "Just now" for a missing or unreadable time.
QString formatDate(const QJsonValue &createdAt, const QDateTime &now = QDateTime::currentDateTime());

// Whose project it is. A record without "access" is the user's own unless it says it is shared.
bool isShared(const QJsonObject &project);
bool isOwner(const QJsonObject &project);
bool canEdit(const QJsonObject &project);
// "Owner", "Can edit", "Can view" or "No access".
QString roleLabel(const QJsonObject &project);
// "Owned by Ana · Can edit" for a shared project, "Only you" / "Shared with 2 people" otherwise.
QString accessLine(const QJsonObject &project);
bool isBranch(const QJsonObject &project);
int variantCount(const QJsonObject &project);
// The first non-blank of result_text, script, caption, text and description, trimmed.
QString repurposeSource(const QJsonObject &project);

struct PlatformLook {
    enum class Icon { youtube, instagram, linkedin, tiktok, other } icon = Icon::other;
    QColor color;   // invalid for "other": the theme's gradient-end colour
};
PlatformLook platformLook(const QString &platform);

// What the filter and sort sheets offer, from the loaded list.
struct ProjectFacets {
    QStringList contentTypes;
    QStringList platforms;
    QStringList languages;
    bool hasDuration = false;
    bool hasShared = false;

    static ProjectFacets from(const QList<QJsonObject> &projects);
    bool operator==(const ProjectFacets &other) const = default;
};

inline const QStringList kStatuses{QStringLiteral("Ready"), QStringLiteral("Generating"), QStringLiteral("Draft"),
                                   QStringLiteral("Failed")};
inline const QStringList kOutputs{QStringLiteral("Video"), QStringLiteral("Images"), QStringLiteral("Text"),
                                  QStringLiteral("Variants")};
inline const QStringList kAccessChoices{QStringLiteral("Owned by me"), QStringLiteral("Shared with me"),
                                        QStringLiteral("Can edit"), QStringLiteral("Read only")};
inline const QStringList kDateChoices{QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                      QStringLiteral("Last 7 Days"), QStringLiteral("Last 30 Days")};
inline const QStringList kSortOptions{
    QStringLiteral("Date (Newest)"),      QStringLiteral("Date (Oldest)"),       QStringLiteral("Name (A-Z)"),
    QStringLiteral("Name (Z-A)"),         QStringLiteral("Platform (A-Z)"),      QStringLiteral("Content Type (A-Z)"),
    QStringLiteral("Duration (Longest)"), QStringLiteral("Duration (Shortest)")};

// The criteria of the list, held by the page.
struct ListCriteria {
    QSet<QString> contentTypes;
    QSet<QString> platforms;
    QSet<QString> languages;
    QSet<QString> statuses;
    QSet<QString> outputs;
    std::optional<QString> access;
    bool favoritesOnly = false;
    std::optional<QString> date;
    std::optional<QString> durationOp;     // "<" or ">"
    std::optional<int> durationMinutes;    // 15, 30 or 60
    QString sort = QStringLiteral("Date (Newest)");

    // The count on the filter button: every chosen value, one for each single choice.
    int activeFilterCount() const;
    // Empties every filter; the sort stays.
    void clearFilters();
    bool operator==(const ListCriteria &other) const = default;
};

// The records that pass the search text and the criteria, favourites first, then in the order
// of the sort option.
QList<QJsonObject> applyFiltersAndSort(const QList<QJsonObject> &projects, const QString &query,
                                       const ListCriteria &criteria,
                                       const QDateTime &now = QDateTime::currentDateTime());

} // namespace projects
