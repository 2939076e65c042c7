#include "gallery_saver_plugin.h"

using namespace Qt::StringLiterals;

QCoro::Task<QString> GallerySaverPlugin::saveImage(QByteArray, QString)
{
    throw engine::FacilityUnavailable(u"Gallery saving"_s);
    co_return {};
}

QCoro::Task<QString> GallerySaverPlugin::saveVideo(QString, QString)
{
    throw engine::FacilityUnavailable(u"Gallery saving"_s);
    co_return {};
}
