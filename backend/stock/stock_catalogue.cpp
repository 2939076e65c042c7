/*
 * Reads a picture list from catalogue.json into memory and answers searches and file lookups from
 * it. findFolder chooses the folder, load turns its catalogue into a StockCatalogue, and search
 * and filePath then work on the held list without reading the disk. Results keep the order of the
 * catalogue.
 */
#include "stock/stock_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

bool hasCatalogue(const QString &folder)
{
    return QFileInfo::exists(QDir(folder).filePath(u"catalogue.json"_s));
}

// Expects words already in lower case, as search passes them, because only the title and tags are
// lowered here. Different words may match in different places, and an empty list matches.
bool matches(const StockPicture &picture, const QStringList &words)
{
    const QString title = picture.title.toLower();
    for (const QString &word : words) {
        bool found = title.contains(word);
        for (const QString &tag : picture.tags)
            found = found || tag.toLower().contains(word);
        if (!found)
            return false;
    }
    return true;
}

} // namespace

StockCatalogue::StockCatalogue(QString folder, QList<StockPicture> pictures)
    : _folder(std::move(folder)), _pictures(std::move(pictures))
{
}

QString StockCatalogue::findFolder()
{
    // The variable wins without a check for catalogue.json, so a wrong path gives an empty set,
    // not the next candidate.
    const QString fromEnvironment = qEnvironmentVariable("VANTREL_STOCK_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QDir dir(QCoreApplication::applicationDirPath());
    // Tries the program's own folder, then up to four parents, nearest first; cdUp fails at the
    // root and ends the climb early.
    for (int depth = 0; depth < 5; ++depth) {
        for (const QString &candidate : {u"assets/stock"_s, u"data/stock"_s}) {
            if (hasCatalogue(dir.filePath(candidate)))
                return dir.filePath(candidate);
        }
        if (!dir.cdUp())
            break;
    }
    // A development build run from anywhere still finds the set in its source tree.
    const QString source = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir().filePath(u"../../assets/stock"_s);
    return QDir::cleanPath(source);
}

StockCatalogue StockCatalogue::load(const QString &folder)
{
    QFile file(QDir(folder).filePath(u"catalogue.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return StockCatalogue(folder, {});
    // Broken JSON or a wrong type turns into an empty value at each step, so the loop simply runs
    // zero times.
    const QJsonArray images = QJsonDocument::fromJson(file.readAll()).object().value(u"images"_s).toArray();
    QList<StockPicture> pictures;
    for (const QJsonValue &value : images) {
        const QJsonObject o = value.toObject();
        StockPicture picture;
        picture.id = o.value(u"id"_s).toString();
        picture.title = o.value(u"title"_s).toString();
        picture.file = o.value(u"file"_s).toString();
        // Falls back to the full file when no preview string is given, so file must be read first.
        picture.preview = o.value(u"preview"_s).toString(picture.file);
        for (const QJsonValue &tag : o.value(u"tags"_s).toArray())
            picture.tags.append(tag.toString());
        if (o.value(u"photographer"_s).isString())
            picture.photographer = o.value(u"photographer"_s).toString();
        if (!picture.id.isEmpty() && !picture.file.isEmpty())
            pictures.append(picture);
    }
    return StockCatalogue(folder, pictures);
}

StockCatalogue::Page StockCatalogue::search(const QString &query, int page, int perPage) const
{
    static const QRegularExpression kBlanks(u"\\s+"_s);
    const QStringList words = query.trimmed().toLower().split(kBlanks, Qt::SkipEmptyParts);
    QList<StockPicture> found;
    for (const StockPicture &picture : _pictures) {
        if (matches(picture, words))
            found.append(picture);
    }
    Page result;
    result.total = int(found.size());
    // Pages count from 1. With 120 matches and perPage 80, clamped to 50, page 3 starts at 100,
    // returns 20 and has no more. Widening before the multiplication keeps huge page numbers from
    // overflowing int.
    const qsizetype start = qsizetype(std::max(page, 1) - 1) * std::clamp(perPage, 1, kMaxPerPage);
    if (start < found.size())
        result.pictures = found.mid(start, std::clamp(perPage, 1, kMaxPerPage));
    result.hasMore = start + result.pictures.size() < found.size();
    return result;
}

std::optional<QString> StockCatalogue::filePath(const QString &name) const
{
    // Only listed names are served, so no request can reach another file of the folder.
    for (const StockPicture &picture : _pictures) {
        if (picture.file == name || picture.preview == name)
            return QDir(_folder).filePath(name);
    }
    return std::nullopt;
}

} // namespace backend
