#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QString>

namespace Widgets {

// The icon and colour of a social platform id, compared exactly (lower case); any other id gets
// the globe and #6C63FF.
AppIcon platformIcon(const QString &platformId);
QColor platformColor(const QString &platformId);

} // namespace Widgets
