/*
 * Fetches the identity token leniently, so being signed out yields empty text.
 */
#include "Services/stock_images_service.h"

#include "Services/identity_token.h"

QCoro::Task<QString> StockImagesService::_getToken()
{
    co_return co_await identity_token::fetch(identity_token::WhenSignedOut::GiveEmpty);
}
