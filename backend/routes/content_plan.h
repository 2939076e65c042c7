#pragma once

#include "http/body_fields.h"
#include "http/response.h"

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace backend {

class RequestContext;
struct ServerContext;

// The content planner: a batch of draft posts over a horizon, per platform at its own rhythm.
namespace content_plan {

inline constexpr int maxDays = 31;
inline constexpr int maxPostsPerWeek = 7;

// What the planner asks of one platform.
struct PlatformPlan {
    QString platform{};
    int postsPerWeek = 3;
    QString goal{};          // empty for none
    QStringList pillars{};   // in the order given; empty lets the planner pick themes
};

// The platform list of a request: the platforms the planner writes for, each once in the order
// first given, and the ids it cannot write for, as sent. Raises HttpError 422 for an element
// that is no platform object or holds a value of the wrong kind.
struct Platforms {
    QList<PlatformPlan> wanted{};
    QStringList failed{};
};
Platforms readPlatforms(const QJsonArray &list);

// How many drafts a rhythm gives over the horizon: the posts per week for every week, a part
// week in proportion, and at least one.
int draftCount(int postsPerWeek, int days);

// The days (1 = tomorrow) on which `count` drafts fall, spread evenly over the horizon.
QList<int> draftDays(int count, int days);

// One draft to write.
struct PlannedDraft {
    QString platform{};
    QString pillar{};
    QString topic{};
    QString goal{};
    QDate day{};
};
// Every draft of the plan, platform by platform, each platform's pillars taken in turn. The
// subject (the brand's niche or name) is added to each topic when there is one.
QList<PlannedDraft> plan(const QList<PlatformPlan> &platforms, int days, QDate today, const QString &subject);

// The body the route takes.
BodyFields bodyFields();
// Writes the drafts (with a painted picture each when asked) and answers them; the route has
// checked the right to write in the workspace.
Response generate(ServerContext &context, RequestContext &request);

} // namespace content_plan

} // namespace backend
