#pragma once

#include "Models/stock_image_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The stock photo search, and the lenient token function that every integration client shares.
class StockImagesService {
public:
    StockImagesService() = delete;

    // The signed-in user's identity token, or an empty text when nobody is signed in: the
    // request then goes out with "Bearer " alone and the backend's refusal takes the
    // operation's ordinary failure path.
    static QCoro::Task<QString> _getToken();

    // Degrades to an empty list on a refusal; one photo that fails its reader fails the search.
    static QCoro::Task<QList<StockImageItem>> searchImages(QString query);
};
