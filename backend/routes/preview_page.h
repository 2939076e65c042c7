#pragma once

#include <QJsonObject>
#include <QString>

namespace backend::preview_page {

// The public preview of a project as a page a browser shows: every field as escaped text, and
// pictures and videos only from web addresses.
QString forProject(const QJsonObject &fields);

// The page for a link that does not open (unknown, revoked or expired).
QString forRefusal(const QString &message);

} // namespace backend::preview_page
