#pragma once

#include "engine/facilities.h"

// Saving to the gallery: generated images and videos are copied into the user's Pictures folder.
class GallerySaverPlugin final : public engine::GallerySaver {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "gallery_saver";

    using engine::GallerySaver::GallerySaver;
    // Gives the path of the saved file. A name without an extension gets the one of the image's
    // type; an existing file is never overwritten.
    QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) override;
    QCoro::Task<QString> saveVideo(QString sourcePath, QString fileName) override;
};
