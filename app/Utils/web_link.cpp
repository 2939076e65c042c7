/*
 * Judges links and hosts by what QUrl makes of them, so different spellings of one address get the
 * same answer, and whatever fails to parse gets false.
 */
#include "Utils/web_link.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace web_link {

bool isWebLink(const QUrl &url)
{
    // QUrl writes the scheme in lower case, however the link spelled it.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

// "example.com/page" parses as a path without a scheme and is refused here, not completed to http.
bool isWebLink(const QString &link)
{
    return isWebLink(QUrl(link.trimmed(), QUrl::StrictMode));
}

bool isMailTo(const QUrl &url, const QString &address)
{
    if (!url.isValid() || url.scheme() != u"mailto"_s || address.isEmpty())
        return false;
    // Several recipients in the path, separated by commas, fail this comparison as well.
    if (url.path(QUrl::FullyDecoded).trimmed().compare(address, Qt::CaseInsensitive) != 0)
        return false;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        // Keys are compared in lower case, so "CC" counts; other keys such as "subject" pass.
        const QString name = item.first.toLower();
        if (name == u"to"_s || name == u"cc"_s || name == u"bcc"_s)
            return false;
    }
    return true;
}

bool isLoopbackAddress(const QString &host)
{
    // A URL writes an IP address in its canonical form: "127.1" as "127.0.0.1", "[::1]" as "::1".
    QUrl url;
    url.setHost(host);
    QString address = url.host();
    if (address == u"::1"_s)
        return true;
    if (address.startsWith(u"::ffff:"_s))
        address = address.mid(7);
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool number = false;
        // toInt gives 0 for text it cannot read, so the flag is tested as well as the range.
        if (part.isEmpty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); })
            || part.toInt(&number) > 255 || !number)
            return false;
    }
    return parts.first() == u"127"_s;
}

} // namespace web_link
