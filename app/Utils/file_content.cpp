/*
 * Decides from content whether data is of a media kind, and words the refusal. Both checks ask
 * Qt's MIME database for a type and leave the family test to typeIs(); refusal() builds on
 * fileHolds().
 */
#include "Utils/file_content.h"

#include <QByteArray>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace file_content {

namespace {

bool typeIs(const QMimeType &type, Kind kind)
{
    const auto of = [&type](const QString &family) {
        if (type.name().startsWith(family))
            return true;
        // A type named outside the family still counts when one of its ancestors belongs to it.
        const QStringList parents = type.allAncestors();
        return std::any_of(parents.cbegin(), parents.cend(), [&family](const QString &p) { return p.startsWith(family); });
    };
    switch (kind) {
    case Kind::image:
        return of(u"image/"_s);
    case Kind::video:
        return of(u"video/"_s);
    case Kind::audio:
        return of(u"audio/"_s);
    case Kind::audioOrVideo:
        return of(u"audio/"_s) || of(u"video/"_s);
    }
    return false;
}

QString noun(Kind kind)
{
    switch (kind) {
    case Kind::image:
        return u"an image"_s;
    case Kind::video:
        return u"a video"_s;
    case Kind::audio:
    // Both kinds share one wording, so a refusal for audioOrVideo does not mention video.
    case Kind::audioOrVideo:
        return u"a sound recording"_s;
    }
    return {};
}

} // namespace

bool holds(const QByteArray &bytes, Kind kind)
{
    return !bytes.isEmpty() && typeIs(QMimeDatabase().mimeTypeForData(bytes), kind);
}

bool fileHolds(const QString &path, Kind kind)
{
    const QFileInfo info(path);
    // Missing paths, directories and empty files fail before the type lookup, so refusal() gives
    // them the same sentence as a wrong type.
    return info.isFile() && info.size() > 0
        && typeIs(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent), kind);
}

std::optional<QString> refusal(const QString &path, Kind kind)
{
    if (fileHolds(path, kind))
        return std::nullopt;
    return refusalText(QFileInfo(path).fileName(), kind);
}

QString refusalText(const QString &fileName, Kind kind)
{
    // Both values go in through one arg() call, so a "%2" inside a file name stays literal.
    return u"“%1” is not %2. Please choose another file."_s.arg(fileName, noun(kind));
}

} // namespace file_content
