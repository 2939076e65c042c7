#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QString>

namespace Widgets {

// The display label of a social platform id ("x" and "twitter" read "X (Twitter)"); any other
// id is its own label.
QString platformLabel(const QString &platformId);

// The icon and colour of a social platform id, compared exactly (lower case); any other id gets
// the globe and #6C63FF. "x" looks as "twitter" does.
AppIcon platformIcon(const QString &platformId);
QColor platformColor(const QString &platformId);

} // namespace Widgets
