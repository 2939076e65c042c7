/*
 * Stores an uploaded image and answers with its link, then serves such files back by name from the
 * same uploads folder. Names that are not of the stored form are answered as not found, just like
 * files that cannot be opened.
 */
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "routes/multipart_form.h"
#include "server_context.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace backend {

void registerStorageRoutes(Router &router, ServerContext &context)
{
    router.post(u"/storage/upload-image"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto url = uploads::storeImage(filePart(request, u"image"_s), context.uploadsDir,
                                             context.baseUrl);
        return Response::json(QJsonObject{{u"url"_s, url}});
    });

    // Uploaded images are public by their unguessable names, as image links must be.
    router.get(u"/uploads/{name}"_s, [&context](RequestContext &request) {
        const auto name = request.param(u"name"_s);
        // Must come before the name is joined to the folder, as it arrives from the URL.
        if (!uploads::isStoredName(name))
            throw HttpError::notFound();
        QFile file(QDir(context.uploadsDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound();
        const auto data = file.readAll();
        // The type is taken from the bytes, not the name. Caches may keep the answer for a year
        // without asking again, so a stored name must not get new content.
        return Response::bytes(data, uploads::imageTypeOf(data))
            .withHeader("Cache-Control", "public, max-age=31536000, immutable");
    }, Router::Access::Public);
}

} // namespace backend
