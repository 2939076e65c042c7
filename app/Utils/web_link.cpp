#include "Utils/web_link.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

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

bool isMailTo(const QUrl &url, const QString &address)
{
    if (!url.isValid() || url.scheme() != u"mailto"_s || address.isEmpty())
        return false;
    if (url.path(QUrl::FullyDecoded).trimmed().compare(address, Qt::CaseInsensitive) != 0)
        return false;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        const QString name = item.first.toLower();
        if (name == u"to"_s || name == u"cc"_s || name == u"bcc"_s)
            return false;
    }
    return true;
}

} // namespace web_link
