/*
 * Searches stock photos through the backend, and separately fetches an identity token that is
 * empty when nobody is signed in.
 */
#include "Services/Integrations/stock_images_service.h"

#include "Services/Backend/identity_token.h"
#include "Services/Backend/integration_request.h"

using namespace Qt::StringLiterals;

QCoro::Task<QString> StockImagesService::_getToken()
{
    co_return co_await identity_token::fetch(identity_token::WhenSignedOut::GiveEmpty);
}

QCoro::Task<QList<StockImageItem>> StockImagesService::searchImages(QString query)
{
    // Source and page are fixed, so a search covers all sources but returns page 1 alone, however
    // many photos match.
    const backend_request::Query items{{u"query"_s, query}, {u"source"_s, u"all"_s}, {u"page"_s, u"1"_s}};
    const auto answer = co_await integration_request::getWithQuery(u"/stock-images/search"_s, items);
    if (!answer.ok())
        co_return QList<StockImageItem>{};
    QList<StockImageItem> images;
    for (const auto &object : integration_request::objectsUnder(answer, u"images"_s))
        images.append(StockImageItem::fromJson(object));
    co_return images;
}
