#include "Utils/web_link.h"

#include <QString>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace web_link {

bool isWebLink(const QUrl &url)
{
    // QUrl writes the scheme in lower case, however the link spelled it.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

bool isWebLink(const QString &link)
{
    return isWebLink(QUrl(link.trimmed(), QUrl::StrictMode));
}

} // namespace web_link
