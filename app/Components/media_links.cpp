/*
 * Sorts media links by their text alone, without touching the disk: isStill goes by extension,
 * isLocalFile by scheme.
 */
#include "Components/media_links.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace media_links {

bool isStill(const QString &link)
{
    static const QStringList pictures = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"gif"_s, u"webp"_s, u"bmp"_s};
    const QUrl url(link);
    // Only a scheme longer than one letter counts as a URL, whose path drops a query such as
    // "?v=2"; "C:/a.png" stays whole.
    const QString path = url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 ? url.path() : link;
    return pictures.contains(QFileInfo(path).suffix().toLower());
}

bool isLocalFile(const QString &link)
{
    if (link.isEmpty())
        return false;
    const QUrl url(link);
    const auto scheme = url.scheme().toLower();
    // "C:/..." parses with a one-letter scheme: a path all the same.
    return scheme.isEmpty() || scheme == u"file"_s || scheme.size() == 1;
}

} // namespace media_links
