#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace backend::trend_research {

// What a trend scan finds for a niche, drawn from the posts the feed stand-in serves for it:
// the shared pattern of the strongest posts, the retention triggers they use and three scripts
// built on their angles. The same posts always give the same synthesis.
QJsonObject synthesis(const QString &niche, const QJsonArray &posts);

// The report page of a finished scan: the synthesis and the posts it was drawn from, every
// text escaped.
QString reportPage(const QString &niche, const QJsonObject &synthesis, const QJsonArray &posts);

} // namespace backend::trend_research
