#pragma once

#include <QCoroTask>
#include <QString>

// The stock images client; for now it holds the lenient token function that every
// integration client shares.
class StockImagesService {
public:
    StockImagesService() = delete;

    // The signed-in user's identity token, or an empty text when nobody is signed in: the
    // request then goes out with "Bearer " alone and the backend's refusal takes the
    // operation's ordinary failure path.
    static QCoro::Task<QString> _getToken();
};
