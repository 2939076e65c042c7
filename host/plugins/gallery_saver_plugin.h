#pragma once

#include "engine/facilities.h"

// Saving to the user's pictures; registered now, answering "not available" until the issue
// that saves generated media.
class GallerySaverPlugin final : public engine::GallerySaver {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "gallery_saver";

    using engine::GallerySaver::GallerySaver;
    QCoro::Task<QString> saveImage(QByteArray bytes, QString fileName) override;
    QCoro::Task<QString> saveVideo(QString sourcePath, QString fileName) override;
};
