#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace backend {

class RequestContext;

// One part of a multipart/form-data body.
struct FormPart {
    QString name{};
    std::optional<QString> fileName{};
    QByteArray contentType{};
    QByteArray data{};
};

// The parts of a multipart/form-data request; raises HttpError 400 when the body is not one.
QList<FormPart> multipartParts(const RequestContext &request);
// The first file part with the field name; raises HttpError 422 when there is none.
FormPart filePart(const RequestContext &request, const QString &field);

// Uploaded images: checked by their first bytes, stored under a fresh name in the uploads
// folder and served back under "/uploads/<name>".
namespace uploads {

constexpr qint64 maxImageBytes = 10 * 1024 * 1024;

// "image/png", "image/jpeg", "image/webp", "image/gif", or empty for anything else.
QByteArray imageTypeOf(const QByteArray &data);
// Checks the part (size 413, type 415) and stores it; gives the public URL.
QString storeImage(const FormPart &part, const QString &uploadsDir, const QString &baseUrl);
// Whether a name is one that storeImage gives (no path can hide in it).
bool isStoredName(const QString &name);

constexpr qint64 maxVideoBytes = 200 * 1024 * 1024;

// Stores an uploaded video (size 413, empty 422) under a fresh name that keeps a known video
// extension (mp4 otherwise); gives the name, never the client's own.
QString storeVideo(const FormPart &part, const QString &uploadsDir);
// The name the user's file had when storeVideo stored it as `storedName`, for titles; empty when
// unknown. Held in memory only, as long as a job is likely to be started from it.
QString uploadedVideoName(const QString &storedName);

} // namespace uploads

} // namespace backend
