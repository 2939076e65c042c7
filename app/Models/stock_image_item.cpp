#include "Models/stock_image_item.h"

#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

StockImageItem StockImageItem::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "StockImageItem");
    StockImageItem item;
    // Checked though not kept: a wrong kind here fails the item like a kept field would.
    r.optionalText("id"_L1);
    r.optionalText("photographer_url"_L1);
    item.source = r.text("source"_L1, item.source);
    item.title = r.text("title"_L1, item.title);
    item.previewUrl = r.text("preview_url"_L1);
    item.fullUrl = r.text("full_url"_L1);
    item.photographer = r.optionalText("photographer"_L1);
    return item;
}
