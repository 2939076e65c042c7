/*
 * Serves stock pictures over two GET routes, one that searches the catalogue and one that hands
 * out a picture's bytes. The catalogue is loaded once at registration and shared by both handlers.
 * A search result carries links that fileUrl points back at the second route, so the path in
 * fileUrl and the registered path must change together.
 */
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "server_context.h"
#include "stock/stock_catalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// An absent parameter gives the fallback; one that is present must parse, so an empty value,
// "2.5", "0" or a number too large for int is refused.
int pageNumber(const RequestContext &request, const QString &key, int fallback)
{
    if (!request.hasQuery(key))
        return fallback;
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    if (!ok || value < 1)
        throw HttpError::badRequest(key + u" must be a whole number of at least 1"_s);
    return value;
}

QString fileUrl(const ServerContext &context, const QString &name)
{
    // Encoded because a space or slash in the name would break the path segment: "a b.jpg" becomes
    // "a%20b.jpg".
    return context.baseUrl + u"/stock-images/files/"_s + QString::fromUtf8(QUrl::toPercentEncoding(name));
}

QJsonObject toJson(const ServerContext &context, const StockPicture &picture)
{
    QJsonObject o{
        {u"id"_s, picture.id},
        {u"source"_s, QString::fromLatin1(StockCatalogue::kSource)},
        {u"title"_s, picture.title},
        {u"preview_url"_s, fileUrl(context, picture.preview)},
        {u"full_url"_s, fileUrl(context, picture.file)},
        {u"photographer_url"_s, QJsonValue::Null},
    };
    o.insert(u"photographer"_s, picture.photographer ? QJsonValue(*picture.photographer) : QJsonValue(QJsonValue::Null));
    return o;
}

} // namespace

void registerStockImageRoutes(Router &router, ServerContext &context)
{
    // Both handlers hold the shared pointer, so the catalogue outlives this call; the context is
    // held by reference and must outlive the router.
    auto catalogue = std::make_shared<StockCatalogue>(StockCatalogue::load(StockCatalogue::findFolder()));

    router.get(u"/stock-images/search"_s, [&context, catalogue](RequestContext &request) {
        const QString source = request.queryValue(u"source"_s).trimmed().toLower();
        const int page = pageNumber(request, u"page"_s, 1);
        // A per_page above the maximum is lowered instead of refused, and the answer reports the
        // lowered number.
        const int perPage = std::min(pageNumber(request, u"per_page"_s, StockCatalogue::kDefaultPerPage),
                                     StockCatalogue::kMaxPerPage);
        StockCatalogue::Page found;
        // For a source with another name no search runs, and the default Page is answered.
        if (source.isEmpty() || source == u"all"_s || source == QString::fromLatin1(StockCatalogue::kSource).toLower())
            found = catalogue->search(request.queryValue(u"query"_s), page, perPage);
        QJsonArray images;
        for (const StockPicture &picture : found.pictures)
            images.append(toJson(context, picture));
        return Response::json(QJsonObject{{u"images"_s, images}, {u"page"_s, page}, {u"per_page"_s, perPage},
                                          {u"total"_s, found.total}, {u"has_more"_s, found.hasMore}});
    });

    // Picture links are public, as image links must load without a token.
    router.get(u"/stock-images/files/{name}"_s, [catalogue](RequestContext &request) {
        const auto path = catalogue->filePath(request.param(u"name"_s));
        if (!path)
            throw HttpError::notFound();
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound();
        return Response::bytes(file.readAll(), "image/jpeg").withHeader("Cache-Control", "public, max-age=86400");
    }, Router::Access::Public);
}

} // namespace backend
