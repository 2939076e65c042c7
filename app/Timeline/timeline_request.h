#pragma once

#include "Timeline/timeline_model.h"

#include <QString>
#include <QStringList>

// The project the multi-track editor starts from when the creation console opens it: the
// console's ratio ("16:9"), its request as the title and the attached files on their lanes one
// after another, in place of the sample project.
namespace timeline_request {

// The preset a ratio names as the console writes it; none for another text.
std::optional<AspectRatioPreset> aspectNamed(const QString &ratio);

TimelineProject projectFor(const QString &prompt, const QString &ratio, const QStringList &files, qint64 nowMs);

} // namespace timeline_request
