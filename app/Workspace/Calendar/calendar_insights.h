#pragma once

#include "Models/social_post.h"

#include <QJsonObject>
#include <QList>

class QWidget;

namespace content_calendar {
struct WeekSummary;
}

// The cards above the calendar's grid: the week in figures, the workspace's best posting times
// and how many posts each platform has. They keep no state and are rebuilt with the screen.
namespace calendar_insights {

QWidget *weeklySummaryCard(const content_calendar::WeekSummary &summary, QWidget *parent);
// Writes another week's figures and notes into a card built above when it shows the same kinds
// of figure and as many notes (a new filter mostly changes the counts alone); false, with the
// card left as it was, when it must be built anew.
bool updateWeeklySummaryCard(QWidget *card, const content_calendar::WeekSummary &summary);
// Never built for an empty list: the screen shows no card then.
QWidget *bestTimeCard(const QList<QJsonObject> &bestSlots, QWidget *parent);
// None when there are no posts, so the card takes no space.
QWidget *postingVolumeCard(const QList<SocialPost> &posts, QWidget *parent);

} // namespace calendar_insights
